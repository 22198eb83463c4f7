/*
 * Takes a map tile through its life: building the HTTP request, judging the reply, decoding and
 * drawing the GIF, and keeping it as a cache file. Scripted connections supply the replies, and a
 * temporary folder holds the cache. One block serves as buffer throughout: ReceiveResponse leaves
 * the picture in it and SaveToCache writes from it, so nothing else may use the block between the
 * two calls.
 */
#include "MapTile.h"
#include "TempFolder.h"
#include "TileMapFixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace {
// The clock of all tiles in these tests. It stands still unless a test moves it, and its value
// carries over from one test to the next.
std::int32_t g_now = 1700000000;
std::int32_t FakeNow() { return g_now; }

class MapTileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both settings are static and reach every tile, so TearDown has to set them again. A
        // minimum of 0 keeps cache writes independent of how full the disk is.
        CMapTile::SetClockForTest(&FakeNow);
        CMapTile::SetMinimumFreeMegabytes(0);
        folder = tmp.Path() + "/";
    }
    void TearDown() override {
        CMapTile::SetClockForTest(nullptr);
        CMapTile::SetMinimumFreeMegabytes(800);
    }
    TempFolder tmp;
    std::string folder;
    std::vector<BYTE> block = std::vector<BYTE>(65536);
};

// Reads a little-endian number. The top byte is made unsigned before the shift because 0x80 or
// more shifted by 24 does not fit a signed int.
std::int32_t Get32(const BYTE* p) { return std::int32_t(p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24); }
}  // namespace

TEST_F(MapTileTest, RequestBytesAreExact) {
    // The tile is named by its pixel position at its level; the request divides by the tile size
    // of 256, so 2816 becomes x=11 and 1280 becomes y=5. The cache path keeps the pixel values.
    CMapTile tile(2816, 1280, 3, folder);
    EXPECT_EQ(tile.BuildRequest("tiles.example", 8080),
              "GET /mapabc/maptile?v=w3.00&x=11&y=5&zoom=3 HTTP/1.1\r\n"
              "Accept: image/gif, */*\r\n"
              "Accept-Language: zh-cn\r\n"
              "Accept-Encoding: gzip, deflate\r\n"
              "User-Agent: Mozilla/5.0 \r\n"
              "Host: tiles.example:8080\r\n"
              "Connection: Keep-Alive\r\n"
              "\r\n");
    EXPECT_EQ(tile.CachePath(), folder + "3/2816/1280.tmp");
    // The last argument switches the v parameter from w3.00 to w2.61 and leaves the rest of the
    // path alone.
    EXPECT_EQ(CMapTile::RequestPath(2816, 1280, 3, true), "/mapabc/maptile?v=w2.61&x=11&y=5&zoom=3");

    // With a stored last-modified text: no blank after the colon.
    const std::string gif = ReadFixture("tile.gif");
    CScriptedConnection reply({TileReply(gif, "Last-Modified: Mon, 01 Jan 2024 00:00:00 GMT\r\n")});
    // This reply is received only to give the tile a last-modified text, which the next request
    // must carry.
    ASSERT_EQ(tile.ReceiveResponse(reply, block.data(), int(block.size())), 0x00);
    CScriptedConnection c({});
    ASSERT_TRUE(tile.SendRequest(c, "h", 80));
    EXPECT_NE(c.sent.find("HTTP/1.1\r\nIf-Modified-Since:Mon, 01 Jan 2024 00:00:00 GMT\r\nAccept: image/gif"),
              std::string::npos);
    CScriptedConnection broken({});
    broken.m_failSend = true;
    EXPECT_FALSE(tile.SendRequest(broken, "h", 80));
}

