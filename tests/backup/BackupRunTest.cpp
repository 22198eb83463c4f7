// The backup run: the plan of tasks, the task file, deleting rows, and whole runs
// against the archive server's stand-in on 127.0.0.1.
#include "BackupRun.h"

#include "ArchiveServer.h"
#include "FakeBackupView.h"
#include "ProfileFile.h"
#include "TcpListener.h"
#include "TempFolder.h"
#include "TestThread.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono;

namespace {

// Nothing is escaped here, so the arguments must not contain XML markup characters.
std::string VehicleXml(const std::string& plate, const std::string& id) {
    return "<Vehicle><vehicleLicense>" + plate + "</vehicleLicense><vehicleID>" + id + "</vehicleID></Vehicle>";
}

// The fixed seed makes mt19937 give the same bytes on each run. The cast keeps the low 8 bits of
// each number, so the data can hold zero bytes and line ends, which a text-based copy would spoil.
std::string RandomBytes(std::size_t n, unsigned seed) {
    std::mt19937 random(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(random());
    return s;
}

// GoogleTest builds a new fixture for each test, so the settings, vehicles and files of one test
// never reach the next.
class BackupRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        run.SetProgramFolder(folder.Path());
        run.SetView(&view);
        run.SetAccount("http://files/hist", "demo", "demo");
        // The program folder is set before this call, and the first test expects the save folder
        // to come out as "backup" inside it.
        run.ReadSettings();
        auto& list = run.GetVehicleRequest().m_vehicles;
        list.FillProvinceCodes();
        // The id "x" is not the one used for tasks: the tests expect 11A12345 for this plate, with
        // 京 turned into 11 and the dash dropped.
        list.AddVehicle(VehicleXml("京A-12345", "x"));
        list.AddVehicle(VehicleXml("A88888", "V2"));
        // The slash in this id would add a folder level to the path and URL. The vehicle is there
        // to show that it gets no task.
        list.AddVehicle(VehicleXml("B7", "bad/id"));
    }
    // Runs the timer until the queue is empty.
    bool RunDownloads(DWORD limitMs = 20000) {
        // OnStartPause is a toggle, so calling it on a run that is already going would pause it.
        if (!run.IsRunning()) run.OnStartPause();
        const DWORD start = GetTickCount();
        while (run.GetQueueCount() > 0 || run.IsDownloading()) {
            // The unsigned subtraction stays right when the tick counter wraps past zero. On a
            // timeout the run is left as it is and the caller's ASSERT ends the test.
            if (GetTickCount() - start > limitMs) return false;
            run.OnTimer();
            Sleep(5);
        }
        // Joins the downloader's thread, so that the files and entries the tests read next no
        // longer change.
        run.GetDownloader().WaitThread();
        return true;
    }

    // Members are destroyed in reverse order: the run goes first, while the view it points to and
    // the folder it writes to still exist.
    TempFolder folder;
    CFakeBackupView view;
    CBackupRun run;
    // With feb2 this spans a month end and covers four days: January 30 and 31, February 1 and 2.
    const year_month_day jan30{year{2012}, month{1}, day{30}};
    const year_month_day feb2{year{2012}, month{2}, day{2}};
};

