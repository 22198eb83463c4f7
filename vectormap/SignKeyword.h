#pragma once
// The keyword search of the sign dialogs: exact names, or a fuzzy match that cuts the
// keyword into 2-byte pieces (a Chinese character each) and counts the pieces found
// in a sign's name. Only ASCII letters change case; double-byte characters stay.
#include <list>
#include <string>
#include <vector>

#include "MapRecords.h"

class CSignKeyword {
public:
    // english: both texts compared in lower case, as with the English interface.
    CSignKeyword(const std::string& keyword, bool english);

    const std::string& Keyword() const { return m_strKeyword; }
    // Counts the pieces found in the name, records them in the sign (pieces found and
    // the offset in the keyword of the first piece found) and tells whether at least
    // two were found.
    bool Match(CMapSign& sign) const;
    bool EqualsName(const std::string& name) const;

    // Signs of the list whose name equals the keyword, in list order.
    std::vector<const CMapSign*> ExactSearch(const std::list<CMapSign>& signs) const;
    // Signs whose category is switched on (switches[category], 1 to 17) and that
    // match, most pieces first, then the earliest first piece; list order otherwise.
    std::vector<const CMapSign*> FuzzySearch(std::list<CMapSign>& signs, const bool switches[18]) const;

private:
    std::string m_strKeyword;
    bool m_bEnglish;
};
