// Text from the server and from files is GBK that may be malformed: conversions and
// scans must never read past the text nor drop bytes without a replacement.
#include "GbkText.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string utf8 = gbk::ToUtf8(text);
    if (!text.empty() && utf8.empty()) __builtin_trap();
    std::string back = gbk::FromUtf8(utf8);
    if (!text.empty() && back.empty()) __builtin_trap();
    gbk::FromUtf8(text);
    for (std::size_t n = 0; n <= text.size(); n += 1 + n / 3) {
        std::size_t cut = gbk::CutLength(text, n);
        if (cut > n) __builtin_trap();
    }
    gbk::Split(text, '|');
    if (gbk::ToUpper(text).size() != text.size()) __builtin_trap();
    gbk::ReverseFind(text, '\\');
    gbk::Find(text, std::string_view(text).substr(size / 2));
    return 0;
}
