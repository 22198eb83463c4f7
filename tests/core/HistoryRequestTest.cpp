// The request frames of the history links, read back through the cipher.
#include "HistoryRequest.h"

#include "DesCipher.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Works on a copy, so the enciphered frame stays available for comparison. The first four bytes,
// marker and length, travel in clear; the rest is whole blocks: 88 bytes of a 92-byte frame, 120
// of a 124-byte one.
std::vector<BYTE> Plain(const BYTE* frame, int size) {
    std::vector<BYTE> out(frame, frame + size);
    CDesCipher(CDesCipher::GetLinkKey()).DecryptInPlace(out.data() + 4, size - 4);
    return out;
}

// Takes the full width, zeros included, so the padding is compared along with the text.
std::string Text(const std::vector<BYTE>& f, int at, int width) {
    return std::string(reinterpret_cast<const char*>(f.data() + at), static_cast<std::size_t>(width));
}

}  // namespace

TEST(HistoryRequest, LastPositionFrameLayout) {
    BYTE buffer[LAST_POSITION_FRAME_SIZE + 8];
    // The filler does two jobs: it shows a write past the end, and it makes the zero padding
    // count, since those zeros must come from the builder.
    std::memset(buffer, 0x55, sizeof buffer);
    ASSERT_EQ(BuildLastPositionPacket(buffer, "admin", "secret", "13800000001"), 92);
    EXPECT_EQ(buffer[92], 0x55) << "nothing written past the frame";
    const auto f = Plain(buffer, 92);
    // The length field holds 0x58 = 88, the frame without its first four bytes. The explicit 5
    // keeps the zero byte from ending the string early.
    EXPECT_EQ(Text(f, 0, 5), std::string("\xAA\xBC\x00\x58\x3B", 5));
    EXPECT_EQ(Text(f, 5, 16), std::string("admin") + std::string(11, '\0'));
    EXPECT_EQ(Text(f, 21, 16), std::string("secret") + std::string(10, '\0'));
    EXPECT_EQ(Text(f, 37, 35), std::string(35, '\0'));
    EXPECT_EQ(Text(f, 72, 17), std::string("13800000001") + std::string(6, '\0'));
    EXPECT_EQ(Text(f, 89, 3), std::string(3, '\0'));
    // Enciphered from byte 4: the command byte is not readable on the wire.
    EXPECT_NE(Text(std::vector<BYTE>(buffer, buffer + 92), 4, 88), Text(f, 4, 88));
}

TEST(HistoryRequest, TrackAndReportFrameLayout) {
    struct Case {
        BYTE command;
        int interval;
        // The interval goes high byte first, so 300 becomes 01 2C. A value beyond 16 bits is
        // capped: 70000 becomes FF FF instead of wrapping round.
        BYTE hi, lo;
    } cases[] = {{CMD_TRACK_REQUEST, 0, 0, 0}, {CMD_TRACK_REQUEST, 300, 0x01, 0x2C}, {CMD_REPORT_REQUEST, 0x1234, 0x12, 0x34},
                 {CMD_REPORT_REQUEST, 70000, 0xFF, 0xFF}};
    for (const Case& c : cases) {
        TrackRequest r;
        r.command = c.command;
        r.user = "u";
        r.password = "p";
        r.start = "20240301000000";
        r.end = "20240301235959";
        r.carId = "13800000001";
        r.interval = c.interval;
        r.versionMajor = 6;
        r.versionMinor = 2;
        BYTE buffer[TRACK_REQUEST_FRAME_SIZE];
        ASSERT_EQ(BuildTrackRequestPacket(buffer, r), 124);
        const auto f = Plain(buffer, 124);
        EXPECT_EQ(Text(f, 0, 5), std::string("\xAA\xBC\x00\x78", 4) + static_cast<char>(c.command));
        EXPECT_EQ(Text(f, 72, 14), "20240301000000");
        EXPECT_EQ(Text(f, 86, 14), "20240301235959");
        EXPECT_EQ(Text(f, 100, 16), std::string("13800000001") + std::string(5, '\0'));
        EXPECT_EQ(f[116], c.hi);
        EXPECT_EQ(f[117], c.lo);
        EXPECT_EQ(f[118], 6);
        EXPECT_EQ(f[119], 2);
        EXPECT_EQ(Text(f, 120, 4), std::string(4, '\0'));
    }
}

// Each text field has a fixed width: 16 characters of start time keep their first 14, and a short
// one is filled up with zeros.
TEST(HistoryRequest, LongFieldsAreCutToTheirWidth) {
    TrackRequest r;
    r.start = "2024030100000099";
    r.end = "20240301";
    r.carId = std::string(20, '7');
    BYTE buffer[TRACK_REQUEST_FRAME_SIZE];
    BuildTrackRequestPacket(buffer, r);
    const auto f = Plain(buffer, 124);
    EXPECT_EQ(Text(f, 72, 14), "20240301000000");
    EXPECT_EQ(Text(f, 86, 14), std::string("20240301") + std::string(6, '\0'));
    EXPECT_EQ(Text(f, 100, 16), std::string(16, '7'));
    EXPECT_EQ(f[116], 0) << "the vehicle ID never runs into the interval";
}
