// The command frames byte by byte (the plain bytes written out here from the frame
// tables, enciphered by OpenSSL's DES), the reply readers on split, merged, short,
// oversize and unknown replies, and the message records and their files.
#include "AntiTheftSocket.h"
#include "CommandFrame.h"
#include "DesCipher.h"
#include "GprsMsgHtmlView.h"
#include "GprsReplyScanner.h"
#include "MsgRecord.h"
#include "ReplyFrameReader.h"
#include "TempFolder.h"

// Both defines must stand before the OpenSSL header, which reads them as it is included: the
// low-level DES calls are deprecated since OpenSSL 3.0 and would otherwise give warnings.
#define OPENSSL_API_COMPAT 0x10100000L
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/des.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The key is exactly eight characters, so it fills the DES key with neither padding nor a cut. The
// frames expect the name at byte 5 and the password at byte 21.
const CCommandFrame::Login kLogin {"dispatcher", "pw-1234", "k3y-8chr"};

// The frame as the tables give it: header in clear, the rest under OpenSSL's DES-ECB.
std::vector<BYTE> Expected(const std::vector<BYTE>& plain, const std::string& key) {
    // A key shorter than eight bytes is filled up with zeros and a longer one is cut to its first
    // eight.
    DES_cblock k;
    std::memset(k, 0, sizeof k);
    std::memcpy(k, key.data(), std::min<std::size_t>(8, key.size()));
    DES_key_schedule schedule;
    // The unchecked call skips the parity and weak-key tests. Plain ASCII keys seldom have odd
    // parity in each byte, so the checked call would refuse them.
    DES_set_key_unchecked(&k, &schedule);
    std::vector<BYTE> out = plain;
    // Starts behind the four clear header bytes and enciphers each 8-byte block by itself. A tail
    // shorter than a block would stay plain, so the caller has to give a size of 4 plus a multiple
    // of 8.
    for (std::size_t i = 4; i + 8 <= out.size(); i += 8)
        DES_ecb_encrypt(reinterpret_cast<const_DES_cblock*>(const_cast<BYTE*>(plain.data() + i)), reinterpret_cast<DES_cblock*>(&out[i]),
                        &schedule, DES_ENCRYPT);
    return out;
}

// A zeroed frame with the common header.
std::vector<BYTE> Plain(std::size_t size, BYTE command) {
    // The zero fill supplies the padding, the string terminators and the unused rest of each ID
    // slot, so a test writes only the bytes that differ from zero.
    std::vector<BYTE> f(size, 0);
    f[0] = 0xAA;
    f[1] = 0xBC;
    // The length leaves out the four header bytes and goes high byte first: a frame of 308 bytes
    // has 304, sent as 01 30.
    f[2] = static_cast<BYTE>((size - 4) >> 8);
    f[3] = static_cast<BYTE>((size - 4) & 0xFF);
    f[4] = command;
    std::memcpy(&f[5], kLogin.user.data(), kLogin.user.size());
    std::memcpy(&f[21], kLogin.password.data(), kLogin.password.size());
    return f;
}

// Copies without a terminator and without a bounds check, so the frame must already be large
// enough. Even for an empty string the index must exist, because f[at] is evaluated first.
void Put(std::vector<BYTE>& f, std::size_t at, const std::string& s) { std::memcpy(&f[at], s.data(), s.size()); }

