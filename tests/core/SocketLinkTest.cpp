// The socket base of the server link against a loopback listener of the test's own.
#include "NetAddress.h"
#include "SocketLink.h"
#include "TcpListener.h"
#include "platform/UiTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Records what the link delivers. The two hooks append under the mutex because they may run on the
// receive thread while the test body polls, and Received and Events hand out copies made under the
// same lock, so a test can compare them while more data comes in.
class CProbeLink : public CSocketLink {
public:
    // Stops here and not in the base destructor: by the time that one runs, the overrides, the
    // mutex and the two containers are already gone, and a receive thread still delivering would
    // use them.
    ~CProbeLink() override { Stop(); }
    std::mutex mutex;
    std::string received;
    std::vector<int> events;
    std::string Received() {
        std::lock_guard<std::mutex> lock(mutex);
        return received;
    }
    std::vector<int> Events() {
        std::lock_guard<std::mutex> lock(mutex);
        return events;
    }

protected:
    void OnDataReceived(const BYTE* data, int length) override {
        std::lock_guard<std::mutex> lock(mutex);
        received.append(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length));
    }
    void OnEvent(int code) override {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back(code);
    }
};

TEST(SocketLink, RefusesWhatItCannotDo) {
    CProbeLink link;
    EXPECT_FALSE(link.StartReceiveThread());  // closed
    EXPECT_EQ(link.WriteData(nullptr, 4, INFINITE), 0);
    CTcpListener server;
    ASSERT_TRUE(server.Listen());
    ASSERT_TRUE(link.ConnectTo("127.0.0.1", std::to_string(server.GetPort()).c_str()));
    EXPECT_FALSE(link.ConnectTo("127.0.0.1", std::to_string(server.GetPort()).c_str()));  // already open
    EXPECT_TRUE(link.IsOpen());
    EXPECT_EQ(link.WriteData(nullptr, 4, INFINITE), 0);
    ASSERT_TRUE(link.StartReceiveThread());
    EXPECT_FALSE(link.StartReceiveThread());  // one thread at a time
    link.Stop();
    EXPECT_FALSE(link.IsThreadRunning());
    EXPECT_FALSE(link.IsOpen());
    EXPECT_EQ(net::ResolvePort("8000"), 8000);
    EXPECT_EQ(net::ResolvePort("no-such-service-name"), 0);
}

TEST(SocketLink, EndsOfTheConnectionAreReportedOnce) {
    struct Case {
        const char* name;
        bool reset;
        int idleLimit;
        int event;
    } cases[] = {{"reset", true, 120, CSocketLink::EVENT_RESET},
                 {"orderly close", false, 120, CSocketLink::EVENT_RESET},
                 {"silence", false, 1, CSocketLink::EVENT_IDLE}};
    for (const Case& c : cases) {
        CTcpListener server;
        ASSERT_TRUE(server.Listen());
        CProbeLink link;
        link.SetIdleLimit(c.idleLimit);
        ASSERT_TRUE(link.ConnectTo("127.0.0.1", std::to_string(server.GetPort()).c_str()));
        auto peer = server.Accept(2000);
        ASSERT_TRUE(peer);
        ASSERT_TRUE(link.StartReceiveThread());
        ASSERT_TRUE(peer->WriteAll("hello", 1000));
        // Waiting for the greeting first shows that the connection delivers, so the end that
        // follows comes after real traffic, and in the silence case the idle time is counted from
        // a link that had worked.
        ASSERT_TRUE(PumpUntil([&] { return link.Received() == "hello"; }, 2000)) << c.name;
        if (c.event != CSocketLink::EVENT_IDLE) {
            if (c.reset) peer->Reset();
            else peer->Close();
        }
        ASSERT_TRUE(PumpUntil([&] { return !link.Events().empty(); }, 5000)) << c.name;
        ::Sleep(100);
        // The 100 ms before this leave time for a second report. The whole list is compared, so a
        // repeated event fails as surely as a wrong one.
        EXPECT_EQ(link.Events(), std::vector<int>{c.event}) << c.name;
        // A lost connection delivers the reset marker once; silence delivers nothing.
        EXPECT_EQ(link.Received(), c.event == CSocketLink::EVENT_RESET ? std::string("hello\xA7\x23") : "hello")
            << c.name;
        EXPECT_FALSE(link.IsOpen()) << c.name;
        EXPECT_TRUE(link.IsThreadRunning()) << c.name;  // until the owner stops it
        link.Stop();
        EXPECT_FALSE(link.IsThreadRunning()) << c.name;
    }
}

TEST(SocketLink, SilenceUpToTheLimitRaisesNothing) {
    // Static, so the lambda given to SetClock can read it without a capture; atomic, because the
    // test moves it while the receive thread may be reading it.
    static std::atomic<std::int64_t> now {1000};
    CSocketLink::SetClock([] { return now.load(); });
    CTcpListener server;
    ASSERT_TRUE(server.Listen());
    CProbeLink link;
    link.SetIdleLimit(2);  // waits of one second
    ASSERT_TRUE(link.ConnectTo("127.0.0.1", std::to_string(server.GetPort()).c_str()));
    auto peer = server.Accept(2000);
    ASSERT_TRUE(link.StartReceiveThread());
    ::Sleep(200);
    // The clock goes from 1000 to 1002, a silence of 2 with a limit of 2, which must raise
    // nothing; the later step to 1003 makes it 3 and raises the event. The real 2500 ms in between
    // cover at least two of the one-second waits.
    now += 2;  // exactly the limit
    ::Sleep(2500);
    EXPECT_TRUE(link.Events().empty());
    now += 1;  // one second more
    EXPECT_TRUE(PumpUntil([&] { return link.Events().size() == 1; }, 3000));
    link.Stop();
    CSocketLink::SetClock(nullptr);
}

}  // namespace
