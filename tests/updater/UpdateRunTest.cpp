#include "UpdateDlg.h"
#include "platform/MenuPicker.h"
#include "platform/DialogDriver.h"
#include "Menu.h"

#include "ComponentEntries.h"
#include "OrvekApp.h"
#include "Process.h"
#include "Sha256.h"
#include "UpdaterApp.h"
#include "UpdaterTestSupport.h"
#include "platform/LoopbackServer.h"

#include "Button.h"
#include "ResourceData.h"
#include "Static.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>


#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <thread>

namespace fs = std::filesystem;

namespace {

class CTestUpdateDlg : public CUpdateDlg {
public:
    using CUpdateDlg::CUpdateDlg;
    int questions = 0;
    BOOL answer = FALSE;

protected:
    BOOL ConfirmQuit() override {
        ++questions;
        return answer;
    }
};

struct ListFile {
    std::string name;
    std::string version;
    std::string url;
    std::string extra;  // further elements
    std::int64_t length = 0;
};

class UpdateRunTest : public UpdateFixture {
protected:
    void SetUp() override {
        UpdateFixture::SetUp();
        static const BOOL loaded = CUpdateDlg::LoadResources(QUILLON_RESOURCE_DIR);
        ASSERT_TRUE(loaded);
    }
    std::string ListXml(const std::vector<ListFile>& files) const {
        std::string xml = "<?xml version=\"1.0\" encoding=\"GB2312\"?><UpdateList>";
        for (const ListFile& f : files)
            xml += "<File><FileName>" + f.name + "</FileName><FileVersion>" + f.version + "</FileVersion><Length>" +
                   std::to_string(f.length) + "</Length><URL>" + f.url + "</URL>" + f.extra + "</File>";
        return xml + "</UpdateList>";
    }
    void ServeList(const std::vector<ListFile>& files) { Serve("list.xml", ListXml(files)); }

    // Runs one update through the window until it has finished, or until a log line
    // holds `stopText` while the run stays in progress.
    // The suite's own programs are left running: other tests, or the developer's
    // Orvek, may be using them.
    std::unique_ptr<CTestUpdateDlg> RunUpdate(const std::string& stopText = {}) {
        auto dlg = std::make_unique<CTestUpdateDlg>(Url("list.xml"), "测试服务器", m_program.Path());
        EXPECT_TRUE(dlg->CreateDlg());
        EXPECT_EQ(dlg->Run().ProgramsToClose(), (std::vector<std::string>{"Orvek.exe", "Pandrel.exe"}));
        dlg->Run().SetProgramsToClose({});
        dlg->SendMessage(WM_COMMAND, IDOK, 0);
        bool ended = PumpUntil([&] {
            if (dlg->Run().GetRunState() == CUpdateRun::STATE_FINISHED) return true;
            if (stopText.empty()) return false;
            for (const std::string& line : dlg->LogLines())
                if (line.find(stopText) != std::string::npos) return true;
            return false;
        });
        EXPECT_TRUE(ended);
        return dlg;
    }
    static bool Logged(const CUpdateDlg& dlg, const std::string& text) {
        for (const std::string& line : dlg.LogLines())
            if (line.size() > 9 && line.substr(9) == text) return true;
        return false;
    }
    std::map<std::string, std::string> RecordedVersions() {
        COrvekApp app;
        app.m_strAppPath = m_program.Path();
        std::map<std::string, std::string> versions;
        EXPECT_TRUE(app.LoadInstalledVersions(versions));
        return versions;
    }
    int Requests(const std::string& path) {
        auto paths = m_server->RequestedPaths();
        return static_cast<int>(std::count(paths.begin(), paths.end(), path));
    }
};

}  // namespace

TEST_F(UpdateRunTest, InstallsReplacesUnpacksAndRecordsThenHasNothingToDo) {
    // Installed: an old b.dll below plugins, recorded at 1.0; Orvek's own entry.
    fs::create_directories(ProgramFile("plugins"));
    m_program.Write("plugins/b.dll", "old b");
    WriteVersions(VersionEntry("b.dll", "1.0") + VersionEntry("orvek.zip", "6.1"));
    // Served: a new file, a changed one, an archive made by zip, a control.
    Serve("files/a.txt", "new file a");
    Serve("files/b.dll", "new b contents");
    Serve("files/libKorbex.so", "control library");
    TempFolder work;
    fs::create_directories(work.File("pack/sub"));
    work.Write("pack/x.txt", "x inside");
    work.Write("pack/sub/y.txt", "y inside");
    MakeZip(m_served.File("files/pack.zip"), work.Path(), "pack");
    ServeList({{"a.txt", "1.0", Url("files/a.txt"), "", 10},
               {"b.dll", "1.1", Url("files/b.dll"), "<LocalPath>plugins</LocalPath>", 14},
               {"pack.zip", "3.0B", Url("files/pack.zip"), "<ZipFile>YES</ZipFile>",
                static_cast<std::int64_t>(fs::file_size(m_served.File("files/pack.zip")))},
               {"libKorbex.so", "2.0", Url("files/libKorbex.so"), "<Register>YES</Register>", 15}});

    auto dlg = RunUpdate();
    EXPECT_TRUE(dlg->Run().AllSucceeded());
    EXPECT_EQ(ReadProgramFile("a.txt"), "new file a");
    EXPECT_EQ(ReadProgramFile("plugins/b.dll"), "new b contents");
    EXPECT_EQ(ReadProgramFile("pack/x.txt"), "x inside");
    EXPECT_EQ(ReadProgramFile("pack/sub/y.txt"), "y inside");
    EXPECT_FALSE(ProgramFileExists("pack.zip"));
    EXPECT_FALSE(ProgramFileExists("pack.zip.update"));
    EXPECT_EQ(CComponentEntries::LibraryOf(m_program.Path(), "{5E8F799C-8704-4F60-9ADE-4617E32D3BAE}"), "libKorbex.so");
    EXPECT_TRUE(Logged(*dlg, "需更新文件总数: 4, 文件总长度: 0 KB"));
    EXPECT_TRUE(Logged(*dlg, "解压缩文件 [pack.zip] 成功"));
    EXPECT_TRUE(Logged(*dlg, "更新完毕"));
    EXPECT_EQ(dlg->TotalProgress(), 100);
    EXPECT_EQ(dlg->DoneText(), "更新已完成");
    EXPECT_TRUE(dlg->IsDoneVisible());
    EXPECT_EQ(dlg->CancelText(), "关闭");
    // One file after another, in the list's order.
    EXPECT_EQ(m_server->RequestedPaths(), (std::vector<std::string>{"/list.xml", "/files/a.txt", "/files/b.dll",
                                                                     "/files/pack.zip", "/files/libKorbex.so"}));
    // The list and every file came over one connection, kept open between them.
    EXPECT_EQ(m_server->Connections(), 1);
    // A finished run closes without asking.
    dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(dlg->questions, 0);
    // Orvek's own reader sees the versions, its entry kept.
    auto versions = RecordedVersions();
    EXPECT_EQ(versions["a.txt"], "1.0");
    EXPECT_EQ(versions["b.dll"], "1.1");
    EXPECT_EQ(versions["pack.zip"], "3.0b");
    EXPECT_EQ(versions["libkorbex.so"], "2.0");
    EXPECT_EQ(versions["orvek.zip"], "6.1");
    // No temporary list file stays in the program folder.
    for (const auto& e : fs::directory_iterator(m_program.Path()))
        EXPECT_NE(e.path().filename().string().rfind("Xml", 0), 0u) << e.path();

    auto again = RunUpdate();
    EXPECT_TRUE(Logged(*again, "你当前的版本是最新的"));
    EXPECT_EQ(again->WelcomeText(), "你当前的版本已经是最新的。\r\n欢迎以后继续关注我们的产品更新。");
    EXPECT_FALSE(again->IsDoneVisible());
    EXPECT_EQ(Requests("/files/a.txt"), 1);
    EXPECT_EQ(Requests("/files/pack.zip"), 1);
}

