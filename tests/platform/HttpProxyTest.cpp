// Requests through real proxies and to a real TLS server, all programs we did not
// write: tinyproxy for HTTP (it marks what it forwards with a "Via" header), dante for
// SOCKS 4 and 5 (it logs every connection it passes), openssl's s_server.
#include "HttpClient.h"

#include "LoopbackServer.h"
#include "ProxyDaemon.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

// The probe is given a port and releases it when the function returns. Nothing reserves the number
// afterwards, so it serves both for a daemon started right away and as an address where nobody
// listens.
int FreePort() {
    LoopbackServer probe(nullptr);
    return probe.Port();
}

using Daemon = ProxyDaemon;

// The target behind the proxies. It keeps each request as it arrived, so a test can see what a
// proxy changed or whether a request got through at all. The server is the last member because its
// handler uses the other two.
struct RecordingServer {
    std::mutex mutex;
    std::vector<std::string> requests;
    LoopbackServer server{[this](int& fd) {
        std::string request = LoopbackServer::ReadRequest(fd);
        {
            std::lock_guard<std::mutex> lock(mutex);
            requests.push_back(request);
        }
        LoopbackServer::SendText(fd, "HTTP/1.1 200 OK\r\nContent-Length: 4\r\nConnection: close\r\n\r\ndone");
    }};
    // Returns a copy made under the lock, or an empty string before the first request.
    std::string Last() {
        std::lock_guard<std::mutex> lock(mutex);
        return requests.empty() ? "" : requests.back();
    }
};

class HttpProxyTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"http_proxy", "https_proxy", "all_proxy", "HTTPS_PROXY", "ALL_PROXY", "no_proxy",
                                 "NO_PROXY"})
            ::unsetenv(name);
    }
    // A failed ASSERT leaves the test body early and would skip its own unsetenv. This runs all
    // the same and keeps the variable away from later tests.
    void TearDown() override { ::unsetenv("http_proxy"); }

    // Writes the configuration and starts tinyproxy with -d, which keeps it in the foreground.
    // Lines passed in extra come last and must end with a line break of their own.
    std::unique_ptr<Daemon> StartTinyproxy(int port, const std::string& extra = "") {
        folder.Write("tinyproxy.conf", "Port " + std::to_string(port) +
                                           "\nListen 127.0.0.1\nTimeout 30\nMaxClients 20\nAllow 127.0.0.1\n"
                                           "LogLevel Info\n" + extra);
        return std::make_unique<Daemon>(
            std::vector<std::string>{"tinyproxy", "-d", "-c", folder.File("tinyproxy.conf")}, folder.File("proxy.log"),
            port);
    }

    // Holds the configurations, logs and keys. As a member of the fixture it outlives the daemons,
    // which are local to the test bodies.
    TempFolder folder;
};

// Looks through the whole request as the target saw it, so the paths and bodies used in these
// tests must not contain the word themselves.
bool ViaTinyproxy(const std::string& request) { return request.find("tinyproxy") != std::string::npos; }

TEST_F(HttpProxyTest, UsesTheEnvironmentsProxyOrTheOneGiven) {
    RecordingServer target;
    const int port = FreePort();
    auto proxy = StartTinyproxy(port);
    ASSERT_TRUE(proxy->Ready());
    HttpReply reply;

    ::setenv("http_proxy", ("http://127.0.0.1:" + std::to_string(port)).c_str(), 1);
    CHttpClient fromEnvironment;
    ASSERT_TRUE(fromEnvironment.Get(target.server.Url("/env"), reply)) << reply.errorText;
    EXPECT_EQ(reply.body, "done");
    EXPECT_TRUE(ViaTinyproxy(target.Last())) << target.Last();

    CHttpClient direct;
    // http_proxy is still set at this point, so this shows that None overrides the environment and
    // is not the same as giving no proxy.
    direct.SetProxy(HttpProxy{HttpProxy::None, "", 0, "", ""});
    ASSERT_TRUE(direct.Get(target.server.Url("/direct"), reply));
    EXPECT_FALSE(ViaTinyproxy(target.Last())) << target.Last();
    ::unsetenv("http_proxy");

    CHttpClient given;
    given.SetProxy(HttpProxy{HttpProxy::Http, "127.0.0.1", port, "", ""});
    ASSERT_TRUE(given.Post(target.server.Url("/given"), "a=1", reply)) << reply.errorText;
    EXPECT_TRUE(ViaTinyproxy(target.Last())) << target.Last();
    EXPECT_EQ(target.Last().substr(target.Last().size() - 3), "a=1");

    CHttpClient nowhere;
    // The target itself is running, so HTTP_CONNECT can only come from the proxy's port, and the
    // client must not fall back to a direct connection.
    nowhere.SetProxy(HttpProxy{HttpProxy::Http, "127.0.0.1", FreePort(), "", ""});
    EXPECT_FALSE(nowhere.Get(target.server.Url("/x"), reply));
    EXPECT_EQ(reply.error, HTTP_CONNECT);
}