TEST_F(BackupRunTest, DaysTimesVehiclesMakeTasksInDayOrder) {
    EXPECT_EQ(run.GetSaveFolder(), folder.File("backup"));
    const std::set<std::string> plates{"京A-12345", "A88888", "B7", "unknown"};
    // Four days times two usable vehicles make 8. B7 has an unusable id and "unknown" is not in
    // the vehicle list, so neither adds a task.
    EXPECT_EQ(run.BuildNow(jan30, feb2, plates), 8);
    ASSERT_EQ(run.GetEntryCount(), 8);
    EXPECT_EQ(view.rowCount, 8);
    const char* days[] = {"2012/01/30/", "2012/01/31/", "2012/02/01/", "2012/02/02/"};
    for (int i = 0; i < 8; ++i) {
        const CDownloadEntry e = run.GetEntry(i);
        // Within a day A88888 comes first, as in the std::set and unlike the vehicle list, because
        // "A" sorts below the first byte of 京. For i = 5 the day is days[2], 2012/02/01, and the
        // id is 11A12345.
        const std::string id = i % 2 == 0 ? "V2" : "11A12345";
        EXPECT_EQ(e.m_strKey, std::string(days[i / 2]) + id);
        EXPECT_EQ(e.m_strUrl, "http://files/hist/" + std::string(days[i / 2]) + id + ".zip");
        EXPECT_EQ(e.m_strFileName, id + ".zip");
        EXPECT_EQ(e.m_dwSize, CDownloadEntry::kSizeUnknown);
    }
    EXPECT_TRUE(fs::is_directory(folder.File("backup/2012/01/30")));
    EXPECT_TRUE(fs::is_directory(folder.File("backup/2012/02/02")));
    // The same days and vehicles again add nothing.
    EXPECT_EQ(run.BuildNow(jan30, feb2, plates), 0);
    // Days follow the calendar: a leap day, one day, none.
    EXPECT_EQ(run.BuildNow(year_month_day{year{2012}, month{2}, day{28}}, year_month_day{year{2012}, month{3}, day{1}},
                             {"A88888"}),
              3);
    // Rows 0 to 7 are the first build, row 8 is February 28, so row 9 must be the leap day.
    EXPECT_EQ(run.GetEntry(9).m_strKey, "2012/02/29/V2");
    EXPECT_EQ(run.BuildNow(feb2, jan30, plates), 0);
}

TEST_F(BackupRunTest, AFolderThatCannotBeMadeStopsTheBuildAndIsTold) {
    // A save folder below a file cannot be made, for root too.
    folder.Write("file", "");
    run.SetSaveFolder(folder.File("file/backup"));
    EXPECT_EQ(run.BuildNow(jan30, feb2, {"A88888"}), 0);
    EXPECT_EQ(run.GetEntryCount(), 0);
    ASSERT_FALSE(view.statuses.empty());
    EXPECT_EQ(view.statuses.back(), "创建文件夹失败，请另选保存文件夹");
    // A folder that can be made clears the line again.
    run.SetSaveFolder(folder.File("backup"));
    // Getting all four tasks also shows that the failed build left no keys behind that would count
    // as duplicates.
    EXPECT_EQ(run.BuildNow(jan30, feb2, {"A88888"}), 4);
    EXPECT_EQ(view.statuses.back(), "");
}

TEST_F(BackupRunTest, TheTaskFileHoldsFixedRecordsAndStaysWritable) {
    run.BuildNow(jan30, jan30, {"京A-12345", "A88888"});
    ASSERT_TRUE(run.SaveTaskFile());
    const std::string data = folder.Read("downtask.dat");
    // Two tasks of 1024 bytes each: a text line ending in CR LF, then zero bytes up to the full
    // record.
    ASSERT_EQ(data.size(), 2048u);
    const std::string first = "A88888,V2.zip,2012/01/30/V2,http://files/hist/2012/01/30/V2.zip\r\n";
    EXPECT_EQ(data.substr(0, first.size()), first);
    EXPECT_EQ(data.substr(first.size(), 1024 - first.size()), std::string(1024 - first.size(), '\0'));
    // The second record starts at byte 1024. The plate is 9 bytes long because 京 takes two bytes
    // in this encoding and "A-12345" takes seven.
    EXPECT_EQ(data.substr(1024, 9), "京A-12345");
    EXPECT_FALSE(IsFileReadOnly(folder.File("downtask.dat")));
    run.DeleteSelected({0});
    ASSERT_TRUE(run.SaveTaskFile());
    // One record is left, so saving replaces the old file and does not append to it or leave its
    // tail.
    EXPECT_EQ(folder.Read("downtask.dat").size(), 1024u);
}

TEST_F(BackupRunTest, DeletedRowsCanBeAddedAgain) {
    run.BuildNow(jan30, feb2, {"京A-12345", "A88888"});
    // Rows 0, 3, 4, 5 and 6 remain and become 0 to 4. The result is a row index, not a count of
    // deleted rows.
    EXPECT_EQ(run.DeleteSelected({1, 2, 7}), 4);  // the last row: nothing took the removed one's place
    EXPECT_EQ(run.GetEntryCount(), 5);
    EXPECT_EQ(view.rowCount, 5);
    EXPECT_EQ(run.GetEntry(1).m_strKey, "2012/01/31/11A12345");
    EXPECT_EQ(run.GetQueueCount(), 5);
    // Only the three deleted tasks come back: deleting a row also frees its key, while the five
    // remaining keys still block duplicates.
    EXPECT_EQ(run.BuildNow(jan30, feb2, {"京A-12345", "A88888"}), 3);
    EXPECT_EQ(run.GetEntryCount(), 8);
}

