// The program Corvath itself: its six command-line words reach the web service, a
// second start and a start with too few words end at once.
#include "AreaServiceServer.h"
#include "ProgramFolders.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

pid_t Spawn(const std::vector<std::string>& args, ProgramFolders& folders) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), folders.Environment()) != 0) return -1;
    return pid;
}

// The exit code, or -1 when the process did not end in time.
int WaitExit(pid_t pid, int milliseconds) {
    for (int waited = 0; waited < milliseconds; waited += 10) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        ::usleep(10000);
    }
    return -1;
}

TEST(Program, LogsInWithItsSixWordsAndEndsAtOnceWithoutThem) {
    // Test programs live in build/tests/bin, programs in build/bin.
    const std::string program =
        (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "../../bin/Corvath").lexically_normal().string();
    ASSERT_EQ(::access(program.c_str(), X_OK), 0);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);  // ctest sets it; a run by hand may not
    // Folders of its own: another Corvath of the user holds the lock of the user's.
    TempFolder dir;
    ProgramFolders folders(dir.Path());
    CAreaService service;
    std::string error;
    ASSERT_TRUE(service.LoadSeed("corp 1001 第一车队\nuser demo demo 1001\nvehicle 1001 京A-12345 V1\n", error));
    CAreaServiceServer server(service);
    ASSERT_TRUE(server.Start());

    const pid_t few = Spawn({program, "127.0.0.1", std::to_string(server.GetPort()), server.GetPath(), "http://f/"}, folders);
    ASSERT_GT(few, 0);
    EXPECT_EQ(WaitExit(few, 10000), 0);

    const pid_t first = Spawn({program, "127.0.0.1", std::to_string(server.GetPort()), server.GetPath(),
                               "http://127.0.0.1:1/hist", "demo", "demo"}, folders);
    ASSERT_GT(first, 0);
    for (int i = 0; i < 1000 && server.GetRequestBodies().size() < 2; ++i) ::usleep(10000);
    const auto bodies = server.GetRequestBodies();
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_NE(bodies[0].find("<OPERType>login</OPERType><UserName>demo</UserName><Password>demo</Password>"),
              std::string::npos);
    EXPECT_NE(bodies[1].find("<OPERType>downloadVehicles</OPERType>"), std::string::npos);

    // The second start asks the first to bring its window to the front, which its
    // log tells, and ends.
    const std::string log =
        (std::filesystem::path(program).parent_path() / "log" / "Corvath.log").lexically_normal().string();
    auto raised = [&log] {
        std::ifstream in(log);
        int n = 0;
        for (std::string line; std::getline(in, line);)
            n += line.find("CBackupApp::RaiseMainWindow") != std::string::npos ? 1 : 0;
        return n;
    };
    const int raisedBefore = raised();
    const pid_t second = Spawn({program, "127.0.0.1", std::to_string(server.GetPort()), server.GetPath(),
                                "http://127.0.0.1:1/hist", "demo", "demo"}, folders);
    ASSERT_GT(second, 0);
    EXPECT_EQ(WaitExit(second, 10000), 0);
    for (int i = 0; i < 300 && raised() == raisedBefore; ++i) ::usleep(10000);
    EXPECT_EQ(raised(), raisedBefore + 1);
    EXPECT_EQ(server.GetRequestBodies().size(), 2u);  // the second one never logged in
    EXPECT_EQ(WaitExit(first, 0), -1);                // the first still runs
    ::kill(first, SIGTERM);
    ::waitpid(first, nullptr, 0);
}

}  // namespace
