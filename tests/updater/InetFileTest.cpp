#include "InetFile.h"

#include "TaskQueue.h"
#include "TaskWorker.h"
#include "TcpConnection.h"
#include "TcpListener.h"
#include "UpdaterMessages.h"
#include "UpdaterTestSupport.h"
#include "Wnd.h"
#include "TestThread.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <thread>
#include <vector>

namespace {

// Records what the tasks post.
class CTaskSink : public CWnd {
public:
    struct Done {
        CInetFile* task;
        int kind;
        int code;
    };
    std::vector<Done> done;
    std::uint64_t progressBytes = 0;
    int progressMessages = 0;
    bool takesProgress = false;  // tells the task, as the run's window does
    BOOL CreateHidden() { return CreateEx(0, nullptr, "", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0); }

protected:
    LRESULT OnProgress(WPARAM wParam, LPARAM lParam) {
        if (takesProgress) reinterpret_cast<CInetFile*>(lParam)->ProgressTaken();
        progressBytes += LOWORD(wParam);
        ++progressMessages;
        return 0;
    }
    LRESULT OnDone(WPARAM wParam, LPARAM lParam) {
        done.push_back({reinterpret_cast<CInetFile*>(lParam), HIWORD(wParam), LOWORD(wParam)});
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CTaskSink, CWnd)
    ON_MESSAGE(WM_DOWNLOAD_PROGRESS, OnProgress)
    ON_MESSAGE(WM_DOWNLOAD_DONE, OnDone)
END_MESSAGE_MAP()

class InetFileTest : public UpdateFixture {
protected:
    void SetUp() override {
        UpdateFixture::SetUp();
        ASSERT_TRUE(m_sink.CreateHidden());
    }
    void TearDown() override {
        m_sink.DestroyWindow();
        UpdateFixture::TearDown();
    }
    // Runs one task to its end; answers its result code.
    int RunTask(CInetFile& task) {
        task.m_hWnd = m_sink.GetSafeHwnd();
        m_sink.done.clear();
        EXPECT_TRUE(task.Start());
        EXPECT_TRUE(PumpUntil([&] { return !m_sink.done.empty(); }));
        task.Wait();
        return m_sink.done.empty() ? -1 : m_sink.done.front().code;
    }
    CTaskSink m_sink;
};

}  // namespace


namespace {
// A task that counts its deletion.
class CountedTask : public CInetFile {
public:
    explicit CountedTask(int& deleted) : m_deleted(deleted) {}
    ~CountedTask() override { ++m_deleted; }

private:
    int& m_deleted;
};
}  // namespace

// The log line of a task that ended: "" when there is none.
static std::string EndLine(LogCapture& log, int code) {
    const std::string text = log.Text(), what = "ended with " + std::to_string(code) + " (";
    const std::size_t at = text.find(what);
    if (at == std::string::npos) return {};
    const std::size_t start = text.rfind('\n', at), end = text.find('\n', at);
    return text.substr(start == std::string::npos ? 0 : start + 1, end == std::string::npos ? end : end - start - 1);
}

TEST_F(InetFileTest, ReportsEachOutcomeWithItsCodeAndText) {
    LogCapture log;
    Serve("files/a.bin", std::string(5000, 'a'));
    Serve("files/empty.bin", "");
    // A port nobody listens on: bound, then closed.
    WORD deadPort;
    {
        CTcpListener probe;
        ASSERT_TRUE(probe.Listen(0));
        deadPort = probe.GetPort();
    }
    struct Case {
        const char* what;
        std::string url;
        std::string target;
        int code;
        const char* text;
    } cases[] = {
        {"whole file", Url("files/a.bin"), ProgramFile("a.bin"), 0, "连接服务器失败, 请选择其他服务器进行尝试"},
        {"not a web address", "ftp://127.0.0.1/a.bin", ProgramFile("b.bin"), 1, "URL解析错误, 请选择其他服务器进行尝试"},
        {"no host", "http:///a.bin", ProgramFile("b.bin"), 1, "URL解析错误, 请选择其他服务器进行尝试"},
        {"not found", Url("files/none.bin"), ProgramFile("b.bin"), 6, "取得服务器文件失败, 请选择其他服务器进行尝试"},
        {"nobody listening", "http://127.0.0.1:" + std::to_string(deadPort) + "/a.bin", ProgramFile("b.bin"), 2,
         "连接服务器失败, 请选择其他服务器进行尝试"},
        // https is fetched (with its certificate checked), not refused as a bad address.
        {"https nobody listening", "https://127.0.0.1:" + std::to_string(deadPort) + "/a.bin", ProgramFile("b.bin"), 2,
         "连接服务器失败, 请选择其他服务器进行尝试"},
        {"target folder missing", Url("files/a.bin"), ProgramFile("no/such/b.bin"), 7, "创建本地文件失败"},
        {"empty body", Url("files/empty.bin"), ProgramFile("empty.bin"), 0, "连接服务器失败, 请选择其他服务器进行尝试"},
    };
    for (const Case& c : cases) {
        CInetFile task;
        task.m_nKind = TASK_UPDATE_LIST;
        task.m_strURL = c.url;
        task.m_strTarget = c.target;
        EXPECT_EQ(RunTask(task), c.code) << c.what;
        EXPECT_EQ(task.GetErrorText(), c.text) << c.what;
        EXPECT_EQ(m_sink.done.front().kind, TASK_UPDATE_LIST) << c.what;
        if (c.code != 0) {
            EXPECT_FALSE(std::filesystem::exists(c.target)) << c.what;
        }
    }
    EXPECT_EQ(m_program.Read("a.bin"), std::string(5000, 'a'));
    // The log tells what the server answered, not how the refused body ended.
    const std::string notFound = EndLine(log, 6);
    EXPECT_NE(notFound.find("the server answered HTTP 404"), std::string::npos) << notFound;
    EXPECT_NE(notFound.find("[E]"), std::string::npos) << notFound;
    EXPECT_TRUE(std::filesystem::exists(ProgramFile("empty.bin")));
    EXPECT_EQ(std::filesystem::file_size(ProgramFile("empty.bin")), 0u);
}

// A disk that takes no more bytes (the download is a link to /dev/full): the error
// text says the disk is full, whether the write fails at once or only when the
// last buffered bytes are flushed, and nothing is left.
TEST_F(InetFileTest, AFullDiskIsNamedAsTheCause) {
    for (std::size_t size : {std::size_t {300000}, std::size_t {100}}) {
        SCOPED_TRACE(size);
        Serve("full.bin", std::string(size, 'f'));
        const std::string target = ProgramFile("full.bin");
        std::filesystem::create_symlink("/dev/full", target + ".update");
        CInetFile task;
        task.m_nKind = TASK_LISTED_FILE;
        task.m_strURL = Url("full.bin");
        task.m_strTarget = target;
        EXPECT_EQ(RunTask(task), CInetFile::RESULT_LOCAL_FILE);
        EXPECT_EQ(task.GetErrorText(), "磁盘空间不足");
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(target + ".update")));
    }
}

