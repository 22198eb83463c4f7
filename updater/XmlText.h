#pragma once
// The text of Quillon's XML files as GBK. TinyXML hands back the document's own
// bytes; a document in UTF-8 (declared so, or undeclared and valid UTF-8) is
// converted, one declared in GB2312, GBK or GB18030 is taken as it stands.
#include <string>
#include <string_view>

class TiXmlDocument;
class TiXmlElement;

class CXmlText {
public:
    // Decides from the declaration and the raw bytes of the file.
    static bool IsUtf8(const TiXmlDocument& document, std::string_view rawBytes);
    static bool IsValidUtf8(std::string_view bytes);

    explicit CXmlText(bool utf8 = false) : m_bUtf8(utf8) {}
    std::string ToGbk(std::string_view documentText) const;
    std::string FromGbk(std::string_view gbkText) const;
    // The concatenated text children of an element, as GBK.
    std::string ElementText(const TiXmlElement* element) const;

private:
    bool m_bUtf8;
};
