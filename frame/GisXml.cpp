/*
 * Null-tolerant helpers over TinyXML: Int and Double convert what Text returns, so absent elements
 * need no check by the caller.
 */
#include "GisXml.h"

#include <tinyxml.h>

#include <cstdlib>

namespace gisxml {

std::string Text(const TiXmlElement* parent, const char* name) {
    // GetText gives null unless the element's first child is a text node, hence the second null
    // test.
    const TiXmlElement* child = parent ? parent->FirstChildElement(name) : nullptr;
    const char* text = child ? child->GetText() : nullptr;
    return text ? text : "";
}

int Int(const TiXmlElement* parent, const char* name) { return std::atoi(Text(parent, name).c_str()); }

double Double(const TiXmlElement* parent, const char* name) { return std::atof(Text(parent, name).c_str()); }

const TiXmlElement* FirstItem(const TiXmlElement* parent, const char* list, const char* item) {
    const TiXmlElement* l = parent ? parent->FirstChildElement(list) : nullptr;
    return l ? l->FirstChildElement(item) : nullptr;
}

}  // namespace gisxml
