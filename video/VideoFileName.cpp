/*
 * Builds file names by copying the input piece by piece into a new string, so the caller's text is
 * untouched.
 */
#include "VideoFileName.h"

#include "GbkText.h"

#include <cstring>

std::string SafeFileNamePart(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = gbk::CharLength(text, i);
        if (n == 1) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            // The control-character test runs first, so a zero byte never reaches strchr, which
            // would match its terminator.
            out += c < 0x20 || c == 0x7F || std::strchr("\\/:*?\"<>|", static_cast<char>(c)) ? '_' : static_cast<char>(c);
        } else {
            out.append(text, i, n);
        }
        i += n;
    }
    out = gbk::Left(out, 64);
    // Checked after the cut, on the text really returned.
    if (out.empty() || out == "." || out == "..") out.assign(1, '_');
    return out;
}

std::string KeptRecordingName(const std::string& file, const std::string& closingTime) {
    static const std::string kAvi = ".avi";
    const std::string with = "~" + closingTime + kAvi;
    std::string out;
    std::size_t from = 0;
    // The search resumes behind each match: "a.avi" with "1200" gives "a~1200.avi"; without ".avi"
    // the name stays unchanged.
    for (std::size_t at; (at = file.find(kAvi, from)) != std::string::npos; from = at + kAvi.size())
        out.append(file, from, at - from).append(with);
    return out.append(file, from, std::string::npos);
}
