#include "Process.h"
#include "Paths.h"
#include "ScopedVariable.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <filesystem>
#include <thread>

namespace {

bool WaitFor(const std::function<bool()>& done, int ms = 5000) {
    for (int i = 0; i < ms / 10; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

// Whether a program of that name runs from that folder: other tests of the suite
// run programs of the same names at the same time, from folders of their own.
bool Running(const std::string& name, const std::string& folder) {
    std::error_code ec;
    auto canonical = std::filesystem::weakly_canonical(folder, ec);
    for (const process::ProcessEntry& p : process::ListProcesses())
        if (p.name == name && std::filesystem::weakly_canonical(p.folder, ec) == canonical) return true;
    return false;
}

TEST(Process, SplitsCommandLinesLikeTheOriginal) {
    struct Case {
        std::string line;
        std::vector<std::string> words;
    } cases[] = {
        {"host 8080 /path user pass", {"host", "8080", "/path", "user", "pass"}},
        {"  a \t b  ", {"a", "b"}},
        {"\"two words\" x", {"two words", "x"}},
        {"a\"b c\"d", {"ab cd"}},
        {"\\\"q\\\"", {"\"q\""}},
        {"a\\\\\"b c\"", {"a\\b c"}},
        {"c:\\dir\\ x", {"c:\\dir\\", "x"}},
        {"\"\"", {""}},
        {"\"a\"\"b\"", {"a\"b"}},
        {"\x81\x5C\" x\"", {"\x81\x5C x"}},  // a trail byte '\\' escapes nothing
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(process::SplitCommandLine(c.line), c.words) << c.line;
}

TEST(Process, StartsAProgramDetachedWithItsWords) {
    TempFolder dir;
    dir.Write("Pandrel", "#!/bin/sh\nprintf '%s|' \"$@\" > \"$(dirname \"$0\")/args.txt.tmp\"\n"
                         "pwd >> \"$(dirname \"$0\")/args.txt.tmp\"\n"
                         "mv \"$(dirname \"$0\")/args.txt.tmp\" \"$(dirname \"$0\")/args.txt\"\n");
    std::filesystem::permissions(dir.File("Pandrel"), std::filesystem::perms::owner_all);
    ASSERT_TRUE(process::ShellOpen(dir.Path() + "\\Pandrel.exe", "open \"a b\" \xD6\xD0 8080", dir.Path()));
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(dir.File("args.txt")); }));
    // GBK words arrive as UTF-8, the working folder is the one asked for.
    EXPECT_EQ(dir.Read("args.txt"), "open|a b|\xE4\xB8\xAD|8080|" + dir.Path() + "\n");
}

TEST(Process, ReportsAProgramThatCannotStart) {
    TempFolder dir;
    EXPECT_FALSE(process::StartProgram(dir.File("Missing.exe"), {}));
    dir.Write("NotExecutable", "#!/bin/sh\n");
    EXPECT_FALSE(process::StartProgram(dir.File("NotExecutable"), {}));
    EXPECT_FALSE(process::StartProgram("no-such-program-of-this-suite", {}));
    EXPECT_FALSE(process::OpenWithDesktop(dir.File("no-such-file")));
    EXPECT_FALSE(process::OpenWithDesktop(""));
}

TEST(Process, EndsOnlyTheSuitesProgramsByName) {
    TempFolder dir;
    std::filesystem::copy_file("/bin/sleep", dir.File("Pandrel"));
    ASSERT_TRUE(process::StartProgram(dir.File("Pandrel"), {"30"}));
    ASSERT_TRUE(WaitFor([&] { return Running("Pandrel", dir.Path()); }));

    TempFolder elsewhere;
    EXPECT_TRUE(process::IsSuiteProgram("orvek.EXE"));
    EXPECT_FALSE(process::IsSuiteProgram("sleep"));
    EXPECT_FALSE(process::EndProcessByName("sleep"));                            // not ours to end
    EXPECT_FALSE(process::EndProcessByName("Corvath.exe", dir.Path()));          // not running
    EXPECT_FALSE(process::EndProcessByName("Pandrel.exe", elsewhere.Path()));    // another installation's
    // The caller's own program folder, which stands for the install folder it is a
    // copy of (the updater asks with it).
    EXPECT_FALSE(process::EndProcessByName("Pandrel.exe", paths::ProgramFolder()));
    EXPECT_TRUE(Running("Pandrel", dir.Path()));
    EXPECT_TRUE(process::EndProcessByName("pandrel.EXE", dir.Path()));
    EXPECT_FALSE(Running("Pandrel", dir.Path()));
}

// 'R', 'S', 'Z'... as the kernel says; 0 when the process is gone.
char StateOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(in, stat);
    const std::size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : 0;
}

bool Listed(pid_t pid) {
    for (const process::ProcessEntry& p : process::ListProcesses())
        if (p.pid == pid) return true;
    return false;
}

