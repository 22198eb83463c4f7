#include "XmlInput.h"

#include "Paths.h"

#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

std::string CXmlInput::Padded(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size() + kPadding);
    text.append(bytes);
    text.append(kPadding, '\0');
    return text;
}

int CXmlInput::NestingDepth(std::string_view bytes) {
    // The text ends at a NUL for TinyXML too.
    bytes = bytes.substr(0, bytes.find('\0'));
    auto skipPast = [&bytes](std::size_t from, std::string_view end) {
        const std::size_t at = bytes.find(end, from);
        return at == std::string_view::npos ? bytes.size() : at + end.size();
    };
    // From inside a tag to just past its '>' outside quoted values; true when the
    // tag closes itself ("/>").
    auto skipTag = [&bytes](std::size_t& i) {
        char quote = 0, last = 0;
        for (; i < bytes.size(); ++i) {
            const char c = bytes[i];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                break;
            } else if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
                last = c;
            }
        }
        ++i;
        return last == '/';
    };
    int depth = 0, deepest = 0;
    std::size_t i = 0;
    while ((i = bytes.find('<', i)) != std::string_view::npos) {
        const std::string_view rest = bytes.substr(i);
        const unsigned char next = rest.size() > 1 ? static_cast<unsigned char>(rest[1]) : 0;
        if (rest.starts_with("<!--")) {
            i = skipPast(i + 4, "-->");
        } else if (rest.starts_with("<![CDATA[")) {
            i = skipPast(i + 9, "]]>");
        } else if (next == '?') {
            i += 2;
            skipTag(i);
        } else if (next == '/') {
            depth = depth > 0 ? depth - 1 : 0;
            i = skipPast(i + 2, ">");
        } else if (std::isalpha(next) || next == '_' || next >= 0x80) {
            i += 1;
            if (!skipTag(i)) deepest = std::max(deepest, ++depth);
        } else {
            // "<!DOCTYPE ...>" and any other tag TinyXML keeps as an unknown node.
            i = skipPast(i + 1, ">");
        }
    }
    return deepest;
}

namespace {

bool ParseWith(TiXmlDocument& document, std::string_view bytes, TiXmlEncoding encoding) {
    if (CXmlInput::NestingDepth(bytes) > CXmlInput::kMaxDepth) {
        document.Clear();
        document.SetError(TiXmlBase::TIXML_ERROR_PARSING_ELEMENT, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        return false;
    }
    const std::string text = CXmlInput::Padded(bytes);
    document.Parse(text.c_str(), nullptr, encoding);
    return !document.Error();
}

}  // namespace

bool CXmlInput::Parse(TiXmlDocument& document, std::string_view bytes) {
    return ParseWith(document, bytes, TIXML_DEFAULT_ENCODING);
}

bool CXmlInput::ParseLegacy(TiXmlDocument& document, std::string_view bytes) {
    return ParseWith(document, bytes, TIXML_ENCODING_LEGACY);
}

bool CXmlInput::LoadFile(TiXmlDocument& document, const std::string& gbkPath) {
    document.Clear();
    document.ClearError();
    document.SetValue(paths::ToFsPath(gbkPath).string());
    std::ifstream in(paths::ToFsPath(gbkPath), std::ios::binary);
    if (!in) {
        document.SetError(TiXmlBase::TIXML_ERROR_OPENING_FILE, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        return false;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty()) {
        document.SetError(TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        return false;
    }
    // TinyXML's own file reader hands the parser "\n" for "\r\n" and for a lone "\r".
    std::string folded;
    folded.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r') {
            folded += '\n';
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        } else {
            folded += bytes[i];
        }
    }
    return Parse(document, folded);
}
