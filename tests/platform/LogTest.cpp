#include "Log.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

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

TEST(Log, RefusesAMissingConfigurationAndKeepsItsDestination) {
    TempFolder dir;
    dir.Write("LogConfigFile.ini", "[Log]\r\nFile=a.log\r\n");
    ASSERT_TRUE(CLog::SetConfigFilePath(dir.File("LogConfigFile.ini")));
    EXPECT_FALSE(CLog::SetConfigFilePath(dir.File("missing.ini")));
    EXPECT_EQ(CLog::CurrentFile(), dir.File("a.log"));
    // A log file that cannot be opened is a failure too.
    dir.Write("bad.ini", "[Log]\r\nFile=/proc/no/such/place.log\r\n");
    EXPECT_FALSE(CLog::SetConfigFilePath(dir.File("bad.ini")));
    EXPECT_EQ(CLog::CurrentFile(), dir.File("a.log"));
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
