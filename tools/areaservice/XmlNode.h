#pragma once
// A small XML reader for the stand-in: the service's requests read as a tree of
// elements with their text. It knows what the documents use: a declaration,
// elements without attributes of interest, text with the predefined entities,
// comments. GBK text passes through as bytes ('<' and '&' are never trail bytes).
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CXmlNode {
public:
    // The root element, or none when the text is not a well-formed document.
    static std::unique_ptr<CXmlNode> Parse(std::string_view text);

    const std::string& Name() const { return m_name; }
    // The element's own text, entities resolved (text around child elements joined).
    const std::string& Text() const { return m_text; }
    const std::vector<std::unique_ptr<CXmlNode>>& Children() const { return m_children; }
    // The first child of that name, or none.
    const CXmlNode* Child(std::string_view name) const;
    // The text of the first child of that name; empty when there is none.
    std::string ChildText(std::string_view name) const;
    std::vector<const CXmlNode*> ChildrenNamed(std::string_view name) const;

private:
    std::string m_name;
    std::string m_text;
    std::vector<std::unique_ptr<CXmlNode>> m_children;

    friend class CXmlParser;
};

// Text with '&', '<' and '>' written as the documents write them.
std::string XmlText(std::string_view text);
