/*
 * Converts narrow text between GBK and UTF-8 with iconv, and scans, cuts, folds and compares GBK
 * text byte by byte. Both conversions return pure ASCII at once and otherwise run a thread-local
 * converter, built on first use and reset before each run. The scans, the cut and the case folding
 * step from byte 0 with CharLength, because a trail byte can equal an ASCII letter or a backslash
 * and only a walk from the start tells them apart.
 */
#include "GbkText.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace gbk {
namespace {

// One converter per thread and direction: iconv descriptors keep shift state and
// must not be shared between threads.
class Converter {
public:
    // iconv_open takes the target first; on failure it gives (iconv_t)-1, which the destructor and
    // Run test for.
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Converter() {
        if (m_cd != reinterpret_cast<iconv_t>(-1)) iconv_close(m_cd);
    }
    // A copy would close the same descriptor a second time.
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts text; an input sequence the converter refuses is replaced by
    // `replacement` and skipped by `skipOne(pos)` bytes, so nothing vanishes silently.
    template <typename Skip>
    std::string Run(std::string_view text, std::string_view replacement, Skip skipOne) {
        std::string out;
        if (m_cd == reinterpret_cast<iconv_t>(-1)) {
            // No converter on this system: keep ASCII, replace the rest.
            for (unsigned char c : text) out += c < 0x80 ? std::string(1, char(c)) : std::string(replacement);
            return out;
        }
        // The descriptor is reused for many texts, so state left by the previous run has to be
        // cleared first.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        // Only a size guess: a two-byte GBK character often becomes three bytes in UTF-8.
        out.reserve(text.size() * 3 / 2 + 8);
        char buffer[1024];
        std::size_t pos = 0;
        while (pos < text.size()) {
            char* in = const_cast<char*>(text.data() + pos);
            std::size_t inLeft = text.size() - pos;
            char* outPtr = buffer;
            std::size_t outLeft = sizeof buffer;
            std::size_t rc = iconv(m_cd, &in, &inLeft, &outPtr, &outLeft);
            // Saved at once, since the append below may allocate and change errno.
            int err = errno;
            out.append(buffer, outPtr - buffer);
            // iconv lowers inLeft as it reads, so pos lands on the first unconverted byte even
            // after an error.
            pos = text.size() - inLeft;
            if (rc != static_cast<std::size_t>(-1)) break;
            // Only the buffer was full; its content is already appended, so the loop goes on from
            // pos.
            if (err == E2BIG) continue;
            // EILSEQ or EINVAL: an invalid or cut-off sequence at pos.
            out.append(replacement);
            // skipOne must return at least 1, or the loop would never end.
            pos += skipOne(text, pos);
        }
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        // Writes out whatever the converter still holds back at the end of the text.
        iconv(m_cd, nullptr, nullptr, &outPtr, &outLeft);
        out.append(buffer, outPtr - buffer);
        return out;
    }

private:
    iconv_t m_cd;
};

// Lets FromUtf8 spend one '?' on a whole refused character: F0 9F 98 80 gives 4. A cut-off or
// malformed sequence gives 1, so the bytes after it are tried again.
std::size_t Utf8SequenceLength(std::string_view s, std::size_t pos) {
    unsigned char c = s[pos];
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    if (pos + n > s.size()) return 1;
    for (std::size_t i = 1; i < n; ++i)
        if ((static_cast<unsigned char>(s[pos + i]) & 0xC0) != 0x80) return 1;
    return n;
}

bool IsAscii(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Only single-byte characters are folded: in the pair 81 61 the second byte equals 'a' but stays.
// A stray lead byte also has length 1, and both folds return it unchanged.
template <typename Fold>
std::string FoldCase(std::string_view s, Fold fold) {
    std::string out(s);
    for (std::size_t i = 0; i < out.size();) {
        std::size_t n = CharLength(out, i);
        if (n == 1) out[i] = fold(out[i]);
        i += n;
    }
    return out;
}

}  // namespace

// A lead byte at the very end counts as 1, so a walk that adds the result never steps past
// s.size().
std::size_t CharLength(std::string_view s, std::size_t pos) {
    if (pos + 1 < s.size() && IsLeadByte(static_cast<unsigned char>(s[pos])) &&
        IsTrailByte(static_cast<unsigned char>(s[pos + 1])))
        return 2;
    return 1;
}

std::string ToUtf8(std::string_view gbkText) {
    // ASCII reads the same in both: most texts (paths, names, numbers) need no
    // converter at all.
    if (IsAscii(gbkText)) return std::string(gbkText);
    // GB18030 reads every GBK text; an invalid pair is replaced one byte at a time.
    thread_local Converter conv("UTF-8", "GB18030");
    return conv.Run(gbkText, "\xEF\xBF\xBD", [](std::string_view, std::size_t) { return std::size_t{1}; });
}

std::string FromUtf8(std::string_view utf8Text) {
    if (IsAscii(utf8Text)) return std::string(utf8Text);
    // Plain GBK, not GB18030: a four-byte GB18030 sequence would put ASCII digits
    // into a text that every reader takes for GBK. Characters outside GBK become '?'.
    thread_local Converter conv("GBK", "UTF-8");
    return conv.Run(utf8Text, "?", Utf8SequenceLength);
}

// Two double-byte characters (4 bytes) cut at 3 give 2, or 3 with splitAllowed.
std::size_t CutLength(std::string_view s, std::size_t maxBytes, bool splitAllowed) {
    if (maxBytes >= s.size()) return s.size();
    if (splitAllowed) return maxBytes;
    std::size_t pos = 0;
    while (pos < maxBytes) {
        std::size_t n = CharLength(s, pos);
        if (pos + n > maxBytes) break;
        pos += n;
    }
    return pos;
}

std::string Left(std::string_view s, std::size_t maxBytes, bool splitAllowed) {
    return std::string(s.substr(0, CutLength(s, maxBytes, splitAllowed)));
}

std::size_t CharCount(std::string_view s) {
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < s.size(); pos += CharLength(s, pos)) ++count;
    return count;
}

