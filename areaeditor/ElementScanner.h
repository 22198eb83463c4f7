#pragma once
// The scanner over the web service's replies. Replies are not parsed as a tree: the
// client looks for whole elements by tag name, in the order it needs them. Positions
// are byte offsets into GBK text; '<' and '>' are never the trail byte of a
// double-byte character, so byte searches for tags are safe.
#include <string>
#include <string_view>

// The next element "<tag>...</tag>" at or after start. The first open tag and the first
// close tag at or after start are searched independently; only when both exist and
// the open tag comes first is the element found: element then holds it, tags included,
// and the result is the position just after its close tag. Otherwise -1 and element
// is left as it was.
long FindElement(std::string_view text, std::string_view tag, std::string& element, long start);
// As FindElement; value is emptied first and receives only the text between the tags.
long GetTagValue(std::string_view text, std::string_view tag, std::string& value, long start);
// The text between the first '>' and the last '<'; empty when there is no such text.
std::string StripOuterTags(std::string_view element);

// The three character references the service's documents use, and nothing else:
// "&" "<" ">" become "&amp;" "&lt;" "&gt;" and back.
std::string XmlEscape(std::string_view text);
std::string XmlUnescape(std::string_view text);

// Numbers as the documents write them, independent of the process locale. ReadInt
// reads leading decimal digits after blanks and a sign (0 when there are none;
// saturating); ReadDouble a decimal number (0 when there is none).
int ReadInt(std::string_view text);
double ReadDouble(std::string_view text);
// "%f": six decimals, '.' whatever the locale.
std::string FormatDegrees(double value);
