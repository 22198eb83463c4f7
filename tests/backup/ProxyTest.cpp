// Archives fetched through real proxies we did not write: dante as SOCKS 4 and SOCKS 5,
// tinyproxy as an HTTP proxy (with and without Basic credentials). dante checks SOCKS
// 5 passwords only against the system's accounts, which a test must not touch; the
// user and password exchange is checked against a small SOCKS 5 relay of the test.
#include "HttpDownload.h"

#include "ArchiveServer.h"
#include "TcpListener.h"
#include "ProxyDaemon.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <random>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

// Listening on port 0 lets the system choose a free port, which GetPort then reports. The number
// serves either for a daemon about to start or as a port where nobody listens.
int FreePort() {
    CTcpListener probe;
    probe.Listen(0);
    return probe.GetPort();
}

using Daemon = ProxyDaemon;

// The same seed gives the same bytes on every run, as the standard fixes the output of mt19937.
// Each draw supplies one byte, its lowest eight bits.
std::string RandomBytes(std::size_t n, unsigned seed) {
    std::mt19937 random(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(random());
    return s;
}

// Each test gets a fresh archive server, folder and downloader. Members are destroyed in reverse
// order, so d goes first, while the entry it was given a pointer to still exists.
class ProxyTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.Start());
        // 262147 bytes, an odd number, so a transfer in blocks of a power of two ends with a
        // partly filled block.
        bytes = RandomBytes(256 * 1024 + 3, 9);
        server.AddFile("/2012/01/30/11A12345.zip", bytes);
    }
    // Start hands the work to a thread, so the result may be read only after WaitThread. The proxy
    // is whatever the last SetProxy on d chose.
    int Fetch(const std::string& name) {
        d.Start(server.Url("/2012/01/30/11A12345.zip"), folder.File(name), &entry, TRUE);
        d.WaitThread();
        return d.GetLastResult();
    }
    // The extra text goes at the end of the configuration as lines of its own. The -d option keeps
    // tinyproxy in the foreground, so the process started is the proxy itself. Configuration and
    // log have fixed names, so one proxy has to be gone before the next is started.
    std::unique_ptr<Daemon> StartTinyproxy(int port, const std::string& extra = "") {
        folder.Write("tinyproxy.conf", "Port " + std::to_string(port) +
                                           "\nListen 127.0.0.1\nTimeout 30\nMaxClients 20\nAllow 127.0.0.1\n"
                                           "LogLevel Info\n" + extra);
        return std::make_unique<Daemon>(
            std::vector<std::string>{"tinyproxy", "-d", "-c", folder.File("tinyproxy.conf")}, folder.File("proxy.log"),
            port);
    }

    TempFolder folder;
    CArchiveServer server;
    std::string bytes;
    CDownloadEntry entry;
    CHttpDownload d;
};

TEST_F(ProxyTest, ThroughDanteAsSocks5AndSocks4) {
    const int port = FreePort();
    // The user lines are added only when the test runs as root, as dante can change its user only
    // then. Both rules are needed: "client pass" lets the connection to the proxy in, and "socks
    // pass" permits the request made over it.
    folder.Write("danted.conf", "logoutput: " + folder.File("danted.log") +
                                    "\ninternal: 127.0.0.1 port = " + std::to_string(port) +
                                    "\nexternal: 127.0.0.1\nsocksmethod: none\nclientmethod: none\n" +
                                    std::string(::geteuid() == 0 ? "user.privileged: root\nuser.unprivileged: nobody\n" : "") +
                                    "client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 log: connect }\n"
                                    "socks pass { from: 127.0.0.0/8 to: 0.0.0.0/0 log: connect }\n");
    Daemon dante({"danted", "-f", folder.File("danted.conf"), "-N", "1", "-p", folder.File("danted.pid")},
                 folder.File("danted.out"), port);
    ASSERT_TRUE(dante.Ready()) << folder.Read("danted.out");

    // Each kind writes a file of its own, so bytes left by an earlier kind cannot satisfy a later
    // comparison.
    const std::pair<int, const char*> kinds[] = {{CHttpDownload::PROXY_SOCKS5, "five.zip"},
                                                 {CHttpDownload::PROXY_SOCKS4, "four.zip"},
                                                 {CHttpDownload::PROXY_SOCKS4A, "foura.zip"}};
    for (const auto& [kind, name] : kinds) {
        d.SetProxy(kind, "127.0.0.1", port);
        ASSERT_EQ(Fetch(name), CHttpDownload::RUN_COMPLETE) << name;
        EXPECT_EQ(folder.Read(name), bytes) << name;
    }
    // A direct fetch would deliver the same bytes, so dante's log has to prove the route. It
    // writes an address as IP.port, hence the dot before the port. The entry may appear after the
    // download has ended, so the loop waits up to 100 times 20 ms, 2 seconds.
    for (int i = 0; i < 100 && folder.Read("danted.log").find("." + std::to_string(server.GetPort())) == std::string::npos;
         ++i)
        ::usleep(20000);
    EXPECT_NE(folder.Read("danted.log").find("." + std::to_string(server.GetPort())), std::string::npos)
        << folder.Read("danted.log");

    // Nothing listening where the proxy should be.
    d.SetProxy(CHttpDownload::PROXY_SOCKS5, "127.0.0.1", FreePort());
    // The archive server is still running, so this also shows that the downloader does not fall
    // back to a direct connection.
    EXPECT_EQ(Fetch("none.zip"), CHttpDownload::RUN_FAILED);
}