TEST_F(HttpProxyTest, SendsTheProxyCredentialsAndFailsOnARefusal) {
    RecordingServer target;
    const int port = FreePort();
    auto proxy = StartTinyproxy(port, "BasicAuth fleet s3cret\n");
    ASSERT_TRUE(proxy->Ready());
    HttpReply reply;

    CHttpClient good;
    good.SetProxy(HttpProxy{HttpProxy::Http, "127.0.0.1", port, "fleet", "s3cret"});
    ASSERT_TRUE(good.Get(target.server.Url("/in"), reply)) << reply.errorText;
    EXPECT_EQ(reply.body, "done");

    // The count is compared afterwards to show that the refused request never reached the target.
    size_t before = target.requests.size();
    CHttpClient bad;
    bad.SetProxy(HttpProxy{HttpProxy::Http, "127.0.0.1", port, "fleet", "wrong"});
    // A proxy should refuse with 407, which fails the request; tinyproxy refuses
    // with 401, which only the caller's check of the status can catch.
    BOOL ok = bad.Get(target.server.Url("/out"), reply);
    // Both ways of refusing are accepted here, but each with its own sign: a reply must have
    // status 401, and a failure must have the proxy's error code.
    if (ok)
        EXPECT_EQ(reply.status, 401);
    else
        EXPECT_EQ(reply.error, HTTP_PROXY);
    EXPECT_NE(reply.body, "done");
    EXPECT_EQ(target.requests.size(), before);

    // Stands in for a proxy that refuses with 407, so that this path is tested whatever tinyproxy
    // does. The status stays readable in the reply although the request failed.
    LoopbackServer strict([](int& fd) {
        LoopbackServer::ReadRequest(fd);
        LoopbackServer::SendText(fd, "HTTP/1.1 407 Proxy Authentication Required\r\n"
                                     "Proxy-Authenticate: Basic realm=\"x\"\r\nContent-Length: 0\r\n\r\n");
    });
    CHttpClient refused;
    refused.SetProxy(HttpProxy{HttpProxy::Http, "127.0.0.1", strict.Port(), "", ""});
    EXPECT_FALSE(refused.Get(target.server.Url("/out"), reply));
    EXPECT_EQ(reply.error, HTTP_PROXY);
    EXPECT_EQ(reply.status, 407);
}

