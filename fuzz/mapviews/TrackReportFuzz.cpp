// The track report link over arbitrary bytes cut into arbitrary chunks: frames,
// markers and 'X' records for a vehicle the main link knows; then the report of
// the points it kept, written by the report writer of its format (CSV or HTML)
// into a folder of the run's own, as the frame's report writer does. Run with
// QT_QPA_PLATFORM=offscreen.
#include "CarInfo.h"
#include "CsvReportFile.h"
#include "HistoryReportSock.h"
#include "HtmlReportFile.h"
#include "LinkFuzzHost.h"
#include "WinApp.h"

#include "core/FuzzTemp.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {
CFuzzHost* g_host = nullptr;
CSocketManager* g_main = nullptr;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static CWinApp app("TrackReportFuzz");
    char arg0[] = "fuzz_track_report";
    char* argv[] = {arg0, nullptr};
    AfxWinInit(1, argv);
    g_host = new CFuzzHost;
    g_main = new CSocketManager(0, 4096);
    g_main->SetHost(g_host);
    g_host->mainLink = g_main;
    // The vehicle the seeds' records name.
    auto car = std::make_shared<CCarInfo>();
    car->m_strCarID = "10000001";
    car->m_strPlate = "F1";
    CCarTableLock lock(*g_main);
    g_main->m_mapCarList["10000001"] = car;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    // The smallest receive ring: the input never reaches it, and clearing the
    // link's 10 MB one for every input held the target to a few executions a second.
    static FuzzTemp folder;
    const std::string path = folder.Path((data[0] & 1) ? "report.htm" : "report.csv");
    CHistoryReportSock sock("F1", path, 4096);
    sock.SetHost(g_host);
    sock.m_nFilePauseMs = 0;
    sock.m_nFileType = data[0] & 1;
    // The second byte sets the chunk size; each chunk is copied so a read past it is caught.
    const std::size_t chunk = 1 + data[1] % 97;
    for (std::size_t p = 2; p < size; p += chunk) {
        std::vector<BYTE> piece(data + p, data + std::min(size, p + chunk));
        if (sock.ProcRcvTCPData(piece.data(), static_cast<int>(piece.size())) != 0) break;
    }
    // A record on its own, as the reassembly hands it over.
    if (size > 3) sock.ParseReportRecord(data + 2, static_cast<int>(size - 2));
    PumpWaitingMessages();
    std::vector<TrackPoint*> points;
    for (auto& p : sock.m_vecPoints) points.push_back(p.get());
    if (!points.empty()) {
        std::unique_ptr<CReportFile> writer;
        if (sock.m_nFileType == 1) writer = std::make_unique<CHtmlReportFile>();
        else writer = std::make_unique<CCsvReportFile>();
        writer->WriteReport(path, points);
        folder.Clear((data[0] & 1) ? "report.htm" : "report.csv");
    }
    return 0;
}
