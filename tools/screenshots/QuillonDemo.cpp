// Quillon's window for pictures: the stand-in update server serves a list of a few
// files from a temporary folder, and the window installs them into another. The
// screen is photographed with ImageMagick's `import` into the folder given on the
// command line: before the run, during the largest download, and after the run.
#include "UpdateDlg.h"
#include "UpdateServer.h"

#include "Messages.h"
#include "WinApp.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

// pumps: rounds of the event loop first, so that what the window last painted is on
// the screen; few while a download runs, or the run moves on before the picture.
void Photograph(const std::string& file, int pumps = 20) {
    for (int i = 0; i < pumps; ++i) {
        PumpWaitingMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const std::string command = "import -window root '" + file + "'";
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "quillondemo: %s failed\n", command.c_str());
}

void Pump(int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        PumpWaitingMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: quillondemo OUTPUT_FOLDER [SMALL_DISK_FOLDER]\n");
        return 2;
    }
    const std::string out = argv[1];
    // A program folder on a disk too small for the map: the finished run is
    // photographed as "quillon-disk-full.png".
    const std::string smallDisk = argc > 2 ? argv[2] : "";
    CWinApp app("Quillon");
    if (!AfxWinInit(argc, argv) || !CUpdateDlg::LoadResources(CUpdateDlg::DefaultResourceFolder())) return 1;

    const fs::path root = fs::temp_directory_path() / ("quillon-demo-" + std::to_string(std::random_device()()));
    const fs::path served = root / "served", program = smallDisk.empty() ? root / "program" : fs::path(smallDisk);
    fs::create_directories(served / "files");
    fs::create_directories(program);
    CUpdateServer server(served.string());
    if (!server.Start(0)) return 1;
    struct Item {
        const char* name;
        std::size_t size;
    };
    const Item items[] = {{"Orvek.exe", 300000}, {"libKorbex.so", 200000}, {"map.dat", 120000000}, {"readme.txt", 900}};
    std::string list = "<?xml version=\"1.0\" encoding=\"GB2312\"?><UpdateList>";
    for (const Item& item : items) {
        std::ofstream(served / "files" / item.name, std::ios::binary) << std::string(item.size, 'x');
        list += std::string("<File><FileName>") + item.name + "</FileName><FileVersion>2.0</FileVersion><Length>" +
                std::to_string(item.size) + "</Length><URL>" + server.BaseUrl() + "/files/" + item.name +
                "</URL></File>";
    }
    std::ofstream(served / "list.xml") << list << "</UpdateList>";
    std::ofstream(program / "version_config.xml")
        << "<?xml version=\"1.0\" encoding=\"GB2312\"?><xmlRoot><Product/></xmlRoot>";

    int result = 0;
    {
        CUpdateDlg dlg(server.BaseUrl() + "/list.xml", "本地服务器", program.string());
        if (!dlg.CreateDlg()) return 1;
        dlg.Run().SetProgramsToClose({});  // this is a picture, not an update of the suite
        dlg.ShowWindow(SW_SHOW);
        Pump(1500);
        if (smallDisk.empty()) Photograph(out + "/quillon-welcome.png");
        dlg.SendMessage(WM_COMMAND, IDOK, 0);
        bool during = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (dlg.Run().GetRunState() != CUpdateRun::STATE_FINISHED && std::chrono::steady_clock::now() < deadline) {
            PumpWaitingMessages();
            if (!during && smallDisk.empty() && dlg.CurrentProgress() >= 40 && dlg.TotalProgress() > 0) {
                Photograph(out + "/quillon-running.png", 2);
                during = true;
            }
        }
        Pump(300);
        Photograph(out + (smallDisk.empty() ? "/quillon-finished.png" : "/quillon-disk-full.png"));
        if (!dlg.Run().AllSucceeded() && smallDisk.empty()) result = 1;
    }
    server.Stop();
    std::error_code ec;
    fs::remove_all(root, ec);
    return result;
}