// Each case pairs the frame built by CCommandFrame with plain bytes laid out by hand. The loop at
// the end enciphers the plain bytes and compares, so the layout and the cipher are checked
// together.
TEST(CommandFrame, FramesAreByteExact) {
    struct Case {
        const char* name;
        std::vector<BYTE> built;
        std::vector<BYTE> plain;
    };
    std::vector<Case> cases;
    // Text message, one vehicle, one byte of text: C = 88 gives a full padding block.
    for (auto [code, type] : {std::pair{8, 0xC0}, {7, 0x80}, {6, 0x40}, {5, 0x20}, {0, 0x00}, {3, 0x00}}) {
        // 71 + 16 + 1 = 88 is a multiple of 8 and still gets 8 more: 96, and with the header 100.
        auto p = Plain(100, 0x08);
        p[73] = 1;
        Put(p, 74, "12345678");
        // The type byte follows the 16-byte ID slot that starts at 74. Codes 0 and 3 have no type
        // of their own and go out as 0x00.
        p[90] = static_cast<BYTE>(type);
        p[91] = 'x';
        cases.push_back({"text, 1 vehicle", CCommandFrame::TextMessage(kLogin, {"12345678"}, code, "x"), p});
    }
    {
        // Three vehicles, a text of 250 bytes goes out with its first 200.
        const std::string text(250, 'a');
        // 71 + 48 + 200 = 319, and 319 - 7 + 8 = 320. The formula adds 1 to 8 bytes, never none.
        const std::size_t c = 71 + 48 + 200, length = c - c % 8 + 8;
        auto p = Plain(4 + length, 0x08);
        p[73] = 3;
        Put(p, 74, "1");
        Put(p, 90, "22");
        Put(p, 106, std::string(16, '3'));  // an ID longer than 16 bytes is cut
        // Three slots of 16 bytes from 74 end at 121, so the type is at 122 and the text at 123.
        p[122] = 0x80;
        Put(p, 123, text.substr(0, 200));
        cases.push_back({"text, 3 vehicles, 250 bytes", CCommandFrame::TextMessage(kLogin, {"1", "22", std::string(18, '3')}, 7, text), p});
    }
    {
        // 199 ASCII bytes and a double-byte character: the cut keeps the character whole.
        const std::string text = std::string(199, 'b') + "车";
        // The content is 71 + 16 + 199 = 286 bytes, which gives a length of 288 and a frame of
        // 292. A cut at 200 would leave half of the last character, so all of it is dropped.
        auto p = Plain(4 + (71 + 16 + 199) - (71 + 16 + 199) % 8 + 8, 0x08);
        p[73] = 1;
        Put(p, 74, "9");
        p[90] = 0x80;
        Put(p, 91, std::string(199, 'b'));
        cases.push_back({"text, cut at a character", CCommandFrame::TextMessage(kLogin, {"9"}, 7, text), p});
    }
    // The four bytes are the seconds as ten-thousandths of a minute, high byte first, fraction
    // dropped: 59.99 / 60 * 10000 = 9998.3 gives 0x270E, and 30 gives 5000 = 0x1388. Seconds over
    // 59 are not carried into the minutes: 100 gives 16666 = 0x411A.
    struct Dest {
        std::string text;
        double lngSec, latSec;
        std::size_t size;
        BYTE lngHi, lngLo, latHi, latLo;
    } dests[] = {{"", 0, 59.99, 108, 0x00, 0x00, 0x27, 0x0E},
                 {std::string(200, 'd'), 100.0, 30.0, 308, 0x41, 0x1A, 0x13, 0x88},
                 {std::string(230, 'e'), 1.0, 0.5, 308, 0x00, 0xA6, 0x00, 0x53}};
    for (const Dest& d : dests) {
        CCommandFrame::Point pt;
        pt.lngDegrees = 121;
        pt.lngMinutes = 28;
        pt.lngSeconds = d.lngSec;
        pt.latDegrees = 31;
        pt.latMinutes = 13;
        pt.latSeconds = d.latSec;
        auto p = Plain(d.size, 0x09);
        // This frame names one vehicle and has no count, so the ID starts at 72, two bytes earlier
        // than in the text message.
        Put(p, 72, "10000007");
        p[88] = 121;
        p[89] = 28;
        p[90] = d.lngHi;
        p[91] = d.lngLo;
        p[92] = 31;
        p[93] = 13;
        p[94] = d.latHi;
        p[95] = d.latLo;
        // The text is cut at 200 bytes here too, so the texts of 200 and 230 bytes both make a
        // frame of 308.
        Put(p, 96, d.text.substr(0, 200));
        cases.push_back({"destination", CCommandFrame::Destination(kLogin, "10000007", pt, d.text), p});
    }
    for (BYTE code : {0x00, 0x21, 0x22, 0x23}) {
        auto p = Plain(92, 0x0C);
        Put(p, 72, "10000003");
        // The code follows the 16-byte ID slot directly. The frame has no text, so its size is 92
        // for each code.
        p[88] = code;
        cases.push_back({"anti-theft", CCommandFrame::AntiTheft(kLogin, "10000003", code), p});
    }
    {
        // Two 11-digit numbers and 3 bytes of text: 65 bytes of content, L = 72.
        auto p = Plain(76, 0x07);
        // The numbers have no fixed slots: each ends with a zero, so the second starts at 39 + 11
        // + 1 = 51 and the text at 63. The text ends with a zero as well, and a "1" with its own
        // zero closes the content.
        p[38] = 2;
        Put(p, 39, "13800000001");
        Put(p, 51, "13900000002");
        Put(p, 63, "abc");
        Put(p, 67, "1");
        // Starts filled so that the check below shows a successful call empties it.
        std::string error = "x";
        cases.push_back({"phone text", CCommandFrame::PhoneText(kLogin, {"13800000001", "13900000002"}, "abc", &error), p});
        EXPECT_EQ(error, "");
    }
    {
        // Content already a multiple of 8 gets no padding: 38 + 8 + 1 + 1 = 48.
        auto p = Plain(52, 0x07);
        p[38] = 1;
        Put(p, 39, "12345678");
        Put(p, 48, "t");
        Put(p, 50, "1");
        // The error pointer may be null when the caller does not want the reason.
        cases.push_back({"phone text, no padding", CCommandFrame::PhoneText(kLogin, {"12345678"}, "t", nullptr), p});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The sizes must agree before the contents are compared; a difference ends the whole test,
        // not just this case.
        ASSERT_EQ(c.built.size(), c.plain.size());
        EXPECT_EQ((c.built[2] << 8) | c.built[3], static_cast<int>(c.built.size()) - 4);
        EXPECT_EQ((c.built.size() - 4) % 8, 0u);
        EXPECT_EQ(c.built, Expected(c.plain, kLogin.key));
    }
}

