#pragma once
// Reading the child elements of the geographic-information file: a missing
// element or one without text reads as an empty text or 0.
#include <string>

class TiXmlElement;

namespace gisxml {

std::string Text(const TiXmlElement* parent, const char* name);
int Int(const TiXmlElement* parent, const char* name);
double Double(const TiXmlElement* parent, const char* name);
// The first "<item>" element under "<list>" of the parent, null when either is missing.
const TiXmlElement* FirstItem(const TiXmlElement* parent, const char* list, const char* item);

}  // namespace gisxml