TEST_F(MapTileTest, JudgesReplies) {
    const std::string gif = ReadFixture("tile.gif");
    // The shortened picture serves twice. Announced with the full length, the reply ends too early
    // and gives 0x11; sent as a complete body, it is an incomplete picture and gives 0x10.
    const std::string cut = gif.substr(0, gif.size() - 200);
    // The high digit of a result tells what came: 0 a new image, 1 nothing usable, 2 unchanged.
    // The low digit tells what becomes of the connection: 0 keeps it, 1 gives it up. A bad picture
    // in a well-formed reply gives 0x10 and keeps the connection, while a reply whose end cannot
    // be trusted gives 0x11.
    struct Case {
        const char* name;
        // The body of 65500 bytes would fit the block of 65536, but with the 40 bytes of the cache
        // tail it needs 65540 and is refused. In the last case the picture is good, yet bytes of
        // another reply were read with it, so the connection cannot go on.
        std::vector<std::string> chunks;
        int result;
    } cases[] = {
        {"new image", {TileReply(gif)}, 0x00},
        {"new image, server closes", {TileReply(gif, "Connection:   close\r\n")}, 0x01},
        {"not modified", {"HTTP/1.1 304 Not Modified\r\n\r\n"}, 0x20},
        {"not modified, closing", {"HTTP/1.1 304 Not Modified\r\nConnection: close\r\n\r\n"}, 0x21},
        {"304 beyond character 15", {TileReply(gif, "X-Note: 304\r\n")}, 0x00},
        {"not found", {"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"}, 0x11},
        {"not HTTP", {"SSH-2.0-OpenSSH\r\n\r\n"}, 0x11},
        {"header over 1000 bytes", {"HTTP/1.1 200 OK\r\nX-Pad: " + std::string(1000, 'a')}, 0x11},
        {"closed before the header ends", {"HTTP/1.1 200 OK\r\n"}, 0x11},
        {"no Content-Length", {"HTTP/1.1 200 OK\r\n\r\n" + gif}, 0x11},
        {"negative Content-Length", {"HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\n"}, 0x11},
        {"non-numeric Content-Length", {"HTTP/1.1 200 OK\r\nContent-Length: 12abc\r\n\r\n"}, 0x11},
        {"huge Content-Length", {"HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\n"}, 0x11},
        {"body too big for the block with its tail", {TileReply(std::string(65500, 'x'))}, 0x11},
        {"chunked", {TileReply(gif, "Transfer-Encoding: chunked\r\n")}, 0x11},
        {"compressed", {TileReply(gif, "Content-Encoding: gzip\r\n")}, 0x11},
        {"closed in the middle of the body",
         {"HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(gif.size()) + "\r\n\r\n" + cut}, 0x11},
        {"incomplete picture", {TileReply(cut)}, 0x10},
        {"not a GIF", {TileReply("\xFF\xD8\xFF\xE0 jpeg bytes")}, 0x10},
        {"case-insensitive names", {"HTTP/1.1 200 OK\r\ncontent-length: " + std::to_string(gif.size()) +
                                    "\r\nconnection: CLOSE\r\n\r\n" + gif}, 0x01},
        {"more than the body in one read: out of step", {TileReply(TinyTileGif()) + "HTTP/1.1 200 OK\r\n"}, 0x01},
    };
    for (const Case& c : cases) {
        CMapTile tile(0, 0, 0, folder);
        CScriptedConnection conn(c.chunks);
        EXPECT_EQ(tile.ReceiveResponse(conn, block.data(), int(block.size())), c.result) << c.name;
        EXPECT_EQ(conn.timeout, 5000);
    }
}

TEST_F(MapTileTest, ReassemblesAReplySplitAtEveryByte) {
    const std::string reply = TileReply(ReadFixture("tile.gif"), "Date: Tue, 02 Jan 2024 10:00:00 GMT\r\n");
    std::vector<std::string> bytes;
    // One byte a read splits header names, the blank line after the header and the picture, so the
    // result depends on the gathered bytes and not on how they arrive.
    for (char c : reply) bytes.emplace_back(1, c);
    CMapTile tile(256, 512, 0, folder);
    CScriptedConnection conn(bytes);
    ASSERT_EQ(tile.ReceiveResponse(conn, block.data(), int(block.size())), 0x00);
    EXPECT_TRUE(tile.IsLoaded());
    // Without Last-Modified the Date value is kept.
    EXPECT_EQ(tile.LastModified(), "Tue, 02 Jan 2024 10:00:00 GMT");
}

TEST_F(MapTileTest, EndOfStreamEndsAtOnceAndStopEndsWithAction2) {
    CMapTile tile(0, 0, 0, folder);
    CScriptedConnection closed({});
    EXPECT_EQ(tile.ReceiveResponse(closed, block.data(), int(block.size())), 0x11);
    // The end of the stream is final: a single read, with no second try.
    EXPECT_EQ(closed.receives, 1);
    CScriptedConnection stopping({"HTTP/1.1 200 OK\r\n"}, false);
    // Both replies below break off inside the header. A requested stop gives the low digit 2,
    // running out of data without one gives the ordinary failure 0x11.
    stopping.stop = true;
    EXPECT_EQ(tile.ReceiveResponse(stopping, block.data(), int(block.size())), 0x12);
    CScriptedConnection timedOut({"HTTP/1.1 200 OK\r\n"}, false);
    EXPECT_EQ(tile.ReceiveResponse(timedOut, block.data(), int(block.size())), 0x11);
}

TEST_F(MapTileTest, SameLastModifiedAgainIsUnchanged) {
    const std::string gif = ReadFixture("tile.gif");
    const std::string lm = "Last-Modified: Mon, 01 Jan 2024 00:00:00 GMT\r\n";
    CMapTile tile(0, 0, 0, folder);
    CScriptedConnection first({TileReply(gif, lm)});
    EXPECT_EQ(tile.ReceiveResponse(first, block.data(), int(block.size())), 0x00);
    CScriptedConnection again({TileReply(gif, "Last-Modified: mon, 01 jan 2024 00:00:00 gmt\r\n")});
    // The server sent the whole picture again, but the equal text, compared without regard to
    // case, makes it count like a 304.
    EXPECT_EQ(tile.ReceiveResponse(again, block.data(), int(block.size())), 0x20);
    // A text of two characters or less never counts as unchanged.
    CMapTile shortText(0, 0, 0, folder);
    // The second round is the one that matters: the tile already holds "ab", and the same text
    // still counts as a new image.
    for (int i = 0; i < 2; ++i) {
        CScriptedConnection c({TileReply(gif, "Last-Modified: ab\r\n")});
        EXPECT_EQ(shortText.ReceiveResponse(c, block.data(), int(block.size())), 0x00);
    }
}

TEST_F(MapTileTest, CacheFileLayoutAndReload) {
    const std::string gif = ReadFixture("tile.gif");
    ASSERT_EQ(gif.substr(0, 6), "GIF89a");
    // The date takes 29 characters, so the cut after 33 falls inside the words behind it.
    const std::string lm = "Thu, 01 Feb 2024 08:00:00 GMT, with a tail longer than 33";
    CMapTile tile(2816, 1280, 3, folder);
    CScriptedConnection conn({TileReply(gif, "Last-Modified:  " + lm + "\r\n")});
    ASSERT_EQ(tile.ReceiveResponse(conn, block.data(), int(block.size())), 0x00);
    ASSERT_TRUE(tile.SaveToCache(block.data()));
    const std::string file = tmp.Read("3/2816/1280.tmp");
    // The tail has 40 bytes: 33 characters of text and a zero, 4 bytes of time and 2 zero bytes.
    // Offsets 34 and 38 after the picture follow from this.
    ASSERT_EQ(file.size(), gif.size() + 40);
    // The six bytes of the GIF signature are overwritten, not preceded, so the picture data keeps
    // its offsets.
    EXPECT_EQ(file.substr(0, 6), "MAP09c");
    EXPECT_EQ(file.substr(6, gif.size() - 6), gif.substr(6));
    EXPECT_EQ(file.substr(gif.size(), 34), lm.substr(0, 33) + '\0');
    EXPECT_EQ(Get32(Bytes(file) + gif.size() + 34), g_now);
    EXPECT_EQ(file.substr(gif.size() + 38), std::string(2, '\0'));
    // No temporary file is left beside it.
    int entries = 0;
    for (auto& e : std::filesystem::directory_iterator(tmp.Path() + "/3/2816")) entries += e.is_regular_file();
    EXPECT_EQ(entries, 1);

    // Reloaded: "GIF87a" in the block, the same pixels, the text and the time.
    CMapTile again(2816, 1280, 3, folder);
    ASSERT_TRUE(again.LoadFromCache(block.data(), int(block.size())));
    // The file does not record which signature the picture had: it arrived as GIF89a and comes
    // back as GIF87a, which must not change the pixels.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(block.data()), 6), "GIF87a");
    EXPECT_EQ(again.LastModified(), lm.substr(0, 33));
    EXPECT_EQ(again.Time(), g_now);
    // The length of a reloaded tile includes the 40 bytes of the tail.
    EXPECT_EQ(again.Length(), int(file.size()));
    CPixelBuffer a(256, 256), b(256, 256);
    tile.Draw(a, 0, 0, 256, 256, 1);
    again.Draw(b, 0, 0, 256, 256, 1);
    // One comparison covers the whole picture, which requires the rows to lie one after another
    // without gaps.
    EXPECT_EQ(std::memcmp(a.Row(0), b.Row(0), 256 * 256 * 4), 0);
}

TEST_F(MapTileTest, FreshForOneDay) {
    const std::string gif = ReadFixture("tile.gif");
    struct {
        // Age in seconds since the file was written. A day has 86400, and a tile of exactly that
        // age is already stale.
        int age;
        bool fresh;
    } cases[] = {{0, true}, {86399, true}, {86400, false}, {200000, false}};
    for (const auto& c : cases) {
        CMapTile writer(0, 0, 5, folder);
        CScriptedConnection conn({TileReply(gif, "Last-Modified: Mon, 01 Jan 2024 00:00:00 GMT\r\n")});
        ASSERT_EQ(writer.ReceiveResponse(conn, block.data(), int(block.size())), 0x00);
        ASSERT_TRUE(writer.SaveToCache(block.data()));
        const std::int32_t written = g_now;
        // The clock moves between writing and loading, so the age comes from the time stored in
        // the file. It is set back at the end of the round to let the next row start from the same
        // moment.
        g_now += c.age;
        CMapTile tile(0, 0, 5, folder);
        ASSERT_TRUE(tile.LoadFromCache(block.data(), int(block.size())));
        EXPECT_EQ(tile.IsFresh(), c.fresh) << c.age;
        EXPECT_EQ(tile.State(), c.fresh ? CMapTile::kFresh : CMapTile::kCachedStale);
        g_now = written;
    }
}

TEST_F(MapTileTest, BadCacheFilesAreDeleted) {
    const std::string gif = ReadFixture("tile.gif");
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"larger than the block", std::string(70000, 'x')},
        {"cut", "MAP09c" + gif.substr(6, gif.size() / 2)},
        {"not 256 x 256", ReadFixture("colors16.gif")},
    };
    for (const Case& c : cases) {
        std::filesystem::create_directories(tmp.Path() + "/1/0");
        // The file is written anew for each case, since the failed load before it deleted the last
        // one.
        tmp.Write("1/0/0.tmp", c.bytes);
        CMapTile tile(0, 0, 1, folder);
        EXPECT_FALSE(tile.LoadFromCache(block.data(), int(block.size()))) << c.name;
        EXPECT_FALSE(std::filesystem::exists(tmp.File("1/0/0.tmp"))) << c.name;
    }
    CMapTile missing(256, 0, 1, folder);
    EXPECT_FALSE(missing.LoadFromCache(block.data(), int(block.size())));
}

