/*
 * Keeps the check state of a flat, tree-ordered list and builds the caption and id texts from it.
 * Changes to one entry pass through SetCheckAt to Propagate, which relies on children directly
 * following their parent.
 */
#include "CheckComboItems.h"

#include <algorithm>
#include <cstdio>

void CCheckComboItems::AddItem(const std::string& text, int id, int level) {
    Entry e;
    e.text = text;
    e.id = id;
    e.level = level;
    e.hasCheck = id != -1;
    m_entries.push_back(e);
    m_deepest = std::max(m_deepest, level);
}

void CCheckComboItems::RemoveAll() {
    m_entries.clear();
    m_names.clear();
    m_deepest = 0;
}

void CCheckComboItems::CheckAll(BOOL bCheck) {
    // Groups and the root are set as well, so no propagation is needed.
    for (Entry& e : m_entries) e.checked = bCheck;
}

BOOL CCheckComboItems::GetCheck(int id) const {
    for (const Entry& e : m_entries) {
        if (e.id == id) return e.checked;
    }
    return FALSE;
}

BOOL CCheckComboItems::GetCheckAt(int index) const {
    if (index < 0 || index >= GetCount()) return FALSE;
    return m_entries[static_cast<size_t>(index)].checked;
}

// The first entry with the id wins, and an unknown id changes nothing.
void CCheckComboItems::SetCheck(int id, BOOL bCheck) {
    for (int i = 0; i < GetCount(); ++i) {
        if (m_entries[static_cast<size_t>(i)].id == id) {
            SetCheckAt(i, bCheck);
            return;
        }
    }
}

void CCheckComboItems::SetCheckAt(int index, BOOL bCheck) {
    if (index < 0 || index >= GetCount()) return;
    m_entries[static_cast<size_t>(index)].checked = bCheck;
    Propagate(index);
}

void CCheckComboItems::Propagate(int index) {
    if (index < 0 || index >= GetCount()) return;
    const Entry& from = m_entries[static_cast<size_t>(index)];
    // The subtree is the run of deeper entries right after this one.
    for (size_t i = static_cast<size_t>(index) + 1; i < m_entries.size() && m_entries[i].level > from.level; ++i)
        m_entries[i].checked = from.checked;
    // Works from the deepest level up, so each group is settled before its own parent counts it.
    // With x checked and y unchecked in group A, the first pass unchecks A, and the next unchecks
    // the root because of A.
    for (int level = m_deepest; level >= 1; --level) {
        int checked = 0, unchecked = 0;
        for (int i = GetCount() - 1; i >= 0; --i) {
            Entry& e = m_entries[static_cast<size_t>(i)];
            if (e.level == level) {
                (e.checked ? checked : unchecked)++;
            } else if (e.level == level - 1) {
                // Scanning backwards, the counts hold exactly this entry's children. An entry
                // without children keeps its own check.
                if (checked + unchecked > 0) e.checked = unchecked == 0;
                checked = unchecked = 0;
            }
        }
    }
}

std::string CCheckComboItems::GetCheckedText() {
    m_names.clear();
    if (m_entries.empty()) return std::string();
    auto nameOf = [](const std::string& text) {
        const size_t p = text.find('(');
        return p == std::string::npos ? text : text.substr(0, p);
    };
    // The root plus one entry: the name stands without brackets, and GetNames stays empty.
    if (m_entries.size() == 2 && m_entries[0].checked) return nameOf(m_entries[1].text);
    std::string joined;
    for (const Entry& e : m_entries) {
        if (!e.hasCheck || !e.checked) continue;
        const std::string name = nameOf(e.text);
        m_names.emplace_back(name, std::string());
        joined += name + ",";
    }
    if (joined.empty()) return joined;
    // Drops the comma after the last name.
    joined.pop_back();
    return "(" + joined + ")";
}

std::string CCheckComboItems::GetCheckedIdList() const {
    std::string list;
    for (const Entry& e : m_entries) {
        if (!e.hasCheck || !e.checked) continue;
        char buf[16];
        std::snprintf(buf, sizeof buf, "%d", e.id);
        if (!list.empty()) list += ", ";
        list += buf;
    }
    return list.empty() ? list : "(" + list + ")";
}