TEST_F(BackupRunTest, BacksUpASmallFleetOverSeveralDays) {
    CArchiveServer server;
    ASSERT_TRUE(server.Start());
    run.SetAccount(server.Url("/hist"), "demo", "demo");
    run.SetSaveFolder(folder.File("save"));
    std::map<std::string, std::string> expected;
    const char* days[] = {"2012/01/30/", "2012/01/31/", "2012/02/01/"};
    for (int d = 0; d < 3; ++d) {
        for (const char* id : {"V2", "11A12345"}) {
            if (d == 2 && std::string(id) == "V2") continue;  // this one the server does not have
            // Size and seed vary with the day and the id's first character, so no two archives are
            // alike and one saved under another's name would be noticed.
            const std::string bytes = RandomBytes(20000 + 1000 * d, static_cast<unsigned>(d * 7 + id[0]));
            server.AddFile("/hist/" + std::string(days[d]) + id + ".zip", bytes, 1325376000 + d);
            expected[std::string(days[d]) + id + ".zip"] = bytes;
        }
    }
    ASSERT_EQ(run.BuildNow(jan30, year_month_day{year{2012}, month{2}, day{1}}, {"京A-12345", "A88888"}), 6);
    ASSERT_TRUE(RunDownloads());
    for (const auto& [path, bytes] : expected) EXPECT_EQ(folder.Read("save/" + path), bytes) << path;
    EXPECT_FALSE(fs::exists(folder.File("save/2012/02/01/V2.zip")));
    int done = 0;
    for (int i = 0; i < run.GetEntryCount(); ++i) {
        const CDownloadEntry e = run.GetEntry(i);
        EXPECT_TRUE(e.m_bStarted);
        if (e.m_strKey == "2012/02/01/V2") {
            // The missing archive ends in a failed state but leaves the queue, so it does not hold
            // up the task after it.
            EXPECT_EQ(e.m_strState, "连接失败");
        } else {
            EXPECT_EQ(e.m_strState, "已完成") << e.m_strKey;
            ++done;
        }
    }
    EXPECT_EQ(done, 5);
    EXPECT_EQ(run.GetQueueCount(), 0);
    // The cells of a finished row.
    EXPECT_EQ(run.GetCellText(0, 0), "1");
    EXPECT_EQ(run.GetCellText(0, 1), "A88888");
    EXPECT_EQ(run.GetCellText(0, 3), "已完成");
    // 20000 bytes / 1024 = 19.53, shown with one decimal.
    EXPECT_EQ(run.GetCellText(0, 4), "19.5 KB");
    EXPECT_EQ(run.GetCellText(0, 5), "19.5 KB");
    EXPECT_EQ(run.GetCellText(0, 6), "100 %");
    EXPECT_EQ(run.GetCellText(0, 7), "");
    EXPECT_EQ(run.GetCellText(0, 8), "");
    EXPECT_EQ(run.GetCellText(0, 9), server.Url("/hist/2012/01/30/V2.zip"));
    // A failed archive's row can be deleted and the task added again.
    for (int i = 0; i < run.GetEntryCount(); ++i)
        if (run.GetEntry(i).m_strKey == "2012/02/01/V2") run.DeleteSelected({i});
    // The loop above reads the count again on each turn, so deleting inside it cannot run past the
    // end. Keys are unique, so at most one row goes.
    EXPECT_EQ(run.GetEntryCount(), 5);
    EXPECT_EQ(run.BuildNow(year_month_day{year{2012}, month{2}, day{1}}, year_month_day{year{2012}, month{2}, day{1}},
                             {"A88888"}),
              1);
}