TEST_F(MapTileTest, AFileWithoutTailHasNoTextAndIsStale) {
    // A bare GIF (an old cache file) whose last bytes hold the trailer.
    std::filesystem::create_directories(tmp.Path() + "/2/0");
    tmp.Write("2/0/0.tmp", ReadFixture("tile.gif"));
    CMapTile tile(0, 0, 2, folder);
    ASSERT_TRUE(tile.LoadFromCache(block.data(), int(block.size())));
    // The last 40 bytes are picture data here and must not be taken for a text and a time. Without
    // a text the next request has no If-Modified-Since line.
    EXPECT_EQ(tile.LastModified(), "");
    EXPECT_EQ(tile.State(), CMapTile::kCachedStale);
}

TEST_F(MapTileTest, NotWrittenWithoutFreeSpace) {
    // 2^40 megabytes is more than a disk offers, so the space check must fail. The cast comes
    // first because the shift would overflow an int. Receiving still succeeds; only the write is
    // refused.
    CMapTile::SetMinimumFreeMegabytes(std::uint64_t(1) << 40);
    CMapTile tile(0, 0, 4, folder);
    CScriptedConnection conn({TileReply(ReadFixture("tile.gif"))});
    ASSERT_EQ(tile.ReceiveResponse(conn, block.data(), int(block.size())), 0x00);
    EXPECT_FALSE(tile.SaveToCache(block.data()));
    EXPECT_FALSE(std::filesystem::exists(tile.CachePath()));
}

