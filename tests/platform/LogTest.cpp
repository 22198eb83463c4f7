#include "Log.h"

#include "MappedFiles.h"
#include "Paths.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace {

int CountLines(const std::string& text, const std::string& needle) {
    int n = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
}

TEST(Log, WritesWhatTheConfigurationAsksForAsUtf8) {
    TempFolder dir;
    dir.Write("LogConfigFile.ini", "[Log]\r\nFile=logs\\test.log\r\nLevel=1\r\n");
    ASSERT_TRUE(CLog::SetConfigFilePath(dir.File("LogConfigFile.ini")));
    EXPECT_EQ(CLog::CurrentFile(), dir.Path() + "/logs/test.log");

    CLog::LogString(0, "CSocketManager::ProcRcvTCPData -1 == CurrPos");
    CLog::LogFormat(1, "\xD3\xEB\xB7\xFE\xCE\xF1\xC6\xF7 %d", 7);  // 与服务器 7
    CLog::LogString(2, "information is above level 1");
    CLog::Flush();

    std::string text = dir.Read("logs/test.log");
    EXPECT_NE(text.find("CSocketManager::ProcRcvTCPData -1 == CurrPos"), std::string::npos);
    EXPECT_NE(text.find("\xE4\xB8\x8E\xE6\x9C\x8D\xE5\x8A\xA1\xE5\x99\xA8 7"), std::string::npos);
    EXPECT_EQ(text.find("information"), std::string::npos);
}

// The log's library and its formatting library are compiled into the program: no
// program loads them at its start.
TEST(Log, WritesWithoutLibrariesOfItsOwn) {
    TempFolder dir;
    dir.Write("LogConfigFile.ini", "[Log]\r\nFile=own.log\r\nLevel=2\r\n");
    ASSERT_TRUE(CLog::SetConfigFilePath(dir.File("LogConfigFile.ini")));
    CLog::LogFormat(0, "line %d", 1);
    CLog::Flush();
    EXPECT_NE(dir.Read("own.log").find("line 1"), std::string::npos);
    EXPECT_FALSE(LibraryMapped("libspdlog.so"));
    EXPECT_FALSE(LibraryMapped("libfmt.so"));
}

TEST(Log, RefusesAMissingConfigurationAndKeepsItsDestination) {
    TempFolder dir;
    dir.Write("LogConfigFile.ini", "[Log]\r\nFile=a.log\r\n");
    ASSERT_TRUE(CLog::SetConfigFilePath(dir.File("LogConfigFile.ini")));
    EXPECT_FALSE(CLog::SetConfigFilePath(dir.File("missing.ini")));
    EXPECT_EQ(CLog::CurrentFile(), dir.File("a.log"));
}

// A log file that cannot be opened (a read-only program folder) never leaves the
// program without a log: it goes to the user's state folder, and only when that
// cannot be opened either is it a failure, the destination kept.
TEST(Log, ALogThatCannotBeOpenedGoesToTheUsersStateFolder) {
    TempFolder dir;
    const char* old = std::getenv("XDG_STATE_HOME");
    const std::string saved = old ? old : "";
    dir.Write("LogConfigFile.ini", "[Log]\r\nFile=a.log\r\n");
    ASSERT_TRUE(CLog::SetConfigFilePath(dir.File("LogConfigFile.ini")));
    dir.Write("bad.ini", "[Log]\r\nFile=/proc/no/such/place.log\r\n");
    setenv("XDG_STATE_HOME", dir.File("state").c_str(), 1);
    EXPECT_TRUE(CLog::SetConfigFilePath(dir.File("bad.ini")));
    const std::string fallback = dir.File("state/OrvekSuite/log/" + paths::ProgramFileName() + ".log");
    EXPECT_EQ(CLog::CurrentFile(), fallback);
    CLog::LogString(0, "after the fallback");
    CLog::Flush();
    const std::string text = dir.Read("state/OrvekSuite/log/" + paths::ProgramFileName() + ".log");
    EXPECT_NE(text.find("cannot open the log /proc/no/such/place.log"), std::string::npos) << text;
    EXPECT_NE(text.find("after the fallback"), std::string::npos);

    setenv("XDG_STATE_HOME", "/proc/no/state", 1);
    EXPECT_FALSE(CLog::SetConfigFilePath(dir.File("bad.ini")));
    EXPECT_EQ(CLog::CurrentFile(), fallback);
    if (old) setenv("XDG_STATE_HOME", saved.c_str(), 1);
    else unsetenv("XDG_STATE_HOME");
}

