// Downloading a recording from the video-server stand-in's HTTP side: whole,
// resumed after a cut, and the failures that must not pass for a download.
#include "Paths.h"
#include "TempFolder.h"
#include "TcpListener.h"
#include "VideoFileDownload.h"
#include "VideoTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

std::string ReadAll(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class VideoDownloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_sim = MakeVideoSim();
        ASSERT_TRUE(m_sim);
        ASSERT_TRUE(m_sim->Start(0, 0));
        m_recording = ReadAll(std::string(VIDEOSIM_DIR) + "/record.mp4");
        ASSERT_GT(m_recording.size(), 100000u);
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_sim->GetHttpPort()) + "/rec/a_1_x_y.mp4"; }

    TempFolder m_dir;
    std::unique_ptr<CVideoSim> m_sim;
    std::string m_recording;
    std::atomic<bool> m_stop {false};
};

TEST_F(VideoDownloadTest, WholeFileWithRisingPercentages) {
    CVideoFileDownload d(Url(), m_dir.File("rec.mp4"), m_recording.size());
    std::vector<int> seen;
    d.SetProgress([&](int p) { seen.push_back(p); });
    EXPECT_EQ(d.Run(m_stop), CVideoFileDownload::DONE);
    EXPECT_EQ(ReadAll(m_dir.File("rec.mp4")), m_recording);
    EXPECT_FALSE(std::filesystem::exists(m_dir.File("rec.mp4.part")));
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 100);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
}

TEST_F(VideoDownloadTest, ResumesAfterACutFromTheBytesItHas) {
    m_sim->SetCutAfter(200000);
    CVideoFileDownload d(Url(), m_dir.File("rec.mp4"), m_recording.size());
    EXPECT_EQ(d.Run(m_stop), CVideoFileDownload::DONE);
    EXPECT_EQ(d.GetAttempts(), 2);
    EXPECT_EQ(m_sim->GetHttpRequests(), 2);
    EXPECT_EQ(ReadAll(m_dir.File("rec.mp4")), m_recording);
}

TEST_F(VideoDownloadTest, FailuresLeaveNoFile) {
    // More announced than the server has: short, not "done".
    {
        CVideoFileDownload d(Url(), m_dir.File("short.mp4"), m_recording.size() + 1000);
        EXPECT_EQ(d.Run(m_stop), CVideoFileDownload::FAILED);
    }
    // Not found.
    {
        CVideoFileDownload d("http://127.0.0.1:" + std::to_string(m_sim->GetHttpPort()) + "/none", m_dir.File("nf.mp4"), 0);
        EXPECT_EQ(d.Run(m_stop), CVideoFileDownload::FAILED);
    }
    // Not a web address.
    {
        CVideoFileDownload d("file:///etc/passwd", m_dir.File("f.mp4"), 0);
        EXPECT_EQ(d.Run(m_stop), CVideoFileDownload::FAILED);
    }
    for (const char* name : {"short.mp4", "nf.mp4", "f.mp4"}) {
        EXPECT_FALSE(std::filesystem::exists(m_dir.File(name))) << name;
        EXPECT_FALSE(std::filesystem::exists(m_dir.File(std::string(name) + ".part"))) << name;
    }
}

// A folder that cannot take the file fails the run with a reason the user can act
// on; a failure of the server is no write failure.
TEST_F(VideoDownloadTest, AFileThatCannotBeWrittenSaysWhy) {
    m_dir.Write("plain", "a file where a folder should be");
    struct Case {
        const char* what;
        std::string path;
        std::string url;
        std::string reason;
    } cases[] = {
        {"missing folder", m_dir.File("drive_c/rec.mp4"), Url(), "文件夹不存在"},
        {"a file in the folder's place", m_dir.File("plain/rec.mp4"), Url(), "文件夹不存在"},
        {"a server failure", m_dir.File("nf.mp4"), "http://127.0.0.1:" + std::to_string(m_sim->GetHttpPort()) + "/none",
         ""},
        {"written", m_dir.File("ok.mp4"), Url(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CVideoFileDownload d(c.url, c.path, 0);
        const CVideoFileDownload::Result r = d.Run(m_stop);
        EXPECT_EQ(r, c.what == std::string("written") ? CVideoFileDownload::DONE : CVideoFileDownload::FAILED);
        EXPECT_EQ(d.GetWriteError(), c.reason);
        // One try: a folder that is not there does not come by trying again.
        EXPECT_EQ(d.GetAttempts(), 1);
    }
}

TEST_F(VideoDownloadTest, ServerThatGoesSilentEndsWithinTheTimeLimits) {
    // A server that accepts and never answers: the silence limit cuts each try,
    // the total limit ends the run.
    CTcpListener silent;
    ASSERT_TRUE(silent.Listen(0));
    std::atomic<bool> done {false};
    std::thread holder([&] {
        std::vector<std::unique_ptr<CTcpConnection>> held;
        while (!done) {
            if (auto c = silent.Accept(50)) held.push_back(std::move(c));
        }
    });
    CVideoFileDownload d("http://127.0.0.1:" + std::to_string(silent.GetPort()) + "/x", m_dir.File("s.mp4"), 10);
    d.SetSilenceTimeout(1000);
    d.SetTotalTimeout(2500);
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(d.Run(m_stop), CVideoFileDownload::FAILED);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(8));
    done = true;
    holder.join();
    EXPECT_FALSE(std::filesystem::exists(m_dir.File("s.mp4")));
}

TEST_F(VideoDownloadTest, StopEndsTheRunAndRemovesThePart) {
    m_sim->SetCutAfter(1);  // the first try ends at once; the stop comes before the next
    CVideoFileDownload d(Url(), m_dir.File("rec.mp4"), m_recording.size());
    d.SetProgress([&](int) { m_stop = true; });
    EXPECT_EQ(d.Run(m_stop), CVideoFileDownload::STOPPED);
    EXPECT_FALSE(std::filesystem::exists(m_dir.File("rec.mp4")));
    EXPECT_FALSE(std::filesystem::exists(m_dir.File("rec.mp4.part")));
}

}  // namespace
