// The downloader against the archive server's stand-in on 127.0.0.1: whole files,
// resume, redirects, server errors, cut connections and the answers that end a run.
#include "HttpDownload.h"

#include "ArchiveServer.h"
#include "RefusedPort.h"
#include "TcpListener.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>

namespace fs = std::filesystem;

namespace {

std::string RandomBytes(std::size_t n, unsigned seed) {
    std::mt19937 random(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(random());
    return s;
}

class Downloader : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.Start());
        d.SetEntryLock(&lock);
        d.SetNotifyHandler([this](int code) {
            CAutoLock l(lock);
            codes.push_back(code);
            states.push_back(entry.m_strState);
        });
    }
    int Fetch(const std::string& url, const std::string& local, bool full = true) {
        codes.clear();
        states.clear();
        d.Start(url, local, &entry, full ? TRUE : FALSE);
        d.WaitThread();
        return d.GetLastResult();
    }
    bool Saw(const std::string& state) const { return std::find(states.begin(), states.end(), state) != states.end(); }
    std::time_t FileTime(const std::string& path) const {
        return std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(fs::last_write_time(path)));
    }

    TempFolder folder;
    CArchiveServer server;
    CCriticalSection lock;
    CDownloadEntry entry;
    std::vector<int> codes;
    std::vector<std::string> states;
    CHttpDownload d;  // last: its run ends before the rest goes
};

TEST_F(Downloader, FetchesAnArchiveWholeWithTheServersTime) {
    const std::string bytes = RandomBytes(300 * 1024 + 7, 1);
    server.AddFile("/2012/01/30/11A12345.zip", bytes, 1276596000);
    const std::string local = folder.File("11A12345.zip");
    EXPECT_EQ(Fetch(server.Url("/2012/01/30/11A12345.zip"), local), CHttpDownload::RUN_COMPLETE);
    EXPECT_EQ(folder.Read("11A12345.zip"), bytes);
    EXPECT_FALSE(fs::exists(local + ".down"));
    EXPECT_EQ(FileTime(local), 1276596000);
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.front(), 1);
    EXPECT_EQ(codes.back(), 4);
    EXPECT_NE(std::find(codes.begin(), codes.end(), 3), codes.end());
    EXPECT_EQ(entry.m_strState, "已完成");
    EXPECT_TRUE(entry.m_bFinished);
    EXPECT_EQ(entry.m_dwDone, bytes.size());
    EXPECT_EQ(entry.m_dwSize, bytes.size());
    EXPECT_FLOAT_EQ(entry.m_fPercent, 100.0f);
    EXPECT_EQ(entry.m_strFileName, "11A12345.zip");
    // No Range line with the full-download flag, even over a temporary file.
    EXPECT_EQ(server.GetRequests().back().find("Range:"), std::string::npos);
}

TEST_F(Downloader, ResumesAnInterruptedFileToTheSameBytes) {
    const std::string bytes = RandomBytes(200000, 2);
    server.AddFile("/a/B.zip", bytes);
    folder.Write("B.zip.down", bytes.substr(0, 123456));
    EXPECT_EQ(Fetch(server.Url("/a/B.zip"), folder.File("B.zip"), false), CHttpDownload::RUN_COMPLETE);
    EXPECT_NE(server.GetRequests().back().find("Range: bytes=123456-\r\n"), std::string::npos);
    EXPECT_EQ(folder.Read("B.zip"), bytes);
    // An identical file already present (size and time) is not fetched again.
    EXPECT_EQ(Fetch(server.Url("/a/B.zip"), folder.File("B.zip"), false), CHttpDownload::RUN_IDENTICAL);
    EXPECT_EQ(entry.m_strState, "已完成");

    // A temporary file longer than the archive cannot be its beginning: refused
    // range, then the whole archive.
    folder.Write("B.zip.down", bytes + "tail");
    std::filesystem::remove(folder.File("B.zip"));
    EXPECT_EQ(Fetch(server.Url("/a/B.zip"), folder.File("B.zip"), false), CHttpDownload::RUN_COMPLETE);
    EXPECT_EQ(folder.Read("B.zip"), bytes);

    // With the full-download flag the temporary file is overwritten from byte 0.
    folder.Write("B.zip.down", std::string(5000, 'x'));
    EXPECT_EQ(Fetch(server.Url("/a/B.zip"), folder.File("B.zip"), true), CHttpDownload::RUN_COMPLETE);
    EXPECT_EQ(server.GetRequests().back().find("Range:"), std::string::npos);
    EXPECT_EQ(folder.Read("B.zip"), bytes);
}

