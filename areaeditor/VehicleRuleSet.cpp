/*
 * Owns the company's rules in a map keyed by name, each held by a unique_ptr. Rules enter through
 * AddRule, directly or from AddFromXml, and leave through RemoveRule, which hands ownership back
 * to the caller. Area changes walk the whole map, and WriteXml joins the rules' own elements under
 * one count.
 */
#include "VehicleRuleSet.h"

void CVehicleRuleSet::AddRule(std::unique_ptr<CVehicleRule> rule) {
    if (!rule) return;
    // The key is a copy of the name at filing time. A later SetName does not move the entry, so a
    // rename takes RemoveRule, SetName and AddRule.
    std::string name = rule->GetName();
    m_rules[name] = std::move(rule);
}

std::unique_ptr<CVehicleRule> CVehicleRuleSet::RemoveRule(const std::string& name) {
    auto it = m_rules.find(name);
    if (it == m_rules.end()) return nullptr;
    std::unique_ptr<CVehicleRule> rule = std::move(it->second);
    m_rules.erase(it);
    return rule;
}

std::string CVehicleRuleSet::MakeRuleName(const CVehicleRule& rule) const {
    const std::string& name = rule.GetName();
    if (!m_rules.count(name)) return name;
    // With "A" and "A0" taken, the result is "A1".
    for (unsigned long n = 0;; ++n) {
        std::string candidate = name + std::to_string(n);
        if (!m_rules.count(candidate)) return candidate;
    }
}

CVehicleRule* CVehicleRuleSet::FindRule(const std::string& name) const {
    auto it = m_rules.find(name);
    return it == m_rules.end() ? nullptr : it->second.get();
}

void CVehicleRuleSet::RenameAreaInRules(const std::string& newName, const std::string& oldName) {
    for (auto& [name, rule] : m_rules) rule->RenameArea(newName, oldName);
}

void CVehicleRuleSet::RemoveAreaFromRules(const std::string& name) {
    for (auto& [key, rule] : m_rules) rule->RemoveArea(name);
}

CVehicleRule* CVehicleRuleSet::FindRuleUsingArea(const std::string& name) const {
    for (const auto& [key, rule] : m_rules)
        if (rule->HasArea(name)) return rule.get();
    return nullptr;
}

void CVehicleRuleSet::AddFromXml(const std::string& text) {
    auto rule = std::make_unique<CVehicleRule>();
    rule->ReadXml(text);
    AddRule(std::move(rule));
}

std::string CVehicleRuleSet::WriteXml() {
    std::string rules;
    int count = 0;
    for (auto& [name, rule] : m_rules) {
        std::string element = rule->WriteXml();
        // A rule that writes no text is not counted either, so count matches the elements that
        // follow.
        if (element.empty()) continue;
        rules += element;
        ++count;
    }
    return "<VehicleRules>\r\n<count>" + std::to_string(count) + "</count>\r\n" + rules + "\r\n</VehicleRules>\r\n";
}
