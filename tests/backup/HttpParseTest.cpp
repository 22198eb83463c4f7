// The downloader's readers of URLs, answers and dates, and its request text.
#include "HttpDownload.h"

#include <gtest/gtest.h>

namespace {

TEST(HttpParse, UrlsSplitIntoHostPathAndPort) {
    struct Case {
        const char* url;
        bool ok;
        const char* host;
        const char* path;
        int port;
    } cases[] = {
        {"http://h/2012/01/05/A1.zip", true, "h", "/2012/01/05/A1.zip", 80},
        {"  HTTP://Files.Example:8080/a  ", true, "Files.Example", "/a", 8080},
        {"http://h", false, "", "", 0},
        {"https://h/a", false, "", "", 0},
        {"h/2012/01/05/A1.zip", false, "", "", 0},
        {"http://h:0/a", false, "", "", 0},
        {"http://h:99999/a", false, "", "", 0},
        {"http://h:8x/a", false, "", "", 0},
        {"http://:80/a", false, "", "", 0},
        {"http://h/a b", false, "", "", 0},
        {"http://h/a\r\nX-Injected: 1", false, "", "", 0},
    };
    for (const Case& c : cases) {
        std::string host, path;
        // Starts at -1, a value no row expects, so a 0 after a refusal proves that ParseUrl wrote
        // it.
        int port = -1;
        EXPECT_EQ(CHttpDownload::ParseUrl(c.url, host, path, port), c.ok ? TRUE : FALSE) << c.url;
        EXPECT_EQ(host, c.host) << c.url;
        EXPECT_EQ(path, c.path) << c.url;
        EXPECT_EQ(port, c.port) << c.url;
    }
}

// The result sorts answers into go on, try again (500 and 503) and give up. A 200 without a usable
// length is given up: 99999999999 does not fit a 32-bit DWORD, whose largest value is 4294967295,
// and "X-Content-Length" must not pass for the real header. A 302 without a Location is given up
// as well. The status is kept in these cases, and is 0 where none could be read.
TEST(HttpParse, HeadersGiveStatusLengthAndTime) {
    struct Case {
        const char* header;
        int result;
        int status;
        DWORD length;
    } cases[] = {
        {"HTTP/1.1 200 OK\r\nContent-Length: 1234\r\n", CHttpDownload::REQ_OK, 200, 1234},
        {"HTTP/1.1 200 OK\r\ncontent-length:0\r\n", CHttpDownload::REQ_OK, 200, 0},
        {"HTTP/1.1 206 Partial Content\r\nCONTENT-LENGTH: 10\r\n", CHttpDownload::REQ_OK, 206, 10},
        {"HTTP/1.0 200\r\nContent-Length: 5\r\n", CHttpDownload::REQ_OK, 200, 5},
        {"HTTP/1.1 200 OK\r\nX-Content-Length: 5\r\n", CHttpDownload::REQ_FATAL, 200, 0},
        {"HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n", CHttpDownload::REQ_FATAL, 200, 0},
        {"HTTP/1.1 200 OK\r\nContent-Length: -1\r\n", CHttpDownload::REQ_FATAL, 200, 0},
        {"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n", CHttpDownload::REQ_FATAL, 404, 0},
        {"HTTP/1.1 503 Busy\r\n", CHttpDownload::REQ_RETRY, 503, 0},
        {"HTTP/1.1 500 Error\r\n", CHttpDownload::REQ_RETRY, 500, 0},
        {"HTTP/1.1 302 Found\r\n", CHttpDownload::REQ_FATAL, 302, 0},
        {"garbage", CHttpDownload::REQ_FATAL, 0, 0},
        {"HTTP/1.1\r\n", CHttpDownload::REQ_FATAL, 0, 0},
    };
    for (const Case& c : cases) {
        // A new downloader for each row, so no status or length is carried over from the row
        // before.
        CHttpDownload d;
        d.SetUrlForTest("http://h/a/b/c.zip");
        EXPECT_EQ(d.ParseHeader(c.header), c.result) << c.header;
        EXPECT_EQ(d.GetStatus(), c.status) << c.header;
        EXPECT_EQ(d.GetContentLength(), c.length) << c.header;
    }
}

// A relative Location is resolved against the folder of the current URL. From "/a/b/c.zip" the
// name is dropped, leaving "/a/b/"; "../x.zip" then climbs one step to "/a/x.zip", and
// "../../X.zip" climbs two to "/X.zip". A path from the root keeps host and port, as the row with
// port 81 shows, and backslashes turn into slashes.
TEST(HttpParse, RedirectsKeepTheServersLetterCase) {
    struct Case {
        const char* from;
        const char* location;
        const char* url;
        const char* host;
        const char* path;
        int port;
    } cases[] = {
        {"http://h/a/b/c.zip", "../x.zip", "http://h/a/x.zip", "h", "/a/x.zip", 80},
        {"http://h/a/b/c.zip", "../../X.zip", "http://h/X.zip", "h", "/X.zip", 80},
        {"http://h/a/b/c.zip", "d.zip", "http://h/a/b/d.zip", "h", "/a/b/d.zip", 80},
        {"http://h:81/a/b/c.zip", "/New/Path.zip", "http://h:81/New/Path.zip", "h", "/New/Path.zip", 81},
        {"http://h/a/b/c.zip", "\\Win\\Path.zip", "http://h/Win/Path.zip", "h", "/Win/Path.zip", 80},
        {"http://h/a/b/c.zip", "http://Other:8080/Arch/1.ZIP", "http://Other:8080/Arch/1.ZIP", "Other",
         "/Arch/1.ZIP", 8080},
    };
    for (const Case& c : cases) {
        CHttpDownload d;
        d.SetUrlForTest(c.from);
        EXPECT_EQ(d.ParseHeader(std::string("HTTP/1.1 302 Found\r\nLocation: ") + c.location + "\r\n"),
                  CHttpDownload::REQ_REDIRECT)
            << c.location;
        EXPECT_EQ(d.GetUrl(), c.url);
        EXPECT_EQ(d.GetHost(), c.host);
        EXPECT_EQ(d.GetPath(), c.path);
        EXPECT_EQ(d.GetPort(), c.port);
        // The referer is the URL held before the redirect, not the new one.
        EXPECT_EQ(d.GetReferer(), c.from);
    }
    // A redirect to another scheme or to a URL with a space in it ends the download instead of
    // being followed.
    CHttpDownload d;
    d.SetUrlForTest("http://h/a");
    EXPECT_EQ(d.ParseHeader("HTTP/1.1 301 Moved\r\nLocation: ftp://h/x\r\n"), CHttpDownload::REQ_FATAL);
    EXPECT_EQ(d.ParseHeader("HTTP/1.1 301 Moved\r\nLocation: http://h/x y\r\n"), CHttpDownload::REQ_FATAL);
}

// The expected numbers are seconds since 1970 in GMT, so they hold in whatever time zone the test
// runs. The years 1900 and 2261 are the outermost accepted here, with 1899 and 2262 refused just
// beyond them. 31 February is refused too, not rolled over into March.
TEST(HttpParse, LastModifiedIsReadAsGmt) {
    struct Case {
        const char* value;
        std::time_t expected;
    } cases[] = {
        {"tue, 15 jun 2010 10:00:00 gmt", 1276596000},
        {"Sun, 06 Nov 1994 08:49:37 GMT", 784111777},
        {"thu, 01 dec 2011 23:59:59 gmt", 1322783999},
        {"no comma here", 42},
        {"mon, 31 feb 2011 00:00:00 gmt", 42},
        {"mon,", 42},
        // Years the file clock cannot hold are refused, not wrapped round.
        {"fri, 01 jan 1900 00:00:00 gmt", -2208988800},
        {"sun, 31 dec 2261 23:59:59 gmt", 9214646399},
        {"sun, 31 dec 1899 23:59:59 gmt", 42},
        {"mon, 01 jan 1677 00:00:00 gmt", 42},
        {"mon, 01 jan 0000 00:00:00 gmt", 42},
        {"sat, 01 jan 2262 00:00:00 gmt", 42},
        {"fri, 31 dec 9999 23:59:59 gmt", 42},
        {"mon, 01 jan -5 00:00:00 gmt", 42},
    };
    for (const Case& c : cases) {
        // 42 marks an untouched value: ParseHttpDate must leave its output alone when it refuses a
        // date. A negative result is no sign of failure, since dates before 1970 are negative.
        std::time_t t = 42;
        CHttpDownload::ParseHttpDate(c.value, t);
        EXPECT_EQ(t, c.expected) << c.value;
    }
}

// The inputs of one to six letters run through each padding case: one byte left over gives "==",
// two give "=", none gives no padding. For "f", the bits 01100110 split into 011001 (25, Z) and
// 100000 (32, g), hence "Zg==".
TEST(HttpParse, Base64FollowsRfc4648) {
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"}, {"Aladdin:open sesame", "QWxhZGRpbjpvcGVuIHNlc2FtZQ=="},
    };
    for (const auto& [in, out] : vectors) EXPECT_EQ(CHttpDownload::Base64Encode(in), out) << in;
}

