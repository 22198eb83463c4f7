/*
 * Turns labels into fields without bare commas or line ends, cuts lines into fields, and turns a
 * field back into its label. SplitFields leaves the escapes in place, so a reader splits first and
 * unescapes each field afterwards; unescaping first would let a label's own comma cut it in two.
 * The three scans advance by whole characters.
 */
#include "GeoLabelText.h"

#include "GbkText.h"

namespace geolabel {

std::string Escape(std::string_view label) {
    std::string out;
    for (std::size_t i = 0; i < label.size();) {
        const std::size_t n = gbk::CharLength(label, i);
        if (n == 1) {
            switch (label[i]) {
                case '\\': out += "\\\\"; break;
                case ',': out += "\\c"; break;
                case '\r': out += "\\r"; break;
                case '\n': out += "\\n"; break;
                default: out += label[i];
            }
        } else {
            out.append(label.substr(i, n));
        }
        i += n;
    }
    return out;
}

std::string Unescape(std::string_view field) {
    std::string out;
    for (std::size_t i = 0; i < field.size();) {
        const std::size_t n = gbk::CharLength(field, i);
        // An unknown pair such as "\x", or a backslash at the very end, is kept as it stands.
        if (n == 1 && field[i] == '\\' && i + 1 < field.size()) {
            switch (field[i + 1]) {
                case '\\': out += '\\'; i += 2; continue;
                case 'c': out += ','; i += 2; continue;
                case 'r': out += '\r'; i += 2; continue;
                case 'n': out += '\n'; i += 2; continue;
                default: break;
            }
        }
        out.append(field.substr(i, n));
        i += n;
    }
    return out;
}

std::vector<std::string> SplitFields(std::string_view line) {
    // Starting with one field, an empty line gives one empty field, and "a,b" with its CR LF gives
    // four: a, b and two empty ones.
    std::vector<std::string> fields(1);
    for (std::size_t i = 0; i < line.size();) {
        const std::size_t n = gbk::CharLength(line, i);
        if (n == 1) {
            const char c = line[i];
            // Both bytes of an escape are taken at once, so in "\\," the second backslash cannot
            // escape the comma, which still splits.
            if (c == '\\' && i + 1 < line.size() && gbk::CharLength(line, i + 1) == 1) {
                fields.back().append(line.substr(i, 2));
                i += 2;
                continue;
            }
            if (c == ',' || c == '\r' || c == '\n') {
                fields.emplace_back();
                ++i;
                continue;
            }
        }
        fields.back().append(line.substr(i, n));
        i += n;
    }
    return fields;
}

}  // namespace geolabel
