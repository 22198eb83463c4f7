// The 3G video page for pictures: a frame with the "VideoBar" docking bar holding
// the 3G video dialog, linked to the video-server stand-in (in this process) through
// the stand-in video control of the program folder; four channels of a demo vehicle
// open once its device is announced. The screen is photographed with ImageMagick's
// `import` into the folder given on the command line: four windows playing, one of
// them maximised by a double click, and the six-window layout.
#include "3GVideoDlg.h"
#include "FrameWnd.h"
#include "Messages.h"
#include "OrvekApp.h"
#include "Paths.h"
#include "VideoDeviceMap.h"
#include "VideoHost.h"
#include "VideoPageBar.h"
#include "VideoSim.h"
#include "WinApp.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

namespace {

class CDemoHost : public CVideoHost {
public:
    std::string LookupPlate(const std::string& id) override {
        return id.size() == 8 ? "沪A" + id.substr(3) : std::string();
    }
    void OnVideoDownloadStatus(const std::string&, const std::string&, const std::string&) override {}
    void ClearDownloadRunning() override {}
    BOOL GetGlobalEyeAccount(const std::string&, std::string&, std::string&) override { return FALSE; }
};

void Pump(int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        PumpWaitingMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void Photograph(const std::string& file) {
    Pump(200);
    const std::string command = "import -window root '" + file + "'";
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "videodemo: %s failed\n", command.c_str());
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: videodemo OUTPUT_FOLDER\n");
        return 2;
    }
    const std::string out = argv[1];
    COrvekApp app;
    if (!AfxWinInit(argc, argv)) return 1;
    const std::filesystem::path drive =
        std::filesystem::temp_directory_path() / ("video-demo-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(drive);
    paths::SetDriveFolder('D', drive.string());

    CVideoSim sim;
    std::vector<std::string> clips;
    const std::string folder = paths::Join(paths::ProgramFolder(), "videosim");
    for (int i = 1; i <= 6; ++i) clips.push_back(paths::Join(folder, "clip" + std::to_string(i) + ".h264"));
    if (!sim.LoadClips(clips)) {
        std::fprintf(stderr, "videodemo: no clips in %s\n", folder.c_str());
        return 1;
    }
    SimVideoDevice d;
    d.vid = "10000001";
    d.channels = {"前方", "车厢", "后门", "驾驶室", "左侧", "右侧"};
    sim.AddDevice(d);
    sim.SetQuota("admin", "5400");
    if (!sim.Start(0, 0)) return 1;
    app.m_strVideoIP = "127.0.0.1";
    app.m_nVideoPort = sim.GetPort();
    app.m_strVideoServerUrl = "http://127.0.0.1/video";
    app.m_strUserName = "admin";
    app.m_strDefSvrName = "本地模拟服务器";

    CDemoHost host;
    auto* frame = new CFrameWnd;
    if (!frame->Create(nullptr, "Orvek - 3G 视频监控", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 1000, 760)))
        return 1;
    app.m_pMainWnd = frame;
    frame->EnableDocking(CBRS_ALIGN_ANY);
    CVideoPageBar bar;
    bar.Create("VideoBar", frame, CSize(860, 700), TRUE, 1424, WS_CHILD | WS_VISIBLE | CBRS_TOP);
    C3GVideoDlg dlg(&bar);
    dlg.SetHost(&host);
    dlg.Create(IDD_3GVIDEO, &bar);
    bar.AddPage(&dlg, "3G 视频监控");
    bar.EnableDocking(CBRS_ALIGN_ANY);
    frame->DockControlBar(&bar, AFX_IDW_DOCKBAR_LEFT);
    frame->ShowWindow(SW_SHOW);
    frame->RecalcLayout();

    for (int i = 0; i < 500 && !GetVideoDeviceMap()->Contains("10000001"); ++i) Pump(10);
    for (int ch = 1; ch <= 4; ++ch) dlg.OpenChannel("10000001", std::to_string(ch));
    Pump(3000);
    Photograph(out + "/video-four.png");

    dlg.SetLayout(6);
    dlg.OpenChannel("10000001", "5");
    dlg.OpenChannel("10000001", "6");
    Pump(2500);
    Photograph(out + "/video-six.png");

    dlg.OnClose();
    app.m_pMainWnd = nullptr;
    frame->DestroyWindow();
    sim.Stop();
    std::error_code ec;
    std::filesystem::remove_all(drive, ec);
    return 0;
}
