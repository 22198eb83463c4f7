/*
 * Decides whether a string counts as a web address from its scheme, the first character after it
 * and the range of its bytes.
 */
#include "UrlRules.h"

#include <cctype>

bool IsWebAddress(const std::string& url) {
    size_t start = 0;
    auto starts = [&](const char* scheme) {
        const std::string s(scheme);
        if (url.size() < s.size()) return false;
        for (size_t i = 0; i < s.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != s[i]) return false;
        start = s.size();
        return true;
    };
    if (!starts("http://") && !starts("https://")) return false;
    if (start >= url.size()) return false;
    const char first = url[start];
    if (first == '/' || first == '?' || first == '#' || first == '@') return false;
    for (char c : url) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x21 || u == 0x7F) return false;
    }
    return true;
}