TEST(Process, ListsLiveProcessesByTheirProgramAndLeavesZombiesOut) {
    TempFolder dir;
    std::filesystem::copy_file("/bin/sleep", dir.File("Corvath"));
    std::string path = dir.File("Corvath"), seconds = "30", none = "0";
    char* longArgs[] = {path.data(), seconds.data(), nullptr};
    char* shortArgs[] = {path.data(), none.data(), nullptr};
    pid_t live = 0, zombie = 0;
    ASSERT_EQ(posix_spawn(&live, path.c_str(), nullptr, nullptr, longArgs, environ), 0);
    ASSERT_EQ(posix_spawn(&zombie, path.c_str(), nullptr, nullptr, shortArgs, environ), 0);
    // Not waited for: the one that ends at once stays a zombie until it is.
    EXPECT_TRUE(WaitFor([&] { return StateOf(zombie) == 'Z'; }));
    EXPECT_TRUE(WaitFor([&] { return Running("Corvath", dir.Path()); }));
    bool found = false;
    for (const process::ProcessEntry& p : process::ListProcesses())
        if (p.pid == live) {
            found = true;
            EXPECT_EQ(p.name, "Corvath");
            EXPECT_EQ(std::filesystem::weakly_canonical(p.folder), std::filesystem::weakly_canonical(dir.Path()));
        }
    EXPECT_TRUE(found);
    EXPECT_FALSE(Listed(zombie));
    // A process of ours without an executable to read (a kernel's own, when the
    // tests run as root) is listed by the name the kernel keeps for it.
    std::string second;
    std::getline(std::ifstream("/proc/2/comm"), second);
    if (::getuid() == 0 && second == "kthreadd") {
        bool kernelThread = false;
        for (const process::ProcessEntry& p : process::ListProcesses())
            if (p.pid == 2) kernelThread = p.name == "kthreadd" && p.folder.empty();
        EXPECT_TRUE(kernelThread);
    }
    ::kill(live, SIGKILL);
    ::waitpid(live, nullptr, 0);
    ::waitpid(zombie, nullptr, 0);
    EXPECT_FALSE(Listed(live));
}

TEST(Process, SingleInstanceLockIsHeldByTheFirstHolder) {
    const char* name = "{1B14C6C2-1AFC-4691-8324-TEST-LOCK} ";
    {
        CSingleInstanceLock first(name);
        ASSERT_TRUE(first.IsValid());
        EXPECT_FALSE(first.AlreadyExists());
        CSingleInstanceLock second(name);
        EXPECT_TRUE(second.AlreadyExists());
        CSingleInstanceLock other("another name/with a slash");
        EXPECT_FALSE(other.AlreadyExists());
        // The lock is the program folder's: the same folder named is the same lock,
        // another install of the same program takes its own.
        CSingleInstanceLock sameFolder(name, paths::InstallFolder());
        EXPECT_TRUE(sameFolder.AlreadyExists());
        CSingleInstanceLock otherInstall(name, "/opt/another-install");
        EXPECT_FALSE(otherInstall.AlreadyExists());
        EXPECT_TRUE(otherInstall.IsValid());
        CSingleInstanceLock otherInstallAgain(name, "/opt/another-install");
        EXPECT_TRUE(otherInstallAgain.AlreadyExists());
    }
    CSingleInstanceLock again(name);
    EXPECT_FALSE(again.AlreadyExists());
}

// Without a runtime folder the lock is not made in /tmp itself, where another user
// could make the file first and hold it, so that this user's program never starts:
// it lies in a folder of /tmp that only this user may enter.
TEST(Process, SingleInstanceLockWithoutRuntimeFolderIsInAFolderOfTheUsersOwn) {
    ScopedVariable noRuntime("XDG_RUNTIME_DIR", "");
    const std::string prefix = "OrvekSuite-" + std::to_string(::getuid()) + "-";
    auto lockInTmp = [&prefix] {
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator("/tmp", ec)) {
            const std::string file = e.path().filename().string();
            if (file.starts_with(prefix) && file.ends_with("-no-runtime-folder-probe.lock")) return e.path().string();
        }
        return std::string();
    };
    // One left in /tmp by an earlier build is no lock of this test's.
    for (std::string stale; !(stale = lockInTmp()).empty();) {
        std::error_code gone;
        if (!std::filesystem::remove(stale, gone)) break;
    }
    CSingleInstanceLock lock("no-runtime-folder-probe");
    ASSERT_TRUE(lock.IsValid());
    const std::string inTmp = lockInTmp();
    std::string inOwn;
    std::error_code ec;
    const std::string own = "/tmp/OrvekSuite-" + std::to_string(::getuid());
    for (const auto& e : std::filesystem::directory_iterator(own, ec))
        if (e.path().filename().string().ends_with("-no-runtime-folder-probe.lock")) inOwn = e.path().string();
    EXPECT_EQ(inTmp, "");
    EXPECT_NE(inOwn, "");
    struct stat st {};
    ASSERT_EQ(::lstat(own.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, ::getuid());
    EXPECT_EQ(st.st_mode & 077, 0u);
}

}  // namespace