TEST_F(UpdateRunTest, FailedStepsLeaveInstalledFilesAndVersionsAlone) {
    fs::create_directories(ProgramFile("pack"));
    m_program.Write("gone.dll", "installed gone");
    m_program.Write("cut.dll", "installed cut");
    m_program.Write("pack/x.txt", "installed x");
    m_program.Write("good.txt", "old good");
    WriteVersions(VersionEntry("gone.dll", "1") + VersionEntry("cut.dll", "1") + VersionEntry("pack.zip", "1") +
                  VersionEntry("good.txt", "1"));
    Serve("cut.dll", std::string(50000, 'c'));
    m_server->SetTruncated("/cut.dll", 1000);
    Serve("pack.zip", "PK\x03\x04 this is no archive");
    Serve("good.txt", "new good");
    Serve("evil.txt", "evil");
    // A disk that takes no more bytes: the file's download is a link to /dev/full.
    Serve("big.dat", std::string(300000, 'b'));
    fs::create_symlink("/dev/full", ProgramFile("big.dat.update"));
    ServeList({{"big.dat", "2", Url("big.dat"), ""},
               {"gone.dll", "2", Url("missing.dll"), ""},
               {"cut.dll", "2", Url("cut.dll"), ""},
               {"pack.zip", "2", Url("pack.zip"), "<ZipFile>YES</ZipFile>"},
               {"evil.txt", "2", Url("evil.txt"), "<LocalPath>..\\..</LocalPath>"},
               {"good.txt", "2", Url("good.txt"), ""},
               {"lib.so", "2", Url("good.txt"), "<Register>YES</Register>"}});

    auto dlg = RunUpdate();
    EXPECT_FALSE(dlg->Run().AllSucceeded());
    EXPECT_TRUE(Logged(*dlg, "下载文件 [gone.dll] 失败"));
    EXPECT_TRUE(Logged(*dlg, "下载文件 [cut.dll] 失败"));
    EXPECT_TRUE(Logged(*dlg, "下载文件 [big.dat] 失败: 磁盘空间不足"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(ProgramFile("big.dat.update"))));
    EXPECT_TRUE(Logged(*dlg, "解压缩文件 [pack.zip] 失败"));
    EXPECT_TRUE(Logged(*dlg, "文件 [evil.txt] 的安装位置不在程序目录之内, 已拒绝"));
    EXPECT_TRUE(Logged(*dlg, "注册文件 [lib.so] 失败"));
    EXPECT_TRUE(Logged(*dlg, "更新完毕"));
    EXPECT_EQ(ReadProgramFile("gone.dll"), "installed gone");
    EXPECT_EQ(ReadProgramFile("cut.dll"), "installed cut");
    EXPECT_EQ(ReadProgramFile("pack/x.txt"), "installed x");
    EXPECT_EQ(ReadProgramFile("good.txt"), "new good");  // the run goes on past failures
    EXPECT_FALSE(ProgramFileExists("lib.so"));
    EXPECT_EQ(Requests("/evil.txt"), 0);
    for (const char* leftover : {"gone.dll.update", "cut.dll.update", "pack.zip.update", "pack.zip.unpack", "lib.so.update"})
        EXPECT_FALSE(ProgramFileExists(leftover)) << leftover;
    // The log stays in place of the closing page.
    EXPECT_TRUE(dlg->IsLogVisible());
    EXPECT_FALSE(dlg->IsDoneVisible());
    EXPECT_EQ(dlg->CancelText(), "关闭");
    auto versions = RecordedVersions();
    EXPECT_EQ(versions["gone.dll"], "1");
    EXPECT_EQ(versions["cut.dll"], "1");
    EXPECT_EQ(versions["pack.zip"], "1");
    EXPECT_EQ(versions["good.txt"], "2");
    EXPECT_EQ(versions.count("lib.so"), 0u);
    EXPECT_EQ(versions.count("evil.txt"), 0u);
}

TEST_F(UpdateRunTest, ArchiveEntryLeavingTheFolderInstallsNothingOfIt) {
    m_program.Write("keep.txt", "installed");
    WriteVersions(VersionEntry("bad.zip", "1"));
    // Python's zipfile writes the ".." entry that the zip tool would not.
    std::string script = "import zipfile\nz=zipfile.ZipFile('" + m_served.File("bad.zip") +
                         "','w')\nz.writestr('keep.txt','replaced')\nz.writestr('../escaped.txt','out')\nz.close()\n";
    m_served.Write("make.py", script);
    ASSERT_EQ(std::system(("python3 '" + m_served.File("make.py") + "'").c_str()), 0);
    ServeList({{"bad.zip", "2", Url("bad.zip"), "<ZipFile>YES</ZipFile>"}});
    auto dlg = RunUpdate();
    EXPECT_TRUE(Logged(*dlg, "解压缩文件 [bad.zip] 失败"));
    EXPECT_EQ(ReadProgramFile("keep.txt"), "installed");
    EXPECT_FALSE(fs::exists(fs::path(m_program.Path()).parent_path() / "escaped.txt"));
    EXPECT_EQ(RecordedVersions()["bad.zip"], "1");
}

TEST_F(UpdateRunTest, ListThatFailsStopsTheRunInProgress) {
    auto dlg = RunUpdate("取得服务器文件失败");
    EXPECT_EQ(dlg->Run().GetRunState(), CUpdateRun::STATE_UPDATING);
    EXPECT_TRUE(Logged(*dlg, "取得服务器文件失败, 请选择其他服务器进行尝试: 测试服务器"));
    // Closing now asks first; "No" keeps the window.
    dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(dlg->questions, 1);
    dlg->answer = TRUE;
    dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(dlg->questions, 2);
    dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);  // closed already: no third question
    EXPECT_EQ(dlg->questions, 2);

    Serve("list.xml", "<UpdateList><File>");
    auto broken = RunUpdate("更新文件列表无法读取");
    EXPECT_EQ(broken->Run().GetRunState(), CUpdateRun::STATE_UPDATING);
}