TEST_F(InetFileTest, FileDownloadGoesToUpdateBesideTheTargetAndReportsEveryByte) {
    std::string body;
    for (int i = 0; i < 300000; ++i) body += static_cast<char>('a' + i % 26);
    Serve("big.bin", body);
    // A window that never takes its messages gets the first chunk, then the rest
    // before the end in messages as large as they go; one that takes them gets a
    // message again after each one it took. Every byte comes in either way.
    for (bool takes : {false, true}) {
        m_program.Write("big.bin", "old");
        m_sink.takesProgress = takes;
        m_sink.progressBytes = 0;
        m_sink.progressMessages = 0;
        CInetFile task;
        task.m_nKind = TASK_LISTED_FILE;
        task.m_strURL = Url("big.bin");
        task.m_strTarget = ProgramFile("big.bin");
        task.m_nLength = static_cast<std::int64_t>(body.size());
        ASSERT_EQ(RunTask(task), 0);
        EXPECT_EQ(m_sink.done.front().kind, TASK_LISTED_FILE);
        EXPECT_EQ(m_program.Read("big.bin"), "old");
        EXPECT_EQ(m_program.Read("big.bin.update"), body);
        EXPECT_EQ(m_sink.progressBytes, body.size()) << takes;
        EXPECT_EQ(task.m_dwReceived.load(), body.size());
        EXPECT_GT(m_sink.progressMessages, 1);
        if (!takes) {
            EXPECT_LE(m_sink.progressMessages, 1 + static_cast<int>(body.size() / 0xFFFF + 1));
        }
    }
}

TEST_F(InetFileTest, ReplyCutShortFailsAndLeavesNoPartialFile) {
    Serve("cut.bin", std::string(100000, 'c'));
    m_server->SetTruncated("/cut.bin", 30000);
    m_program.Write("cut.bin", "installed");
    CInetFile task;
    task.m_nKind = TASK_LISTED_FILE;
    task.m_strURL = Url("cut.bin");
    task.m_strTarget = ProgramFile("cut.bin");
    EXPECT_EQ(RunTask(task), 2);
    EXPECT_EQ(m_program.Read("cut.bin"), "installed");
    EXPECT_FALSE(std::filesystem::exists(ProgramFile("cut.bin.update")));
}

