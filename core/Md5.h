#pragma once
// The MD5 message digest (RFC 1321). The object has no state; the caller owns the
// context of one digest.
#include "WinTypes.h"

#include <cstdint>
#include <string>
#include <string_view>

struct Md5Context {
    std::uint32_t state[4];
    std::uint32_t count[2];  // message length in bits, low word first
    unsigned char buffer[64];
};

class CMd5 {
public:
    void Init(Md5Context* context) const;
    void Update(Md5Context* context, const unsigned char* input, unsigned int count) const;
    // Writes the digest and wipes the context.
    void Final(unsigned char digest[16], Md5Context* context) const;
    // The digest of the text's bytes up to its first zero byte, as 32 upper-case
    // hexadecimal digits. The whole text is hashed, however long.
    std::string HexDigest(std::string_view text) const;
};
