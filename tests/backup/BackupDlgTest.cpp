// The backup window on the application's UI thread: the login at start, a run of
// downloads whose notifications arrive as window messages while the UI thread waits
// for the downloader, and the exit.
#include "BackupDlg.h"

#include "ArchiveServer.h"
#include "AreaServiceServer.h"
#include "ProfileFile.h"
#include "TempFolder.h"
#include "WinApp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace std::chrono;

namespace {

void EnsureUi() {
    static CWinApp app("BackupUiTests");
    static const BOOL started = [] {
        char arg0[] = "backup_ui_tests";
        char* argv[] = {arg0, nullptr};
        return AfxWinInit(1, argv);
    }();
    (void)started;
}

bool PumpUntil(const std::function<bool()>& pred, int milliseconds) {
    const auto deadline = steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!pred()) {
        if (steady_clock::now() > deadline) return false;
        PumpWaitingMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TEST(BackupDlg, LogsInDownloadsByItsTimerAndSavesAtTheExit) {
    EnsureUi();
    TempFolder folder;
    CAreaService service;
    std::string error;
    ASSERT_TRUE(service.LoadSeed("corp 1001 第一车队\nuser demo demo 1001\nvehicle 1001 京A-12345 V1\n"
                                 "vehicle 1001 A88888 V2\n",
                                 error));
    CAreaServiceServer areaServer(service);
    ASSERT_TRUE(areaServer.Start());
    CArchiveServer archive;
    ASSERT_TRUE(archive.Start());
    std::map<std::string, std::string> expected;
    for (const char* day : {"2012/01/30/", "2012/01/31/"}) {
        for (const char* id : {"11A12345", "V2"}) {
            std::string bytes(30000 + 17 * expected.size(), static_cast<char>('a' + expected.size()));
            archive.AddFile("/hist/" + std::string(day) + id + ".zip", bytes);
            expected[std::string(day) + id + ".zip"] = bytes;
        }
    }

    auto dlg = std::make_unique<CBackupDlg>();
    dlg->SetProgramFolder(folder.Path());
    dlg->SetServer("127.0.0.1", areaServer.GetPort(), areaServer.GetPath());
    dlg->SetAccount(archive.Url("/hist"), "demo", "demo");
    ASSERT_TRUE(dlg->CreateMain());
    CBackupRun& run = dlg->GetRun();
    ASSERT_TRUE(PumpUntil([&] { return !run.GetVehicleRequest().LookupId("A88888").empty(); }, 10000));
    EXPECT_EQ(run.GetVehicleRequest().LookupId("京A-12345"), "11A12345");

    run.SetSaveFolder(folder.File("save"));
    ASSERT_EQ(run.BuildNow(year{2012} / January / 30, year{2012} / January / 31, {"京A-12345", "A88888"}), 4);
    dlg->OnStartPause();
    ASSERT_TRUE(PumpUntil([&] { return run.GetQueueCount() == 0 && !run.IsDownloading(); }, 20000));
    for (const auto& [path, bytes] : expected) EXPECT_EQ(folder.Read("save/" + path), bytes) << path;
    for (int i = 0; i < run.GetEntryCount(); ++i) EXPECT_EQ(run.GetEntry(i).m_strState, "已完成");

    dlg->SendMessage(WM_CLOSE);
    EXPECT_FALSE(IsWindow(dlg->m_hWnd));
    EXPECT_EQ(GetPrivateProfileStdString("BackupFolder", "path_down", "", folder.File("config.dat")),
              folder.File("save"));
    EXPECT_EQ(folder.Read("downtask.dat"), "");
}

}  // namespace
