/*
 * Takes URLs apart and builds form bodies, without keeping state between calls. GetUrlParam finds
 * a query value and decodes it, while the form builders encode the texts they insert. GetOrigin
 * reduces an address to scheme, host and port, and SameOrigin compares two such results.
 * IsHistoryTime checks a 14-digit time against the calendar.
 */
#include "PageLink.h"

#include <cstdio>
#include <cstdlib>

namespace pagelink {

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace

// The first matching name wins, and names are compared with case and undecoded. A missing
// parameter and an empty one both give "".
std::string GetUrlParam(std::string_view url, std::string_view name) {
    if (url.empty() || name.empty()) return {};
    std::size_t start = url.find('?');
    if (start == std::string_view::npos) return {};
    std::string_view query = url.substr(start + 1);
    // The fragment after "#" is not part of the query. Without one, find returns npos and substr
    // keeps the whole text.
    query = query.substr(0, query.find('#'));
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        const std::size_t eq = pair.find('=');
        const std::string_view key = pair.substr(0, eq);
        // Decoding comes after the split, so an encoded "%26" in a value becomes "&" without
        // ending the pair.
        if (key == name) return eq == std::string_view::npos ? std::string() : PercentDecode(pair.substr(eq + 1));
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return {};
}

std::string PercentEncode(std::string_view text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        // Through a signed char, a byte above 0x7F would be negative and c >> 4 would index
        // outside kHex. Byte 0xE5 becomes "%E5": 14 gives E, 5 gives 5.
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string PercentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
            // For "%2F" this is 2 * 16 + 15 = 47, the slash.
            out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
            i += 2;
        } else {
            // An incomplete or invalid escape such as "%4" at the end or "%G1" stays as written.
            out += c;
        }
    }
    return out;
}

// On false the outputs are not to be used: scheme may already be overwritten while host and port
// are untouched or partly set.
bool GetOrigin(std::string_view url, std::string& scheme, std::string& host, int& port) {
    const std::size_t sep = url.find("://");
    if (sep == std::string_view::npos) return false;
    scheme = Lower(url.substr(0, sep));
    int defaultPort = 0;
    if (scheme == "http") defaultPort = 80;
    else if (scheme == "https") defaultPort = 443;
    else return false;
    std::string_view rest = url.substr(sep + 3);
    // Browsers treat a backslash in http addresses like a slash, so it has to end the host here
    // too.
    const std::size_t end = rest.find_first_of("/?#\\");
    const std::string_view authority = rest.substr(0, end);
    // An address with user information names its host after the "@", which a
    // reader of the link easily takes for the host before it.
    if (authority.empty() || authority.find('@') != std::string_view::npos) return false;
    std::string_view hostPart = authority;
    std::string_view portPart;
    // An IPv6 address has colons of its own, so the port is looked for after the closing bracket.
    // The brackets stay in the host.
    if (authority.front() == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos) return false;
        hostPart = authority.substr(0, close + 1);
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return false;
            portPart = after.substr(1);
        }
    } else {
        const std::size_t colon = authority.find(':');
        if (colon != std::string_view::npos) {
            hostPart = authority.substr(0, colon);
            portPart = authority.substr(colon + 1);
        }
    }
    if (hostPart.empty()) return false;
    // The default makes an address with ":80" equal to the same http address without a port. A
    // bare trailing colon also keeps it.
    port = defaultPort;
    if (!portPart.empty()) {
        // Five digits reach at most 99999, so value cannot overflow before the range test.
        if (portPart.size() > 5) return false;
        int value = 0;
        for (char c : portPart) {
            if (c < '0' || c > '9') return false;
            value = value * 10 + (c - '0');
        }
        if (value < 1 || value > 65535) return false;
        port = value;
    }
    host = Lower(hostPart);
    return true;
}

bool SameOrigin(std::string_view url, std::string_view reference) {
    std::string s1, h1, s2, h2;
    int p1 = 0, p2 = 0;
    // Two identical texts still compare false if they cannot be parsed, for example with an empty
    // configured address.
    return GetOrigin(url, s1, h1, p1) && GetOrigin(reference, s2, h2, p2) && s1 == s2 && h1 == h2 && p1 == p2;
}

bool IsHistoryTime(std::string_view text) {
    if (text.size() != 14) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    // atoi needs a terminated string, which a slice of a string_view is not, hence the copy.
    auto number = [&](std::size_t at, std::size_t n) { return std::atoi(std::string(text.substr(at, n)).c_str()); };
    const int year = number(0, 4), month = number(4, 2), day = number(6, 2);
    const int hour = number(8, 2), minute = number(10, 2), second = number(12, 2);
    if (year < 1970 || month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 59) return false;
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month was checked above, which keeps this index within 0 to 11.
    int days = kDays[month - 1];
    // So 2000 has a 29th of February, while 1900 would not by the same rule.
    if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) days = 29;
    return day <= days;
}

std::string BuildLoginForm(std::string_view user, std::string_view passwordHex) {
    // Encoding keeps a "&" or "=" in the user name from starting another field: "a&b" is sent as
    // "a%26b".
    return "username=" + PercentEncode(user) + "&password=" + PercentEncode(passwordHex);
}

std::string BuildPhotoForm(std::string_view user, std::string_view passwordHex, std::string_view vehicleId,
                           int camera) {
    return "CMD=shootPic&" + BuildLoginForm(user, passwordHex) + "&vehicle_id=" + PercentEncode(vehicleId) +
           "&query_VIDEONUM_=" + std::to_string(camera);
}

std::string BuildOverSpeedForm(std::string_view user, std::string_view passwordHex) {
    return "CMD=listCs&" + BuildLoginForm(user, passwordHex);
}

std::string NewsPostAddress(std::string_view newsPrefix) {
    // Trailing separators go, but a real query stays: "x?&" becomes "x", and "x?a=1&" becomes
    // "x?a=1".
    std::string out(newsPrefix);
    while (!out.empty() && (out.back() == '&' || out.back() == '?')) out.pop_back();
    return out;
}

}  // namespace pagelink