TEST_F(ProxyTest, ThroughTinyproxyWithAndWithoutCredentials) {
    const int port = FreePort();
    auto proxy = StartTinyproxy(port);
    ASSERT_TRUE(proxy->Ready());
    d.SetProxy(CHttpDownload::PROXY_HTTP, "127.0.0.1", port);
    ASSERT_EQ(Fetch("http.zip"), CHttpDownload::RUN_COMPLETE);
    EXPECT_EQ(folder.Read("http.zip"), bytes);
    // tinyproxy names itself in the Via header it adds, so its name in the recorded request proves
    // the route.
    EXPECT_NE(server.GetRequests().back().find("tinyproxy"), std::string::npos) << server.GetRequests().back();
    proxy.reset();

    const int authPort = FreePort();
    auto strict = StartTinyproxy(authPort, "BasicAuth fleet s3cret\n");
    ASSERT_TRUE(strict->Ready());
    d.SetProxy(CHttpDownload::PROXY_HTTP, "127.0.0.1", authPort, TRUE, "fleet", "s3cret");
    ASSERT_EQ(Fetch("auth.zip"), CHttpDownload::RUN_COMPLETE);
    EXPECT_EQ(folder.Read("auth.zip"), bytes);

    // An unchanged request count shows that the wrong password was stopped at the proxy and never
    // reached the archive server.
    const std::size_t before = server.GetRequests().size();
    d.SetProxy(CHttpDownload::PROXY_HTTP, "127.0.0.1", authPort, TRUE, "fleet", "wrong");
    EXPECT_EQ(Fetch("refused.zip"), CHttpDownload::RUN_FAILED);
    EXPECT_EQ(server.GetRequests().size(), before);
    EXPECT_FALSE(std::filesystem::exists(folder.File("refused.zip")));
}

// Loops because TCP may deliver a message in pieces. It asks for no more than is still lacking, so
// bytes of the next message stay unread. The 2000 ms apply to each read, not to the whole, and n =
// 0 succeeds with an empty string, as for an empty password. After a failure, out may hold a part.
bool ReadExactly(CTcpConnection& c, std::string& out, int n) {
    out.clear();
    char b[512];
    while (static_cast<int>(out.size()) < n) {
        const int got = c.Read(b, std::min<int>(sizeof(b), n - static_cast<int>(out.size())), 2000);
        if (got <= 0) return false;
        out.append(b, static_cast<std::size_t>(got));
    }
    return true;
}

