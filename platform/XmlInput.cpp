/*
 * Turns XML text from memory or a file into a TinyXML document, and can convert its text to GBK
 * afterwards. File loading folds line ends and hands over to the same parse path as text in
 * memory, where nesting depth is measured before TinyXML sees the input. The conversion to GBK is
 * a separate pass over the finished tree and decides from the raw bytes whether the text was
 * UTF-8, so it must run after parsing and only once per document.
 */
#include "XmlInput.h"

#include "GbkText.h"
#include "Paths.h"

#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

// Appends kPadding zero bytes, so that a parser looking up to that far past the end still reads
// inside the string's own buffer.
std::string CXmlInput::Padded(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size() + kPadding);
    text.append(bytes);
    text.append(kPadding, '\0');
    return text;
}

// Counts open elements in one flat scan without building anything. An element a holding a
// self-closed b and an ordinary c answers 2: a makes 1, b adds nothing, c makes 2.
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
        // last keeps the latest non-blank character outside quotes, so a slash inside an attribute
        // value does not make the tag look self-closed.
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
        // For an unclosed tag this leaves i one past the end, where the next find answers npos and
        // the scan stops.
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
            // Stops at zero, so stray closing tags cannot build up credit that hides later
            // nesting.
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
    // Must come before Parse: TinyXML descends into child elements by recursion, so the depth of
    // the input decides how much stack it takes.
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
    // Naming the encoding keeps TinyXML from picking one by the byte order mark or the
    // declaration.
    return ParseWith(document, bytes, TIXML_ENCODING_LEGACY);
}


namespace {

// The encoding named by the XML declaration at the start of the text, lower case;
// empty when there is no declaration or it names none.
std::string DeclaredEncoding(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n')) ++at;
    if (text.substr(at, 5) != "<?xml") return {};
    const std::size_t end = text.find("?>", at);
    // Without a closing mark the rest of the text counts as the declaration.
    const std::string_view declaration = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    const std::size_t name = declaration.find("encoding");
    if (name == std::string_view::npos) return {};
    std::size_t p = name + 8;
    while (p < declaration.size() && (declaration[p] == ' ' || declaration[p] == '=')) ++p;
    if (p >= declaration.size() || (declaration[p] != '"' && declaration[p] != '\'')) return {};
    // The value must end with the same kind of quote that opened it; otherwise no encoding is
    // reported.
    const std::size_t close = declaration.find(declaration[p], p + 1);
    if (close == std::string_view::npos) return {};
    return gbk::ToLower(declaration.substr(p + 1, close - p - 1));
}

std::string ToGbk(const char* text) { return gbk::FromUtf8(text ? text : ""); }

}  // namespace

// Checks lead bytes and their continuation bytes; empty text passes. The GBK pair D6 D0 fails: D6
// announces two bytes, but D0 is not in the range 80 to BF.
bool CXmlInput::IsValidUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const std::size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        // C0 and C1 could only start overlong forms of ASCII characters; the last test catches a
        // sequence cut off by the end.
        if (n == 0 || (n == 2 && c < 0xC2) || i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

// A byte order mark outranks the declaration, and a known declared name is believed without
// looking at the bytes. Any other name is treated like none.
bool CXmlInput::IsUtf8(std::string_view raw) {
    if (raw.substr(0, 3) == "\xEF\xBB\xBF") return true;
    const std::string encoding = DeclaredEncoding(raw);
    if (encoding == "gb2312" || encoding == "gbk" || encoding == "gb18030" || encoding == "cp936") return false;
    if (encoding == "utf-8" || encoding == "utf8") return true;
    // Undeclared: the XML default is UTF-8; bytes that are not UTF-8 can only be the
    // system's own code page.
    return IsValidUtf8(raw);
}

// Answers whether the text was converted. rawBytes must be what the document was parsed from,
// since the tree itself no longer tells its encoding. Declarations and unknown nodes keep their
// text.
bool CXmlInput::ToSystemCodePage(TiXmlDocument& document, std::string_view rawBytes) {
    if (!IsUtf8(rawBytes)) return false;
    // Walked without recursion: a hostile file nests as deep as it likes.
    TiXmlNode* node = document.FirstChild();
    while (node) {
        if (TiXmlElement* element = node->ToElement()) {
            element->SetValue(ToGbk(element->Value()));
            for (TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
                a->SetName(ToGbk(a->Name()));
                a->SetValue(ToGbk(a->Value()));
            }
        } else if (node->ToText() || node->ToComment()) {
            node->SetValue(ToGbk(node->Value()));
        }
        // Children first, then the next sibling, else the sibling of the nearest ancestor that has
        // one; climbing as far as the document ends the walk.
        if (node->FirstChild()) {
            node = node->FirstChild();
            continue;
        }
        while (node && !node->NextSibling()) node = node->Parent() == &document ? nullptr : node->Parent();
        if (node) node = node->NextSibling();
    }
    return true;
}

bool CXmlInput::ParseAsGbk(TiXmlDocument& document, std::string_view bytes) {
    // The conversion runs even when parsing failed, so whatever nodes were built are in GBK too;
    // the answer reports the parse alone.
    const bool parsed = Parse(document, bytes);
    ToSystemCodePage(document, bytes);
    return parsed;
}

bool CXmlInput::LoadFileAsGbk(TiXmlDocument& document, const std::string& gbkPath) {
    std::string bytes;
    const bool loaded = LoadBytes(document, gbkPath, bytes);
    // If the file could not be opened, bytes is empty and the document has no nodes, so nothing is
    // converted.
    ToSystemCodePage(document, bytes);
    return loaded;
}

bool CXmlInput::LoadFile(TiXmlDocument& document, const std::string& gbkPath) {
    std::string bytes;
    return LoadBytes(document, gbkPath, bytes);
}

// Hands the file's unfolded bytes back through bytes for the encoding test; they stay as the
// caller passed them when the file cannot be opened.
bool CXmlInput::LoadBytes(TiXmlDocument& document, const std::string& gbkPath, std::string& bytes) {
    document.Clear();
    // TinyXML keeps the first error set, so one left from an earlier use would mask the errors set
    // below.
    document.ClearError();
    document.SetValue(paths::ToFsPath(gbkPath).string());
    std::ifstream in(paths::ToFsPath(gbkPath), std::ios::binary);
    if (!in) {
        document.SetError(TiXmlBase::TIXML_ERROR_OPENING_FILE, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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
            // Skips the line feed of a pair, so CR LF gives one line end and not two.
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        } else {
            folded += bytes[i];
        }
    }
    return Parse(document, folded);
}