// The 2-byte length of a text message to many vehicles: the most one frame names
// fill it to 65528 at most (one byte more of text, or one vehicle more, would wrap it
// to 0); more are refused, never sent with a wrong length.
TEST(CommandFrame, TextMessageLengthNeverWraps) {
    // The length is 71 + 16 * vehicles + text, raised to the next multiple of 8. For 4079
    // vehicles, 192 bytes give 65527 and so 65528, while 193 give 65528 and so 65536, which no
    // longer fits in two bytes. A text of 250 counts as 200.
    struct Case {
        std::size_t vehicles, textBytes;
        std::size_t length;  // 0: refused
    } cases[] = {
        {4078, 200, 65520}, {4079, 200, 0}, {4079, 192, 65528}, {4079, 193, 0},
        {4091, 0, 65528},   {4092, 0, 0},   {4078, 250, 65520}, {4079, 250, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.vehicles) + " vehicles, " + std::to_string(c.textBytes) + " bytes");
        std::vector<std::string> ids;
        for (std::size_t i = 0; i < c.vehicles; ++i) ids.push_back(std::to_string(10000000 + i));
        const std::string text(c.textBytes, 't');
        // MaxTextMessageVehicles and TextMessage must agree on the limit: the one tells a caller
        // how many vehicles fit, the other answers with an empty frame when there are more.
        EXPECT_EQ(CCommandFrame::MaxTextMessageVehicles(text) >= c.vehicles, c.length != 0);
        const std::vector<BYTE> built = CCommandFrame::TextMessage(kLogin, ids, 7, text);
        if (c.length == 0) {
            EXPECT_TRUE(built.empty());
            continue;
        }
        auto p = Plain(4 + c.length, 0x08);
        // Only these cases use the high byte of the count: 4078 is 0x0FEE, so 0F and EE.
        p[72] = static_cast<BYTE>(c.vehicles >> 8);
        p[73] = static_cast<BYTE>(c.vehicles & 0xFF);
        for (std::size_t i = 0; i < c.vehicles; ++i) Put(p, 74 + 16 * i, ids[i]);
        p[74 + 16 * c.vehicles] = 0x80;
        // With 4091 vehicles and no text this index is 65531, the last byte of a 65532-byte frame,
        // so the empty Put still names an existing element.
        Put(p, 75 + 16 * c.vehicles, text.substr(0, 200));
        ASSERT_EQ(built.size(), p.size());
        EXPECT_EQ((built[2] << 8) | built[3], static_cast<int>(c.length));
        EXPECT_EQ(built, Expected(p, kLogin.key));
    }
}