TEST_F(MapTileTest, CompletenessCheck) {
    const std::string tiny = TinyTileGif();
    EXPECT_TRUE(CMapTile::IsCompleteGif(Bytes(tiny), tiny.size()));
    EXPECT_TRUE(CMapTile::IsCompleteGif(Bytes(TinyTileGif("gif87A")), tiny.size()));
    // Every shorter prefix must fail, from the empty one to the one that lacks just the last byte.
    for (std::size_t n = 0; n < tiny.size(); ++n) EXPECT_FALSE(CMapTile::IsCompleteGif(Bytes(tiny), n)) << n;
    std::string noTrailer = tiny;
    noTrailer.back() = 0;
    EXPECT_FALSE(CMapTile::IsCompleteGif(Bytes(noTrailer), noTrailer.size()));
    const std::string small = ReadFixture("colors16.gif");
    EXPECT_FALSE(CMapTile::IsCompleteGif(Bytes(small), small.size()));
}

TEST_F(MapTileTest, GreyModeAndBack) {
    CMapTile tile(0, 0, 0, folder);
    const std::string gif = ReadFixture("tile.gif");
    ASSERT_TRUE(tile.Decode(Bytes(gif), int(gif.size())));
    CPixelBuffer colour(256, 256), grey(256, 256), again(256, 256);
    tile.Draw(colour, 0, 0, 256, 256, 1);
    // The last argument chooses colour with 1 and grey with 0. Drawing in colour again afterwards
    // shows that grey mode does not alter the stored picture.
    tile.Draw(grey, 0, 0, 256, 256, 0);
    tile.Draw(again, 0, 0, 256, 256, 1);
    EXPECT_EQ(std::memcmp(colour.Row(0), again.Row(0), 256 * 256 * 4), 0);
    for (int y = 0; y < 256; y += 7) {
        for (int x = 0; x < 256; x += 5) {
            const std::uint32_t c = colour.Pixel(x, y), g = grey.Pixel(x, y);
            // Grey is the whole-number mean of the three channels, raised to at least 90: pure red
            // gives 255 / 3 = 85 and becomes 90, while 100, 150, 200 gives 150.
            int v = int(((c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF)) / 3);
            if (v < 90) v = 90;
            EXPECT_EQ(g, std::uint32_t(v | v << 8 | v << 16));
        }
    }
}

TEST_F(MapTileTest, StateTransitions) {
    CMapTile t(0, 0, 0, folder);
    // A Take call checks the state and moves it on in one step, so a second caller gets false. A
    // new tile has to go through the cache load first; a download can be taken only once it is
    // marked as needed.
    EXPECT_FALSE(t.TakeForDownload());
    EXPECT_TRUE(t.TakeForCacheLoad());
    EXPECT_FALSE(t.TakeForCacheLoad());
    t.MarkNeedsDownload();
    EXPECT_TRUE(t.TakeForDownload());
    EXPECT_EQ(t.State(), CMapTile::kWaitingDownload);
    t.MarkCached();
    EXPECT_TRUE(t.TakeForRefresh());
    EXPECT_EQ(t.State(), CMapTile::kWaitingRefresh);
    t.MarkFresh();
    EXPECT_TRUE(t.IsFresh());
}