TEST_F(BackupRunTest, ARowNotStartedShowsOnlyItsDescription) {
    run.BuildNow(jan30, jan30, {"A88888"});
    const char* cells[] = {"1", "A88888", "V2.zip", "", "", "", "", "", "", "http://files/hist/2012/01/30/V2.zip"};
    for (int c = 0; c < 10; ++c) EXPECT_EQ(run.GetCellText(0, c), cells[c]) << c;
    EXPECT_EQ(run.GetEntry(0).m_nRow, 1);
}

TEST_F(BackupRunTest, PausingStopsTheRowAndStartingAgainFetchesFromTheStart) {
    CTcpListener listener;
    ASSERT_TRUE(listener.Listen(0));
    const std::string bytes = RandomBytes(50000, 11);
    std::atomic<bool> release{false};
    std::vector<std::string> requests;
    // The second function also sets release. A failing ASSERT leaves the test before the line that
    // sets it, and the server thread would otherwise stay in its wait loop.
    CTestThread server([&] {
        for (int n = 0; n < 2; ++n) {
            auto c = listener.Accept(10000);
            if (!c) return;
            char b[2048];
            const int got = c->Read(b, sizeof(b), 2000);
            // Written by the server thread without a lock, so the test reads this vector only
            // after server.Join().
            if (got > 0) requests.emplace_back(b, static_cast<std::size_t>(got));
            const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 50000\r\n\r\n";
            if (n == 0) {
                // Sends 1000 of the 50000 promised bytes and then holds the connection open, which
                // keeps the download in the body until the pause.
                c->WriteAll(head + bytes.substr(0, 1000), 2000);
                while (!release) Sleep(10);
            } else {
                c->WriteAll(head + bytes, 2000);
            }
        }
    }, [&release] { release = true; });
    run.SetAccount("http://127.0.0.1:" + std::to_string(listener.GetPort()) + "/h", "demo", "demo");
    run.SetSaveFolder(folder.File("save"));
    ASSERT_EQ(run.BuildNow(jan30, jan30, {"A88888"}), 1);
    run.GetCellText(0, 0);  // shown: the row number is known
    ASSERT_TRUE(run.OnStartPause());
    run.OnTimer();
    // Waits, for about five seconds at most, until the first 1000 bytes have arrived, so that the
    // pause hits a transfer in progress.
    for (int i = 0; i < 500 && run.GetEntry(0).m_dwDone != 1000; ++i) Sleep(10);
    // The return value is the new state: true after starting, false after pausing.
    EXPECT_FALSE(run.OnStartPause());
    run.GetDownloader().WaitThread();
    // Set only after WaitThread has returned, so the pause has to end the download while the
    // server still holds the connection.
    release = true;
    EXPECT_EQ(run.GetEntry(0).m_strState, "已停止...");
    // A paused task stays in the queue, which is why RunDownloads below can fetch it again.
    EXPECT_EQ(run.GetQueueCount(), 1);
    EXPECT_TRUE(view.redrawn.count(0));
    ASSERT_TRUE(RunDownloads());
    server.Join();
    EXPECT_EQ(folder.Read("save/2012/01/30/V2.zip"), bytes);
    EXPECT_EQ(run.GetEntry(0).m_strState, "已完成");
    ASSERT_EQ(requests.size(), 2u);
    // Without a Range line the server is asked for the whole file, although 1000 bytes had already
    // arrived.
    EXPECT_EQ(requests[1].find("Range:"), std::string::npos);
}

TEST_F(BackupRunTest, TheExitWritesTheSettingsAndTheTaskFile) {
    run.SetSaveFolder(folder.File("elsewhere"));
    run.BuildNow(jan30, jan30, {"A88888"});
    run.OnCancel();
    EXPECT_EQ(GetPrivateProfileStdString("BackupFolder", "path_down", "", folder.File("config.dat")),
              folder.File("elsewhere"));
    // One full record although the list is empty afterwards: the tasks are written before they are
    // cleared.
    EXPECT_EQ(folder.Read("downtask.dat").size(), 1024u);
    EXPECT_EQ(run.GetEntryCount(), 0);
}