TEST(CommandFrame, PhoneTextRefusesWhatDoesNotFit) {
    // Two limits apply: one to nine numbers, and a whole frame of at most 256 bytes with its
    // header. Each number costs its digits plus a terminator, and the sum is raised to a multiple
    // of 8 only when it is not one already.
    struct Case {
        std::vector<std::string> numbers;
        std::string text;
        bool ok;
    } cases[] = {
        {{}, "hi", false},
        {std::vector<std::string>(9, "13800000000"), std::string(60, 'a'), true},   // 38+99+9+60 = 206 -> 208
        {std::vector<std::string>(10, "13800000000"), "a", false},                  // the count byte holds 1 to 9
        {std::vector<std::string>(9, "13800000000"), std::string(120, 'a'), false}, // 266 bytes > 256
        {{"13800000000"}, std::string(198, 'a'), true},                             // 38+11+1+198 = 248 + 4
        {{"13800000000"}, std::string(199, 'a'), false},                            // 249 -> 256 + 4
    };
    for (const Case& c : cases) {
        std::string error;
        // A refusal shows in two ways that must agree: the frame is empty and the error has a
        // text.
        const auto frame = CCommandFrame::PhoneText(kLogin, c.numbers, c.text, &error);
        EXPECT_EQ(!frame.empty(), c.ok) << c.numbers.size() << " numbers, " << c.text.size() << " bytes";
        EXPECT_EQ(error.empty(), c.ok);
        EXPECT_LE(frame.size(), CCommandFrame::kMaxSmsFrame);
    }
}

// Goes by the string's size, so zero bytes inside a reply are kept.
std::vector<BYTE> Bytes(const std::string& s) { return std::vector<BYTE>(s.begin(), s.end()); }

// The length counts the code and the payload but not the four bytes before them. An empty payload
// therefore has length 1 and makes a reply of five bytes.
std::string Reply(BYTE code, const std::string& payload) {
    const std::size_t length = payload.size() + 1;
    std::string f = "\xAA\xBC";
    f += static_cast<char>(length >> 8);
    f += static_cast<char>(length & 0xFF);
    f += static_cast<char>(code);
    return f + payload;
}

// The payload is two zero-ended fields, "id,status" and the message ID. The zero is added as a
// char because a "\0" literal would add nothing.
std::string Status(const std::string& id, const std::string& status, const std::string& messageId, BYTE code = 0x11) {
    return Reply(code, id + "," + status + '\0' + messageId + '\0');
}