TEST_F(Downloader, FollowsRedirectsWithARefererAndStopsALoop) {
    const std::string bytes = RandomBytes(5000, 3);
    server.AddFile("/2012/01/30/A1.zip", bytes);
    server.AddRedirect("/old/A1.zip", "/2012/01/30/A1.zip");
    EXPECT_EQ(Fetch(server.Url("/old/A1.zip"), folder.File("A1.zip")), CHttpDownload::RUN_COMPLETE);
    EXPECT_EQ(folder.Read("A1.zip"), bytes);
    const auto requests = server.GetRequests();
    EXPECT_NE(requests.back().find("Referer: " + server.Url("/old/A1.zip") + "\r\n"), std::string::npos);

    server.AddRedirect("/loop.zip", "loop.zip");
    EXPECT_EQ(Fetch(server.Url("/loop.zip"), folder.File("loop.zip")), CHttpDownload::RUN_FAILED);
    EXPECT_EQ(codes.back(), 7);
    EXPECT_EQ(server.CountRequests("/loop.zip"), CHttpDownload::kMaxRedirects + 1);
}

TEST_F(Downloader, RetriesServerErrorsByItsPolicy) {
    const std::string bytes = RandomBytes(8000, 4);
    server.AddFile("/x.zip", bytes);
    server.FailNext("/x.zip", 2, 503);
    d.SetRetry(1, 10, 5);
    EXPECT_EQ(Fetch(server.Url("/x.zip"), folder.File("x.zip")), CHttpDownload::RUN_COMPLETE);
    EXPECT_EQ(folder.Read("x.zip"), bytes);
    EXPECT_TRUE(Saw("重试..."));
    EXPECT_EQ(entry.m_nRetry, 2);

    server.FailNext("/x.zip", 100, 500);
    d.SetRetry(1, 1, 2);
    EXPECT_EQ(Fetch(server.Url("/x.zip"), folder.File("x2.zip")), CHttpDownload::RUN_FAILED);
    EXPECT_EQ(entry.m_strState, "连接失败...");
    EXPECT_EQ(codes.back(), 7);

    server.FailNext("/x.zip", 100, 503);
    d.SetRetry(0, 0, 0);
    EXPECT_EQ(Fetch(server.Url("/x.zip"), folder.File("x3.zip")), CHttpDownload::RUN_FAILED);
    EXPECT_EQ(entry.m_strState, "连接失败");
}

TEST_F(Downloader, EndlessRetriesEndWhenStopped) {
    server.AddFile("/y.zip", "abc");
    server.FailNext("/y.zip", 1000000, 503);
    d.SetRetry(2, 100, 0);
    codes.clear();
    d.Start(server.Url("/y.zip"), folder.File("y.zip"), &entry, TRUE);
    // Stop only once the run has retried twice: a fixed pause is too short on a loaded machine.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (server.CountRequests("/y.zip") < 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    d.Stop();
    d.WaitThread();
    EXPECT_TRUE(d.GetLastResult() == CHttpDownload::RUN_STOPPED_WAITING || d.GetLastResult() == CHttpDownload::RUN_STOPPED);
    EXPECT_EQ(entry.m_strState, "已停止...");
    EXPECT_EQ(codes.back(), 10);
    EXPECT_GE(entry.m_nRetry, 2);
    EXPECT_TRUE(Saw("重试..."));
}

TEST_F(Downloader, RecoversFromConnectionsCutInTheBody) {
    const std::string bytes = RandomBytes(120000, 5);
    server.AddFile("/cut.zip", bytes);
    server.CutNext("/cut.zip", 2, 50000);
    EXPECT_EQ(Fetch(server.Url("/cut.zip"), folder.File("cut.zip")), CHttpDownload::RUN_COMPLETE);
    EXPECT_EQ(folder.Read("cut.zip"), bytes);
    EXPECT_EQ(server.CountRequests("/cut.zip"), 3);

    // A server that always cuts does not make an endless loop: the retry policy ends it.
    server.CutNext("/cut.zip", 1000000, 1000);
    d.SetRetry(1, 1, 2);
    EXPECT_EQ(Fetch(server.Url("/cut.zip"), folder.File("cut2.zip")), CHttpDownload::RUN_FAILED);
    EXPECT_LT(server.CountRequests("/cut.zip"), 3 + 20);
    EXPECT_FALSE(fs::exists(folder.File("cut2.zip")));
}