// SOCKS 5 with the user name method only (RFC 1929), relaying to the target.
class Socks5Relay {
public:
    explicit Socks5Relay(std::string user, std::string password)
        : m_user(std::move(user)), m_password(std::move(password)) {
        // Listening comes before the thread starts, so Port is valid as soon as the constructor
        // returns and an early client finds the port open.
        m_listener.Listen(0);
        m_thread = std::thread([this] { Run(); });
    }
    // The flag must be set before the join, or Run would never leave its loop. Run sees it after
    // the current Accept or Serve returns.
    ~Socks5Relay() {
        m_stop = true;
        m_thread.join();
    }
    int Port() const { return m_listener.GetPort(); }
    // Returns a copy made under the lock, since the relay's thread may still be adding to the
    // list.
    std::vector<std::string> Seen() {
        std::lock_guard<std::mutex> l(m_lock);
        return m_seen;
    }

private:
    void Run() {
        while (!m_stop) {
            auto c = m_listener.Accept(100);
            if (c) Serve(*c);
        }
    }
    // Goes through the stages of SOCKS 5 in order: choice of method, credentials, connect request,
    // relay. Returning at any stage gives up the connection, and Run waits for the next.
    void Serve(CTcpConnection& c) {
        std::string s;
        // The greeting is the version, a count, and that many method bytes. The cast keeps a count
        // above 127 from turning negative.
        if (!ReadExactly(c, s, 2) || s[0] != 5 || !ReadExactly(c, s, static_cast<unsigned char>(s[1]))) return;
        // Method 2 is user name and password. If the client does not offer it, the answer 0xff
        // says that no method is acceptable.
        if (s.find('\x02') == std::string::npos) {
            c.WriteAll("\x05\xff", 1000);
            return;
        }
        c.WriteAll(std::string("\x05\x02", 2), 1000);
        std::string user, password;
        // The message is a version, the user's length and name, then the password's length and
        // text; each length must be read before the text it measures.
        if (!ReadExactly(c, s, 2) || !ReadExactly(c, user, static_cast<unsigned char>(s[1])) ||
            !ReadExactly(c, s, 1) || !ReadExactly(c, password, static_cast<unsigned char>(s[0])))
            return;
        {
            // Recorded before the comparison, so a refused pair shows up in Seen too.
            std::lock_guard<std::mutex> l(m_lock);
            m_seen.push_back(user + ":" + password);
        }
        const bool ok = user == m_user && password == m_password;
        // A second byte of 0 accepts, anything else refuses. The length 2 is given because a
        // string built from the literal alone would stop at the zero byte.
        c.WriteAll(std::string(ok ? "\x01\x00" : "\x01\x01", 2), 1000);
        if (!ok) return;
        std::string head, address, port;
        // The head holds version, command, a reserved byte and the address type; only type 1, a
        // four-byte IPv4 address, is served. The address is read to clear it from the stream,
        // while the connection below goes to this machine whatever it says.
        if (!ReadExactly(c, head, 4) || head[3] != 1 || !ReadExactly(c, address, 4) || !ReadExactly(c, port, 2)) return;
        // The port comes high byte first: 0x1f and 0x90 give 31 * 256 + 144 = 8080. The casts
        // prevent bytes above 127 from being sign-extended.
        const int targetPort = (static_cast<unsigned char>(port[0]) << 8) | static_cast<unsigned char>(port[1]);
        CTcpConnection target;
        if (!target.Connect("127.0.0.1", static_cast<WORD>(targetPort), 2000)) {
            // Reply code 5 means connection refused. The address and port fields must still
            // follow, which makes ten bytes.
            c.WriteAll(std::string("\x05\x05\x00\x01\0\0\0\0\0\0", 10), 1000);
            return;
        }
        c.WriteAll(std::string("\x05\x00\x00\x01\x7f\x00\x00\x01\x00\x00", 10), 1000);
        // The request, then the answer until the target closes.
        std::string request;
        char b[65536];
        // Collects up to the blank line that ends the headers; that is the whole request, as a GET
        // here has no body.
        while (request.find("\r\n\r\n") == std::string::npos) {
            const int n = c.Read(b, sizeof(b), 2000);
            if (n <= 0) return;
            request.append(b, static_cast<std::size_t>(n));
        }
        target.WriteAll(request, 2000);
        // The relay now runs one way only. It relies on the target closing when the answer is
        // complete, which the downloader's "Connection: close" asks for; otherwise the read has to
        // time out first.
        for (int n; (n = target.Read(b, sizeof(b), 5000)) > 0;)
            if (!c.WriteAll(std::string_view(b, static_cast<std::size_t>(n)), 5000)) return;
    }

    std::string m_user, m_password;
    CTcpListener m_listener;
    // Atomic because the destructor sets it on the test's thread while Run reads it on the
    // relay's.
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::mutex m_lock;
    std::vector<std::string> m_seen;
};

TEST_F(ProxyTest, Socks5CredentialsReachTheProxyAndARefusalFails) {
    Socks5Relay relay("fleet", "pa55");
    d.SetProxy(CHttpDownload::PROXY_SOCKS5, "127.0.0.1", relay.Port(), TRUE, "fleet", "pa55");
    ASSERT_EQ(Fetch("auth5.zip"), CHttpDownload::RUN_COMPLETE);
    EXPECT_EQ(folder.Read("auth5.zip"), bytes);

    d.SetProxy(CHttpDownload::PROXY_SOCKS5, "127.0.0.1", relay.Port(), TRUE, "fleet", "nope");
    EXPECT_EQ(Fetch("bad5.zip"), CHttpDownload::RUN_FAILED);
    // Without credentials the relay offers no method we have: refused.
    d.SetProxy(CHttpDownload::PROXY_SOCKS5, "127.0.0.1", relay.Port());
    EXPECT_EQ(Fetch("none5.zip"), CHttpDownload::RUN_FAILED);
    const auto seen = relay.Seen();
    // Three fetches but two entries: the last was turned away at the choice of method, before any
    // credentials were sent. The count also shows that the wrong password was tried once and not
    // repeated.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], "fleet:pa55");
    EXPECT_EQ(seen[1], "fleet:nope");
}

}  // namespace