TEST_F(BackupRunTest, AddingNeedsNewTicksAndValidDatesAndEnablesTheAccountAfterwards) {
    // The last argument says whether the ticks are new. False is refused even with valid dates,
    // and the next line shows a reversed range refused with new ticks.
    EXPECT_FALSE(run.OnAddTasks(jan30, feb2, {"A88888"}, false));
    EXPECT_FALSE(run.OnAddTasks(feb2, jan30, {"A88888"}, true));
    ASSERT_TRUE(run.OnAddTasks(jan30, feb2, {"A88888"}, true));
    // The build may still be going on when OnAddTasks returns, so the entries are counted only
    // after this wait.
    run.WaitBuild();
    EXPECT_EQ(run.GetEntryCount(), 4);
    EXPECT_TRUE(view.accountEnabled);
    EXPECT_FALSE(run.IsLoading());
}

TEST(BackupRunHelpers, IdentifiersAndUrlSegments) {
    EXPECT_TRUE(CVehicleList::IsSafeId("11A12345"));
    EXPECT_TRUE(CVehicleList::IsSafeId("京A1"));
    // The last one is the first half of a two-byte character: 京 is BE A9, and BE alone is refused.
    for (const char* bad : {"", "a.b", "..", "a/b", "a\\b", "a-b", "a b", "\xbe"})
        EXPECT_FALSE(CVehicleList::IsSafeId(bad)) << bad;
    EXPECT_EQ(CBackupRun::EscapePathSegment("京A1"), "%BE%A9A1");
    EXPECT_EQ(CBackupRun::FormatDay(year_month_day{year{2012}, month{1}, day{5}}, '/'), "2012/01/05/");
    EXPECT_FALSE(CBackupRun::EnsureDirectory(""));
    // A bare file name has no folder part to create, which counts as failure.
    EXPECT_FALSE(CBackupRun::EnsureFileDirectory("nofolder.zip"));
}

}  // namespace

#include "BackupCommandLine.h"

namespace {

TEST(BackupCommandLineTest, SixWordsFiveWordsAndFewer) {
    CBackupCommandLine line;
    ASSERT_TRUE(line.Parse({"svc.example", "8080", "/AreaRule", "http://files/hist", "demo", "pw"}));
    EXPECT_EQ(line.m_strHost, "svc.example");
    EXPECT_EQ(line.m_nPort, 8080);
    EXPECT_EQ(line.m_strPath, "/AreaRule");
    EXPECT_EQ(line.m_strBaseUrl, "http://files/hist");
    EXPECT_EQ(line.m_strUser, "demo");
    EXPECT_EQ(line.m_strPassword, "pw");
    ASSERT_TRUE(line.Parse({"h", "x", "/p", "http://f/", "u"}));
    // A port that is not a number becomes 0 and Parse still succeeds, so the caller has to check
    // the port.
    EXPECT_EQ(line.m_nPort, 0);
    // The same object held "pw" from the first Parse; a missing sixth word must clear it.
    EXPECT_EQ(line.m_strPassword, "");
    EXPECT_FALSE(line.Parse({"h", "80", "/p", "http://f/"}));
}

TEST(BackupCommandLineTest, PasswordFromAnOwnerOnlyFileThatIsThenRemoved) {
    TempFolder folder;
    folder.Write("pw", "s3cret\n");
    fs::permissions(folder.File("pw"), fs::perms::owner_read | fs::perms::owner_write);
    CBackupCommandLine line;
    ASSERT_TRUE(line.Parse({"h", "80", "/p", "http://f/", "u", "@" + folder.File("pw")}));
    // The line end in the file is not part of the password.
    EXPECT_EQ(line.m_strPassword, "s3cret");
    EXPECT_FALSE(fs::exists(folder.File("pw")));

    folder.Write("open", "s3cret\n");
    // Replaces the whole mode, so group and others can read the file too, and Parse refuses it.
    fs::permissions(folder.File("open"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_FALSE(line.Parse({"h", "80", "/p", "http://f/", "u", "@" + folder.File("open")}));
    // A full path to a file that does not exist makes Parse fail; the text is not taken as the
    // password itself.
    EXPECT_FALSE(line.Parse({"h", "80", "/p", "http://f/", "u", "@" + folder.File("missing")}));
    // A password that merely starts with "@" stays a password.
    ASSERT_TRUE(line.Parse({"h", "80", "/p", "http://f/", "u", "@home"}));
    EXPECT_EQ(line.m_strPassword, "@home");
}

}  // namespace