TEST_F(Downloader, AnswersThatEndTheRun) {
    server.AddFile("/empty.zip", "");
    server.AddFile("/nolength.zip", "12345");
    server.OmitLength("/nolength.zip");
    struct Case {
        std::string url;
        std::string local;
        int code;
        const char* state;
    } cases[] = {
        {server.Url("/missing.zip"), folder.File("m.zip"), 7, "连接失败"},
        {server.Url("/empty.zip"), folder.File("e.zip"), 8, "文件异常..."},
        {server.Url("/nolength.zip"), folder.File("n.zip"), 7, "连接失败"},
        {"http://127.0.0.1:" + std::to_string(server.GetPort()), folder.File("h.zip"), 5, ""},
        {server.Url("/empty.zip"), "  ", 6, ""},
    };
    for (const Case& c : cases) {
        entry = CDownloadEntry();
        EXPECT_EQ(Fetch(c.url, c.local), CHttpDownload::RUN_FAILED) << c.url;
        ASSERT_FALSE(codes.empty());
        EXPECT_EQ(codes.back(), c.code) << c.url;
        EXPECT_EQ(entry.m_strState, c.state) << c.url;
        EXPECT_FALSE(fs::exists(c.local)) << c.url;
    }
    // A URL without a scheme is fetched over http.
    server.AddFile("/2012/01/05/A1.zip", "zip!");
    EXPECT_EQ(Fetch("127.0.0.1:" + std::to_string(server.GetPort()) + "/2012/01/05/A1.zip", folder.File("A1.zip")),
              CHttpDownload::RUN_COMPLETE);
    EXPECT_EQ(folder.Read("A1.zip"), "zip!");
}

TEST_F(Downloader, ARefusedConnectionFailsAtOnceInModeZero) {
    RefusedPort closed;
    EXPECT_EQ(Fetch("http://127.0.0.1:" + std::to_string(closed.Port()) + "/a.zip", folder.File("a.zip")),
              CHttpDownload::RUN_FAILED);
    EXPECT_EQ(entry.m_strState, "连接失败");
}

TEST_F(Downloader, AFailedRenameIsAFailureAndKeepsTheBytes) {
    server.AddFile("/r.zip", "payload");
    fs::create_directories(folder.File("r.zip/inside"));  // the target is a folder that is not empty
    EXPECT_EQ(Fetch(server.Url("/r.zip"), folder.File("r.zip")), CHttpDownload::RUN_FAILED);
    EXPECT_EQ(codes.back(), 9);
    EXPECT_NE(entry.m_strState, "已完成");
    EXPECT_EQ(folder.Read("r.zip.down"), "payload");
}

// A disk that takes no more bytes: the entry says the disk is full (not the text
// of a pause) and no partial file is left. The temporary file is made a link to
// /dev/full, whose writes all fail with ENOSPC: once while blocks are written, once
// only when the last buffered bytes are flushed at the end.
TEST_F(Downloader, AFullDiskSaysSoAndLeavesNoPartialFile) {
    const struct {
        const char* what;
        std::size_t size;
    } cases[] = {{"fails in the body", 300 * 1024}, {"fails when closed", 3000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server.AddFile("/full.zip", RandomBytes(c.size, 9));
        const std::string local = folder.File("full.zip");
        fs::create_symlink("/dev/full", local + ".down");
        EXPECT_EQ(Fetch(server.Url("/full.zip"), local), CHttpDownload::RUN_FAILED);
        EXPECT_EQ(codes.back(), 9);
        EXPECT_EQ(entry.m_strState, "磁盘空间不足");
        EXPECT_FALSE(Saw("已停止..."));
        EXPECT_FALSE(fs::exists(fs::symlink_status(local + ".down")));
        EXPECT_FALSE(fs::exists(local));
    }
}

// A folder that refuses the write (one this user may not write; not even root makes
// a file in /proc): the entry names the folder, not the text of a pause.
TEST_F(Downloader, AFolderThatRefusesTheWriteIsNamed) {
    server.AddFile("/ro.zip", "payload");
    EXPECT_EQ(Fetch(server.Url("/ro.zip"), "/proc/1/ro.zip"), CHttpDownload::RUN_FAILED);
    EXPECT_EQ(codes.back(), 9);
    EXPECT_EQ(entry.m_strState, "写入文件失败: /proc/1/");
    EXPECT_FALSE(Saw("已停止..."));
}

// The same on a real file system that fills up: a tmpfs of 200 KB, which needs
// the right to mount (skipped without it).
TEST_F(Downloader, AnArchiveLargerThanTheDiskLeavesTheDiskEmpty) {
    const std::string mount = folder.File("small");
    fs::create_directories(mount);
    const std::string command = "mount -t tmpfs -o size=200k tmpfs '" + mount + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0) GTEST_SKIP() << "no right to mount a tmpfs here";
    struct Unmount {
        std::string folder;
        ~Unmount() { EXPECT_EQ(std::system(("umount '" + folder + "'").c_str()), 0); }
    } unmount{mount};
    server.AddFile("/big.zip", RandomBytes(600 * 1024, 10));
    server.AddFile("/small.zip", RandomBytes(20 * 1024, 11));
    EXPECT_EQ(Fetch(server.Url("/big.zip"), mount + "/big.zip"), CHttpDownload::RUN_FAILED);
    EXPECT_EQ(entry.m_strState, "磁盘空间不足");
    EXPECT_TRUE(fs::is_empty(mount));
    // The space is free again for an archive that fits.
    EXPECT_EQ(Fetch(server.Url("/small.zip"), mount + "/small.zip"), CHttpDownload::RUN_COMPLETE);
    EXPECT_EQ(fs::file_size(mount + "/small.zip"), 20u * 1024);
}