TEST(Log, KeepsEveryLineFromManyThreads) {
    TempFolder dir;
    dir.Write("LogConfigFile.ini", "[Log]\r\nFile=t.log\r\n");
    ASSERT_TRUE(CLog::SetConfigFilePath(dir.File("LogConfigFile.ini")));
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 500; ++i) CLog::LogFormat(2, "worker %d line %d end", t, i);
        });
    for (std::thread& th : threads) th.join();
    CLog::Flush();
    std::string text = dir.Read("t.log");
    EXPECT_EQ(CountLines(text, " end\n"), 8 * 500);
    EXPECT_EQ(CountLines(text, "worker 5 line 499 end"), 1);
}

}  // namespace

namespace {

// A failure that keeps coming is one line, then a count when it changes or ends.
TEST(Log, ARepeatedFailureIsWrittenOnceThenCounted) {
    TempFolder dir;
    dir.Write("LogConfigFile.ini", "[Log]\r\nFile=r.log\r\n");
    ASSERT_TRUE(CLog::SetConfigFilePath(dir.File("LogConfigFile.ini")));
    for (int i = 0; i < 13; ++i) CLog::LogRepeat(0, "peer a", "peer a failed: 10061");
    for (int i = 0; i < 3; ++i) CLog::LogRepeat(0, "peer b", "peer b failed: 10060");
    CLog::LogRepeat(0, "peer a", "peer a failed: 10060");  // another failure of a
    CLog::LogRepeat(0, "peer a", "peer a failed: 10060");
    CLog::EndRepeat("peer a");
    CLog::EndRepeat("peer a");  // ended already: nothing
    CLog::EndRepeat("peer b");
    CLog::LogRepeat(0, "peer b", "peer b failed: 10060");  // after an end, written again
    CLog::EndRepeat("peer b");  // no repeat to count
    CLog::Flush();
    std::istringstream text(dir.Read("r.log"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);) lines.push_back(line.substr(line.rfind("] ") + 2));
    EXPECT_EQ(lines, (std::vector<std::string>{"peer a failed: 10061", "peer b failed: 10060",
                                               "peer a failed: 10061 (12 more times)", "peer a failed: 10060",
                                               "peer a failed: 10060 (1 more times)",
                                               "peer b failed: 10060 (2 more times)", "peer b failed: 10060"}));
}

}  // namespace

namespace {

// The log's clock in milliseconds, moved by the tests below.
std::atomic<std::int64_t> g_nowMs {0};

class LogFlood : public ::testing::Test {
protected:
    LogFlood() {
        g_nowMs = 1000000;
        CLog::SetClock([] { return g_nowMs.load(); });
    }
    ~LogFlood() override { CLog::SetClock(nullptr); }
    void Open(const std::string& file, const std::string& settings = "") {
        dir.Write("LogConfigFile.ini", "[Log]\r\nFile=" + file + "\r\n" + settings);
        ASSERT_TRUE(CLog::SetConfigFilePath(dir.File("LogConfigFile.ini")));
    }
    // One occurrence of CAUSE for SUBJECT, its whole line "<cause> of <subject>".
    void Flood(const std::string& cause, const std::string& subject) {
        CLog::LogFlood(0, cause, subject, [&] {
            ++made;
            return cause + " of " + subject;
        });
    }
    // The texts of the lines written so far, after the due counts.
    std::vector<std::string> Lines() {
        CLog::Flush();
        std::ifstream text(CLog::CurrentFile());
        std::vector<std::string> lines;
        for (std::string line; std::getline(text, line);) lines.push_back(line.substr(line.rfind("] ") + 2));
        return lines;
    }
    TempFolder dir;
    int made = 0;  // whole lines asked for
};

// The log keeps 64 KB here: 50,000 lines would have pushed the first one out.
TEST_F(LogFlood, ABurstIsALinePerSubjectThenACountAndKeepsWhatCameBefore) {
    Open("f.log", "MaxSizeKB=64\r\nMaxFiles=1\r\n");
    CLog::LogString(0, "before the burst");
    for (int n = 0; n < 50000; ++n) Flood("old position", "v" + std::to_string(n % 10));
    EXPECT_EQ(made, 10);
    std::vector<std::string> expected = {"before the burst"};
    for (int v = 0; v < 10; ++v) expected.push_back("old position of v" + std::to_string(v));
    EXPECT_EQ(Lines(), expected);
    g_nowMs += 5000;
    expected.push_back("old position (49990 more times)");
    EXPECT_EQ(Lines(), expected);
}

TEST_F(LogFlood, CountsComeOnceAPeriodAndAQuietCauseStartsAfresh) {
    Open("f.log");
    struct Step {
        std::int64_t at;      // ms after the start
        const char* subject;  // nullptr: only the due counts
        std::vector<std::string> lines;  // what the step writes
    } steps[] = {
        {0, "a", {"c of a"}},
        {0, "b", {"c of b"}},
        {0, "a", {}},
        {0, "b", {}},
        {4999, "a", {}},
        {4999, nullptr, {}},
        {5000, "a", {"c (4 more times)"}},  // due: the count takes this one in
        {9000, "b", {}},
        {9999, nullptr, {}},
        {10000, nullptr, {"c (1 more times)"}},  // due while none comes
        {14000, "a", {"c of a"}},                 // quiet since 9000: named again
        {14001, "a", {}},
        {20000, "b", {"c (1 more times)", "c of b"}},  // the last spell's count, then a new one
    };
    std::vector<std::string> expected;
    for (const Step& s : steps) {
        g_nowMs = 1000000 + s.at;
        if (s.subject) Flood("c", s.subject);
        expected.insert(expected.end(), s.lines.begin(), s.lines.end());
        EXPECT_EQ(Lines(), expected) << s.at << " " << (s.subject ? s.subject : "-");
    }
}

TEST_F(LogFlood, ManySubjectsAndCausesKeepTheTableBounded) {
    Open("subjects.log");
    // 50,000 vehicles: the first 16 are named, the rest only counted.
    for (int n = 0; n < 50000; ++n) Flood("unknown vehicle", std::to_string(n));
    EXPECT_EQ(made, 16);
    g_nowMs += 5000;
    std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 17u);
    EXPECT_EQ(lines.back(), "unknown vehicle (49984 more times, 49984 of them for others than the 16 named)");