// The scanner has to find the same replies however the stream is cut into blocks. Each case gives
// the blocks, the events expected and the number of bytes still held for the next block.
TEST(GprsReplyScanner, TakesRepliesAsTheyComplete) {
    const std::string one = Status("10000001", "发送成功", "M1");
    const std::string two = Status("10000002", "终端不在线", "M2", 0x7E);  // the code is not looked at
    struct Case {
        const char* name;
        std::vector<std::string> blocks;
        std::vector<std::string> ids;  // field 1 of each status, "DONE" for the end marker, "REFUSED"
        std::size_t kept;
    } cases[] = {
        {"merged with the end", {one + two + "\xBA\xCB" + "junk"}, {"10000001,发送成功", "10000002,终端不在线", "DONE"}, 0},
        {"split at every byte", {}, {"10000001,发送成功", "DONE"}, 0},
        {"short head kept", {one.substr(0, 3)}, {}, 3},
        {"short body kept", {one.substr(0, 9)}, {}, 9},
        {"half an end marker kept", {one + "\xBA"}, {"10000001,发送成功"}, 1},
        {"garbage skipped", {"\x01\x02\xAA\x01" + one + std::string("\xBA\x00", 2)}, {"10000001,发送成功"}, 0},
        {"zero length skipped", {std::string("\xAA\xBC\x00\x00", 4) + one}, {"10000001,发送成功"}, 0},
        {"oversize refused", {std::string("\xAA\xBC\x10\x00\x11", 5) + one}, {"REFUSED"}, 0},
        {"largest that fits", {Reply(0x11, std::string(4091, 'z'))}, {std::string(4091, 'z')}, 0},
        {"no fields", {Reply(0x11, "")}, {""}, 0},
    };
    // Not const, because the case split at every byte has no blocks in the table and gets them
    // here, one per byte.
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.blocks.empty())
            for (char ch : one + "\xBA\xCB") c.blocks.push_back(std::string(1, ch));
        // Each case needs a scanner of its own, since bytes kept from one feed would run into the
        // next case.
        CGprsReplyScanner scanner;
        std::vector<std::string> seen;
        for (const std::string& b : c.blocks) {
            const auto bytes = Bytes(b);
            for (const auto& e : scanner.Feed(bytes.data(), bytes.size()))
                seen.push_back(e.kind == CGprsReplyScanner::Event::Done      ? "DONE"
                               : e.kind == CGprsReplyScanner::Event::Refused ? "REFUSED"
                                                                             : e.field1);
        }
        EXPECT_EQ(seen, c.ids);
        // An unfinished reply or half an end marker stays held. After the end marker or a refused
        // length the rest of the block is dropped, so a good reply behind an oversize one gives no
        // event. The largest reply taken is 4 + 1 + 4091 = 4096 bytes.
        EXPECT_EQ(scanner.Kept(), c.kept);
    }
    CGprsReplyScanner scanner;
    const auto bytes = Bytes(two);
    const auto events = scanner.Feed(bytes.data(), bytes.size());
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].field2, "M2");
    std::string id, status;
    // Only the first comma divides, so a status may contain commas itself.
    EXPECT_TRUE(CGprsReplyScanner::SplitStatus("10000002,终端不在线,已存储", id, status));
    EXPECT_EQ(id, "10000002");
    EXPECT_EQ(status, "终端不在线,已存储");
    EXPECT_FALSE(CGprsReplyScanner::SplitStatus(",no id", id, status));
    EXPECT_FALSE(CGprsReplyScanner::SplitStatus("no comma", id, status));
    // The good split above had filled both strings; a failed one must not leave its values behind.
    EXPECT_EQ(id, "");
    EXPECT_EQ(status, "");
}

// Want tells how many bytes the current frame still lacks, and 0 means it is over. A caller that
// reads no more than that leaves the next frame's bytes in the stream.
TEST(ReplyFrameReader, ReadsExactlyOneFrame) {
    // A 0x10 and a 0x1C in one block: the first read takes only the 0x10's bytes.
    const std::string block = Reply(0x10, "") + Reply(0x1C, std::string("驾驶员已确认") + '\0');
    CReplyFrameReader r;
    std::size_t at = 0;
    while (r.Want() > 0) {
        const int want = r.Want();
        r.Feed(reinterpret_cast<const BYTE*>(block.data() + at), want);
        at += static_cast<std::size_t>(want);
    }
    EXPECT_EQ(r.GetState(), CReplyFrameReader::Complete);
    EXPECT_EQ(r.Code(), 0x10);
    EXPECT_EQ(at, 5u);
    // A finished reader wants nothing more, so it has to be reset before the next frame.
    r.Reset();
    while (r.Want() > 0) {  // one byte at a time
        r.Feed(reinterpret_cast<const BYTE*>(block.data() + at), 1);
        ++at;
    }
    EXPECT_EQ(r.Code(), 0x1C);
    // The zero that ends the payload is not part of the text.
    EXPECT_EQ(r.PayloadText(), "驾驶员已确认");
    EXPECT_EQ(at, block.size());

    // The length counts the code, so 0x03FD means 1020 bytes after the five of the head and 1025
    // in all, one over the 1024 that fit; 0x03FC gives exactly 1024. The decision falls as soon as
    // the head is in.
    struct Case {
        std::string head;
        CReplyFrameReader::State state;
    } cases[] = {{std::string("\xAA\xBC\x00\x00\x13", 5), CReplyFrameReader::Refused},  // no room for a code
                 {std::string("\xAA\xBC\x03\xFD\x13", 5), CReplyFrameReader::Refused},  // 1020 bytes after the head
                 {std::string("\xAA\xBC\x03\xFC\x13", 5), CReplyFrameReader::Incomplete},  // 1019 fit
                 {std::string("\xAA\xBC\x00\x01\x13", 5), CReplyFrameReader::Complete}};
    for (const Case& c : cases) {
        CReplyFrameReader reader;
        EXPECT_EQ(reader.Feed(reinterpret_cast<const BYTE*>(c.head.data()), 5), c.state) << (int)(BYTE)c.head[3];
        // Wanting nothing after a refusal is what lets a loop on Want end.
        if (c.state == CReplyFrameReader::Refused) EXPECT_EQ(reader.Want(), 0);
    }
}