TEST_F(UpdateRunTest, RecordKeepsItsShapeForOrvek) {
    // Two entries of one name both change; a new name is added under Product; the
    // comparison ignores the case of both versions.
    WriteVersions(VersionEntry("ORVEK.ZIP", "2.0B") + VersionEntry("dup.txt", "1") + VersionEntry("Dup.txt", "1"));
    CUpdateRun run(nullptr, m_program.Path());
    ASSERT_TRUE(run.ReadVersionRecord());
    EXPECT_EQ(run.Versions().at("orvek.zip"), "2.0b");
    run.RecordVersion("DUP.TXT", "7");
    run.RecordVersion("新文件.dat", "1.5");
    ASSERT_TRUE(run.SaveVersionRecord());
    std::string text = m_program.Read("version_config.xml");
    EXPECT_NE(text.find("encoding=\"GB2312\""), std::string::npos);
    // The new entry: name, then version, and no whitespace between the elements.
    EXPECT_NE(text.find("<File><FileName>新文件.dat</FileName><FileVersion>1.5</FileVersion></File></Product>"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("\n<"), text.find("?>") + 3) << text;
    COrvekApp app;
    app.m_strAppPath = m_program.Path();
    app.m_strExeName = "Orvek";
    ASSERT_TRUE(app.GetVersion());
    EXPECT_EQ(app.m_byVersionMajor, 2);
    auto versions = RecordedVersions();
    EXPECT_EQ(versions["dup.txt"], "7");
    EXPECT_EQ(versions["新文件.dat"], "1.5");
    std::size_t first = text.find("<FileVersion>7</FileVersion>");
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(text.find("<FileVersion>7</FileVersion>", first + 1), std::string::npos);

    // A record without Product gains nothing; a missing record is not created.
    m_program.Write("version_config.xml", "<xmlRoot><Other/></xmlRoot>");
    CUpdateRun bare(nullptr, m_program.Path());
    ASSERT_TRUE(bare.ReadVersionRecord());
    bare.RecordVersion("a", "1");
    ASSERT_TRUE(bare.SaveVersionRecord());
    EXPECT_EQ(m_program.Read("version_config.xml").find("<File>"), std::string::npos);
    fs::remove(ProgramFile("version_config.xml"));
    CUpdateRun none(nullptr, m_program.Path());
    EXPECT_FALSE(none.ReadVersionRecord());
    none.RecordVersion("a", "1");
    EXPECT_FALSE(none.SaveVersionRecord());
    EXPECT_FALSE(ProgramFileExists("version_config.xml"));

    // A name recorded twice in a run (a list naming one file twice) keeps one entry;
    // an entry nested deeper, or without a version, is found and gains one.
    WriteVersions("<Group><File><FileName>deep.dat</FileName></File></Group>");
    CUpdateRun twice(nullptr, m_program.Path());
    ASSERT_TRUE(twice.ReadVersionRecord());
    twice.RecordVersion("twice.dat", "1");
    twice.RecordVersion("TWICE.DAT", "2");
    twice.RecordVersion("Deep.dat", "3");
    ASSERT_TRUE(twice.SaveVersionRecord());
    text = m_program.Read("version_config.xml");
    EXPECT_EQ(text.find("twice.dat"), text.rfind("twice.dat")) << text;
    EXPECT_NE(text.find("<File><FileName>deep.dat</FileName><FileVersion>3</FileVersion></File></Group>"),
              std::string::npos)
        << text;
    EXPECT_EQ(RecordedVersions(), (std::map<std::string, std::string>{{"twice.dat", "2"}, {"deep.dat", "3"}}));
}

TEST_F(UpdateRunTest, ClosesRunningSuiteProgramsButNoOtherNamesFromTheList) {
    // Copies of sleep under a suite program's name and under a stranger's name.
    fs::copy_file("/bin/sleep", ProgramFile("QuillonMain"));
    fs::copy_file("/bin/sleep", ProgramFile("Stranger"));
    // Both are children of the test, started to outlive any run however slow the
    // machine; the test ends what is left of them by their ids when it is done,
    // and no other process of the machine.
    struct Children {
        std::vector<pid_t> pids;
        void Start(const std::string& program) {
            std::string path = program, seconds = "120";
            char* argv[] = {path.data(), seconds.data(), nullptr};
            pid_t pid = 0;
            if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ) == 0) pids.push_back(pid);
        }
        ~Children() {
            for (pid_t pid : pids) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        }
    } children;
    children.Start(ProgramFile("QuillonMain"));
    children.Start(ProgramFile("Stranger"));
    ASSERT_EQ(children.pids.size(), 2u);
    auto running = [](const std::string& name) {
        for (const auto& p : process::ListProcesses())
            if (p.name == name) return true;
        return false;
    };
    // Listed once they have started, whatever the machine's load.
    for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         !(running("QuillonMain") && running("Stranger")) && std::chrono::steady_clock::now() < deadline;)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(running("QuillonMain"));
    ASSERT_TRUE(running("Stranger"));
    Serve("s.txt", "s");
    ServeList({{"s.txt", "1", Url("s.txt"), ""},
               {"QuillonMain.exe", "1", Url("s.txt"), "<Execute>YES</Execute><LocalPath>new</LocalPath>"},
               {"Stranger.exe", "1", Url("s.txt"), "<Execute>YES</Execute><LocalPath>new</LocalPath>"}});
    auto dlg = RunUpdate();
    EXPECT_TRUE(Logged(*dlg, "正在关闭程序 [quillonmain.exe]"));
    EXPECT_TRUE(Logged(*dlg, "程序已经关闭 [quillonmain.exe]"));
    EXPECT_FALSE(Logged(*dlg, "正在关闭程序 [stranger.exe]"));
    EXPECT_FALSE(running("QuillonMain"));
    EXPECT_TRUE(running("Stranger"));
    EXPECT_EQ(dlg->Run().ProgramsToClose(), (std::vector<std::string>{"quillonmain.exe", "stranger.exe"}));
    // New programs of the suite can be run once installed.
    EXPECT_TRUE((fs::status(ProgramFile("new/QuillonMain")).permissions() & fs::perms::owner_exec) != fs::perms::none);
}

TEST(UpdaterAppTest, ReadsTheUpdateServerFromConfigDat) {
    TempFolder dir;
    std::string name, url;
    EXPECT_FALSE(CUpdaterApp::ReadSettings(dir.Path(), name, url));
    dir.Write("config.dat", "[LiveUpdate]\r\nUpdateSvrName = 主服务器 \r\nUpdateURL=http://h/list.xml\r\n");
    ASSERT_TRUE(CUpdaterApp::ReadSettings(dir.Path(), name, url));
    EXPECT_EQ(name, "主服务器");
    EXPECT_EQ(url, "http://h/list.xml");
    dir.Write("config.dat", "[Other]\r\nA=1\r\n");
    ASSERT_TRUE(CUpdaterApp::ReadSettings(dir.Path(), name, url));
    EXPECT_EQ(name, "");
    EXPECT_EQ(url, "");
}

TEST_F(UpdateRunTest, FileIsInstalledOnlyWithTheDigestItsListGives) {
    m_program.Write("signed.dll", "installed");
    m_program.Write("forged.dll", "installed");
    WriteVersions(VersionEntry("signed.dll", "1") + VersionEntry("forged.dll", "1"));
    Serve("signed.dll", "genuine");
    Serve("forged.dll", "tampered");
    ServeList({{"signed.dll", "2", Url("signed.dll"), "<SHA256>" + gbk::ToUpper(CSha256::HexDigestOf("genuine")) + "</SHA256>"},
               {"forged.dll", "2", Url("forged.dll"), "<SHA256>" + CSha256::HexDigestOf("genuine") + "</SHA256>"}});
    auto dlg = RunUpdate();
    EXPECT_TRUE(Logged(*dlg, "文件 [forged.dll] 校验失败"));
    EXPECT_EQ(ReadProgramFile("signed.dll"), "genuine");
    EXPECT_EQ(ReadProgramFile("forged.dll"), "installed");
    EXPECT_FALSE(ProgramFileExists("forged.dll.update"));
    auto versions = RecordedVersions();
    EXPECT_EQ(versions["signed.dll"], "2");
    EXPECT_EQ(versions["forged.dll"], "1");
}

