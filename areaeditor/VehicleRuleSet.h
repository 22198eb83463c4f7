#pragma once
// The company's vehicle rules by name.
#include "VehicleRule.h"

#include <map>
#include <memory>
#include <string>

class CVehicleRuleSet {
public:
    using RuleMap = std::map<std::string, std::unique_ptr<CVehicleRule>>;

    std::unique_ptr<CVehicleRule> NewRule() const { return std::make_unique<CVehicleRule>(); }
    // Files the rule under its name (replacing one of the same name).
    void AddRule(std::unique_ptr<CVehicleRule> rule);
    // Takes the rule out; the caller keeps it.
    std::unique_ptr<CVehicleRule> RemoveRule(const std::string& name);
    // The rule's name when free, else the name followed by 0, 1, 2 ..., the first free.
    std::string MakeRuleName(const CVehicleRule& rule) const;
    CVehicleRule* FindRule(const std::string& name) const;
    const RuleMap& GetRules() const { return m_rules; }

    void RenameAreaInRules(const std::string& newName, const std::string& oldName);
    void RemoveAreaFromRules(const std::string& name);
    CVehicleRule* FindRuleUsingArea(const std::string& name) const;

    void RemoveAll() { m_rules.clear(); }
    void AddFromXml(const std::string& text);
    std::string WriteXml();

    bool IsModified() const { return m_bModified; }
    void SetModified(bool modified) { m_bModified = modified; }

private:
    bool m_bModified = false;
    RuleMap m_rules;
};