// ReplyResult takes the text out of a finished frame by its code: 0x13 is all text, while 0x10 has
// a status byte in front that is skipped. A 0x10 with no payload is still known, with an empty
// result.
TEST(AntiTheftSocket, ResultTextOfEachReply) {
    struct Case {
        std::string frame;
        BOOL known;
        std::string result;
    } cases[] = {
        {Reply(0x13, std::string("车辆行驶中,拒绝执行上锁指令") + '\0'), TRUE, "车辆行驶中,拒绝执行上锁指令"},
        {Reply(0x10, "\x01OK"), TRUE, "OK"},  // one status byte, then the text
        {Reply(0x10, ""), TRUE, ""},
        {Reply(0x15, "what"), FALSE, ""},
    };
    for (const Case& c : cases) {
        CReplyFrameReader r;
        // The head goes in first because only it tells how much follows. For the empty 0x10 reply
        // the second feed has 0 bytes.
        r.Feed(reinterpret_cast<const BYTE*>(c.frame.data()), 5);
        r.Feed(reinterpret_cast<const BYTE*>(c.frame.data() + 5), static_cast<int>(c.frame.size() - 5));
        std::string result;
        EXPECT_EQ(CAntiTheftSocket::ReplyResult(r, result), c.known);
        EXPECT_EQ(result, c.result);
    }
    EXPECT_EQ(CAntiTheftSocket::CommandText(0x21), "发送指令:上锁指令\r\n");
    EXPECT_EQ(CAntiTheftSocket::CommandText(0x23), "发送指令:断油指令\r\n");
}