TEST_F(Downloader, StoppingInTheBodyKeepsThePercentOfTheBytesPresent) {
    CTcpListener slow;
    ASSERT_TRUE(slow.Listen(0));
    std::atomic<bool> done{false};
    std::thread serverThread([&] {
        auto c = slow.Accept(5000);
        if (!c) return;
        char buffer[2048];
        c->Read(buffer, sizeof(buffer), 2000);
        c->WriteAll("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + std::string(1000, 'z'), 2000);
        while (!done) Sleep(10);
    });
    d.Start("http://127.0.0.1:" + std::to_string(slow.GetPort()) + "/s.zip", folder.File("s.zip"), &entry, TRUE);
    for (int i = 0; i < 500; ++i) {
        {
            CAutoLock l(lock);
            if (entry.m_dwDone == 1000) break;
        }
        Sleep(10);
    }
    const DWORD start = GetTickCount();
    d.Stop();
    d.WaitThread();
    EXPECT_LT(GetTickCount() - start, 3000u);  // the wait on the network ends with the stop
    done = true;
    serverThread.join();
    EXPECT_EQ(d.GetLastResult(), CHttpDownload::RUN_STOPPED);
    EXPECT_EQ(entry.m_strState, "已停止...");
    EXPECT_EQ(entry.m_dwDone, 1000u);
    EXPECT_FLOAT_EQ(entry.m_fPercent, 1.0f);
    EXPECT_FALSE(fs::exists(folder.File("s.zip")));
}

}  // namespace

TEST(ArchiveServerStandIn, AnswersARangeWithExactlyThatRange) {
    // The `curl` tool judges: it asks for the range and writes what came.
    std::string bytes(1000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i % 26);
    TempFolder dir;
    dir.Write("disk.zip", bytes);
    CArchiveServer server;
    server.AddFile("/mem.zip", bytes);
    server.SetRootFolder(dir.Path());
    ASSERT_TRUE(server.Start());
    struct Case {
        const char* range;
        int status;
        std::size_t from, count;
    } cases[] = {
        {"0-99", 206, 0, 100}, {"5-5", 206, 5, 1}, {"100-", 206, 100, 900}, {"990-5000", 206, 990, 10},
        {"1000-", 416, 0, 0},
    };
    for (const char* path : {"/mem.zip", "/disk.zip"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(path) + " " + c.range);
            const std::string out = dir.File("out"), headers = dir.File("headers");
            const std::string command = "curl -s -o '" + out + "' -D '" + headers + "' -r " + c.range + " '" +
                                        server.Url(path) + "'";
            ASSERT_EQ(std::system(command.c_str()), 0) << command;
            const std::string head = dir.Read("headers");
            EXPECT_EQ(head.substr(0, 12), "HTTP/1.1 " + std::to_string(c.status));
            if (c.status != 206) continue;
            EXPECT_NE(head.find("Content-Range: bytes " + std::to_string(c.from) + "-" +
                                std::to_string(c.from + c.count - 1) + "/1000"),
                      std::string::npos);
            EXPECT_EQ(dir.Read("out"), bytes.substr(c.from, c.count));
        }
    }
    server.Stop();
}
