#pragma once
// Every text handed to TinyXML goes through here. TinyXML steps over a UTF-8
// character by the length its lead byte announces without looking for the end
// of the text, so a text that ends inside such a character makes it read past
// the terminating NUL; the texts given to it here carry enough NUL bytes after
// their end that no step can leave the buffer. TinyXML also reads each level of
// elements one call deeper on the stack, so a text nested past kMaxDepth levels
// is refused before it gets there.
#include <string>
#include <string_view>

class TiXmlDocument;

class CXmlInput {
public:
    // NUL bytes kept after the text: more than the longest step TinyXML takes at once.
    static constexpr std::size_t kPadding = 16;
    // Far beyond any document of the system; far below what a thread's stack holds.
    static constexpr int kMaxDepth = 1000;

    // Parses bytes (of any content, NULs included) into the document with
    // TinyXML's default encoding detection. Returns !document.Error(); a text
    // nested too deeply is an error of the document, TIXML_ERROR_PARSING_ELEMENT.
    static bool Parse(TiXmlDocument& document, std::string_view bytes);
    // The same with TinyXML's legacy encoding: the bytes stand for themselves.
    static bool ParseLegacy(TiXmlDocument& document, std::string_view bytes);
    // Reads the file at a GBK path and parses it as TiXmlDocument::LoadFile does
    // (line ends folded to "\n", an unreadable or empty file is an error of the
    // document). Returns !document.Error().
    static bool LoadFile(TiXmlDocument& document, const std::string& gbkPath);
    // The bytes followed by kPadding NUL bytes.
    static std::string Padded(std::string_view bytes);

    // TinyXML hands back the document's own bytes whatever its encoding. A document
    // is UTF-8 when it starts with the UTF-8 byte-order mark or declares UTF-8, or
    // when it declares no encoding (the XML default) and its bytes are valid UTF-8;
    // one declared in GB2312, GBK, GB18030 or CP936, or undeclared and not valid
    // UTF-8, is in the system's code page already.
    static bool IsUtf8(std::string_view rawBytes);
    static bool IsValidUtf8(std::string_view bytes);
    // When rawBytes (the document's file or reply) are UTF-8: every element name,
    // text, comment and attribute of the parsed document is converted to GBK, so a
    // reader sees the system's code page whatever the file's. Returns whether it
    // converted.
    static bool ToSystemCodePage(TiXmlDocument& document, std::string_view rawBytes);
    // Parse and LoadFile, then ToSystemCodePage.
    static bool ParseAsGbk(TiXmlDocument& document, std::string_view bytes);
    static bool LoadFileAsGbk(TiXmlDocument& document, const std::string& gbkPath);

    // The deepest nesting of elements in the text, counted as TinyXML reads tags
    // (comments, CDATA, declarations and quoted attribute values hold none).
    static int NestingDepth(std::string_view bytes);

private:
    // LoadFile, handing back the file's bytes as they were read.
    static bool LoadBytes(TiXmlDocument& document, const std::string& gbkPath, std::string& bytes);
};
