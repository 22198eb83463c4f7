#pragma once
// The text of Quillon's XML files as GBK. TinyXML hands back the document's own
// bytes; a document in UTF-8 (CXmlInput::IsUtf8) is converted, and written back in
// UTF-8; one in the system's code page is taken as it stands.
#include <string>
#include <string_view>

class TiXmlElement;

class CXmlText {
public:
    // utf8: CXmlInput::IsUtf8 of the file's bytes.
    explicit CXmlText(bool utf8 = false) : m_bUtf8(utf8) {}
    std::string ToGbk(std::string_view documentText) const;
    std::string FromGbk(std::string_view gbkText) const;
    // The concatenated text children of an element, as GBK.
    std::string ElementText(const TiXmlElement* element) const;

private:
    bool m_bUtf8;
};
