/*
 * Converts a vehicle rule between the service's XML and its fields, and keeps its area list and
 * modified flag in step. ReadXml replaces the fields and clears the modified and deleted flags.
 * Later edits set them again, and WriteXml derives the database action from them, yielding text
 * only when there is something to save. The functions at the end turn the date and time strings
 * into numbers.
 */
#include "VehicleRule.h"

#include "DbAction.h"
#include "ElementScanner.h"
#include "GbkText.h"
#include "Time.h"

#include <algorithm>

namespace {

std::string Value(const std::string& text, const char* tag) {
    std::string value;
    GetTagValue(text, tag, value, 0);
    return XmlUnescape(value);
}

std::string Element(const char* tag, const std::string& value) {
    return std::string("<") + tag + ">" + XmlEscape(value) + "</" + tag + ">\r\n";
}

// The counterpart of the cycle branches in ReadXml: a cycle without a word is written as its
// number, so a numeric cycle from the service survives reading and saving.
std::string CycleText(int cycle) {
    switch (cycle) {
    case CVehicleRule::kCycleWeek: return "WEEK";
    case CVehicleRule::kCycleMonth: return "MONTH";
    case CVehicleRule::kCycleEveryDay: return "EVERYDAY";
    default: return std::to_string(cycle);
    }
}

auto FindNoCase(std::list<std::string>& list, const std::string& name) {
    return std::find_if(list.begin(), list.end(), [&](const std::string& s) { return gbk::EqualsNoCase(s, name); });
}

}  // namespace

// Matches without regard to case and moves the renamed area to the head: with A, B, C, renaming B
// to D gives D, A, C. An unknown name changes nothing and leaves the rule unmodified.
void CVehicleRule::RenameArea(const std::string& newName, const std::string& oldName) {
    auto it = FindNoCase(m_areas, oldName);
    if (it == m_areas.end()) return;
    m_areas.erase(it);
    m_areas.push_front(newName);
    // The service keeps the rule's areas by name: the rule goes with the next save.
    m_bModified = true;
}

bool CVehicleRule::HasArea(const std::string& name) const {
    return std::any_of(m_areas.begin(), m_areas.end(), [&](const std::string& s) { return gbk::EqualsNoCase(s, name); });
}

void CVehicleRule::RemoveArea(const std::string& name) {
    auto it = FindNoCase(m_areas, name);
    if (it == m_areas.end()) return;
    m_areas.erase(it);
    m_bModified = true;
}

// Worked out from the current state on each call, so the action read from the service does not
// decide what is saved.
std::string CVehicleRule::GetDbAction() const { return DeriveDbAction(m_bDeleted, m_strVehicleRuleId, m_bModified); }

void CVehicleRule::ReadXml(const std::string& text) {
    m_vehicles.clear();
    m_areas.clear();
    m_strDbAction = Value(text, "dbaction");
    m_strVehicleRuleId = Value(text, "vehicleRuleID");
    m_strRuleName = Value(text, "RuleName");
    m_nRuleStatus = ReadInt(Value(text, "RuleStatus"));
    m_nRuleType = ReadInt(Value(text, "RuleType"));
    m_strRuleRemark = Value(text, "Ruleremark");
    std::string value;
    // Each entry goes to the head: the lists hold the reply's order reversed, and a
    // save writes them back reversed again. The service has always seen that.
    for (long pos = 0; (pos = GetTagValue(text, "Rulevehicle", value, pos)) >= 0;)
        m_vehicles.push_front(XmlUnescape(value));
    // The field runs opposite to a truth value: 0 stands for inside. Only "true", in any case,
    // gives 0; a missing or different value gives 1. WriteXml turns it back the same way.
    m_nInArea = gbk::EqualsNoCase(Value(text, "IsInArea"), "true") ? 0 : 1;
    for (long pos = 0; (pos = GetTagValue(text, "Rulearea", value, pos)) >= 0;) m_areas.push_front(XmlUnescape(value));
    m_strExpStartDay = Value(text, "Ruleexp_startday");
    m_strExpEndDay = Value(text, "Ruleexp_endday");
    const std::string cycle = Value(text, "Rulecycle");
    if (cycle == "WEEK") m_nRuleCycle = kCycleWeek;
    else if (cycle == "MONTH") m_nRuleCycle = kCycleMonth;
    else if (cycle == "EVERYDAY") m_nRuleCycle = kCycleEveryDay;
    else m_nRuleCycle = ReadInt(cycle);
    m_strCycleStartDay = Value(text, "Rulecyclestartday");
    m_strCheckDay = Value(text, "Rulecheckday");
    m_strStartTime = Value(text, "Rulestarttime");
    m_strEndTime = Value(text, "Ruleendtime");
    // A rule just read matches the service, so both flags start cleared and only later edits make
    // it count as changed.
    m_bModified = false;
    m_bDeleted = false;
}

