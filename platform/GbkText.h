#pragma once
// Narrow text is GBK everywhere above the platform layer. These helpers keep byte
// rules exact (field widths, cuts, byte-order sorting) without ever splitting a
// double-byte character or mistaking its trail byte for an ASCII character.
#include <cstdarg>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace gbk {

// A lead byte of a double-byte character (0x81..0xFE).
constexpr bool IsLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
// A valid second byte (0x40..0xFE without 0x7F).
constexpr bool IsTrailByte(unsigned char c) { return c >= 0x40 && c <= 0xFE && c != 0x7F; }

// Bytes taken by the character starting at pos: 2 for a lead byte followed by a
// valid trail byte, otherwise 1 (a stray lead byte counts as one character).
std::size_t CharLength(std::string_view s, std::size_t pos);

// Conversions. Bytes that cannot be converted are replaced, never dropped:
// U+FFFD in UTF-8 output, '?' in GBK output.
std::string ToUtf8(std::string_view gbkText);
std::string FromUtf8(std::string_view utf8Text);

// Length of the longest prefix of at most maxBytes bytes that ends on a character
// boundary; with splitAllowed the cut is at maxBytes exactly.
std::size_t CutLength(std::string_view s, std::size_t maxBytes, bool splitAllowed = false);
std::string Left(std::string_view s, std::size_t maxBytes, bool splitAllowed = false);
// Characters of the text, a double-byte one counted once; and the bytes taken by its
// first maxChars characters.
std::size_t CharCount(std::string_view s);
std::size_t CharsLength(std::string_view s, std::size_t maxChars);

// Scans that step over double-byte characters. npos when not found.
std::size_t Find(std::string_view s, char ch, std::size_t from = 0);
std::size_t Find(std::string_view s, std::string_view what, std::size_t from = 0);
std::size_t FindOneOf(std::string_view s, std::string_view chars, std::size_t from = 0);
std::size_t ReverseFind(std::string_view s, char ch);
std::vector<std::string> Split(std::string_view s, char separator);
std::string Replace(std::string_view s, char from, char to);

// ASCII-only case folding; the bytes of double-byte characters stay as they are.
std::string ToUpper(std::string_view s);
std::string ToLower(std::string_view s);
int CompareNoCase(std::string_view a, std::string_view b);
bool EqualsNoCase(std::string_view a, std::string_view b);

// Byte-order comparison of unsigned bytes, as GBK text sorts on the original system:
// negative, zero or positive.
int Compare(std::string_view a, std::string_view b);

// Leading and trailing blanks, tabs, CR and LF removed.
std::string Trim(std::string_view s);

}  // namespace gbk

// printf-style formatting into a std::string.
std::string StrFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string StrFormatV(const char* format, va_list args);