// Turns a calendar date into tm, which counts years from 1900 and months from 0. The hour is set
// to 9, so the cases have records from both before and after that time of day.
std::tm Day(int year, int month, int day) {
    std::tm t {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = 9;
    return t;
}

// The rule goes by calendar day, not by 24 hours: at 9:00 on the 17th a record from 0:00 on the
// 16th would still be kept. Yesterday has to be found across the ends of months and years, and a
// time that cannot be read drops the record.
TEST(MsgRecord, KeepsYesterdayAndTodayOnSaving) {
    struct Case {
        std::tm today;
        std::string time;
        BOOL keep;
    } cases[] = {
        {Day(2026, 12, 17), "2026/12/17 08:00:00", TRUE},
        {Day(2026, 12, 17), "2026/12/16 23:59:59", TRUE},
        {Day(2026, 12, 17), "2026/12/15 10:00:00", FALSE},
        {Day(2026, 12, 1), "2026/11/30 22:00:00", TRUE},  // yesterday, though another month
        {Day(2026, 1, 1), "2025/12/31 22:00:00", TRUE},
        {Day(2026, 12, 1), "2026/11/29 22:00:00", FALSE},
        {Day(2026, 12, 17), "2025/12/17 08:00:00", FALSE},
        {Day(2026, 12, 17), "17.12.2026 08:00", FALSE},  // no "/"
        {Day(2026, 12, 17), "", FALSE},
        {Day(2026, 12, 17), "2026/13/17 08:00:00", FALSE},
    };
    for (const Case& c : cases) EXPECT_EQ(CMsgRecord::KeepOnSave(c.time, c.today), c.keep) << c.time;
    std::tm t = Day(2026, 3, 5);
    t.tm_hour = 7;
    t.tm_min = 4;
    t.tm_sec = 9;
    // Month and day have no leading zero but the time does, so KeepOnSave must read dates of one
    // and of two digits.
    EXPECT_EQ(CMsgRecord::FormatTime(t), "2026/3/5 07:04:09");
}

TEST(MsgRecord, FieldsNeverSplitARowOrALine) {
    // "#" parts the fields and a line end parts the records, so neither may stay inside a value.
    // The "#" becomes its full-width form, and CR and LF become one space each.
    EXPECT_EQ(CMsgRecord::Clean("a#b\r\nc"), "a＃b  c");
    EXPECT_EQ(CMsgRecord::Clean("车牌#1"), "车牌＃1");
    const auto fields = CMsgRecord::Split("1#沪A1#hi#2026/1/2 03:04:05#发送成功###M7");
    // Empty fields count: the three "#" in a row enclose two of them. If Split dropped them, the
    // message ID would move from index 7 to 5.
    ASSERT_EQ(fields.size(), 8u);
    EXPECT_EQ(fields[4], "发送成功");
    EXPECT_EQ(fields[5], "");
    EXPECT_EQ(fields[7], "M7");
    EXPECT_EQ(CMsgRecord::Join(fields), "1#沪A1#hi#2026/1/2 03:04:05#发送成功###M7");
}

TEST(MsgRecord, ADriversTextIsAFourFieldRowKeptAsTheOthersAre) {
    // The date and time arrive as bare digits and come out in FormatTime's form, 20260105 as
    // 2026/1/5. Plate and text are both cleaned, or the "#" in the plate would make a fifth field.
    const std::string record = CMsgRecord::Received(1, "沪A#1", "20260105", "070409", "到了#\r\n门口");
    EXPECT_EQ(record, "1#沪A＃1#到了＃  门口#2026/1/5 07:04:09");
    // The time is at index 3 as in the longer rows, so one saving rule serves both kinds.
    EXPECT_TRUE(CMsgRecord::KeepOnSave(CMsgRecord::Split(record)[3], Day(2026, 1, 6)));
}

TEST(MsgRecord, FileIsWholeOrAsItWas) {
    TempFolder dir;
    const std::string path = dir.Path() + "/MsgLog.txt";
    ASSERT_TRUE(CMsgRecord::WriteLines(path, {"1#沪A1#你好#2026/1/2 03:04:05#发送成功###M7", "0#沪A2#x#t#y"}));
    EXPECT_EQ(CMsgRecord::ReadLines(path),
              (std::vector<std::string> {"1#沪A1#你好#2026/1/2 03:04:05#发送成功###M7", "0#沪A2#x#t#y"}));
    // Binary mode shows the line end as it is on disk; text mode could turn CR LF into LF.
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
    // The temporary file cannot be made: the old file stays as it was.
    std::filesystem::create_directory(path + ".part");
    EXPECT_FALSE(CMsgRecord::WriteLines(path, {"lost"}));
    EXPECT_EQ(CMsgRecord::ReadLines(path).size(), 2u);
    EXPECT_TRUE(CMsgRecord::ReadLines(dir.Path() + "/missing.txt").empty());
    // A file written elsewhere in UTF-8 with its mark reads as the same text.
    const std::string utf8 = dir.Path() + "/MsgRecv.txt";
    // The unnamed stream closes at the end of this statement, so the file is complete before it is
    // read. The literal is split after \xAA because the hex escape would otherwise take in the
    // "A1" too.
    std::ofstream(utf8, std::ios::binary) << "\xEF\xBB\xBF" << "1#\xE6\xB2\xAA" "A1#hi#2026/1/2 03:04:05\r\n";
    EXPECT_EQ(CMsgRecord::ReadLines(utf8), (std::vector<std::string> {"1#沪A1#hi#2026/1/2 03:04:05"}));
}

TEST(GprsMsgHtmlView, FormCarriesEncodedValuesAndTheVehicleOnce) {
    // The expected hex comes from the same function the form uses, so this test checks where the
    // password goes, not how it is enciphered.
    std::string hex;
    EncryptPasswordHex("pw", hex);
    EXPECT_EQ(CGprsMsgHtmlView::BuildFormData("admin", "pw", "10000001"),
              "username=admin&password=" + hex + "&vehicleId=10000001");
    // A value cannot add a field of its own.
    EXPECT_EQ(CGprsMsgHtmlView::BuildFormData("a b&vehicleId=9", "pw", ""),
              "username=a%20b%26vehicleId%3D9&password=" + hex + "&vehicleId=");
    // The pending vehicle is shared by all views and taking it empties it, so a later window does
    // not open with an old choice.
    CGprsMsgHtmlView::SetPendingVehicle("10000002");
    EXPECT_EQ(CGprsMsgHtmlView::TakePendingVehicle(), "10000002");
    EXPECT_EQ(CGprsMsgHtmlView::TakePendingVehicle(), "");  // a second window without a new vehicle
}

}  // namespace
