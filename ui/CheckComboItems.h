#pragma once
// The entries of a check combo box: a flat list of (text, id, level) entries in
// tree order, where an entry's parent is the nearest earlier entry one level up.
// Checking an entry checks everything below it; a group is checked exactly when
// all its children are.
#include "Object.h"

#include <string>
#include <utility>
#include <vector>

class CCheckComboItems : public CObject {
public:
    struct Entry {
        std::string text;
        int id = -1;  // -1: no check box (groups, the root)
        int level = 0;
        BOOL checked = FALSE;
        BOOL hasCheck = FALSE;
    };

    void AddItem(const std::string& text, int id, int level);
    void CheckAll(BOOL bCheck);
    BOOL GetCheck(int id) const;
    BOOL GetCheckAt(int index) const;
    void SetCheck(int id, BOOL bCheck);
    // Sets an entry by index and propagates from it.
    void SetCheckAt(int index, BOOL bCheck);
    void Propagate(int index);
    // "(A,B)" of the checked entries' names (text up to the first "("); the second
    // entry's name alone when there are exactly two entries and the first is checked.
    std::string GetCheckedText();
    // "(0, 1)" of the checked entries' ids; empty when none.
    std::string GetCheckedIdList() const;

    int GetCount() const { return static_cast<int>(m_entries.size()); }
    const Entry& At(int index) const { return m_entries[static_cast<size_t>(index)]; }
    int GetDeepestLevel() const { return m_deepest; }
    void RemoveAll();
    // The names the last caption joined, each with an empty second text.
    const std::vector<std::pair<std::string, std::string>>& GetNames() const { return m_names; }

private:
    std::vector<Entry> m_entries;
    int m_deepest = 0;
    std::vector<std::pair<std::string, std::string>> m_names;
};
