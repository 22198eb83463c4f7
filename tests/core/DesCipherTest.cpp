/*
 * Checks a DES block cipher against fixed vectors and against OpenSSL, then checks the password
 * encryption built on top of it. Text keys go into CDesCipher, byte buffers go through it in both
 * directions, and the helpers turn results into hex so that a failure prints readably. The link
 * key is static state shared by every caller, so a test that changes it must put the default back
 * before it ends.
 */
#include "DesCipher.h"

// Both macros must come before the OpenSSL header, because the single-DES calls used here are
// deprecated in newer releases.
#define OPENSSL_API_COMPAT 0x10100000L
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/des.h>

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

std::vector<BYTE> FromHex(const std::string& hex) {
    std::vector<BYTE> out;
    // Testing i + 1 keeps an empty string from underflowing and drops an odd last digit: "ABC"
    // gives the single byte AB.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(BYTE(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

std::string ToHex(const BYTE* p, std::size_t n) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += {kHex[p[i] >> 4], kHex[p[i] & 15]};
    return s;
}

std::string KeyText(const std::vector<BYTE>& key) { return std::string(key.begin(), key.end()); }

// OpenSSL's DES-ECB of whole blocks, the reference our cipher must match.
std::vector<BYTE> OpenSslEncrypt(const std::string& key, const std::vector<BYTE>& plain) {
    DES_cblock k;
    std::memset(k, 0, sizeof k);
    // A key shorter than eight bytes keeps the zeros set above, and a longer one is cut to eight.
    std::memcpy(k, key.data(), std::min<std::size_t>(8, key.size()));
    DES_key_schedule schedule;
    // The unchecked call accepts keys with wrong parity bits, which random keys nearly always
    // have.
    DES_set_key_unchecked(&k, &schedule);
    std::vector<BYTE> out(plain.size());
    // Each call reads and writes eight bytes, so the plain text must be a whole number of blocks.
    for (std::size_t i = 0; i < plain.size(); i += 8)
        DES_ecb_encrypt(reinterpret_cast<const_DES_cblock*>(const_cast<BYTE*>(plain.data() + i)), reinterpret_cast<DES_cblock*>(&out[i]),
                        &schedule, DES_ENCRYPT);
    return out;
}

}  // namespace

TEST(DesCipherTest, PublishedKnownAnswers) {
    struct Case {
        const char *key, *plain, *cipher;
    } cases[] = {
        {"133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405"},
        {"0123456789ABCDEF", "4E6F772069732074", "3FA40E8A984D4815"},  // "Now is t"
        {"0E329232EA6D0D73", "8787878787878787", "0000000000000000"},
        {"0101010101010101", "8000000000000000", "95F8A5E5DD31D900"},  // variable-plaintext table, first row
    };
    for (const Case& c : cases) {
        CDesCipher des(KeyText(FromHex(c.key)));
        std::vector<BYTE> plain = FromHex(c.plain), out(8), back(8);
        des.Encrypt(plain.data(), 8, out.data());
        EXPECT_EQ(ToHex(out.data(), 8), c.cipher) << c.key;
        des.Decrypt(out.data(), 8, back.data());
        EXPECT_EQ(back, plain) << c.key;
    }
}

TEST(DesCipherTest, MatchesOpenSslOnRandomKeysAndBuffers) {
    // The fixed seed gives the same keys and buffers on every run, so a failing round can be
    // repeated.
    std::mt19937 random(20170101);
    for (int round = 0; round < 200; ++round) {
        std::string key(8, '\0');
        for (char& ch : key) ch = char(random());
        // One to sixteen blocks, that is 8 to 128 bytes.
        std::vector<BYTE> plain(8 * (1 + random() % 16));
        for (BYTE& b : plain) b = BYTE(random());
        CDesCipher des(key);
        std::vector<BYTE> out(plain.size());
        des.Encrypt(plain.data(), int(plain.size()), out.data());
        ASSERT_EQ(out, OpenSslEncrypt(key, plain)) << round;
        des.DecryptInPlace(out.data(), int(out.size()));
        ASSERT_EQ(out, plain) << round;
    }
}