TEST_F(HttpProxyTest, GoesThroughSocks4AndSocks5Proxies) {
    RecordingServer target;
    const int port = FreePort();
    folder.Write("danted.conf", "logoutput: " + folder.File("danted.log") +
                                    "\ninternal: 127.0.0.1 port = " + std::to_string(port) +
                                    "\nexternal: 127.0.0.1\nsocksmethod: none\nclientmethod: none\n" +
                                    // Started as root (as under CI), dante runs its children as these users.
                                    std::string(::geteuid() == 0 ? "user.privileged: root\nuser.unprivileged: nobody\n" : "") +
                                    "client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 log: connect }\n"
                                    "socks pass { from: 127.0.0.0/8 to: 0.0.0.0/0 log: connect }\n");
    Daemon dante({"danted", "-f", folder.File("danted.conf"), "-N", "1", "-p", folder.File("danted.pid")},
                 folder.File("danted.out"), port);
    ASSERT_TRUE(dante.Ready()) << folder.Read("danted.out");

    // Both protocol versions use the same port. The path differs for each kind, so the last
    // request at the target belongs to this round and not to the one before.
    for (HttpProxy::Kind kind : {HttpProxy::Socks5, HttpProxy::Socks4}) {
        CHttpClient http;
        http.SetProxy(HttpProxy{kind, "127.0.0.1", port, "", ""});
        HttpReply reply;
        const std::string path = kind == HttpProxy::Socks5 ? "/five" : "/four";
        ASSERT_TRUE(http.Get(target.server.Url(path), reply)) << reply.errorText;
        EXPECT_EQ(reply.body, "done");
        EXPECT_NE(target.Last().find("GET " + path), std::string::npos);
    }
    // dante's own log names the target of every connection it passed.
    for (int i = 0; i < 100 && folder.Read("danted.log").find(std::to_string(target.server.Port())) == std::string::npos; ++i)
        ::usleep(20000);
    // The log may be written a little after the reply, so the loop above waits up to 100 times 20
    // ms, which is 2 seconds. The dot in front of the port matches the form address.port in which
    // dante writes its endpoints.
    EXPECT_NE(folder.Read("danted.log").find("." + std::to_string(target.server.Port())), std::string::npos)
        << folder.Read("danted.log");

    CHttpClient nowhere;
    nowhere.SetProxy(HttpProxy{HttpProxy::Socks5, "127.0.0.1", FreePort(), "", ""});
    HttpReply reply;
    EXPECT_FALSE(nowhere.Get(target.server.Url("/x"), reply));
    // Any failure will do here; the test does not fix which code a missing SOCKS proxy gives.
    EXPECT_NE(reply.error, HTTP_OK);
}

}  // namespace

namespace {

// openssl's own test server with a certificate made on the spot: a server whose
// certificate nobody vouches for must not be talked to.
TEST_F(HttpProxyTest, RefusesAServerWithAnUntrustedCertificate) {
    // The name and the alternative name both match the address used below and the certificate is
    // in date, so the unknown issuer is the one reason left to refuse it. With -nodes the key has
    // no passphrase, so the server starts without asking for one.
    ASSERT_EQ(std::system(("openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
                           "-addext subjectAltName=IP:127.0.0.1 -keyout " + folder.File("key.pem") + " -out " +
                           folder.File("cert.pem") + " >/dev/null 2>&1").c_str()),
              0);
    const int port = FreePort();
    // With -www the server answers requests with a page, so a client that accepted the certificate
    // would get a reply and the test would notice.
    Daemon server({"openssl", "s_server", "-accept", std::to_string(port), "-cert", folder.File("cert.pem"), "-key",
                   folder.File("key.pem"), "-www", "-quiet"},
                  folder.File("s_server.log"), port);
    ASSERT_TRUE(server.Ready());
    CHttpClient http;
    HttpReply reply;
    EXPECT_FALSE(http.Get("https://127.0.0.1:" + std::to_string(port) + "/", reply));
    EXPECT_EQ(reply.error, HTTP_TLS) << reply.errorText;
}

}  // namespace

