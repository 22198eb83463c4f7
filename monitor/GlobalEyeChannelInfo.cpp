/*
 * Turns an XML list of vehicles into a map keyed by vehicle ID, from a file or from a string. Both
 * entry points differ just in how they load the document and share ReadDocument for the rest.
 */
#include "GlobalEyeChannelInfo.h"

#include "XmlInput.h"

#include <tinyxml.h>

namespace {

std::string ElementText(const TiXmlElement* element) {
    // Looks at the first child node alone: if that is a comment or an element, the result is ""
    // even when text follows.
    const TiXmlNode* first = element ? element->FirstChild() : nullptr;
    return first && first->ToText() ? std::string(first->Value()) : std::string();
}

std::map<std::string, CGlobalEyeChannelInfo> ReadDocument(const TiXmlDocument& doc) {
    std::map<std::string, CGlobalEyeChannelInfo> out;
    const TiXmlElement* root = doc.RootElement();
    if (!root) return out;
    for (const TiXmlElement* v = root->FirstChildElement("Vehicle"); v; v = v->NextSiblingElement("Vehicle")) {
        const TiXmlElement* id = v->FirstChildElement("VehicleID");
        const TiXmlElement* user = v->FirstChildElement("UserName");
        const TiXmlElement* pass = v->FirstChildElement("PassWord");
        // Tests that the elements exist, not that they hold text; an empty element passes and
        // gives "".
        if (!id || !user || !pass) continue;
        CGlobalEyeChannelInfo info;
        info.m_strVehicleID = ElementText(id);
        info.m_strUserName = ElementText(user);
        info.m_strPassWord = ElementText(pass);
        int n = 0;
        // Counts Channel elements, including those without a DeviceID, so positions hold: if the
        // second lacks one, [1] stays "" and the third goes to [2]. Elements after the 32nd are
        // ignored.
        for (const TiXmlElement* ch = v->FirstChildElement("Channel"); ch && n < CGlobalEyeChannelInfo::kChannels;
             ch = ch->NextSiblingElement("Channel"), ++n) {
            info.m_strChannels[n] = ElementText(ch->FirstChildElement("DeviceID"));
        }
        out.emplace(info.m_strVehicleID, std::move(info));
    }
    return out;
}

}  // namespace

std::map<std::string, CGlobalEyeChannelInfo> CGlobalEyeChannelInfo::ReadFile(const std::string& path) {
    TiXmlDocument doc;
    if (!CXmlInput::LoadFile(doc, path)) return {};
    return ReadDocument(doc);
}

std::map<std::string, CGlobalEyeChannelInfo> CGlobalEyeChannelInfo::ReadText(const std::string& xml) {
    TiXmlDocument doc;
    if (!CXmlInput::Parse(doc, xml)) return {};
    return ReadDocument(doc);
}
