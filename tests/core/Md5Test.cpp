/*
 * Checks CMd5 against two references: the digests of the RFC 1321 test suite and OpenSSL's own
 * MD5, which OpenSslMd5 writes as upper-case hex so that the strings compare directly. Both ways
 * into the class are driven: HexDigest with a whole text, and Init, Update and Final on an
 * Md5Context with the data in slices. HexDigest takes a text up to its first zero byte, so the
 * random texts leave that value out, while the sliced data, passed with its length, holds it.
 */
#include "Md5.h"

#include "GbkText.h"

#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

std::string OpenSslMd5(const std::string& data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(data.data(), data.size(), digest, &n, EVP_md5(), nullptr);
    static const char kHex[] = "0123456789ABCDEF";
    std::string s;
    // High nibble first, so a byte 0x0C gives "0C"; n is 16 for MD5, which makes 32 characters.
    for (unsigned int i = 0; i < n; ++i) s += {kHex[digest[i] >> 4], kHex[digest[i] & 15]};
    return s;
}

}  // namespace

TEST(Md5Test, Rfc1321TestSuiteInUpperCase) {
    struct Case {
        const char *text, *digest;
    } cases[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"a", "0CC175B9C0F1B6A831C399E269772661"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "D174AB98D277D9F5A5611C2C9F419D9F"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
    };
    CMd5 md5;
    for (const Case& c : cases) EXPECT_EQ(md5.HexDigest(c.text), c.digest) << c.text;
}

TEST(Md5Test, MatchesOpenSslOnRandomTextsOfEveryLengthAroundTheBlocks) {
    std::mt19937 random(1321);
    CMd5 md5;
    // Lengths 0 to 299 cross several 64-byte blocks and the points where the padding needs one
    // more: 55 bytes still fit one block, 56 take two.
    for (std::size_t length = 0; length < 300; ++length) {
        std::string text(length, '\0');
        for (char& ch : text) ch = char(1 + random() % 255);  // no zero byte: the text ends there
        std::string digest = md5.HexDigest(text);
        ASSERT_EQ(digest.size(), 32u);
        ASSERT_EQ(digest, OpenSslMd5(text)) << length;
    }
    std::string big(1 << 20, 'x');  // far past the original's 127-byte buffer: hashed whole
    EXPECT_EQ(md5.HexDigest(big), OpenSslMd5(big));
}

TEST(Md5Test, UpdatesInSlicesGiveTheSameDigest) {
    std::string text(1000, 'z');
    for (std::size_t i = 0; i < text.size(); ++i) text[i] = char(i * 31);
    CMd5 md5;
    // 64 gives whole blocks, 63 and 65 straddle them, and 500 leaves 52 bytes over after seven.
    // The last slice is cut to what remains: 55 bytes for slices of 63.
    for (unsigned slice : {1u, 3u, 63u, 64u, 65u, 500u}) {
        Md5Context context;
        md5.Init(&context);
        for (std::size_t at = 0; at < text.size(); at += slice)
            md5.Update(&context, reinterpret_cast<const unsigned char*>(text.data()) + at,
                       unsigned(std::min<std::size_t>(slice, text.size() - at)));
        unsigned char digest[16];
        md5.Final(digest, &context);
        std::string hex;
        for (unsigned char b : digest) hex += StrFormat("%02X", b);
        EXPECT_EQ(hex, OpenSslMd5(text)) << slice;
        // The OR is zero only when all three words are zero.
        EXPECT_EQ(context.state[0] | context.state[1] | context.count[0], 0u);  // wiped
    }
}

TEST(Md5Test, TextEndsAtItsFirstZeroByte) {
    CMd5 md5;
    // The length 7 is given because a string built from the bare literal would itself stop at the
    // zero; the digest is that of "abc".
    EXPECT_EQ(md5.HexDigest(std::string("abc\0def", 7)), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(md5.HexDigest(std::string(127, 'k')), OpenSslMd5(std::string(127, 'k')));
}
