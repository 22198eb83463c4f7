// The server link's bytes fed into Orvek's real main frame, with its fleet views
// open ("位置列表", "运营状况", "监控状态", "超速监控", "偏离监控"): the frame's
// record handlers, the trees, the alarm grids and the views take every record as
// in Orvek. Each input starts as after a reconnect: the link reset and its vehicle
// table emptied, one known vehicle ("10000001", plate "F1") saved again. Modal
// windows end at once (the application has been told to quit) and message boxes
// answer OK. The run has a network of its own where it may (root): nothing it does
// reaches another host. Run with QT_QPA_PLATFORM=offscreen.
#include "MainFrame.h"
#include "MonitorViews.h"
#include "OrvekApp.h"
#include "ResourceData.h"
#include "WinApp.h"

#include "SeedVehicle.h"
#include "core/FuzzTemp.h"

#include <sched.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

CMainFrame* g_frame = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    unshare(CLONE_NEWNET);  // a network without other hosts, where the run may have one
    static COrvekApp app;
    char arg0[] = "fuzz_main_frame";
    char* argv[] = {arg0, nullptr};
    AfxWinInit(1, argv);
    AfxSetMessageBoxHook([](const std::string&, const std::string&, UINT) { return IDOK; });
    for (const char* rc : {"/rc/orvek.rc", "/rc/video.rc", "/rc/messages.rc"})
        CResourceData::Get().LoadFile(std::string(ORVEK_RESOURCES_DIR) + rc);
    RegisterMonitorViews();
    static FuzzTemp folder;
    app.m_strAppPath = folder.Path("");
    app.m_strConfigFile = "config.dat";
    auto server = std::make_unique<CServerInfo>();
    server->m_strName = "none";
    server->m_strIP = "127.0.0.1";
    server->m_nPort = 9;
    app.m_vecServers.push_back(std::move(server));
    app.m_arrServerNames = {"none"};
    app.SelectServer("none", FALSE);
    app.m_strFunctionType = "MAIN";
    // The start-up's worker finds the map package and no newer version.
    std::ofstream(folder.Path("mapabc_60.zip"));
    app.SetUpdateListFetcher([](const std::string&) { return std::string(); });
    std::ofstream(folder.Path("interface.xml"))
        << "<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<root><toolbar><TBButton name=\"连接\" show=\"true\"/>"
           "</toolbar></root>\n";
    app.m_InterfaceConfig.m_strPath = folder.Path("interface.xml");
    app.m_InterfaceConfig.Load();
    app.InitVersion();
    app.m_strUserName = "admin";
    app.m_arrRights = {"SendMessage", "DeviceInfo", "PhoneInfo", "VIDEO_3G"};
    app.m_nWndCount = 4;
    app.RegisterDocTemplates();
    g_frame = new CMainFrame;
    if (!g_frame->LoadFrame(129, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE)) std::abort();
    app.m_pMainWnd = g_frame;
    g_frame->ShowWindow(SW_SHOW);
    for (const char* title : {"位置列表", "运营状况", "监控状态", "超速监控", "偏离监控"}) g_frame->OpenView(title, FALSE);
    PumpWaitingMessages();
    // Nobody answers a modal window while fuzzing: once the application is told to
    // quit, every modal loop a record starts ends at once, as at the exit.
    PostQuitMessage(0);
    PumpWaitingMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2 || size > 65536) return 0;
    CSocketManager& link = g_frame->m_SocketManager;
    // As on a reconnect: the link reset, its table emptied, the known vehicle again.
    g_frame->ResetLink(&link, FALSE);
    link.ClearCarData();
    link.SetParsing(TRUE);
    const std::vector<BYTE> seed = SeedVehicleRecord();
    link.SaveCarLastInfo_0x50(seed.data(), static_cast<int>(seed.size()));
    // The first byte sets the chunk size; each chunk is copied so a read past it is caught.
    const std::size_t chunk = 1 + data[0] % 64;
    for (std::size_t p = 1; p < size; p += chunk) {
        std::vector<BYTE> piece(data + p, data + std::min(size, p + chunk));
        if (link.ProcRcvTCPData(piece.data(), static_cast<int>(piece.size())) != 0) link.SetParsing(TRUE);
    }
    PumpWaitingMessages();
    return 0;
}
