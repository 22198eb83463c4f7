#pragma once
// A vehicle rule: which vehicles, which areas (inside or outside), which days and hours.
#include <ctime>
#include <list>
#include <string>

class CVehicleRule {
public:
    // Rulecycle codes that travel as words.
    static constexpr int kCycleWeek = 50;
    static constexpr int kCycleMonth = 51;
    static constexpr int kCycleEveryDay = 52;

    const std::string& GetName() const { return m_strRuleName; }
    void SetName(const std::string& name) { m_strRuleName = name; }
    void SetModified(bool modified = true) { m_bModified = modified; }
    bool IsModified() const { return m_bModified; }

    // Replaces the first entry equal to the old name (case-insensitive) by the new
    // name at the head of the list.
    void RenameArea(const std::string& newName, const std::string& oldName);
    bool HasArea(const std::string& name) const;
    void RemoveArea(const std::string& name);

    void ReadXml(const std::string& text);
    std::string WriteXml();
    std::string GetDbAction() const;

    bool m_bModified = false;
    bool m_bDeleted = false;
    std::string m_strDbAction;
    std::string m_strVehicleRuleId;
    std::string m_strRuleName;
    int m_nRuleType = 0;  // 0: the rule names no areas
    int m_nRuleStatus = 0;
    std::string m_strRuleRemark;
    std::list<std::string> m_vehicles;
    int m_nInArea = 1;  // held inverted: 0 stands for IsInArea "true"
    std::list<std::string> m_areas;
    std::string m_strExpStartDay;
    std::string m_strExpEndDay;
    int m_nRuleCycle = 0;
    std::string m_strCheckDay;
    std::string m_strCycleStartDay;
    std::string m_strStartTime;
    std::string m_strEndTime;
};

// The rule dialog's readings of the stored texts: a "YYYY-MM-DD" date at 00:00:00
// local time (any other text: now), and the hours and minutes of "HH:MM:SS" (0 for
// any other text).
std::time_t ParseRuleDate(const std::string& text);
int ParseRuleHour(const std::string& text);
int ParseRuleMinute(const std::string& text);