namespace {
// A server that accepts, sends its first bytes (none by default) and then says
// nothing: a download from it hangs in its read.
class CSilentServer {
public:
    explicit CSilentServer(std::string first = {}) : m_first(std::move(first)), m_listening(m_listener.Listen(0) != FALSE) {}
    bool Listening() const { return m_listening; }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_listener.GetPort()) + path;
    }
    // Closes what it holds.
    void Stop() { m_acceptor.Join(); }
    std::atomic<int> accepted{0};

private:
    std::string m_first;
    CTcpListener m_listener;
    bool m_listening;
    std::atomic<bool> m_stop{false};
    CTestThread m_acceptor{[this] {
                               std::vector<std::unique_ptr<CTcpConnection>> held;
                               while (!m_stop)
                                   if (auto c = m_listener.Accept(50)) {
                                       if (!m_first.empty()) c->WriteAll(m_first, 2000);
                                       held.push_back(std::move(c));
                                       ++accepted;
                                   }
                           },
                           [this] { m_stop = true; }};
};
}  // namespace

TEST_F(InetFileTest, DeletingAQueueWithARunningTaskWaitsForItsEnd) {
    LogCapture log;
    CSilentServer silent;
    ASSERT_TRUE(silent.Listening());
    int deleted = 0;
    auto* task = new CountedTask(deleted);
    task->m_nKind = TASK_LISTED_FILE;
    task->m_strURL = silent.Url("/slow.bin");
    task->m_strTarget = ProgramFile("slow.bin");
    task->m_hWnd = m_sink.GetSafeHwnd();
    {
        CTaskQueue queue;
        queue.Add(task);
        EXPECT_EQ(queue.PeekFront(), task);
        ASSERT_TRUE(task->Start());
        ASSERT_TRUE(PumpUntil([&] { return silent.accepted > 0; }, 5000));  // connected: waiting for the reply
        EXPECT_FALSE(task->IsDone());
    }  // the queue deletes the task: it stops and is waited for
    EXPECT_EQ(deleted, 1);
    silent.Stop();
    EXPECT_TRUE(PumpUntil([&] { return !m_sink.done.empty(); }, 2000));
    ASSERT_EQ(m_sink.done.size(), 1u);
    EXPECT_EQ(m_sink.done.front().code, CInetFile::RESULT_CANCELLED);
    EXPECT_FALSE(std::filesystem::exists(ProgramFile("slow.bin.update")));
    // A stop the user asked for is no failure of the download.
    const std::string cancelled = EndLine(log, CInetFile::RESULT_CANCELLED);
    EXPECT_NE(cancelled.find("[I]"), std::string::npos) << cancelled;
}