// Compares the whole text, so a header added, dropped or moved fails the test. Without a proxy the
// first line carries just the path, and there are no credentials and no Referer.
TEST(HttpParse, RequestLinesComeInTheirOrder) {
    CHttpDownload d;
    d.SetUrlForTest("http://files:8080/2012/01/30/A1.zip");
    EXPECT_EQ(d.BuildRequest(false),
              "GET /2012/01/30/A1.zip HTTP/1.1\r\nHost: files\r\nAccept: */*\r\nPragma: no-cache\r\n"
              "Cache-Control: no-cache\r\nUser-Agent: HttpDownload/2.0\r\nConnection: close\r\n\r\n");
    // With an HTTP proxy the first line must carry the full URL, port included, and the proxy's
    // credentials come before the server's.
    d.SetProxy(CHttpDownload::PROXY_HTTP, "proxy", 3128, TRUE, "pu", "pp");
    d.SetServerAuth(TRUE, "su", "sp");
    // Called for its effect on the downloader: the path becomes /B.zip on the same host and port,
    // and the former URL becomes the Referer.
    d.ParseHeader("HTTP/1.1 302 Found\r\nLocation: /B.zip\r\n");
    EXPECT_EQ(d.BuildRequest(false),
              "GET http://files:8080/B.zip HTTP/1.1\r\nProxy-Authorization: Basic cHU6cHA=\r\n"
              "Authorization: Basic c3U6c3A=\r\nHost: files\r\nAccept: */*\r\nPragma: no-cache\r\n"
              "Cache-Control: no-cache\r\nUser-Agent: HttpDownload/2.0\r\n"
              "Referer: http://files:8080/2012/01/30/A1.zip\r\nConnection: close\r\n\r\n");
}

}  // namespace
