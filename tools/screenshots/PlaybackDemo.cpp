// A vehicle map window replaying a track along the demo city's streets, for the
// screenshot script: the web map page (default) or the picture map (--picture).
// The track's speeds rise and fall so the speed colours show, with one long stop.
// The tile stand-in runs in this process; the pages come from the program folder.
//   playbackdemo PROGRAM_FOLDER [--picture] [--shot FILE] [--after-steps N]
#include "CarInfo.h"
#include "ClientMessages.h"
#include "DemoCity.h"
#include "MapViewTestHost.h"
#include "Messages.h"
#include "OrvekApp.h"
#include "OrvekView.h"
#include "ProfileFile.h"
#include "TileServer.h"
#include "WinApp.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

void Pump(int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        PumpWaitingMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// The demo track: around a block of streets, a point every 1/10 of a block.
std::vector<CCarInfo> DemoTrack(const std::string& plate) {
    auto lng = CDemoCity::NorthSouthLng, lat = CDemoCity::EastWestLat;
    const std::pair<int, int> corners[] = {{24, 28}, {24, 34}, {28, 34}, {28, 40}, {31, 40}, {31, 30}, {26, 30}};
    std::vector<CCarInfo> track;
    int second = 8 * 3600;
    for (std::size_t c = 0; c + 1 < std::size(corners); ++c) {
        const auto [i0, j0] = corners[c];
        const auto [i1, j1] = corners[c + 1];
        const int steps = 10 * std::max(std::abs(i1 - i0), std::abs(j1 - j0));
        for (int s = 0; s < steps; ++s) {
            CCarInfo car;
            car.m_strPlate = plate;
            car.m_strCarID = "10000001";
            car.m_strCompanyName = "演示分公司";
            car.m_dLat2 = car.m_dRawLat = car.m_dWebLat = lat(i0) + (lat(i1) - lat(i0)) * s / steps;
            car.m_dLng2 = car.m_dRawLng = car.m_dWebLng = lng(j0) + (lng(j1) - lng(j0)) * s / steps;
            car.m_nDirection = static_cast<std::int16_t>(i1 > i0 ? 0 : i1 < i0 ? 180 : j1 > j0 ? 90 : 270);
            const int k = static_cast<int>(track.size());
            car.m_nSpeed = static_cast<std::int16_t>(30 + (k * 7) % 130);
            car.m_bySpeedLimit = 80;
            car.m_strStateText = "正常";
            // A stop of 15 minutes at the third corner.
            if (c == 2 && s < 3) {
                car.m_strStateText = "熄火";
                car.m_nSpeed = 0;
                second += 450;
            }
            second += 10;
            char date[16], time[16];
            std::snprintf(date, sizeof date, "20240501");
            std::snprintf(time, sizeof time, "%02d:%02d:%02d", second / 3600, second / 60 % 60, second % 60);
            car.m_strGpsDate = date;
            car.m_strGpsTime = time;
            track.push_back(car);
        }
    }
    return track;
}

}  // namespace

int main(int argc, char* argv[]) {
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox", 0);
    const std::string folder = argc > 1 ? argv[1] : ".";
    bool picture = false;
    std::string shot;
    int afterSteps = 60;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--picture") == 0) picture = true;
        else if (std::strcmp(argv[i], "--shot") == 0 && i + 1 < argc) shot = argv[++i];
        else if (std::strcmp(argv[i], "--after-steps") == 0 && i + 1 < argc) afterSteps = std::atoi(argv[++i]);
    }
    COrvekApp app;
    AfxWinInit(argc, argv);
    CTileServer tiles;
    tiles.Start(0);
    app.m_strAppPath = folder;
    app.m_strConfigFile = "playbackdemo.ini";
    WritePrivateProfileString("MapSelect", "TileUrl",
                              ("http://127.0.0.1:" + std::to_string(tiles.GetPort()) + "/demo/{z}/{x}/{y}.gif").c_str(),
                              app.GetConfigPath().c_str());
    app.m_strMapPage = "mapabc\\mapabc.html";
    app.m_nMapZoom = 16;
    app.m_strServerFlag = picture ? "1" : "0";
    app.m_strProxyIP = "127.0.0.1";
    app.m_nProxyPort = static_cast<WORD>(tiles.GetPort());
    CTestMapHost host;
    host.CreateEx(0, nullptr, picture ? "沪A10000 (图片地图回放)" : "沪A10000 (历史回放)",
                  WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{0, 0, 1280, 860}, nullptr, 0);
    app.m_pMainWnd = &host;
    const std::vector<CCarInfo> track = DemoTrack("沪A10000");
    host.AddCar("10000001", "沪A10000", track.front().m_dLng2, track.front().m_dLat2);
    auto* view = new COrvekView;
    RECT rc;
    host.GetClientRect(&rc);
    view->Create(nullptr, "", WS_CHILD | WS_VISIBLE, rc, &host, AFX_IDW_PANE_FIRST);
    view->m_strCarName = "沪A10000";
    view->OnInitialUpdate();
    view->SetMonitorCar("沪A10000");
    for (int i = 0; i < 600 && !view->m_bPageReady; ++i) Pump(50);
    // The picture map opens at its overview level; the demo looks at the streets.
    if (picture) view->m_TavlinVer2.setZoom(1);
    Pump(1500);
    // A replay as the server delivers it: history mode, the points, the end.
    view->SendMessage(WM_HISTORY_MODE, 1, 0);
    for (const CCarInfo& car : track) view->SendMessage(WM_MONITOR_CAR_UPDATE, reinterpret_cast<WPARAM>(&car), 1);
    view->SetPlaybackInterval(100);
    view->SendMessage(WM_HISTORY_END, 0, 0);
    std::printf("playbackdemo: %zu points, tiles on 127.0.0.1:%u\n", track.size(), tiles.GetPort());
    std::fflush(stdout);
    for (int i = 0; i < 2000 && view->m_nCurIndex < afterSteps; ++i) Pump(20);
    view->PausePlaybackAt(view->m_nCurIndex);
    Pump(1500);
    if (!shot.empty()) {
        const std::string command = "import -window root '" + shot + "'";
        const int result = std::system(command.c_str());
        host.DestroyWindow();
        tiles.Stop();
        return result == 0 ? 0 : 1;
    }
    view->StartPlayback(view->m_nCurIndex, 0);
    for (;;) Pump(50);
}
