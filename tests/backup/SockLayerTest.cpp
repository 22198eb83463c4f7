// The socket layer against a real peer on 127.0.0.1, and the SOCKS messages byte
// for byte.
#include "Socks.h"

#include "Sync.h"
#include "TcpListener.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// A connection whose far end the test writes to.
struct Pair {
    CTcpListener listener;
    // Belongs to the reader once that is made; it is then closed by way of SockReaderFree.
    SOCKHANDLE sock = nullptr;
    std::unique_ptr<CTcpConnection> peer;
    CSockReader* reader = nullptr;
    // One thread can do both ends: the system completes the connection for a listening socket, so
    // connecting returns before Accept is called. The capacity is the size of the reader's ring in
    // bytes.
    explicit Pair(int capacity = 64) {
        EXPECT_TRUE(listener.Listen(0));
        sock = SockCreate();
        EXPECT_EQ(SockConnectHost(sock, "127.0.0.1", listener.GetPort(), 2000), 0);
        peer = listener.Accept(2000);
        EXPECT_TRUE(peer);
        reader = SockReaderCreate(sock, capacity);
    }
    // With FALSE, SockReaderFree hands the socket back to be closed here. A test that closes the
    // connection itself must set both pointers to null first, or it would be closed twice.
    ~Pair() {
        if (reader) SockClose(SockReaderFree(reader, FALSE), TRUE);
        else SockClose(sock, TRUE);
    }
};

// Two lowercase digits for each byte, high half first: 0x5a gives "5a". The loop variable must be
// unsigned, as a signed byte from 0x80 up would give a negative index.
std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

TEST(SockLayer, ResolvesDottedAddressesWithoutLookupAndFailsUnknownNames) {
    // The first number of the address is the highest byte of the result.
    EXPECT_EQ(SockResolve("127.0.0.1"), 0x7F000001u);
    EXPECT_EQ(SockResolve("10.1.2.3"), 0x0A010203u);
    // Names under .invalid are reserved and never exist, so the lookup fails on any network.
    EXPECT_EQ(SockResolve("no-such-host.invalid"), SOCK_ADDR_NONE);
    EXPECT_EQ(SockGetLastError(), WSAHOST_NOT_FOUND);
}

TEST(SockLayer, ReadsLinesWithoutCarriageReturnAndCutsLongOnes) {
    Pair p;
    ASSERT_TRUE(p.peer->WriteAll("HTTP/1.1 200 OK\r\nabcdefg\n\nrest", 1000));
    char line[8];
    // A value that none of the calls is expected to give, which shows that the call sets it.
    int completion = 9;
    char big[64];
    ASSERT_EQ(SockReadLine(p.reader, big, sizeof(big), completion, 1000), 0);
    EXPECT_STREQ(big, "HTTP/1.1 200 OK");
    EXPECT_EQ(completion, 0);
    // Exactly size - 1 characters: cut, then the line feed gives an empty complete line.
    ASSERT_EQ(SockReadLine(p.reader, line, sizeof(line), completion, 1000), 0);
    EXPECT_STREQ(line, "abcdefg");
    EXPECT_EQ(completion, 1);
    ASSERT_EQ(SockReadLine(p.reader, line, sizeof(line), completion, 1000), 0);
    EXPECT_STREQ(line, "");
    EXPECT_EQ(completion, 0);
    // This is the empty line of the stream itself. It looks like the remainder of the cut line
    // before it; only the completion of 1 on the cut part tells the two apart.
    ASSERT_EQ(SockReadLine(p.reader, line, sizeof(line), completion, 1000), 0);
    EXPECT_STREQ(line, "");
    EXPECT_EQ(completion, 0);
    // The stream ends before a line feed.
    p.peer->Close();
    // "rest" has arrived but has no line feed, so it is reported as a failure and not as a line.
    EXPECT_EQ(SockReadLine(p.reader, line, sizeof(line), completion, 1000), -1);
    EXPECT_EQ(completion, -1);
    // A buffer of one byte has room for the ending zero only, and the call returns 0 although the
    // stream has ended.
    EXPECT_EQ(SockReadLine(p.reader, line, 1, completion, 1000), 0);
}

TEST(SockLayer, BlocksWrapAroundTheRingAndEndWithTheStream) {
    // Reads of 7 from a ring of 16 do not fit evenly, so in 200 bytes the blocks cross the end of
    // the ring at changing places.
    Pair p(16);
    std::string sent;
    for (int i = 0; i < 200; ++i) sent += static_cast<char>('a' + i % 26);
    std::thread writer([&] {
        p.peer->WriteAll(sent, 2000);
        p.peer->Close();
    });
    std::string got;
    char block[7];
    // One byte read singly first, to show that byte and block reads share the same position.
    EXPECT_EQ(SockReadByte(p.reader, 2000), 'a');
    got += 'a';
    for (int n; (n = SockReadBlock(p.reader, block, sizeof(block), 2000)) > 0;) got.append(block, n);
    writer.join();
    EXPECT_EQ(got, sent);
    // 256 lies outside the byte values 0 to 255, so it can stand for the end of the stream.
    EXPECT_EQ(SockReadByte(p.reader, 500), 256);
}

TEST(SockLayer, ReceiveWaitEndsAtItsTimeOut) {
    Pair p;
    char b[4];
    const DWORD start = GetTickCount();
    EXPECT_EQ(SockRecv(p.sock, b, sizeof(b), 200), -1);
    EXPECT_EQ(SockGetLastError(), WSAETIMEDOUT);
    EXPECT_LT(GetTickCount() - start, 2000u);
}

