// Corvath's window for pictures: the web-service stand-in lists a small fleet in
// groups, the archive stand-in serves a few days of its archives, and the window
// backs some of them up into a temporary folder. The screen is photographed with
// ImageMagick's `import` into the folder given on the command line: after the
// login with some tick boxes set, while a download waits to retry, and after the run.
#include "ArchiveServer.h"
#include "AreaServiceServer.h"
#include "BackupDlg.h"

#include "Messages.h"
#include "WinApp.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono;

namespace {

void Pump(int ms) {
    const auto until = steady_clock::now() + milliseconds(ms);
    while (steady_clock::now() < until) {
        PumpWaitingMessages();
        std::this_thread::sleep_for(milliseconds(2));
    }
}

void Photograph(const std::string& file) {
    Pump(300);
    const std::string command = "import -window root '" + file + "'";
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "corvathdemo: %s failed\n", command.c_str());
}

bool PumpUntil(const std::function<bool()>& done, int ms) {
    const auto until = steady_clock::now() + milliseconds(ms);
    while (!done()) {
        if (steady_clock::now() > until) return false;
        PumpWaitingMessages();
        std::this_thread::sleep_for(milliseconds(2));
    }
    return true;
}

void ClickTick(CBackupVehicleTree& tree, CVehicleTickTree::Item* item) {
    if (!item) return;
    const CPoint at = tree.GetTickRect(item).CenterPoint();
    tree.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    tree.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: corvathdemo OUTPUT_FOLDER [SMALL_DISK_FOLDER]\n");
        return 2;
    }
    const std::string out = argv[1];
    // A folder on a disk too small for the archives: the run is photographed as the
    // disk fills up, as "corvath-disk-full.png".
    const std::string smallDisk = argc > 2 ? argv[2] : "";
    CWinApp app("Corvath");
    if (!AfxWinInit(argc, argv) || !CBackupDlg::LoadResources(CBackupDlg::DefaultResourceFolder())) return 1;

    const fs::path root = fs::temp_directory_path() / ("corvath-demo-" + std::to_string(std::random_device()()));
    fs::create_directories(root);
    CAreaService service;
    std::string error;
    const char* seed =
        "corp 1001 顺达物流\nuser demo demo 1001\n"
        "vehicle 1001 京A-12345 V1 干线运输 北京车队\n"
        "vehicle 1001 京A-23456 V2 干线运输 北京车队\n"
        "vehicle 1001 京B-33221 V3 干线运输 北京车队\n"
        "vehicle 1001 津C-10086 V4 干线运输 天津车队\n"
        "vehicle 1001 津C-20017 V5 干线运输 天津车队\n"
        "vehicle 1001 冀F-55012 V6 城市配送\n"
        "vehicle 1001 冀F-55013 V7 城市配送\n"
        "vehicle 1001 粤B-88123 V8\n";
    if (!service.LoadSeed(seed, error)) return 1;
    CAreaServiceServer areaServer(service);
    CArchiveServer archive;
    if (!areaServer.Start() || !archive.Start()) return 1;
    const char* ids[] = {"11A12345", "11A23456", "11B33221"};
    for (int day = 1; day <= 3; ++day)
        for (const char* id : ids)
            archive.AddFile("/hist/2012/03/0" + std::to_string(day) + "/" + id + ".zip",
                            std::string(150000 + 4096 * day, 'x'));
    archive.FailNext("/hist/2012/03/02/11A12345.zip", 1, 503);

    int result = 0;
    {
        CBackupDlg dlg;
        dlg.SetProgramFolder(root.string());
        dlg.SetServer("127.0.0.1", areaServer.GetPort(), areaServer.GetPath());
        dlg.SetAccount(archive.Url("/hist"), "demo", "demo");
        if (!dlg.CreateDlg()) return 1;
        dlg.ShowWindow(SW_SHOW);
        if (!PumpUntil([&] { return dlg.IsStarted(); }, 15000)) return 1;
        const std::string saveFolder = smallDisk.empty() ? (root / "backup").string() : smallDisk + "/";
        dlg.SetDlgItemText(IDC_SAVE_FOLDER, saveFolder.c_str());
        dlg.GetRun().SetSaveFolder(saveFolder);
        dlg.GetRun().GetDownloader().SetRetry(2, 4000, 10);

        // The Beijing team ticked whole, one Tianjin vehicle: its group and the trunk
        // group show the third state.
        CBackupVehicleTree& tree = dlg.GetTree();
        auto* trunk = tree.FindChild(tree.GetRoot(), "干线运输");
        auto* beijing = trunk ? tree.FindChild(trunk, "北京车队") : nullptr;
        auto* tianjin = trunk ? tree.FindChild(trunk, "天津车队") : nullptr;
        tree.Expand(beijing, true);
        tree.Expand(tianjin, true);
        tree.Expand(tree.FindChild(tree.GetRoot(), "城市配送"), true);
        ClickTick(tree, beijing);
        if (tianjin) ClickTick(tree, tree.FindChild(tianjin, "津C-10086"));
        dlg.SetPickerDate(dlg.GetStartPicker(), year{2012} / March / 1);
        dlg.SetPickerDate(dlg.GetEndPicker(), year{2012} / March / 3);
        if (smallDisk.empty()) Photograph(out + "/corvath-ticked.png");

        dlg.SendMessage(WM_COMMAND, IDC_ADD_TASKS, 0);
        PumpUntil([&] { return !dlg.GetRun().IsLoading() && dlg.GetList().GetItemCount() > 0; }, 10000);
        dlg.SendMessage(WM_COMMAND, IDC_START_PAUSE, 0);
        int waiting = -1;
        const auto retrying = [&] {
            for (int row = 0; row < dlg.GetList().GetItemCount(); ++row)
                if (dlg.GetList().GetItemText(row, 3) == "重试...") waiting = row;
            return waiting >= 0;
        };
        if (smallDisk.empty() && PumpUntil(retrying, 20000)) {
            dlg.GetList().SelectOnly(waiting);
            Photograph(out + "/corvath-running.png");
        }
        if (!PumpUntil([&] { return dlg.GetRun().GetQueueCount() == 0 && !dlg.GetRun().IsDownloading(); }, 60000))
            result = 1;
        Photograph(out + (smallDisk.empty() ? "/corvath-finished.png" : "/corvath-disk-full.png"));
        dlg.SendMessage(WM_COMMAND, IDCANCEL, 0);
    }
    areaServer.Stop();
    archive.Stop();
    std::error_code ec;
    fs::remove_all(root, ec);
    return result;
}
