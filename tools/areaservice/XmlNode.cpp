/*
 * Reads an XML text into a tree of nodes by recursive descent, and escapes text for writing. Parse
 * runs a parser over a view of the text; Document steps over what precedes the root, Element calls
 * itself for nested elements, and one position, m_pos, moves forward through it all. A failure at
 * any depth comes back as a null pointer, so a caller gets a whole tree or none. The lookups
 * return pointers into that tree, which last as long as its root.
 */
#include "XmlNode.h"

class CXmlParser {
public:
    explicit CXmlParser(std::string_view text) : m_text(text) {}

    std::unique_ptr<CXmlNode> Document() {
        SkipMisc();
        if (!Peek("<") || Peek("</")) return nullptr;
        auto root = Element(0);
        if (!root) return nullptr;
        SkipMisc();
        // Anything but blanks, comments or processing instructions after the root makes the
        // document invalid. The move is needed because a conditional expression would otherwise
        // try to copy root.
        return m_pos == m_text.size() ? std::move(root) : nullptr;
    }

private:
    // Bounds the recursion, and so the stack; the root is depth 0, so 65 levels are read and the
    // next one fails the parse.
    static constexpr int kMaxDepth = 64;
    std::string_view m_text;
    std::size_t m_pos = 0;

    bool Peek(std::string_view s) const { return m_text.substr(m_pos).starts_with(s); }
    bool Skip(std::string_view open, std::string_view close) {
        if (!Peek(open)) return false;
        std::size_t end = m_text.find(close, m_pos + open.size());
        // An unterminated comment leaves m_pos where it was; Element then sees '!' where a name
        // should start and refuses the document.
        if (end == std::string_view::npos) return false;
        m_pos = end + close.size();
        return true;
    }
    void SkipBlanks() {
        while (m_pos < m_text.size() && (m_text[m_pos] == ' ' || m_text[m_pos] == '\t' || m_text[m_pos] == '\r' ||
                                         m_text[m_pos] == '\n'))
            ++m_pos;
    }
    void SkipMisc() {
        for (;;) {
            SkipBlanks();
            if (Skip("<?", "?>") || Skip("<!--", "-->")) continue;
            return;
        }
    }
    static bool NameChar(char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
               c == '.' || c == ':';
    }
    std::string Name() {
        std::size_t start = m_pos;
        while (m_pos < m_text.size() && NameChar(m_text[m_pos])) ++m_pos;
        return std::string(m_text.substr(start, m_pos - start));
    }
    // Resolves one reference and steps past it, so the result is not read again: &amp;lt; becomes
    // the text &lt;. Other references, numeric ones included, fail the parse.
    bool Entity(std::string& out) {
        static const std::pair<std::string_view, char> kEntities[] = {
            {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
        for (auto& [name, c] : kEntities) {
            if (Peek(name)) {
                out += c;
                m_pos += name.size();
                return true;
            }
        }
        return false;
    }

    std::unique_ptr<CXmlNode> Element(int depth) {
        if (depth > kMaxDepth) return nullptr;
        ++m_pos;  // '<'
        auto node = std::make_unique<CXmlNode>();
        node->m_name = Name();
        if (node->m_name.empty()) return nullptr;
        // Attributes are not used by these documents; step over them.
        char quote = 0;
        // Quotes are tracked so that a '>' or '/' inside an attribute value does not end the tag.
        while (m_pos < m_text.size()) {
            char c = m_text[m_pos];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>' || c == '/') {
                break;
            }
            ++m_pos;
        }
        if (Peek("/>")) {
            m_pos += 2;
            return node;
        }
        if (!Peek(">")) return nullptr;
        ++m_pos;
        for (;;) {
            if (m_pos >= m_text.size()) return nullptr;
            if (Peek("</")) {
                m_pos += 2;
                if (Name() != node->m_name) return nullptr;
                SkipBlanks();
                if (!Peek(">")) return nullptr;
                ++m_pos;
                return node;
            }
            // Must come before the test for '<', since Element would find no name at the '!' or
            // '?' and fail the parse.
            if (Skip("<!--", "-->") || Skip("<?", "?>")) continue;
            if (Peek("<")) {
                auto child = Element(depth + 1);
                if (!child) return nullptr;
                node->m_children.push_back(std::move(child));
                continue;
            }
            if (m_text[m_pos] == '&') {
                if (!Entity(node->m_text)) return nullptr;
                continue;
            }
            node->m_text += m_text[m_pos++];
        }
    }
};

std::unique_ptr<CXmlNode> CXmlNode::Parse(std::string_view text) { return CXmlParser(text).Document(); }

const CXmlNode* CXmlNode::Child(std::string_view name) const {
    for (const auto& child : m_children)
        if (child->m_name == name) return child.get();
    return nullptr;
}

std::string CXmlNode::ChildText(std::string_view name) const {
    const CXmlNode* child = Child(name);
    return child ? child->m_text : std::string();
}

std::vector<const CXmlNode*> CXmlNode::ChildrenNamed(std::string_view name) const {
    std::vector<const CXmlNode*> found;
    for (const auto& child : m_children)
        if (child->m_name == name) found.push_back(child.get());
    return found;
}

// Quotes stay as they are, so the result fits element text, not attribute values.
std::string XmlText(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else out += c;
    }
    return out;
}
