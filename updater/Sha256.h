#pragma once
// SHA-256 (FIPS 180-4), for checking a downloaded file against the digest its update
// list gives.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class CSha256 {
public:
    CSha256();
    void Update(const void* data, std::size_t size);
    // The digest as 64 lower-case hexadecimal digits; the object starts over.
    std::string HexDigest();

    static std::string HexDigestOf(std::string_view data);
    // The digest of a file (GBK path); empty when it cannot be read.
    static std::string HexDigestOfFile(std::string_view gbkPath);

private:
    void Reset();
    void Block(const std::uint8_t* block);

    std::uint32_t m_state[8];
    std::uint8_t m_buffer[64];
    std::size_t m_buffered = 0;
    std::uint64_t m_length = 0;
};