namespace {

// recv may deliver less than was asked for, so it is repeated until size bytes are there. Returns
// false if the connection ends or fails first, when the buffer may be partly filled. A size of 0
// succeeds without reading, as with an empty user name.
bool ReadExactly(int fd, void* buffer, size_t size) {
    char* p = static_cast<char*>(buffer);
    while (size > 0) {
        ssize_t n = ::recv(fd, p, size, 0);
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// dante takes SOCKS 5 passwords only from the system's user accounts, which a test
// must not touch; this minimal SOCKS 5 server (username method of RFC 1929 only)
// shows that the credentials given reach the proxy and that a refusal fails.
TEST_F(HttpProxyTest, SendsSocks5Credentials) {
    RecordingServer target;
    std::mutex mutex;
    std::vector<std::string> seen;
    // Follows the order of the protocol: choice of method, login, connect request, then passing
    // bytes on. Returning early at any step ends the connection, which the client sees as a
    // failure.
    LoopbackServer socks([&](int& fd) {
        unsigned char head[2];
        if (!ReadExactly(fd, head, 2) || head[0] != 5) return;
        std::string methods(head[1], '\0');
        if (!ReadExactly(fd, methods.data(), methods.size())) return;
        // The client lists the methods it offers, one byte each. Method 2 is user name and
        // password; without it the answer 0xFF says that none is acceptable.
        if (methods.find('\x02') == std::string::npos) {
            LoopbackServer::SendText(fd, std::string("\x05\xFF", 2));
            return;
        }
        LoopbackServer::SendText(fd, std::string("\x05\x02", 2));
        unsigned char len;
        // The login starts with a version byte and the length of the user name. The password
        // follows with a length byte of its own.
        if (!ReadExactly(fd, head, 2)) return;
        std::string user(head[1], '\0');
        if (!ReadExactly(fd, user.data(), user.size()) || !ReadExactly(fd, &len, 1)) return;
        std::string password(len, '\0');
        if (!ReadExactly(fd, password.data(), password.size())) return;
        {
            // Recorded before the check, so that refused logins are in the list too.
            std::lock_guard<std::mutex> lock(mutex);
            seen.push_back(user + ":" + password);
        }
        const bool good = user == "fleet" && password == "s3cret";
        // The second byte is the verdict, 0 for success. The length 2 is needed because a string
        // made from the literal alone would stop at that zero.
        LoopbackServer::SendText(fd, std::string(good ? "\x01\x00" : "\x01\x01", 2));
        if (!good) return;
        unsigned char request[4];
        // The four bytes are version, command, a reserved one and the address type. Only command
        // 1, connect, is served.
        if (!ReadExactly(fd, request, 4) || request[1] != 1) return;
        std::string host;
        // Type 1 is an IPv4 address of four bytes and type 3 a name with a length byte in front.
        // Anything else, such as IPv6, ends the connection.
        if (request[3] == 1) {
            unsigned char ip[4];
            if (!ReadExactly(fd, ip, 4)) return;
            host = std::to_string(ip[0]) + "." + std::to_string(ip[1]) + "." + std::to_string(ip[2]) + "." +
                   std::to_string(ip[3]);
        } else if (request[3] == 3) {
            if (!ReadExactly(fd, &len, 1)) return;
            host.resize(len);
            if (!ReadExactly(fd, host.data(), host.size())) return;
        } else {
            return;
        }
        unsigned char portBytes[2];
        if (!ReadExactly(fd, portBytes, 2) || host != "127.0.0.1") return;
        int out = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(portBytes[0] * 256 + portBytes[1]));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(out, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
            ::close(out);
            return;
        }
        LoopbackServer::SendText(fd, std::string("\x05\x00\x00\x01\x7F\x00\x00\x01\x00\x00", 10));
        pollfd fds[2] = {{fd, POLLIN, 0}, {out, POLLIN, 0}};
        char buf[4096];
        // Copies bytes both ways until one side closes or nothing arrives for 5 seconds.
        for (bool open = true; open && ::poll(fds, 2, 5000) > 0;) {
            for (int i = 0; i < 2 && open; ++i) {
                // revents also reports hang-ups and errors. These are not told apart here, because
                // recv then returns 0 or less and ends the loop.
                if (!fds[i].revents) continue;
                ssize_t n = ::recv(fds[i].fd, buf, sizeof(buf), 0);
                if (n <= 0) open = false;
                else LoopbackServer::SendText(fds[1 - i].fd, std::string(buf, static_cast<size_t>(n)));
            }
        }
        ::close(out);
    });

    CHttpClient good;
    good.SetProxy(HttpProxy{HttpProxy::Socks5, "127.0.0.1", socks.Port(), "fleet", "s3cret"});
    HttpReply reply;
    ASSERT_TRUE(good.Get(target.server.Url("/socks"), reply)) << reply.errorText;
    // This body comes from the target, so the request went through the relay and not just through
    // the login.
    EXPECT_EQ(reply.body, "done");

    CHttpClient bad;
    bad.SetProxy(HttpProxy{HttpProxy::Socks5, "127.0.0.1", socks.Port(), "fleet", "wrong"});
    EXPECT_FALSE(bad.Get(target.server.Url("/socks"), reply));
    EXPECT_EQ(reply.error, HTTP_PROXY) << reply.errorText;

    std::lock_guard<std::mutex> lock(mutex);
    // The exact list also shows that each client logged in once and that a refused login was not
    // tried again.
    EXPECT_EQ(seen, (std::vector<std::string>{"fleet:s3cret", "fleet:wrong"}));
}

}  // namespace