TEST(SockLayer, GracefulCloseDrainsAPeerThatKeepsSending) {
    Pair p;
    std::thread chatter([&] {
        for (int i = 0; i < 5; ++i) {
            p.peer->WriteAll("noise", 1000);
            Sleep(50);
        }
        // Then silence, connection still open: the close ends after its 4 s wait.
    });
    // The reader is taken out of the Pair, since SockReaderFree with TRUE closes the socket as
    // well and returns null.
    CSockReader* r = p.reader;
    p.reader = nullptr;
    p.sock = nullptr;
    const DWORD start = GetTickCount();
    EXPECT_EQ(SockReaderFree(r, TRUE), nullptr);
    const DWORD took = GetTickCount() - start;
    chatter.join();
    // Slightly under 4 s, because the tick count moves in coarse steps. The peer talks for about
    // 250 ms, which leaves ample room below the upper limit.
    EXPECT_GE(took, 3900u);
    EXPECT_LT(took, 8000u);
}

struct MessageCase {
    const char* name;
    std::string bytes;
    // Written by hand in the form Hex gives; the literals are split where a field ends.
    const char* hex;
};

TEST(Socks, RequestsAreLaidOutByteForByte) {
    const BYTE none[] = {0}, both[] = {0, 2};
    const MessageCase cases[] = {
        {"socks4", BuildSocks4Request(1, 80, 0x0A000001, "fred"), "04010050" "0a000001" "66726564" "00"},
        {"socks4 no user", BuildSocks4Request(1, 0x1F90, 0x7F000001, ""), "04011f90" "7f000001" "00"},
        {"socks4a", BuildSocks4aRequest(1, 80, "h.io", "u"), "04010050" "00000001" "7500" "682e696f00"},
        {"greeting", BuildSocks5Greeting(1, none), "050100"},
        {"greeting auth", BuildSocks5Greeting(2, both), "05020002"},
        {"auth", BuildSocks5Auth("ab", "xyz"), "01026162" "0378797a"},
        {"ipv4", BuildSocks5Request(1, SOCKS5_ATYP_IPV4, std::string("\x7f\x00\x00\x01", 4), 8080),
         "05010001" "7f000001" "1f90"},
        {"name", BuildSocks5Request(1, SOCKS5_ATYP_NAME, "example.com", 80), "05010003" "0b" "6578616d706c652e636f6d" "0050"},
    };
    for (const MessageCase& c : cases) EXPECT_EQ(Hex(c.bytes), c.hex) << c.name;
    // 4 bytes of head, 1 of length, 11 of name and 2 of port.
    EXPECT_EQ(BuildSocks5Request(1, SOCKS5_ATYP_NAME, "example.com", 80).size(), 18u);
    EXPECT_EQ(BuildSocks5Request(1, SOCKS5_ATYP_IPV6, std::string(16, '\0'), 80).size(), 22u);
    // An unknown address type adds no address: 4 bytes of head and 2 of port.
    EXPECT_EQ(BuildSocks5Request(1, 9, "", 80).size(), 6u);
    // The length is sent in one byte, so 255 is the most; a longer user name gives an empty
    // message.
    EXPECT_TRUE(BuildSocks5Auth(std::string(256, 'u'), "p").empty());
}

TEST(Socks, AnswersAreReadAndJudged) {
    // The result tells whether a whole answer was read, granted what the answer says. Where the
    // result is -1, granted is not looked at.
    struct Case {
        SocksReplyKind kind;
        std::string bytes;
        int result;
        bool granted;
    };
    // The lengths are given because the answers contain zero bytes. "abc" is a literal of its own,
    // as its letters would otherwise be read as part of the \x03 before it. A refusal in SOCKS5
    // counts as read after 4 bytes, while a grant cut within its address does not.
    const Case cases[] = {
        {SOCKS_REPLY_V4, std::string("\x00\x5a\x00\x50\x01\x02\x03\x04", 8), 0, true},
        {SOCKS_REPLY_V4, std::string("\x00\x5b\x00\x00\x00\x00\x00\x00", 8), 0, false},
        {SOCKS_REPLY_V4, std::string("\x00\x5a\x00", 3), -1, false},
        {SOCKS_REPLY_V5_METHOD, std::string("\x05\x00", 2), 0, true},
        {SOCKS_REPLY_V5_METHOD, std::string("\x05\x02", 2), 0, true},
        {SOCKS_REPLY_V5_METHOD, std::string("\x05\xff", 2), 0, false},
        {SOCKS_REPLY_V5_AUTH, std::string("\x01\x00", 2), 0, true},
        {SOCKS_REPLY_V5_AUTH, std::string("\x01\x01", 2), 0, false},
        {SOCKS_REPLY_V5, std::string("\x05\x00\x00\x01\x7f\x00\x00\x01\x1f\x90", 10), 0, true},
        {SOCKS_REPLY_V5, std::string("\x05\x00\x00\x03\x03" "abc" "\x00\x50", 10), 0, true},
        {SOCKS_REPLY_V5, std::string("\x05\x05\x00\x01", 4), 0, false},
        {SOCKS_REPLY_V5, std::string("\x05\x00\x00\x01\x7f\x00", 6), -1, false},
    };
    for (const Case& c : cases) {
        Pair p;
        ASSERT_TRUE(p.peer->WriteAll(c.bytes, 1000));
        // Closing ends the stream, so a short answer fails at once instead of at the time-out.
        p.peer->Close();
        SOCKS_REPLY reply;
        const int result = SocksReadReply(p.reader, c.kind, reply, 1000);
        EXPECT_EQ(result, c.result) << Hex(c.bytes);
        if (result == 0) {
            EXPECT_EQ(SocksCheckReply(reply, c.kind), c.granted) << Hex(c.bytes);
        }
    }
}

}  // namespace