TEST_F(UpdateRunTest, ProgramsUnpackedFromAnArchiveCanBeRun) {
    m_program.Write("Pandrel", "old program");
    fs::permissions(ProgramFile("Pandrel"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::owner_exec);
    WriteVersions(VersionEntry("suite.zip", "1"));
    TempFolder work;
    fs::create_directories(work.File("data"));
    work.Write("Pandrel", "new program");
    work.Write("Corvath", "new backup tool");
    work.Write("data/readme.txt", "text");
    fs::permissions(work.File("Pandrel"), fs::perms::owner_read | fs::perms::owner_write);
    fs::permissions(work.File("Corvath"), fs::perms::owner_read | fs::perms::owner_write);
    MakeZip(m_served.File("suite.zip"), work.Path(), "Pandrel Corvath data");
    ServeList({{"suite.zip", "2", Url("suite.zip"), "<ZipFile>YES</ZipFile>"}});
    auto dlg = RunUpdate();
    EXPECT_TRUE(dlg->Run().AllSucceeded());
    auto executable = [&](const std::string& rel) {
        return (fs::status(ProgramFile(rel)).permissions() & fs::perms::owner_exec) != fs::perms::none;
    };
    EXPECT_EQ(ReadProgramFile("Pandrel"), "new program");
    EXPECT_TRUE(executable("Pandrel"));  // the mode of the file it replaced
    EXPECT_TRUE(executable("Corvath"));  // a new program of the suite
    EXPECT_FALSE(executable("data/readme.txt"));
    EXPECT_EQ(RecordedVersions()["suite.zip"], "2");
}

TEST(ComponentEntriesTest, RegistersOnlyWhatTheHostsCanLoad) {
    TempFolder program;
    const std::string id = "{5E8F799C-8704-4F60-9ADE-4617E32D3BAE}";
    // Hosts load bare file names from the program folder only.
    for (const char* name : {"controls/libKorbex.so", "..", ""}) {
        EXPECT_FALSE(CComponentEntries::Register(program.Path(), {id}, name, nullptr)) << name;
        EXPECT_EQ(CComponentEntries::LibraryOf(program.Path(), id), "") << name;
    }
    EXPECT_TRUE(CComponentEntries::Register(program.Path(), {id}, "libKorbex.so", nullptr));
    EXPECT_EQ(CComponentEntries::LibraryOf(program.Path(), id), "libKorbex.so");
}

// The window is dialog 102 with its controls; before the run it shows the welcome
// page, during the run the log and the bars, which the run fills up to the end.
TEST_F(UpdateRunTest, WindowShowsTheRunInTheControlsOfItsDialog) {
    std::string body(300000, 'q');
    Serve("big.dat", body);
    Serve("small.txt", "small");
    ServeList({{"big.dat", "1", Url("big.dat"), "", static_cast<std::int64_t>(body.size())},
               {"small.txt", "1", Url("small.txt"), "", 5}});
    CTestUpdateDlg dlg(Url("list.xml"), "测试服务器", m_program.Path());
    ASSERT_TRUE(dlg.CreateDlg());
    struct Expected {
        UINT id;
        const char* text;  // null: not a text control
        bool shown;
    };
    const Expected controls[] = {
        {IDOK, "立即更新", true},
        {IDCANCEL, "取消", true},
        {IDC_TITLE, "欢迎使用在线升级", true},
        {IDC_INTRO, "本程序可帮助您升级监控平台相关产品，请确认在升级前已经退出正在运行的监控平台系列软件。", true},
        {IDC_HINT, "点击“立即更新”将强制关闭正在运行的相关软件并开始查询可用的更新...", true},
        {IDC_TOTAL_LABEL, "更新总进度", false},
        {IDC_CURRENT_LABEL, "当 前 进度", false},
        {IDC_LOG, nullptr, false},
        {IDC_TOTAL_PROGRESS, nullptr, false},
        {IDC_CURRENT_PROGRESS, nullptr, false},
    };
    for (const Expected& c : controls) {
        CWnd* item = dlg.GetDlgItem(static_cast<int>(c.id));
        ASSERT_NE(item, nullptr) << c.id;
        if (c.text) {
            std::string text;
            dlg.GetDlgItemText(static_cast<int>(c.id), text);
            EXPECT_EQ(text, c.text) << c.id;
        }
        EXPECT_EQ(dlg.IsShown(c.id), c.shown) << c.id;
    }
    EXPECT_NE(dynamic_cast<CButton*>(dlg.GetDlgItem(IDOK)), nullptr);
    EXPECT_NE(dynamic_cast<CLogListBox*>(dlg.GetDlgItem(IDC_LOG)), nullptr);
    for (UINT id : {IDC_TOTAL_PROGRESS, IDC_CURRENT_PROGRESS}) {
        auto* bar = dynamic_cast<CProgressCtrl*>(dlg.GetDlgItem(static_cast<int>(id)));
        ASSERT_NE(bar, nullptr) << id;
        int lower = -1, upper = -1;
        bar->GetRange(lower, upper);
        EXPECT_EQ(lower, 0);
        EXPECT_EQ(upper, 100);
        EXPECT_EQ(bar->GetPos(), 0);
    }
    auto* picture = dynamic_cast<CStatic*>(dlg.GetDlgItem(IDC_PICTURE));
    ASSERT_NE(picture, nullptr);
    EXPECT_NE(picture->GetBitmap(), nullptr);
    // The bars sit at their places of the dialog, side by side with their labels.
    CRect label, bar;
    dlg.GetDlgItem(IDC_TOTAL_LABEL)->GetWindowRect(&label);
    dlg.GetDlgItem(IDC_TOTAL_PROGRESS)->GetWindowRect(&bar);
    EXPECT_LE(label.right, bar.left);

    dlg.Run().SetProgramsToClose({});
    dlg.SendMessage(WM_COMMAND, IDOK, 0);
    EXPECT_FALSE(dlg.IsOkVisible());
    EXPECT_FALSE(dlg.IsWelcomeVisible());
    EXPECT_FALSE(dlg.IsDoneVisible());
    for (UINT id : {IDC_LOG, IDC_TOTAL_PROGRESS, IDC_CURRENT_PROGRESS, IDC_TOTAL_LABEL, IDC_CURRENT_LABEL})
        EXPECT_TRUE(dlg.IsShown(id)) << id;
    // A second press (Enter) starts nothing.
    dlg.SendMessage(WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(PumpUntil([&] { return dlg.Run().GetRunState() == CUpdateRun::STATE_FINISHED; }));
    EXPECT_TRUE(dlg.Run().AllSucceeded());
    EXPECT_EQ(dlg.TotalProgress(), 100);
    EXPECT_EQ(dlg.CurrentProgress(), 100);
    EXPECT_EQ(Requests("/list.xml"), 1);
    // The log list holds every line, the last one selected; the closing page replaced it.
    auto* log = dynamic_cast<CLogListBox*>(dlg.GetDlgItem(IDC_LOG));
    ASSERT_NE(log, nullptr);
    std::vector<std::string> lines = dlg.LogLines();
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(log->GetCurSel(), log->GetCount() - 1);
    EXPECT_EQ(lines.back().substr(9), "更新完毕");
    EXPECT_EQ(lines.back()[2], ':');
    EXPECT_FALSE(dlg.IsLogVisible());
    EXPECT_TRUE(dlg.IsWelcomeVisible());
    EXPECT_EQ(dlg.WelcomeText(), "您所查询的软件版本在你计算机上已经是最新。\r\n欢迎以后继续关注我们的产品更新。");
    EXPECT_EQ(dlg.DoneText(), "更新已完成");
    EXPECT_TRUE(dlg.IsDoneVisible());
    EXPECT_EQ(dlg.CancelText(), "关闭");
    EXPECT_EQ(ReadProgramFile("big.dat"), body);
}

// While a download waits for the server the window goes on answering: the current
// bar shows what came, and closing asks first.
TEST_F(UpdateRunTest, WindowAnswersWhileADownloadWaits) {
    const std::string half(50000, 'h');
    std::atomic<bool> release{false};
    LoopbackServer slow([&](int& fd) {
        LoopbackServer::ReadRequest(fd);
        LoopbackServer::SendText(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\nConnection: close\r\n\r\n" + half);
        while (!release && !slow.Stopping()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        LoopbackServer::SendText(fd, half);
    });
    ServeList({{"slow.dat", "1", slow.Url("/slow.dat"), "", 100000}});
    CTestUpdateDlg dlg(Url("list.xml"), "测试服务器", m_program.Path());
    ASSERT_TRUE(dlg.CreateDlg());
    dlg.Run().SetProgramsToClose({});
    dlg.SendMessage(WM_COMMAND, IDOK, 0);
    // The current bar reads the bytes the download holds now, the total bar adds the
    // chunks as their messages arrive: the two meet once the messages are in.
    ASSERT_TRUE(PumpUntil([&] { return dlg.CurrentProgress() == 50 && dlg.TotalProgress() == 50; }));
    dlg.SendMessage(WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(dlg.questions, 1);
    EXPECT_EQ(dlg.Run().GetRunState(), CUpdateRun::STATE_UPDATING);
    release = true;
    ASSERT_TRUE(PumpUntil([&] { return dlg.Run().GetRunState() == CUpdateRun::STATE_FINISHED; }));
    EXPECT_EQ(dlg.CurrentProgress(), 100);
    EXPECT_EQ(ReadProgramFile("slow.dat"), half + half);
}

// An entry of 3 GB: announced with its length, and both bars follow its bytes.
TEST_F(UpdateRunTest, EntryOfThreeGigabytesIsAnnouncedAndProgressedRight) {
    const std::int64_t length = 3LL << 30;
    const std::string part(48 << 20, 'b');  // a sixty-fourth: 1.56 %
    std::atomic<bool> sent{false};
    LoopbackServer big([&](int& fd) {
        LoopbackServer::ReadRequest(fd);
        LoopbackServer::SendText(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(length) +
                                         "\r\nConnection: close\r\n\r\n");
        LoopbackServer::SendText(fd, part);
        sent = true;
        while (!big.Stopping()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    ServeList({{"big.dat", "1", big.Url("/big.dat"), "", length}});
    auto dlg = std::make_unique<CTestUpdateDlg>(Url("list.xml"), "测试服务器", m_program.Path());
    ASSERT_TRUE(dlg->CreateDlg());
    dlg->Run().SetProgramsToClose({});
    dlg->SendMessage(WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(PumpUntil([&] { return sent.load() && dlg->CurrentProgress() > 0 && dlg->TotalProgress() > 0; }));
    // The last bytes of the part counted as well.
    const auto settle = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    PumpUntil([&] { return std::chrono::steady_clock::now() > settle; });
    EXPECT_TRUE(Logged(*dlg, "需更新文件总数: 1, 文件总长度: 3145728 KB"));
    EXPECT_EQ(dlg->Run().GetTotalLength(), static_cast<std::uint64_t>(length));
    EXPECT_EQ(dlg->CurrentProgress(), 1);
    EXPECT_EQ(dlg->TotalProgress(), 1);
    dlg->answer = TRUE;
    dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
    dlg.reset();
    EXPECT_FALSE(ProgramFileExists("big.dat"));
}

// The log keeps every line; a new line is selected and scrolled into view, as the
// list box of the window did it.
TEST_F(UpdateRunTest, LogListScrollsToTheLineItSelects) {
    CTestUpdateDlg dlg(Url("list.xml"), "测试服务器", m_program.Path());
    ASSERT_TRUE(dlg.CreateDlg());
    auto* log = dynamic_cast<CLogListBox*>(dlg.GetDlgItem(IDC_LOG));
    ASSERT_NE(log, nullptr);
    for (int i = 0; i < 50; ++i) dlg.AddLogLine("line " + std::to_string(i));
    EXPECT_EQ(log->GetCount(), 50);
    EXPECT_EQ(log->GetCurSel(), 49);
    const int top = log->GetTopIndex();
    EXPECT_GT(top, 30);  // the list shows some ten lines: the last ones
    EXPECT_EQ(log->SetCurSel(10), 10);
    EXPECT_EQ(log->GetTopIndex(), 10);
    EXPECT_EQ(log->SetCurSel(49), 49);
    EXPECT_EQ(log->GetTopIndex(), top);
    EXPECT_EQ(log->SetCurSel(50), LB_ERR);
    EXPECT_EQ(log->GetCurSel(), 49);
    std::string text;
    EXPECT_EQ(log->GetText(7, text), 6);
    EXPECT_EQ(text, "line 7");
    EXPECT_EQ(log->GetText(50, text), LB_ERR);
    log->ResetContent();
    EXPECT_EQ(log->GetCount(), 0);
    EXPECT_EQ(log->GetTopIndex(), 0);
}

// A line wider than the list is read by scrolling it sideways; short lines need no
// scrolling.
TEST_F(UpdateRunTest, LongLogLinesCanBeScrolledIntoView) {
    CTestUpdateDlg dlg(Url("list.xml"), "测试服务器", m_program.Path());
    ASSERT_TRUE(dlg.CreateDlg());
    auto* log = dynamic_cast<CLogListBox*>(dlg.GetDlgItem(IDC_LOG));
    ASSERT_NE(log, nullptr);
    CRect client;
    log->GetClientRect(&client);
    dlg.AddLogLine("短");
    EXPECT_LT(log->GetWidestLine(), client.Width());
    const int shortHeight = client.Height();
    std::string path = "下载文件 [";
    while (path.size() < 400) path += "很长的文件夹名/";
    dlg.AddLogLine(path + "a.dat] 失败");
    log->GetClientRect(&client);
    EXPECT_LT(client.Height(), shortHeight) << "the horizontal scroll bar shows under the lines";
    EXPECT_GT(log->GetWidestLine(), client.Width());
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(log->GetScrollInfo(SB_HORZ, &info));
    EXPECT_EQ(info.nMax + 1, log->GetWidestLine());
    EXPECT_EQ(static_cast<int>(info.nPage), client.Width());
    log->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_LINERIGHT, 0), 0);
    EXPECT_GT(log->GetLeftOffset(), 0);
    log->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_RIGHT, 0), 0);
    EXPECT_EQ(log->GetLeftOffset(), log->GetWidestLine() - client.Width()) << "the line's end shows";
    EXPECT_EQ(log->GetScrollPos(SB_HORZ), log->GetLeftOffset());
    log->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_LEFT, 0), 0);
    EXPECT_EQ(log->GetLeftOffset(), 0);
    log->ResetContent();
    EXPECT_EQ(log->GetWidestLine(), 0);
}

// Another program's dialog 102 in the shared scripts does not become Quillon's window.
TEST_F(UpdateRunTest, OwnScriptReplacesAnotherProgramsDialogOfTheSameNumber) {
    ASSERT_TRUE(CResourceData::Get().LoadText(
        "102 DIALOG 0, 0, 100, 50\nCAPTION \"other\"\nBEGIN\nCONTROL \"x\", 7, \"Button\", 0x50010000, 1, 1, 20, 10\nEND\n",
        "other.rc"));
    ASSERT_TRUE(CUpdateDlg::LoadResources(QUILLON_RESOURCE_DIR));
    CTestUpdateDlg dlg(Url("list.xml"), "测试服务器", m_program.Path());
    ASSERT_TRUE(dlg.CreateDlg());
    EXPECT_EQ(dlg.GetDlgItem(7), nullptr);
    EXPECT_NE(dlg.GetDlgItem(IDC_LOG), nullptr);
    EXPECT_EQ(dlg.OkText(), "立即更新");
    EXPECT_FALSE(CUpdateDlg::LoadResources(m_program.Path()));  // no script there
}

namespace {

std::vector<WPARAM> g_sysCommands;
WNDPROC g_dialogProc = nullptr;

LRESULT CALLBACK NoteSysCommand(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SYSCOMMAND) g_sysCommands.push_back(wParam);
    return CallWindowProc(g_dialogProc, h, message, wParam, lParam);
}

TEST_F(UpdateRunTest, WindowMenuOffersTheAboutEntryWhichLeadsNowhere) {
    CTestUpdateDlg dlg(Url("list.xml"), "测试服务器", m_program.Path());
    ASSERT_TRUE(dlg.CreateDlg());
    dlg.ShowWindow(SW_SHOW);
    CMenu* menu = dlg.GetSystemMenu(FALSE);
    ASSERT_NE(menu, nullptr);
    const int n = static_cast<int>(menu->GetMenuItemCount());
    ASSERT_GE(n, 3);
    EXPECT_EQ(menu->GetMenuItemID(n - 2), 0u);  // the separator
    EXPECT_EQ(menu->GetMenuItemID(n - 1), 16u);
    std::string text;
    menu->GetMenuString(n - 1, text, MF_BYPOSITION);
    EXPECT_EQ(text, "关于 Quillon(&A)...");
    EXPECT_EQ(menu->GetMenuItemID(0), SC_MOVE);  // a dialog: no sizing, no minimise box

    // Alt+Space opens the menu; the entry chosen comes as WM_SYSCOMMAND 16 and
    // does nothing: the window stays as it is.
    g_sysCommands.clear();
    g_dialogProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(dlg.m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&NoteSysCommand)));
    CMenuPicker picker;
    ASSERT_TRUE(picker.CreateEx(0, nullptr, "picker", WS_POPUP, CRect(0, 0, 1, 1), nullptr, 0));
    picker.command = 16;
    picker.SetTimer(1, 20);
    dlg.SendMessage(WM_SYSCHAR, ' ', 1 << 29);
    PumpUntil([] { return g_sysCommands.size() >= 2; });
    ASSERT_EQ(g_sysCommands.size(), 2u);
    EXPECT_EQ(g_sysCommands[0] & 0xFFF0, SC_KEYMENU);
    EXPECT_EQ(g_sysCommands[1], 16u);
    EXPECT_TRUE(dlg.IsWindowVisible());
    // It is never minimised either.
    dlg.SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_FALSE(dlg.IsIconic());
    SetWindowLongPtr(dlg.m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_dialogProc));
    picker.DestroyWindow();
    dlg.DestroyWindow();
}

}  // namespace

