/*
 * Cuts elements out of reply text by plain byte search and converts between their text and values.
 * FindElement locates one whole element and returns the position from which the next search can go
 * on; GetTagValue builds on it and drops the tags, and StripOuterTags does so without being told
 * the tag name. Nothing here keeps state, so the caller carries the position from call to call.
 */
#include "ElementScanner.h"

#include <charconv>
#include <cmath>
#include <limits>

long FindElement(std::string_view text, std::string_view tag, std::string& element, long start) {
    // A start equal to the text's size is allowed and simply finds nothing, so a position returned
    // for the last element can be passed straight back in.
    if (text.empty() || tag.empty() || start < 0 || static_cast<std::size_t>(start) > text.size()) return -1;
    // The '>' is part of the search text, so "<id>" is not found in "<idx>", nor in an open tag
    // that carries attributes.
    const std::string open = "<" + std::string(tag) + ">";
    const std::string close = "</" + std::string(tag) + ">";
    const std::size_t openPos = text.find(open, static_cast<std::size_t>(start));
    const std::size_t closePos = text.find(close, static_cast<std::size_t>(start));
    if (openPos == std::string_view::npos || closePos == std::string_view::npos || openPos >= closePos) return -1;
    const std::size_t end = closePos + close.size();
    element.assign(text.substr(openPos, end - openPos));
    return static_cast<long>(end);
}

long GetTagValue(std::string_view text, std::string_view tag, std::string& value, long start) {
    // The value is emptied before the search, so text must not be a view of that same string.
    value.clear();
    std::string element;
    long next = FindElement(text, tag, element, start);
    if (next < 0) return -1;
    // The open tag is tag.size() + 2 bytes, the close tag one more.
    value = element.substr(tag.size() + 2, element.size() - (2 * tag.size() + 5));
    return next;
}

// Takes the outermost pair only: "<a><b>1</b></a>" gives "<b>1</b>", inner tags untouched.
std::string StripOuterTags(std::string_view element) {
    const std::size_t first = element.find('>');
    const std::size_t last = element.rfind('<');
    if (first == std::string_view::npos || last == std::string_view::npos || last <= first) return {};
    return std::string(element.substr(first + 1, last - first - 1));
}

std::string XmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string XmlUnescape(std::string_view text) {
    // One pass, so that "&amp;lt;" comes back as "&lt;" and not as "<".
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            std::string_view rest = text.substr(i);
            // The loop's own increment skips the last byte of the reference: 4 + 1 covers the five
            // of "&amp;".
            if (rest.starts_with("&amp;")) { out += '&'; i += 4; continue; }
            if (rest.starts_with("&lt;")) { out += '<'; i += 3; continue; }
            if (rest.starts_with("&gt;")) { out += '>'; i += 3; continue; }
        }
        out += text[i];
    }
    return out;
}

namespace {

std::string_view SkipBlanks(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
    return text.substr(i);
}

}  // namespace

int ReadInt(std::string_view text) {
    text = SkipBlanks(text);
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        value = value * 10 + (c - '0');
        // The cap is one above the largest int, so that "-2147483648" still comes out exactly; the
        // positive case is cut to 2147483647 below.
        if (value > 2147483648LL) value = 2147483648LL;  // saturate, never overflow
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<int>::max()) value = std::numeric_limits<int>::max();
    return static_cast<int>(value);
}

double ReadDouble(std::string_view text) {
    text = SkipBlanks(text);
    // from_chars accepts a leading '-' but not a '+', so the plus sign has to go first.
    if (!text.empty() && text[0] == '+') text.remove_prefix(1);
    double value = 0;
    auto result = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // from_chars leaves the value alone; the C library gives ±HUGE_VAL or 0.
        return 0;
    }
    if (result.ec != std::errc()) return 0;
    return value;
}

std::string FormatDegrees(double value) {
    // The longest double in fixed notation has 309 digits before the point; with sign, point and
    // six decimals that is 317 characters.
    char buffer[400];
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 6);
    if (result.ec != std::errc()) return "0.000000";
    return std::string(buffer, result.ptr);
}
