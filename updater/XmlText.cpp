/*
 * Converts between a document's own bytes and GBK; without the UTF-8 flag both directions return a
 * plain copy. ElementText joins the text first and converts it once.
 */
#include "XmlText.h"

#include "GbkText.h"

#include <tinyxml.h>

std::string CXmlText::ToGbk(std::string_view text) const { return m_bUtf8 ? gbk::FromUtf8(text) : std::string(text); }

std::string CXmlText::FromGbk(std::string_view text) const { return m_bUtf8 ? gbk::ToUtf8(text) : std::string(text); }

std::string CXmlText::ElementText(const TiXmlElement* element) const {
    std::string text;
    if (!element) return text;
    // Text inside nested elements is left out.
    for (const TiXmlNode* child = element->FirstChild(); child; child = child->NextSibling())
        if (const TiXmlText* t = child->ToText()) text += t->Value();
    return ToGbk(text);
}