// Cancelled after part of the body came and while the rest is awaited: the task
// ends cancelled, and the part it wrote is gone with it; the installed file stays.
TEST_F(InetFileTest, ACancelAfterPartOfTheBodyLeavesNoPartialFile) {
    // A head for 100000 bytes and the first 30000 of them.
    CSilentServer stalling("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + std::string(30000, 'p'));
    ASSERT_TRUE(stalling.Listening());
    m_program.Write("half.bin", "installed");
    CInetFile task;
    task.m_nKind = TASK_LISTED_FILE;
    task.m_strURL = stalling.Url("/half.bin");
    task.m_strTarget = ProgramFile("half.bin");
    task.m_hWnd = m_sink.GetSafeHwnd();
    m_sink.done.clear();
    ASSERT_TRUE(task.Start());
    // Bytes of the body written (the last of them may wait for the next chunk to be told).
    ASSERT_TRUE(PumpUntil([&] { return stalling.accepted > 0 && m_sink.progressBytes > 0; }, 10000));
    EXPECT_TRUE(std::filesystem::exists(ProgramFile("half.bin.update")));
    EXPECT_FALSE(task.IsDone());
    task.m_bCancel = true;
    ASSERT_TRUE(PumpUntil([&] { return !m_sink.done.empty(); }, 5000));
    task.Wait();
    stalling.Stop();
    EXPECT_EQ(m_sink.done.front().code, CInetFile::RESULT_CANCELLED);
    EXPECT_FALSE(std::filesystem::exists(ProgramFile("half.bin.update")));
    EXPECT_EQ(m_program.Read("half.bin"), "installed");
}

namespace {
// A task whose deletion takes its time before it stops the download.
class CSlowlyDeletedTask : public CInetFile {
public:
    ~CSlowlyDeletedTask() override { std::this_thread::sleep_for(std::chrono::milliseconds(300)); }
};
}  // namespace

TEST_F(InetFileTest, DeletingAQueueStopsTheTasksWaitingBehindARunningOne) {
    CSilentServer silent;
    ASSERT_TRUE(silent.Listening());
    Serve("behind.bin", "behind");
    CTaskWorker worker;  // outlives the queue, as a run's worker does
    auto* waiting = new CInetFile;
    CInetFile* behind = new CSlowlyDeletedTask;
    waiting->m_strURL = silent.Url("/slow.bin");
    waiting->m_strTarget = ProgramFile("slow.bin");
    behind->m_strURL = Url("behind.bin");
    behind->m_strTarget = ProgramFile("behind.bin");
    {
        CTaskQueue queue;
        for (CInetFile* task : {waiting, behind}) {
            task->m_nKind = TASK_LISTED_FILE;
            task->m_hWnd = m_sink.GetSafeHwnd();
            task->SetWorker(&worker);
            queue.Add(task);
            ASSERT_TRUE(task->Start());
        }
        ASSERT_TRUE(PumpUntil([&] { return silent.accepted > 0; }, 5000));
        EXPECT_FALSE(behind->IsDone());
    }  // the first one stops; the one behind it, whose deletion comes later, never runs
    silent.Stop();
    EXPECT_TRUE(m_server->RequestedPaths().empty());
    EXPECT_FALSE(std::filesystem::exists(ProgramFile("behind.bin.update")));
    ASSERT_TRUE(PumpUntil([&] { return m_sink.done.size() == 2; }, 2000));
    for (const auto& done : m_sink.done) EXPECT_EQ(done.code, CInetFile::RESULT_CANCELLED);
}

TEST(TaskQueueTest, KeepsOrderAndDeletesWhatItRemoves) {
    int deletedA = 0, deletedB = 0, deletedStranger = 0;
    {
        CTaskQueue queue;
        auto* a = new CountedTask(deletedA);
        auto* b = new CountedTask(deletedB);
        queue.Add(a);
        queue.Add(b);
        EXPECT_EQ(queue.GetCount(), 2);
        EXPECT_EQ(queue.PeekFront(), a);
        queue.Remove(a);
        EXPECT_EQ(deletedA, 1);
        EXPECT_EQ(deletedB, 0);
        EXPECT_EQ(queue.PeekFront(), b);
        EXPECT_FALSE(queue.Contains(a));
        {
            CountedTask stranger(deletedStranger);
            queue.Remove(&stranger);  // not ours: neither unlinked nor deleted
            EXPECT_EQ(deletedStranger, 0);
            EXPECT_EQ(queue.GetCount(), 1);
        }
        EXPECT_EQ(deletedStranger, 1);  // by its own scope alone
        queue.RemoveAll();
        EXPECT_EQ(deletedB, 1);
        EXPECT_EQ(queue.GetCount(), 0);
        EXPECT_EQ(queue.PeekFront(), nullptr);
    }
    EXPECT_EQ(deletedA, 1);  // each once: the queue's end deletes nothing again
    EXPECT_EQ(deletedB, 1);
}

namespace {
// Notes the thread its work ran on and the order of the runs.
class CProbeWork : public CWorkThread {
public:
    CProbeWork(std::vector<int>& order, std::mutex& lock, int id) : m_order(order), m_lock(lock), m_id(id) {}
    ~CProbeWork() override { Wait(); }
    std::thread::id ranOn;

protected:
    void Run() override {
        ranOn = std::this_thread::get_id();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        std::lock_guard<std::mutex> hold(m_lock);
        m_order.push_back(m_id);
    }

private:
    std::vector<int>& m_order;
    std::mutex& m_lock;
    int m_id;
};
}  // namespace

TEST(WorkThreadTest, WorkOnAWorkerRunsInTurnOnItsOneThread) {
    std::vector<int> order;
    std::mutex lock;
    CTaskWorker worker;
    std::vector<std::unique_ptr<CProbeWork>> works;
    for (int i = 0; i < 4; ++i) {
        works.push_back(std::make_unique<CProbeWork>(order, lock, i));
        works.back()->SetWorker(&worker);
        ASSERT_TRUE(works.back()->Start());
    }
    for (auto& w : works) w->Wait();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
    for (auto& w : works) {
        EXPECT_TRUE(w->IsDone());
        EXPECT_EQ(w->ranOn, works.front()->ranOn);
        EXPECT_NE(w->ranOn, std::this_thread::get_id());
    }
    // Started again on the worker, and alone on a thread of its own.
    ASSERT_TRUE(works[0]->Start());
    works[0]->Wait();
    EXPECT_EQ(works[0]->ranOn, works[1]->ranOn);
    CProbeWork alone(order, lock, 9);
    ASSERT_TRUE(alone.Start());
    alone.Wait();
    EXPECT_NE(alone.ranOn, works[1]->ranOn);
    EXPECT_EQ(order.back(), 9);
}

namespace {

long PeakResidentKb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

}  // namespace

TEST(UpdateServerStandIn, StreamsAFileWithoutHoldingItWhole) {
    // A sparse file of 768 MB costs no disk; served whole from memory it would
    // raise the process's peak by as much.
    TempFolder root;
    constexpr std::uintmax_t kSize = 768ull << 20;
    std::ofstream(std::filesystem::path(root.File("big.bin"))).close();
    std::filesystem::resize_file(std::filesystem::path(root.File("big.bin")), kSize);
    CUpdateServer server(root.Path());
    ASSERT_TRUE(server.Start());
    const long before = PeakResidentKb();
    CTcpConnection c;
    ASSERT_TRUE(c.Connect("127.0.0.1", server.GetPort(), 5000));
    ASSERT_TRUE(c.WriteAll("GET /big.bin HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 5000));
    std::vector<char> buffer(1 << 20);
    std::uintmax_t received = 0;
    std::string head;
    for (int n; (n = c.Read(buffer.data(), static_cast<int>(buffer.size()), 10000)) > 0;) {
        if (head.find("\r\n\r\n") == std::string::npos) {
            head.append(buffer.data(), static_cast<std::size_t>(n));
            const std::size_t end = head.find("\r\n\r\n");
            if (end != std::string::npos) received = head.size() - end - 4;
            continue;
        }
        received += static_cast<std::uintmax_t>(n);
    }
    EXPECT_NE(head.find("Content-Length: " + std::to_string(kSize)), std::string::npos);
    EXPECT_EQ(received, kSize);
    EXPECT_LT(PeakResidentKb() - before, 64 * 1024);
    server.Stop();
}

namespace {

// One GET on a kept connection, read to the end of its body; the body, or "?" when
// the reply did not come whole.
std::string GetOnConnection(CTcpConnection& c, const std::string& path) {
    if (!c.WriteAll("GET " + path + " HTTP/1.1\r\nHost: x\r\n\r\n", 5000)) return "?";
    std::string reply;
    char buffer[64 * 1024];
    for (;;) {
        const std::size_t end = reply.find("\r\n\r\n");
        if (end != std::string::npos) {
            const std::size_t at = reply.find("Content-Length: ");
            if (at == std::string::npos || at > end) return "?";
            const std::size_t length = std::stoul(reply.substr(at + 16));
            if (reply.size() >= end + 4 + length) return reply.substr(end + 4, length);
        }
        const int n = c.Read(buffer, sizeof buffer, 5000);
        if (n <= 0) return "?";
        reply.append(buffer, static_cast<std::size_t>(n));
    }
}

}  // namespace

TEST(UpdateServerStandIn, AnswersOneRequestAfterAnotherOnAKeptConnectionWithoutStalling) {
    TempFolder root;
    std::mt19937 random(3);
    struct Case {
        const char* name;
        std::size_t size;
    } cases[] = {
        {"empty.bin", 0},
        {"small.xml", 900},
        {"spans-pieces.bin", 256 * 1024 + 17},  // the head and the first piece, then the rest
    };
    std::map<std::string, std::string> bodies;
    for (const Case& c : cases) {
        std::string body(c.size, '\0');
        for (char& ch : body) ch = static_cast<char>(random());
        root.Write(c.name, body);
        bodies[c.name] = body;
    }
    CUpdateServer server(root.Path());
    ASSERT_TRUE(server.Start());
    CTcpConnection connection;
    ASSERT_TRUE(connection.Connect("127.0.0.1", server.GetPort(), 5000));
    for (const Case& c : cases) EXPECT_EQ(GetOnConnection(connection, std::string("/") + c.name), bodies[c.name]) << c.name;
    // A short reply whose head is written apart from its body waits for the client's
    // delayed acknowledgement, 40 ms a request on a kept connection.
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 20; ++i) ASSERT_EQ(GetOnConnection(connection, "/small.xml"), bodies["small.xml"]);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400));
    EXPECT_EQ(server.Connections(), 1);
    server.Stop();
}
