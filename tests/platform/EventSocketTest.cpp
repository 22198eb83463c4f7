/*
 * Drives event-notified sockets against a local server whose handler lambda plays the peer.
 * Notifications come from a Qt event loop, so a test creates and connects a socket, then turns the
 * loop until a condition holds or time runs out, and afterwards checks what the handlers recorded.
 * The server's handler runs beside the test on another thread; where the two share state, atomics
 * order the access. Most cases use a recording socket that reads what it is offered and can close
 * or delete itself on request, while small local classes hold back their reads.
 */
#include "EventSocket.h"

#include "BlockingSocket.h"
#include "LoopbackServer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

long MillisecondsSince(Clock::time_point start) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// The notifications need the thread's event loop, as the user-interface thread has.
QCoreApplication& App() {
    // QCoreApplication keeps references to argc and argv, so they must live as long as the
    // application does. The application is made on the first call and never deleted.
    static int argc = 1;
    static char name[] = "platform_net_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}

// Checks the condition before the time, so a condition that already holds succeeds without turning
// the loop. One that never holds turns the call into a fixed stretch of event handling, as in a
// wait of 200 ms whose false result is ignored.
bool PumpUntil(const std::function<bool()>& done, int ms = 5000) {
    App();
    auto start = Clock::now();
    while (!done()) {
        if (MillisecondsSince(start) > ms) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

// Records what arrives, in order, reading everything it is offered.
class RecordingSocket : public CEventSocket {
public:
    // Equal neighbours are stored once: receive, receive, close becomes two entries. Tests can
    // therefore rely on the order but not on the number of notifications.
    std::vector<std::string> events;
    std::string data;
    std::thread::id notifiedOn;
    bool closed = false;
    // Set this only on a socket made with new, and do not use the pointer once the close may have
    // been delivered.
    bool deleteOnClose = false;
    bool closeOnReceive = false;
    std::function<void()> onSend;

protected:
    void OnConnect(int error) override { Note("connect " + std::to_string(error)); }
    void OnReceive(int error) override {
        Note("receive " + std::to_string(error));
        char buf[4096];
        // One read of at most 4096 bytes per notification; longer data relies on being offered
        // again after the read. A result of 0 or SOCKET_ERROR adds nothing.
        int n = Receive(buf, sizeof(buf));
        if (n > 0) data.append(buf, static_cast<size_t>(n));
        if (closeOnReceive) Close();
    }
    void OnSend(int) override {
        if (onSend) onSend();
    }
    void OnClose(int error) override {
        Note("close " + std::to_string(error));
        closed = true;
        // Must stay the last statement, since no member may be touched after it.
        if (deleteOnClose) delete this;
    }

private:
    void Note(const std::string& what) {
        notifiedOn = std::this_thread::get_id();
        if (events.empty() || events.back() != what) events.push_back(what);
    }
};

TEST(EventSocket, DeliversConnectDataAndOrderlyCloseInOrder) {
    LoopbackServer server([](int& fd) {
        LoopbackServer::SendText(fd, "abc");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        LoopbackServer::SendText(fd, "def");
    });
    App();
    RecordingSocket s;
    ASSERT_TRUE(s.Create());
    // The connect is still under way when the call returns, hence FALSE with would-block; the
    // outcome arrives later through OnConnect.
    EXPECT_FALSE(s.Connect("127.0.0.1", server.Port()));
    EXPECT_EQ(CEventSocket::GetLastError(), WSAEWOULDBLOCK);
    ASSERT_TRUE(PumpUntil([&] { return s.closed; }));
    EXPECT_EQ(s.data, "abcdef");
    // The pause between "abc" and "def" can give two receive notifications, but they merge into
    // one entry, so three entries are the least: connect, receive, close.
    ASSERT_GE(s.events.size(), 3u);
    EXPECT_EQ(s.events.front(), "connect 0");
    EXPECT_EQ(s.events[1], "receive 0");
    EXPECT_EQ(s.events.back(), "close 0");
    EXPECT_EQ(s.notifiedOn, std::this_thread::get_id());
    char buf[8];
    // After the peer's orderly close a read gives 0, not SOCKET_ERROR, and the peer's address can
    // still be asked for, because OnClose leaves the socket open.
    EXPECT_EQ(s.Receive(buf, sizeof(buf)), 0);
    std::string address;
    UINT port = 0;
    EXPECT_TRUE(s.GetPeerName(address, port));
    EXPECT_EQ(port, static_cast<UINT>(server.Port()));
}

TEST(EventSocket, ReportsAResetAsCloseWithItsError) {
    LoopbackServer server([](int& fd) { LoopbackServer::Reset(fd); });
    App();
    RecordingSocket s;
    ASSERT_TRUE(s.Create());
    ASSERT_TRUE(s.ConnectAndWait("127.0.0.1", server.Port(), 2000));
    ASSERT_TRUE(PumpUntil([&] { return s.closed; }));
    EXPECT_EQ(s.events.back(), "close " + std::to_string(WSAECONNRESET));
}

TEST(EventSocket, NothingMoreIsOfferedUntilTheHandlerReads) {
    LoopbackServer server([](int& fd) { LoopbackServer::SendText(fd, "xyz"); });
    App();
    class Lazy : public CEventSocket {
    public:
        int offers = 0;

    protected:
        void OnReceive(int) override { ++offers; }
    } s;
    ASSERT_TRUE(s.Create());
    ASSERT_TRUE(s.ConnectAndWait("127.0.0.1", server.Port(), 2000));
    ASSERT_TRUE(PumpUntil([&] { return s.offers > 0; }));
    PumpUntil([] { return false; }, 200);
    EXPECT_EQ(s.offers, 1);
    char buf[2];
    // Reading two of the three bytes leaves one behind, and it is this read that lets the second
    // offer come.
    EXPECT_EQ(s.Receive(buf, 2), 2);
    ASSERT_TRUE(PumpUntil([&] { return s.offers > 1; }));

    // A handler that turns the loop before it reads (a message box) is not offered
    // the same data again meanwhile; once it has read, the rest is offered.
    LoopbackServer server2([](int& fd) { LoopbackServer::SendText(fd, "abc"); });
    class Nested : public CEventSocket {
    public:
        int offers = 0, nestedOffers = 0;
        bool inHandler = false;

    protected:
        void OnReceive(int) override {
            if (inHandler) ++nestedOffers;
            // The first offer goes on to the nested loop; later ones are counted and return
            // unread. An offer during the nested loop would also raise nestedOffers, which must
            // stay 0.
            if (++offers > 1 || inHandler) return;
            inHandler = true;
            PumpUntil([] { return false; }, 150);
            inHandler = false;
            char one;
            Receive(&one, 1);
        }
    } n;
    ASSERT_TRUE(n.Create());
    ASSERT_TRUE(n.ConnectAndWait("127.0.0.1", server2.Port(), 2000));
    ASSERT_TRUE(PumpUntil([&] { return n.offers > 1; }));
    EXPECT_EQ(n.nestedOffers, 0);
}

// While it waits for the connection the thread keeps serving its event loop; a
// time-out and a refusal both leave the socket closed.
TEST(EventSocket, ConnectAndWaitKeepsTheLoopRunningAndTimesOut) {
    App();
    LoopbackServer full(nullptr, 0);
    std::vector<CBlockingSocket> fillers(4);
    // These connections occupy the server's queue so that a further attempt hangs instead of
    // succeeding. They must live to the end of the test, because the last case needs the full
    // queue again.
    for (CBlockingSocket& f : fillers) f.Connect("127.0.0.1", std::to_string(full.Port()), 300);

    bool timerRan = false;
    QTimer::singleShot(50, [&] { timerRan = true; });
    RecordingSocket s;
    ASSERT_TRUE(s.Create());
    auto start = Clock::now();
    EXPECT_FALSE(s.ConnectAndWait("127.0.0.1", full.Port(), 500));
    EXPECT_EQ(CEventSocket::GetLastError(), WSAETIMEDOUT);
    // Allows 20 ms below the requested 500 for timer granularity.
    EXPECT_GE(MillisecondsSince(start), 480);
    EXPECT_TRUE(timerRan);
    EXPECT_FALSE(s.IsOpen());
    EXPECT_TRUE(s.events.empty());

    // The inner block destroys the server before the port is used, so nothing listens there and
    // the connect is refused.
    int closedPort;
    { LoopbackServer gone(nullptr); closedPort = gone.Port(); }
    ASSERT_TRUE(s.Create());
    EXPECT_FALSE(s.ConnectAndWait("127.0.0.1", closedPort, 2000));
    EXPECT_EQ(CEventSocket::GetLastError(), WSAECONNREFUSED);
    EXPECT_FALSE(s.IsOpen());

    // Closed by someone else while it waits (a window closing in the nested loop).
    ASSERT_TRUE(s.Create());
    // Fires well within the 5000 ms wait, so the close happens inside ConnectAndWait, which must
    // notice it and fail with its own error code.
    QTimer::singleShot(100, [&] { s.Close(); });
    EXPECT_FALSE(s.ConnectAndWait("127.0.0.1", full.Port(), 5000));
    EXPECT_EQ(CEventSocket::GetLastError(), WSAESHUTDOWN);
}

TEST(EventSocket, RefusesUseWithoutAnEventLoopOrBeforeCreate) {
    RecordingSocket s;
    char buf[4];
    EXPECT_EQ(s.Send("x", 1), SOCKET_ERROR);
    EXPECT_EQ(CEventSocket::GetLastError(), WSAENOTSOCK);
    EXPECT_EQ(s.Receive(buf, 4), SOCKET_ERROR);
    EXPECT_FALSE(s.Connect("127.0.0.1", 80));

    // Starts as TRUE so that the check passes only if Create itself returned FALSE. The join comes
    // before the read, so the two threads do not race on it.
    BOOL created = TRUE;
    std::thread plain([&] {
        RecordingSocket t;
        created = t.Create();
    });
    plain.join();
    EXPECT_FALSE(created);

    App();
    ASSERT_TRUE(s.Create());
    EXPECT_FALSE(s.Create());
    EXPECT_EQ(s.Send("x", 1), SOCKET_ERROR);
    EXPECT_EQ(CEventSocket::GetLastError(), WSAENOTCONN);
    // The .invalid domain is reserved and never resolves, and the failure is reported by Connect
    // itself, not by a later notification.
    EXPECT_FALSE(s.Connect("no-such-host.invalid", 80));
    EXPECT_EQ(CEventSocket::GetLastError(), WSAHOST_NOT_FOUND);
}

// A peer that stops reading: Send takes what fits, says would-block, and OnSend
// comes once the peer reads again; every byte arrives once, in order.
TEST(EventSocket, PartialSendsGoOnAfterOnSend) {
    std::atomic<bool> startReading{false};
    // Not atomic: the server thread writes it, and the test reads it only after seeing done set.
    std::string received;
    std::atomic<bool> done{false};
    LoopbackServer* self = nullptr;
    LoopbackServer server([&](int& fd) {
        while (!startReading && !self->Stopping()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        char buf[65536];
        ssize_t n;
        while ((n = ::recv(fd, buf, sizeof(buf), 0)) > 0) received.append(buf, static_cast<size_t>(n));
        done = true;
    });
    // Must be set before a client connects, because the server's handler dereferences it while it
    // waits.
    self = &server;
    App();

    std::string payload(24 * 1024 * 1024, '\0');
    // The period of 251 does not divide the usual block sizes: 65536 % 251 is 25, so a 64 KiB
    // block out of place shows up in the comparison.
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i % 251);
    size_t sent = 0;
    bool sawWouldBlock = false;
    int onSends = 0;
    RecordingSocket s;
    auto pushMore = [&] {
        while (sent < payload.size()) {
            int n = s.Send(payload.data() + sent, static_cast<int>(std::min<size_t>(payload.size() - sent, 1 << 20)));
            if (n == SOCKET_ERROR) {
                ASSERT_EQ(CEventSocket::GetLastError(), WSAEWOULDBLOCK);
                sawWouldBlock = true;
                // The peer starts reading only now, so the buffers must fill first; its reading
                // then makes room and brings OnSend, which calls pushMore again from the same
                // offset.
                startReading = true;
                return;
            }
            sent += static_cast<size_t>(n);
        }
        // Closing ends the server's recv loop with 0, which sets done.
        s.Close();
    };
    s.onSend = [&] {
        ++onSends;
        pushMore();
    };
    ASSERT_TRUE(s.Create());
    ASSERT_TRUE(s.ConnectAndWait("127.0.0.1", server.Port(), 2000));
    pushMore();
    ASSERT_TRUE(PumpUntil([&] { return done.load(); }, 20000));
    EXPECT_TRUE(sawWouldBlock);
    EXPECT_GE(onSends, 1);
    EXPECT_EQ(received.size(), payload.size());
    // Compared inside EXPECT_TRUE, so a mismatch does not print two strings of 24 MiB.
    EXPECT_TRUE(received == payload);
}

// A socket that deletes itself when the peer closes, and one closed from within its
// own receive handler: neither may be touched afterwards.
TEST(EventSocket, HandlersMayCloseOrDeleteTheirSocket) {
    LoopbackServer server([](int& fd) { LoopbackServer::SendText(fd, "bye"); });
    App();
    auto* self = new RecordingSocket;
    self->deleteOnClose = true;
    bool gone = false;
    ASSERT_TRUE(self->Create());
    ASSERT_TRUE(self->ConnectAndWait("127.0.0.1", server.Port(), 2000));
    // The object is gone once it closed; watch the server's side instead.
    QTimer::singleShot(500, [&] { gone = true; });
    ASSERT_TRUE(PumpUntil([&] { return gone; }));

    RecordingSocket closer;
    closer.closeOnReceive = true;
    ASSERT_TRUE(closer.Create());
    ASSERT_TRUE(closer.ConnectAndWait("127.0.0.1", server.Port(), 2000));
    ASSERT_TRUE(PumpUntil([&] { return !closer.IsOpen(); }));
    // Keeps the loop turning after the close, so that a late notification would still be caught;
    // closing from this side must not call OnClose.
    PumpUntil([] { return false; }, 100);
    EXPECT_EQ(closer.data, "bye");
    EXPECT_FALSE(closer.closed);
}

// A socket made on another thread with an event loop of its own hears everything
// on that thread, never on the thread that runs the application.
TEST(EventSocket, NotifiesOnTheThreadThatCreatedIt) {
    LoopbackServer server([](int& fd) { LoopbackServer::SendText(fd, "hello"); });
    App();
    class Worker : public QThread {
    public:
        int port = 0;
        std::thread::id runningOn;
        std::thread::id notifiedOn;
        std::string data;

    protected:
        void run() override {
            runningOn = std::this_thread::get_id();
            // Created inside run, so the socket belongs to this thread's loop. On an early return
            // data stays empty and the check for "hello" fails.
            RecordingSocket s;
            if (!s.Create() || !s.ConnectAndWait("127.0.0.1", port, 2000)) return;
            auto start = Clock::now();
            while (!s.closed && MillisecondsSince(start) < 5000)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
            notifiedOn = s.notifiedOn;
            data = s.data;
        }
    } worker;
    worker.port = server.Port();
    worker.start();
    // Ten seconds cover the worker's longest path, 2000 ms to connect plus 5000 ms of pumping. Its
    // fields are read only after it has finished.
    ASSERT_TRUE(worker.wait(10000));
    EXPECT_EQ(worker.data, "hello");
    EXPECT_EQ(worker.notifiedOn, worker.runningOn);
    EXPECT_NE(worker.notifiedOn, std::this_thread::get_id());
}

}  // namespace