std::size_t CharsLength(std::string_view s, std::size_t maxChars) {
    std::size_t pos = 0;
    for (; pos < s.size() && maxChars > 0; --maxChars) pos += CharLength(s, pos);
    return pos;
}

// The walk begins at 0 even for a later start, because from may point at a trail byte.
std::size_t Find(std::string_view s, char ch, std::size_t from) {
    for (std::size_t i = 0; i < s.size(); i += CharLength(s, i))
        if (i >= from && s[i] == ch && CharLength(s, i) == 1) return i;
    return std::string_view::npos;
}

// An empty search text is found at from itself, up to and including the end.
std::size_t Find(std::string_view s, std::string_view what, std::size_t from) {
    if (what.empty()) return from <= s.size() ? from : std::string_view::npos;
    for (std::size_t i = 0; i < s.size(); i += CharLength(s, i))
        if (i >= from && s.substr(i, what.size()) == what) return i;
    return std::string_view::npos;
}

std::size_t FindOneOf(std::string_view s, std::string_view chars, std::size_t from) {
    for (std::size_t i = 0; i < s.size(); i += CharLength(s, i))
        if (i >= from && CharLength(s, i) == 1 && chars.find(s[i]) != std::string_view::npos) return i;
    return std::string_view::npos;
}

// Scanning backwards would not work, since a byte's role depends on those before it; the last
// match of a forward walk is kept.
std::size_t ReverseFind(std::string_view s, char ch) {
    std::size_t found = std::string_view::npos;
    for (std::size_t i = 0; i < s.size(); i += CharLength(s, i))
        if (s[i] == ch && CharLength(s, i) == 1) found = i;
    return found;
}

// Empty parts are kept: "a,,b" gives three, and an empty text gives one empty part.
std::vector<std::string> Split(std::string_view s, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t at = Find(s, separator, start);
        if (at == std::string_view::npos) {
            parts.emplace_back(s.substr(start));
            return parts;
        }
        parts.emplace_back(s.substr(start, at - start));
        start = at + 1;
    }
}

std::string Replace(std::string_view s, char from, char to) {
    std::string out(s);
    for (std::size_t i = 0; i < out.size(); i += CharLength(out, i))
        if (out[i] == from && CharLength(out, i) == 1) out[i] = to;
    return out;
}

std::string ToUpper(std::string_view s) { return FoldCase(s, AsciiUpper); }
std::string ToLower(std::string_view s) { return FoldCase(s, AsciiLower); }

// Folding to lower case decides the order too: '_' (5F) sorts before the letters, while upper case
// would put it after them.
int CompareNoCase(std::string_view a, std::string_view b) { return Compare(ToLower(a), ToLower(b)); }
// Folding keeps the byte length, so texts of different sizes cannot be equal.
bool EqualsNoCase(std::string_view a, std::string_view b) { return a.size() == b.size() && CompareNoCase(a, b) == 0; }

int Compare(std::string_view a, std::string_view b) {
    std::size_t n = a.size() < b.size() ? a.size() : b.size();
    int c = n ? std::memcmp(a.data(), b.data(), n) : 0;  // memcmp compares unsigned bytes
    if (c != 0) return c < 0 ? -1 : 1;
    // With an equal beginning the shorter text sorts first.
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// A plain byte search is enough here: the four blanks lie below 0x40 and can never be trail bytes.
std::string Trim(std::string_view s) {
    const char* blanks = " \t\r\n";
    std::size_t b = s.find_first_not_of(blanks);
    if (b == std::string_view::npos) return {};
    std::size_t e = s.find_last_not_of(blanks);
    return std::string(s.substr(b, e - b + 1));
}

}  // namespace gbk

// The first pass uses up a copy of args to measure, leaving args for the second. An error and an
// empty result both return an empty string.
std::string StrFormatV(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n <= 0) return {};
    std::string out(static_cast<std::size_t>(n), '\0');
    // The extra byte is the string's own terminator, which vsnprintf overwrites with another zero.
    std::vsnprintf(out.data(), out.size() + 1, format, args);
    return out;
}

std::string StrFormat(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string out = StrFormatV(format, args);
    va_end(args);
    return out;
}