TEST_F(UpdateRunTest, ButtonsAndTheirKeysAgree) {
    // "立即更新" by click and by Enter starts the run; "取消" by click and
    // Esc asks first while nothing has finished.
    ServeList({});
    struct Case {
        const char* name;
        std::function<void(CWnd*)> act;
        bool runs;
    } cases[] = {
        {"立即更新 click", [](CWnd* dlg) { ClickDlgItem(dlg, IDOK); }, true},
        {"Enter", [](CWnd* dlg) { KeyInWnd(dlg, Qt::Key_Return); }, true},
        {"取消 click", [](CWnd* dlg) { ClickDlgItem(dlg, IDCANCEL); }, false},
        {"Esc", [](CWnd* dlg) { KeyInWnd(dlg, Qt::Key_Escape); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int listed = Requests("/list.xml");
        CTestUpdateDlg dlg(Url("list.xml"), "测试服务器", m_program.Path());
        ASSERT_TRUE(dlg.CreateDlg());
        dlg.ShowWindow(SW_SHOW);
        dlg.Run().SetProgramsToClose({});
        c.act(&dlg);
        if (c.runs) {
            EXPECT_EQ(dlg.questions, 0);
            EXPECT_FALSE(dlg.IsOkVisible());
            ASSERT_TRUE(PumpUntil([&] { return dlg.Run().GetRunState() == CUpdateRun::STATE_FINISHED; }));
            EXPECT_EQ(Requests("/list.xml"), listed + 1);
        } else {
            // Asked, answered no: the window stays, nothing ran.
            EXPECT_EQ(dlg.questions, 1);
            EXPECT_TRUE(dlg.IsWindowVisible());
            EXPECT_EQ(dlg.Run().GetRunState(), CUpdateRun::STATE_READY);
            EXPECT_EQ(Requests("/list.xml"), listed);
        }
        dlg.DestroyWindow();
    }
}

TEST_F(UpdateRunTest, FilesOfAnotherCaseAreReplacedWhereTheyLie) {
    // The run looks each folder up once; what it installs itself it finds again.
    fs::create_directories(ProgramFile("Maps"));
    m_program.Write("Data.DAT", "old data");
    m_program.Write("Maps/City.MAP", "old city");
    WriteVersions("");
    Serve("files/data.dat", "new data");
    Serve("files/city.map", "new city");
    Serve("files/twice1", "first twice");
    Serve("files/twice2", "second twice");
    Serve("files/road.map", "new road");
    ServeList({{"data.dat", "2.0", Url("files/data.dat"), "", 8},
               {"city.map", "2.0", Url("files/city.map"), "<LocalPath>maps</LocalPath>", 8},
               {"twice.dat", "1.0", Url("files/twice1"), "", 11},
               {"TWICE.DAT", "2.0", Url("files/twice2"), "", 12},
               {"road.map", "1.0", Url("files/road.map"), "<LocalPath>MAPS</LocalPath>", 8}});

    auto dlg = RunUpdate();
    EXPECT_TRUE(dlg->Run().AllSucceeded());
    auto names = [](const std::string& folder) {
        std::vector<std::string> found;
        for (const auto& e : fs::directory_iterator(folder)) found.push_back(e.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    };
    EXPECT_EQ(names(m_program.Path()),
              (std::vector<std::string>{"Data.DAT", "Maps", "twice.dat", "version_config.xml"}));
    EXPECT_EQ(names(ProgramFile("Maps")), (std::vector<std::string>{"City.MAP", "road.map"}));
    EXPECT_EQ(ReadProgramFile("Data.DAT"), "new data");
    EXPECT_EQ(ReadProgramFile("Maps/City.MAP"), "new city");
    EXPECT_EQ(ReadProgramFile("twice.dat"), "second twice");
    EXPECT_EQ(m_server->RequestedPaths(),
              (std::vector<std::string>{"/list.xml", "/files/data.dat", "/files/city.map", "/files/twice1",
                                        "/files/twice2", "/files/road.map"}));
}

// Cut short after its first file: the record on disk already holds that file's new
// version, and the current bar started the second file from nothing.
TEST_F(UpdateRunTest, EachFileIsRecordedAsItIsMovedInAndItsBarStartsAtZero) {
    WriteVersions(VersionEntry("first.dat", "1") + VersionEntry("slow.dat", "1"));
    m_program.Write("first.dat", "old");
    m_program.Write("slow.dat", "old");
    Serve("first.dat", "new first");
    std::atomic<bool> release{false};
    LoopbackServer slow([&](int& fd) {
        LoopbackServer::ReadRequest(fd);
        LoopbackServer::SendText(fd, "HTTP/1.1 200 OK\r\nContent-Length: 4\r\nConnection: close\r\n\r\n");
        while (!release && !slow.Stopping()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        LoopbackServer::SendText(fd, "new!");
    });
    ServeList({{"first.dat", "2", Url("first.dat"), "", 9}, {"slow.dat", "2", slow.Url("/slow.dat"), "", 4}});
    auto dlg = std::make_unique<CTestUpdateDlg>(Url("list.xml"), "测试服务器", m_program.Path());
    ASSERT_TRUE(dlg->CreateDlg());
    dlg->Run().SetProgramsToClose({});
    dlg->SendMessage(WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(PumpUntil([&] { return Logged(*dlg, "正在更新文件：[slow.dat]"); }));
    PumpUntil([] { return false; }, 100);
    EXPECT_EQ(dlg->CurrentProgress(), 0);
    EXPECT_EQ(ReadProgramFile("first.dat"), "new first");
    EXPECT_EQ(RecordedVersions(), (std::map<std::string, std::string>{{"first.dat", "2"}, {"slow.dat", "1"}}));
    // The user gives up: what is on disk and the record still agree.
    dlg->answer = TRUE;
    dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
    release = true;
    dlg.reset();
    EXPECT_EQ(ReadProgramFile("slow.dat"), "old");
    EXPECT_EQ(RecordedVersions(), (std::map<std::string, std::string>{{"first.dat", "2"}, {"slow.dat", "1"}}));
}

// While a file is moved in and recorded on the interface thread, the next file's
// download is already under way: the connection does not wait for the install.
TEST_F(UpdateRunTest, NextFileDownloadsWhileTheLastOneIsInstalled) {
    class CWatchingDlg : public CTestUpdateDlg {
    public:
        using CTestUpdateDlg::CTestUpdateDlg;
        std::function<void(const std::string&)> onLine;
        void AddLogLine(const std::string& line) override {
            CTestUpdateDlg::AddLogLine(line);
            if (onLine) onLine(line);
        }
    };
    WriteVersions("");
    Serve("files/a.dat", "first");
    Serve("files/b.dat", "second");
    ServeList({{"a.dat", "2", Url("files/a.dat"), "", 5}, {"b.dat", "2", Url("files/b.dat"), "", 6}});
    auto dlg = std::make_unique<CWatchingDlg>(Url("list.xml"), "测试服务器", m_program.Path());
    ASSERT_TRUE(dlg->CreateDlg());
    dlg->Run().SetProgramsToClose({});
    bool requestedDuringInstall = false;
    dlg->onLine = [&](const std::string& line) {
        if (line.find("下载文件成功 [a.dat]") == std::string::npos) return;
        // The interface thread is held here, inside a.dat's install.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (!requestedDuringInstall && std::chrono::steady_clock::now() < deadline) {
            requestedDuringInstall = Requests("/files/b.dat") == 1;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    };
    dlg->SendMessage(WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(PumpUntil([&] { return dlg->Run().GetRunState() == CUpdateRun::STATE_FINISHED; }));
    EXPECT_TRUE(requestedDuringInstall);
    EXPECT_TRUE(dlg->Run().AllSucceeded());
    EXPECT_EQ(ReadProgramFile("a.dat"), "first");
    EXPECT_EQ(ReadProgramFile("b.dat"), "second");
    EXPECT_EQ(RecordedVersions(), (std::map<std::string, std::string>{{"a.dat", "2"}, {"b.dat", "2"}}));
    // The log says what happened to each file in the list's order.
    std::vector<std::string> lines;
    for (const std::string& line : dlg->LogLines())
        if (line.size() > 9 && (line.find("a.dat") != std::string::npos || line.find("b.dat") != std::string::npos))
            lines.push_back(line.substr(9));
    EXPECT_EQ(lines, (std::vector<std::string>{"正在更新文件：[a.dat]", "下载文件成功 [a.dat]", "正在更新文件：[b.dat]",
                                               "下载文件成功 [b.dat]"}));
}

// The user gives up while a download waits for its server and the files after it
// are already handed to the run's worker: the window closes within the client's
// stop check, the files behind are never asked for, nothing half-written stays, and
// the record holds what is on disk.
TEST_F(UpdateRunTest, CancelWhileFilesWaitBehindADownloadEndsTheRunAtOnce) {
    WriteVersions(VersionEntry("a.dat", "1") + VersionEntry("hang.dat", "1") + VersionEntry("c.dat", "1"));
    for (const char* name : {"a.dat", "hang.dat", "c.dat", "d.dat"}) m_program.Write(name, "old");
    Serve("a.dat", "new a");
    Serve("c.dat", "new c");
    Serve("d.dat", "new d");
    std::atomic<bool> asked{false};
    LoopbackServer hang([&](int& fd) {
        LoopbackServer::ReadRequest(fd);
        LoopbackServer::SendText(fd, "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nhalf");
        asked = true;
        while (!hang.Stopping()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    ServeList({{"a.dat", "2", Url("a.dat"), "", 5},
               {"hang.dat", "2", hang.Url("/hang.dat"), "", 1000},
               {"c.dat", "2", Url("c.dat"), "", 5},
               {"d.dat", "2", Url("d.dat"), "", 5}});
    auto dlg = std::make_unique<CTestUpdateDlg>(Url("list.xml"), "测试服务器", m_program.Path());
    ASSERT_TRUE(dlg->CreateDlg());
    dlg->Run().SetProgramsToClose({});
    dlg->SendMessage(WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(PumpUntil([&] { return asked && Logged(*dlg, "正在更新文件：[hang.dat]"); }));
    dlg->answer = TRUE;
    const auto start = std::chrono::steady_clock::now();
    dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
    dlg.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_EQ(Requests("/c.dat"), 0);
    EXPECT_EQ(Requests("/d.dat"), 0);
    EXPECT_EQ(ReadProgramFile("a.dat"), "new a");
    for (const char* name : {"hang.dat", "c.dat", "d.dat"}) {
        EXPECT_EQ(ReadProgramFile(name), "old") << name;
        EXPECT_FALSE(ProgramFileExists(std::string(name) + ".update")) << name;
    }
    EXPECT_EQ(RecordedVersions(),
              (std::map<std::string, std::string>{{"a.dat", "2"}, {"hang.dat", "1"}, {"c.dat", "1"}}));
}

// A plain file takes the mode of the one it replaces; a new one gets the usual mode,
// and a new program of the suite can be run; a folder in the file's place stays.
TEST_F(UpdateRunTest, InstalledFileTakesTheModeOfTheOneItReplaces) {
    const fs::perms rw = fs::perms::owner_read | fs::perms::owner_write;
    const fs::perms rwx = rw | fs::perms::owner_exec | fs::perms::group_read | fs::perms::group_exec;
    struct Case {
        const char* name;
        bool installed;  // an old file lies there with `mode`
        fs::perms mode;
        bool runnable;   // the new file can be run
    } cases[] = {
        {"private.dat", true, rw, false},
        {"tool.sh", true, rwx, true},
        {"Pandrel", false, fs::perms::none, true},
        {"plain.dat", false, fs::perms::none, false},
    };
    std::vector<ListFile> list;
    for (const Case& c : cases) {
        if (c.installed) {
            m_program.Write(c.name, "old");
            fs::permissions(ProgramFile(c.name), c.mode);
        }
        Serve(c.name, std::string("new ") + c.name);
        list.push_back({c.name, "2", Url(c.name), ""});
    }
    fs::create_directories(ProgramFile("folder.dat/inside"));
    Serve("folder.dat", "new folder.dat");
    list.push_back({"folder.dat", "2", Url("folder.dat"), ""});
    WriteVersions("");
    ServeList(list);
    auto dlg = RunUpdate();
    for (const Case& c : cases) {
        EXPECT_EQ(ReadProgramFile(c.name), std::string("new ") + c.name) << c.name;
        const fs::perms mode = fs::status(ProgramFile(c.name)).permissions();
        if (c.installed) {
            EXPECT_EQ(mode, c.mode) << c.name;
        }
        EXPECT_EQ((mode & fs::perms::owner_exec) != fs::perms::none, c.runnable) << c.name;
    }
    EXPECT_TRUE(Logged(*dlg, "重命名文件失败"));
    EXPECT_TRUE(fs::is_directory(ProgramFile("folder.dat/inside")));
    EXPECT_FALSE(ProgramFileExists("folder.dat.update"));
    EXPECT_FALSE(dlg->Run().AllSucceeded());
    EXPECT_EQ(RecordedVersions().count("folder.dat"), 0u);
    EXPECT_EQ(RecordedVersions().count("plain.dat"), 1u);
}

// The worker holds a few files ahead of the window, but none behind an archive: the
// archive makes the folder a later file is looked up in, in a case of its own.
TEST_F(UpdateRunTest, FileBehindAnArchiveGoesIntoTheFolderTheArchiveMade) {
    WriteVersions("");
    TempFolder work;
    fs::create_directories(work.File("Pack"));
    work.Write("Pack/x.txt", "x inside");
    MakeZip(m_served.File("pack.zip"), work.Path(), "Pack");
    Serve("a.dat", "a");
    Serve("y.txt", "y");
    ServeList({{"a.dat", "2", Url("a.dat"), ""},
               {"pack.zip", "2", Url("pack.zip"), "<ZipFile>YES</ZipFile>"},
               {"y.txt", "2", Url("y.txt"), "<LocalPath>pack</LocalPath>"}});
    auto dlg = RunUpdate();
    EXPECT_TRUE(dlg->Run().AllSucceeded());
    EXPECT_EQ(ReadProgramFile("Pack/x.txt"), "x inside");
    EXPECT_EQ(ReadProgramFile("Pack/y.txt"), "y");
    EXPECT_FALSE(fs::exists(ProgramFile("pack")));
}

// A file that fails between two good ones, while the files behind it already wait on
// the worker: its line comes in its place, the run goes on, and only it keeps its
// old file and version.
TEST_F(UpdateRunTest, FailedFileInTheMiddleIsToldInItsPlaceAndTheRunGoesOn) {
    struct Case {
        const char* what;
        std::string url;    // of b.dat, relative to the stand-in
        std::string extra;  // further elements of b.dat's item
        const char* line;   // what the log says of it
    } cases[] = {
        {"missing on the server", "none.dat", "", "下载文件 [b.dat] 失败"},
        {"cut short", "cut.dat", "", "下载文件 [b.dat] 失败"},
        {"another digest", "b.dat", "<SHA256>" + CSha256::HexDigestOf("genuine") + "</SHA256>", "文件 [b.dat] 校验失败"},
    };
    Serve("b.dat", "new b");
    Serve("cut.dat", std::string(100000, 'c'));
    m_server->SetTruncated("/cut.dat", 1000);
    for (const char* name : {"a.dat", "c.dat", "d.dat", "e.dat"}) Serve(name, std::string("new ") + name);
    for (const Case& c : cases) {
        WriteVersions(VersionEntry("a.dat", "1") + VersionEntry("b.dat", "1") + VersionEntry("c.dat", "1"));
        for (const char* name : {"a.dat", "b.dat", "c.dat", "d.dat", "e.dat"}) m_program.Write(name, "old");
        ServeList({{"a.dat", "2", Url("a.dat"), ""},
                   {"b.dat", "2", Url(c.url), c.extra},
                   {"c.dat", "2", Url("c.dat"), ""},
                   {"d.dat", "2", Url("d.dat"), ""},
                   {"e.dat", "2", Url("e.dat"), ""}});
        auto dlg = RunUpdate();
        EXPECT_FALSE(dlg->Run().AllSucceeded()) << c.what;
        std::vector<std::string> lines;
        for (const std::string& line : dlg->LogLines())
            if (line.size() > 9 && line.find(".dat]") != std::string::npos) lines.push_back(line.substr(9));
        EXPECT_EQ(lines, (std::vector<std::string>{"正在更新文件：[a.dat]", "下载文件成功 [a.dat]", "正在更新文件：[b.dat]",
                                                   c.line, "正在更新文件：[c.dat]", "下载文件成功 [c.dat]",
                                                   "正在更新文件：[d.dat]", "下载文件成功 [d.dat]",
                                                   "正在更新文件：[e.dat]", "下载文件成功 [e.dat]"}))
            << c.what;
        EXPECT_EQ(ReadProgramFile("b.dat"), "old") << c.what;
        EXPECT_FALSE(ProgramFileExists("b.dat.update")) << c.what;
        for (const char* name : {"a.dat", "c.dat", "d.dat", "e.dat"})
            EXPECT_EQ(ReadProgramFile(name), std::string("new ") + name) << c.what;
        EXPECT_EQ(RecordedVersions(), (std::map<std::string, std::string>{
                                          {"a.dat", "2"}, {"b.dat", "1"}, {"c.dat", "2"}, {"d.dat", "2"}, {"e.dat", "2"}}))
            << c.what;
    }
}
