// The server link's reassembly and dispatch over arbitrary byte streams cut into
// arbitrary chunks, on the main link and on a history link, with real (hidden)
// windows receiving every message. Run with QT_QPA_PLATFORM=offscreen.
#include "LinkFuzzHost.h"
#include "SocketManager.h"
#include "WinApp.h"

#include "SeedVehicle.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

CFuzzHost* g_host = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static CWinApp app("ServerLinkFuzzer");
    char arg0[] = "fuzz_server_link";
    char* argv[] = {arg0, nullptr};
    AfxWinInit(1, argv);
    g_host = new CFuzzHost;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    CSocketManager main(0, 4096);
    main.SetHost(g_host);
    main.SetParsing(TRUE);
    g_host->mainLink = &main;
    const std::vector<BYTE> seed = SeedVehicleRecord();
    main.SaveCarLastInfo_0x50(seed.data(), static_cast<int>(seed.size()));
    std::unique_ptr<CSocketManager> history;
    CSocketManager* link = &main;
    if (data[0] & 1) {
        history = std::make_unique<CSocketManager>(1, 4096);
        history->SetHost(g_host);
        history->SetParsing(TRUE);
        history->m_strViewTitle = "F1";
        link = history.get();
    }
    // The second byte sets the chunk size; each chunk is copied so a read past it is caught.
    const std::size_t chunk = 1 + data[1] % 64;
    for (std::size_t p = 2; p < size; p += chunk) {
        std::vector<BYTE> piece(data + p, data + std::min(size, p + chunk));
        if (link->ProcRcvTCPData(piece.data(), static_cast<int>(piece.size())) != 0) link->SetParsing(TRUE);
    }
    PumpWaitingMessages();
    g_host->mainLink = nullptr;
    return 0;
}
