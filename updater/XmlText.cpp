#include "XmlText.h"

#include "GbkText.h"

#include <tinyxml.h>

bool CXmlText::IsValidUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        std::size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        if (n == 0 || (n == 2 && c < 0xC2) || i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

bool CXmlText::IsUtf8(const TiXmlDocument& document, std::string_view rawBytes) {
    for (const TiXmlNode* node = document.FirstChild(); node; node = node->NextSibling()) {
        const TiXmlDeclaration* declaration = node->ToDeclaration();
        if (!declaration) continue;
        std::string encoding = gbk::ToLower(declaration->Encoding() ? declaration->Encoding() : "");
        if (encoding == "gb2312" || encoding == "gbk" || encoding == "gb18030" || encoding == "cp936") return false;
        if (encoding == "utf-8" || encoding == "utf8") return true;
        break;
    }
    // Undeclared: the XML default is UTF-8; bytes that are not UTF-8 can only be the
    // system's own code page.
    return IsValidUtf8(rawBytes);
}

std::string CXmlText::ToGbk(std::string_view text) const { return m_bUtf8 ? gbk::FromUtf8(text) : std::string(text); }

std::string CXmlText::FromGbk(std::string_view text) const { return m_bUtf8 ? gbk::ToUtf8(text) : std::string(text); }

std::string CXmlText::ElementText(const TiXmlElement* element) const {
    std::string text;
    if (!element) return text;
    for (const TiXmlNode* child = element->FirstChild(); child; child = child->NextSibling())
        if (const TiXmlText* t = child->ToText()) text += t->Value();
    return ToGbk(text);
}