std::string CVehicleRule::WriteXml() {
    m_strDbAction = GetDbAction();
    // An empty action means there is nothing to save, and the caller gets an empty string instead
    // of an element.
    if (m_strDbAction.empty()) return {};
    std::string out = "<VehicleRule>\r\n";
    out += "<dbaction>" + m_strDbAction + "</dbaction>\r\n";
    out += Element("vehicleRuleID", m_strVehicleRuleId);
    out += Element("RuleName", m_strRuleName);
    out += "<RuleStatus>" + std::to_string(m_nRuleStatus) + "</RuleStatus>\r\n";
    out += "<RuleType>" + std::to_string(m_nRuleType) + "</RuleType>\r\n";
    out += Element("Ruleremark", m_strRuleRemark);
    out += "<Rulevehicles>\r\n<count>" + std::to_string(m_vehicles.size()) + "</count>\r\n";
    for (const std::string& v : m_vehicles) out += Element("Rulevehicle", v);
    out += "</Rulevehicles>\r\n";
    out += std::string("<IsInArea>") + (m_nInArea == 0 ? "true" : "false") + "</IsInArea>\r\n";
    // A rule of type 0 is sent with an empty area list even when m_areas still has entries; the
    // list in memory is kept.
    if (m_nRuleType != 0) {
        out += "<Ruleareas>\r\n<count>" + std::to_string(m_areas.size()) + "</count>\r\n";
        for (const std::string& a : m_areas) out += Element("Rulearea", a);
        out += "</Ruleareas>\r\n";
    } else {
        out += "<Ruleareas>\r\n<count>0</count>\r\n</Ruleareas>\r\n";
    }
    out += Element("Ruleexp_startday", m_strExpStartDay);
    out += Element("Ruleexp_endday", m_strExpEndDay);
    out += "<Rulecycle>" + CycleText(m_nRuleCycle) + "</Rulecycle>\r\n";
    out += Element("Rulecyclestartday", m_strCycleStartDay);
    out += Element("Rulecheckday", m_strCheckDay);
    out += Element("Rulestarttime", m_strStartTime);
    out += Element("Ruleendtime", m_strEndTime);
    out += "</VehicleRule>";
    return out;
}

namespace {

// Reads at most count digits and stops at the first other character, so "7:" gives 7 and a leading
// letter gives 0. The text must reach to pos + count; the callers ensure this by checking its
// length.
int Digits(const std::string& text, std::size_t pos, std::size_t count) {
    int value = 0;
    for (std::size_t i = pos; i < pos + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return value;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

}  // namespace

// Expects ten characters with the year, month and day at offsets 0, 5 and 8, whatever separates
// them. "2024-03-15" gives tm_year 124, tm_mon 2 and tm_mday 15. A text of another length,
// including an empty one, gives the current time.
std::time_t ParseRuleDate(const std::string& text) {
    if (text.size() != 10) return CTime::GetCurrentTime().GetTime();
    std::tm tm{};
    tm.tm_year = Digits(text, 0, 4) - 1900;
    tm.tm_mon = Digits(text, 5, 2) - 1;
    tm.tm_mday = Digits(text, 8, 2);
    // With -1, mktime itself decides whether daylight saving applies to that local date; a fixed 0
    // could shift the result by an hour.
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

// Both functions expect eight characters, so "08:30:00" gives 8 and 30. A text of another length
// counts as 0.
int ParseRuleHour(const std::string& text) { return text.size() == 8 ? Digits(text, 0, 2) : 0; }
int ParseRuleMinute(const std::string& text) { return text.size() == 8 ? Digits(text, 3, 2) : 0; }
