// Frames the client sends to the monitoring server and the replies it reads; the
// coordinate-conversion jobs' request and reply handling.
#include "Base64.h"
#include "CarCoordConvertJob.h"
#include "CoordConvertJob.h"
#include "DesCipher.h"
#include "Hex.h"
#include "LoginFrame.h"
#include "ServerRequestSocket.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The first four bytes, AA BC and a two-byte length, travel unenciphered, so deciphering starts at
// offset 4 and the offsets in the tests are the frame's own. The rest is whole 8-byte DES blocks
// here: 80 bytes for a login, 88 for a request.
std::vector<BYTE> Deciphered(const BYTE* frame, int length) {
    std::vector<BYTE> plain(frame, frame + length);
    CDesCipher(CDesCipher::GetLinkKey()).DecryptInPlace(plain.data() + 4, length - 4);
    return plain;
}

TEST(LoginFrame, LayoutUnderTheLinkKey) {
    // The array starts with undefined contents, so the zeros checked below, up to its last byte,
    // have to come from the builder.
    BYTE frame[255];
    // 84 is the 4-byte head plus 0x50, or 80: the length field counts neither itself nor the start
    // bytes.
    ASSERT_EQ(BuildLoginPacket(frame, "ABCDEFGHIJKLMNOPQRST", "abc", 6, 9), 84);
    EXPECT_EQ(Hex("AA BC 00 50"), std::vector<BYTE>(frame, frame + 4));
    std::vector<BYTE> plain = Deciphered(frame, 84);
    EXPECT_EQ(plain[4], 0x03);
    // The name has 16 bytes, 5 to 20, and is cut to fit: of the 20 letters passed, Q to T are
    // dropped, so the password still starts at 21.
    EXPECT_EQ(std::string(plain.begin() + 5, plain.begin() + 21), "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(std::string(plain.begin() + 21, plain.begin() + 24), "abc");
    for (int i = 24; i < 72; ++i) EXPECT_EQ(plain[static_cast<std::size_t>(i)], 0) << i;
    EXPECT_EQ(plain[72], 6);
    EXPECT_EQ(plain[73], 9);
    for (int i = 74; i < 84; ++i) EXPECT_EQ(plain[static_cast<std::size_t>(i)], 0) << i;
    for (int i = 84; i < 255; ++i) EXPECT_EQ(frame[i], 0) << i;

    BuildLoginPacket(frame, "u", "p", 1, 2, "QN", 0x1A);
    plain = Deciphered(frame, 84);
    EXPECT_EQ(plain[4], 0x1A);
    EXPECT_EQ(plain[74], 'Q');
    EXPECT_EQ(plain[75], 'N');
}

TEST(LoginReply, Cases) {
    std::string longText(300, 'x');
    // 0x012D is 301, the code 0x13 and 300 letters; the closing zero is not counted. The message
    // comes out cut to 255.
    std::vector<BYTE> longRefusal = Hex("AA BC 01 2D 13");
    longRefusal.insert(longRefusal.end(), longText.begin(), longText.end());
    longRefusal.push_back(0);
    // In the case with rights the length 0x2A is 42: the code, a count of 2 and two zero-padded
    // names of 20 bytes. The two bytes in front of AA BC show that Parse searches for the start.
    // Three failures share one text but for its last digit, 1 to 3, which tells them apart.
    struct Case {
        const char* name;
        std::vector<BYTE> bytes;
        CLoginReply::Result result;
        std::vector<std::string> rights;
        std::string message;
    } cases[] = {
        {"accepted, no rights", Hex("AA BC 00 02 10 00 00"), CLoginReply::Accepted, {}, ""},
        {"accepted after other bytes", Hex("01 02 AA BC 00 2A 10 02 41 42 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
                                           "43 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"),
         CLoginReply::Accepted, {"AB", "C"}, ""},
        {"wrong password", Hex("AA BC 00 1C 13 55 73 65 72 20 6F 72 20 70 61 73 73 77 6F 72 64 20 69 73 20 77 72 6F 6E 67 21 00 00"),
         CLoginReply::Refused, {}, "用户名或密码错误!"},
        {"other refusal", Hex("AA BC 00 05 13 42 55 53 59 00 00"), CLoginReply::Refused, {}, "BUSY"},
        {"refusal longer than 255", longRefusal, CLoginReply::Refused, {}, std::string(255, 'x')},
        {"no frame start", Hex("01 02 03 04 05 06"), CLoginReply::NoStart, {}, "登录失败，请检查网络后再试1!"},
        {"too short", Hex("AA BC 00 02"), CLoginReply::TooShort, {}, "登录失败，请检查网络后再试2!"},
        {"shorter than its length", Hex("AA BC 00 09 13 41 42"), CLoginReply::Incomplete, {}, "登录失败，请检查网络后再试3!"},
        {"other code", Hex("AA BC 00 01 11 00"), CLoginReply::Other, {}, ""},
    };
    for (const Case& c : cases) {
        CLoginReply reply;
        EXPECT_EQ(reply.Parse(c.bytes.data(), static_cast<int>(c.bytes.size())), c.result) << c.name;
        EXPECT_EQ(reply.m_arrRights, c.rights) << c.name;
        EXPECT_EQ(reply.m_strMessage, c.message) << c.name;
    }
}

TEST(RequestFrame, LayoutUnderTheLinkKey) {
    BYTE frame[255];
    ASSERT_EQ(BuildRequestPacket(frame, "user", "pass", "SUBJECT-20-CHARS-XYZ"), 92);
    EXPECT_EQ(Hex("AA BC 00 58"), std::vector<BYTE>(frame, frame + 4));
    std::vector<BYTE> plain = Deciphered(frame, 92);
    EXPECT_EQ(plain[4], 0x06);
    EXPECT_EQ(std::string(plain.begin() + 5, plain.begin() + 9), "user");
    EXPECT_EQ(std::string(plain.begin() + 21, plain.begin() + 25), "pass");
    // The subject gets 16 bytes from 72, so the 20 characters passed lose their last four, and
    // zeros fill the enciphered part up to eleven DES blocks.
    EXPECT_EQ(std::string(plain.begin() + 72, plain.begin() + 88), "SUBJECT-20-CHARS");
    for (int i = 88; i < 92; ++i) EXPECT_EQ(plain[static_cast<std::size_t>(i)], 0);
}

TEST(Base64, DecodeCases) {
    struct Case {
        const char* text;
        // Room offered to the decoder: TWFuTWFu needs 6 bytes, so with 5 it refuses rather than
        // giving a part.
        int capacity;
        BOOL ok;
        std::string out;
    } cases[] = {
        {"TWFu", 10, TRUE, "Man"},
        {"TWE=", 10, TRUE, "Ma"},
        {"TQ==", 10, TRUE, "M"},
        {"T W\r\nF\xC8u", 10, TRUE, "Man"},  // skipped characters
        {"TWFuTWFu", 5, FALSE, ""},
        {"TWFuT", 10, TRUE, "Man"},  // a short last group is dropped
    };
    for (const Case& c : cases) {
        BYTE out[16] = {};
        int size = c.capacity;
        EXPECT_EQ(Base64Decode(c.text, out, &size), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(std::string(reinterpret_cast<char*>(out), static_cast<std::size_t>(size)), c.out) << c.text;
        }
    }
    CBase64 b;
    double v = 7;
    EXPECT_FALSE(b.DecodeDouble("MzEuMjM0N", &v));  // 9 characters
    EXPECT_EQ(v, 7);
    // Twelve characters decode to the nine of the text 31.234567, which is then read as a number;
    // on the refusal above v kept its 7.
    EXPECT_TRUE(b.DecodeDouble("MzEuMjM0NTY3", &v));
    EXPECT_DOUBLE_EQ(v, 31.234567);
    // A value far longer than the buffer is refused, not written past it.
    EXPECT_FALSE(b.DecodeDouble(std::string(2000, 'M'), &v));
}

TEST(CoordConvertJob, BuildsTheRequestUrl) {
    // The service address is the process's: the next test finds it as it was.
    const struct Restore {
        std::string base = CHttpJob::GetServiceBase();
        // A failed ASSERT leaves the test early, and the destructor puts the address back then
        // too.
        ~Restore() { CHttpJob::SetServiceBase(base); }
    } restore;
    CHttpJob::SetServiceBase("http://conv.example");
    ConvertPoint p;
    p.dLat = 31.23126;
    p.dLng = 121.47012;
    CCoordConvertJob one;
    one.AddPoint(&p);
    ASSERT_TRUE(one.BuildRequest());
    EXPECT_EQ(one.m_strUrl, "http://conv.example/ag/coord/convert?from=0&to=4&mode=1&x=121.470120&y=31.231260");
    CCoordConvertJob none;
    // Without points a URL is still built, its x and y bare, and it is Run that refuses.
    ASSERT_TRUE(none.BuildRequest());
    EXPECT_EQ(none.m_strUrl, "http://conv.example/ag/coord/convert?from=0&to=4&mode=1&x&y");
    EXPECT_FALSE(none.Run());
    CCoordConvertJob withNull;
    withNull.AddPoint(nullptr);
    EXPECT_FALSE(withNull.BuildRequest());
}

TEST(CoordConvertJob, ParsesOnlyEntriesOfItsOwn) {
    ConvertPoint a, b, c;
    // 5 is a value the replies below do not give, so an unwanted write to c, which has no entry,
    // would show.
    c.dConvLat = 5;
    CCoordConvertJob job;
    job.AddPoint(&a);
    job.AddPoint(&b);
    job.AddPoint(&c);
    // Two entries for three points; the second reports an error.
    job.m_strResponse = "[{\"error\":0,\"x\":\"MTIxLjQ3NTg5OQ==\",\"y\":\"MzEuMjM0NTY3\"},"
                        "{\"error\":1,\"x\":\"MTIxLjQ3NTg5OQ==\",\"y\":\"MzEuMjM0NTY3\"}]";
    // The counter is global and other tests may have moved it, so the difference is compared.
    const int before = g_nConvertedCount;
    // FALSE does not mean that nothing was written: a keeps its converted position although b's
    // entry failed and c had none.
    EXPECT_FALSE(job.ParseResponse());
    EXPECT_DOUBLE_EQ(a.dConvLng, 121.475899);
    EXPECT_DOUBLE_EQ(a.dConvLat, 31.234567);
    EXPECT_EQ(b.dConvLat, 0);
    EXPECT_EQ(c.dConvLat, 5);
    EXPECT_EQ(g_nConvertedCount - before, 1);
    job.m_strResponse = "[{\"x\":\"MTIx\"}]";  // under 40 characters
    EXPECT_FALSE(job.ParseResponse());
    // Nested deeper than the JSON reader goes: it throws, and jobs run on workers.
    for (const std::string& deep : {std::string(1000, '['), "[{\"x\":" + std::string(3000, '[') + "}]"}) {
        job.m_strResponse = deep;
        EXPECT_FALSE(job.ParseResponse());
    }
    EXPECT_EQ(c.dConvLat, 5);
}

TEST(CarCoordConvertJob, WritesTheWebPosition) {
    CCarInfo car;
    car.m_dRawLat = 31;
    car.m_dRawLng = 121;
    CCarCoordConvertJob job;
    job.AddCar(&car);
    // Here the entries sit in the result array of an object with a status, not in a bare array as
    // for CCoordConvertJob.
    job.m_strResponse = "{\"status\":\"ok\",\"result\":[{\"error\":0,\"x\":\"MTIxLjQ3NTg5OQ==\",\"y\":\"MzEuMjM0NTY3\"}]}";
    EXPECT_TRUE(job.ParseResponse());
    EXPECT_DOUBLE_EQ(car.m_dWebLng, 121.475899);
    EXPECT_DOUBLE_EQ(car.m_dWebLat, 31.234567);
    // Error codes beyond an int are errors too, not a reason to stop.
    for (const char* error : {"066666666666", "-3000000000", "1e300", "0.5"}) {
        CCarInfo other;
        CCarCoordConvertJob big;
        big.AddCar(&other);
        big.m_strResponse = std::string("{\"status\":\"ok\",\"result\":[{\"error\":") + error +
                            ",\"x\":\"MTIxLjQ3NTg5OQ==\",\"y\":\"MzEuMjM0NTY3\"}]}";
        // 0.5 loses its fraction on the way to an integer and counts as 0, so the position is
        // taken; the other three codes leave the car at 0.0.
        const bool fraction = std::string(error) == "0.5";  // an error code of 0 after all
        EXPECT_EQ(big.ParseResponse(), fraction ? TRUE : FALSE) << error;
        EXPECT_EQ(other.m_dWebLng, fraction ? 121.475899 : 0.0) << error;
    }
}

}  // namespace