TEST(DesCipherTest, WorksOnWholeBlocksWithoutChaining) {
    CDesCipher des("@rumbix#");
    BYTE buffer[24] = {1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 0, 0, 0, 0};
    BYTE copy[24];
    std::memcpy(copy, buffer, sizeof buffer);
    // 17 bytes round up to three blocks, so all 24 bytes of the buffer are rewritten.
    des.EncryptInPlace(buffer, 17);  // a short last block is processed whole
    EXPECT_EQ(0, std::memcmp(buffer, buffer + 8, 8));  // equal blocks, equal output
    EXPECT_NE(0, std::memcmp(buffer + 16, copy + 16, 8));
    BYTE untouched[8] = {7, 7, 7, 7, 7, 7, 7, 7};
    // A length of zero or less holds no block, so the sevens must stay.
    des.EncryptInPlace(untouched, 0);
    des.Encrypt(copy, -8, untouched);
    EXPECT_EQ(untouched[0], 7);
}

// DES drops the lowest bit of each key byte, leaving 56 key bits, so these two keys must give the
// same output.
TEST(DesCipherTest, ParityBitsOfTheKeyDoNotCount) {
    CDesCipher a("@rumbix#"), b("Asumcix\"");  // every byte differs only in its lowest bit
    BYTE block[8] = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80}, x[8], y[8];
    a.Encrypt(block, 8, x);
    b.Encrypt(block, 8, y);
    EXPECT_EQ(0, std::memcmp(x, y, 8));
}

TEST(DesCipherTest, PasswordHexIsZeroFilledBlocksUnderTheLinkKey) {
    ASSERT_EQ(CDesCipher::GetLinkKey(), "@rumbix#");
    // Old content shows that the result replaces the string, even when the password is empty.
    std::string out = "stale";
    EncryptPasswordHex("", out);
    EXPECT_EQ(out, "");

    // The digit count is the length rounded up to eight, times two: 9 characters fill 16 bytes and
    // give 32 digits, while exactly 8 get no extra block.
    struct Case {
        std::string text;
        std::size_t digits;
    } cases[] = {{"12345678", 16}, {"123456789", 32}, {"abc", 16}, {std::string(16, 'p'), 32},
                 {std::string(30, 'q'), 64}};  // past the original's 24 bytes: still whole
    for (const Case& c : cases) {
        EncryptPasswordHex(c.text, out);
        ASSERT_EQ(out.size(), c.digits) << c.text;
        EXPECT_EQ(out.find_first_not_of("0123456789abcdef"), std::string::npos);
        std::vector<BYTE> padded(c.digits / 2, 0);
        std::memcpy(padded.data(), c.text.data(), c.text.size());
        std::vector<BYTE> expected = OpenSslEncrypt("@rumbix#", padded);
        std::string lower = ToHex(expected.data(), expected.size());
        // ToHex writes capitals and the password hex is lower case, so the expected text is folded
        // first.
        for (char& ch : lower) ch = char(std::tolower(ch));
        EXPECT_EQ(out, lower) << c.text;
    }
}

TEST(DesCipherTest, LinkKeyIsASettingWithTheBuiltInDefault) {
    std::string before;
    EncryptPasswordHex("secret", before);
    CDesCipher::SetLinkKey("k3y-2024");
    std::string after;
    EncryptPasswordHex("secret", after);
    EXPECT_NE(before, after);
    CDesCipher::SetLinkKey("");  // an empty setting falls back to the default
    EXPECT_EQ(CDesCipher::GetLinkKey(), CDesCipher::DefaultLinkKey());
    EncryptPasswordHex("secret", after);
    EXPECT_EQ(before, after);
}