    // Past 64 causes, the one seen longest ago gives way, its count written first.
    Open("causes.log");
    for (int k = 0; k < 100; ++k) {
        ++g_nowMs;
        Flood("cause " + std::to_string(k), "x");
        Flood("cause " + std::to_string(k), "x");
    }
    lines = Lines();
    ASSERT_EQ(lines.size(), 100u + 36u);
    EXPECT_EQ(lines[63], "cause 63 of x");
    EXPECT_EQ(lines[64], "cause 0 (1 more times)");
    EXPECT_EQ(lines[65], "cause 64 of x");
    EXPECT_EQ(lines.back(), "cause 99 of x");
    Flood("cause 0", "x");  // forgotten: named again
    EXPECT_EQ(Lines().back(), "cause 0 of x");
}

TEST_F(LogFlood, ARepeatedFailureTableKeepsItsBoundWhenEveryKeyRepeats) {
    Open("f.log");
    for (int k = 0; k < 300; ++k) {
        ++g_nowMs;
        const std::string key = "peer " + std::to_string(k);
        CLog::LogRepeat(0, key, key + " failed");
        CLog::LogRepeat(0, key, key + " failed");
    }
    std::vector<std::string> lines = Lines();
    // Keys 0 to 43 went to make room, each with its count.
    ASSERT_EQ(lines.size(), 300u + 44u);
    EXPECT_EQ(lines[256], "peer 0 failed (1 more times)");
    EXPECT_EQ(lines[257], "peer 256 failed");
    CLog::LogRepeat(0, "peer 0", "peer 0 failed");
    EXPECT_EQ(Lines().back(), "peer 0 failed");
}

// With nothing else written after the flood, the count still comes by the system's
// clock a period later.
TEST(Log, ACountComesAfterTheFloodWithoutAnotherLine) {
    TempFolder dir;
    dir.Write("LogConfigFile.ini", "[Log]\r\nFile=w.log\r\n");
    ASSERT_TRUE(CLog::SetConfigFilePath(dir.File("LogConfigFile.ini")));
    for (int n = 0; n < 3; ++n) CLog::LogFlood(0, "late cause", {}, [] { return std::string("late cause"); });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (dir.Read("w.log").find("late cause (2 more times)") == std::string::npos &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_NE(dir.Read("w.log").find("late cause (2 more times)"), std::string::npos);
}

// log_exit_probe floods and returns from main with the counts still owed.
TEST(Log, CountsOwedWhenTheProgramEndsAreWritten) {
    TempFolder dir;
    dir.Write("LogConfigFile.ini", "[Log]\r\nFile=e.log\r\n");
    const std::string probe = paths::ProgramFolder() + "/log_exit_probe";
    ASSERT_EQ(std::system((probe + " " + dir.File("LogConfigFile.ini")).c_str()), 0);
    const std::string text = dir.Read("e.log");
    EXPECT_NE(text.find("] probe cause (999 more times)\n"), std::string::npos) << text;
    EXPECT_NE(text.find("] peer failed (1 more times)\n"), std::string::npos) << text;
}

}  // namespace
