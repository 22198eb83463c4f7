/*
 * Compares sign names with one keyword, whose case is settled once in the constructor. Exact
 * search asks for equality; fuzzy search lets Match count the 2-byte pieces of the keyword in each
 * name, leaves the counts in the sign and sorts by them. The results point into the caller's list,
 * which must outlive them.
 */
#include "SignKeyword.h"

#include <algorithm>
#include <cstdint>

#include "GbkText.h"

CSignKeyword::CSignKeyword(const std::string& keyword, bool english)
    : m_strKeyword(english ? gbk::ToLower(keyword) : gbk::ToUpper(keyword)), m_bEnglish(english) {}

bool CSignKeyword::EqualsName(const std::string& name) const {
    return (m_bEnglish ? gbk::ToLower(name) : name) == m_strKeyword;
}

bool CSignKeyword::Match(CMapSign& sign) const {
    std::string lowered;
    const std::string& name = m_bEnglish ? (lowered = gbk::ToLower(sign.name)) : sign.name;
    sign.piecesFound = 0;
    sign.firstPiece = -1;
    // An odd last byte belongs to no piece: a keyword of 5 bytes has 2 pieces.
    const std::size_t pieces = m_strKeyword.size() / 2;
    if (pieces <= 64) {
        // One walk over the name's character boundaries marks the pieces found there:
        // the trail byte of one character and the lead byte of the next are no
        // character of the keyword.
        std::uint64_t found = 0;
        for (std::size_t i = 0; i + 2 <= name.size(); i += gbk::CharLength(name, i))
            for (std::size_t p = 0; p < pieces; ++p)
                if (name[i] == m_strKeyword[2 * p] && name[i + 1] == m_strKeyword[2 * p + 1]) found |= 1ULL << p;
        // With pieces 1 and 3 found, piecesFound becomes 2 and firstPiece 2, the byte offset of
        // piece 1.
        for (std::size_t p = 0; p < pieces; ++p)
            if (found >> p & 1)
                if (sign.piecesFound++ == 0) sign.firstPiece = static_cast<int>(2 * p);
        return sign.piecesFound >= 2;
    }
    // More than 64 pieces do not fit the bit mask above, so each is searched for separately, with
    // the same counts as result.
    for (std::size_t at = 0; at + 2 <= m_strKeyword.size(); at += 2) {
        if (gbk::Find(name, std::string_view(m_strKeyword).substr(at, 2)) == std::string::npos) continue;
        if (sign.piecesFound++ == 0) sign.firstPiece = static_cast<int>(at);
    }
    return sign.piecesFound >= 2;
}

std::vector<const CMapSign*> CSignKeyword::ExactSearch(const std::list<CMapSign>& signs) const {
    std::vector<const CMapSign*> found;
    for (const auto& s : signs)
        if (EqualsName(s.name)) found.push_back(&s);
    return found;
}

std::vector<const CMapSign*> CSignKeyword::FuzzySearch(std::list<CMapSign>& signs, const bool switches[18]) const {
    std::vector<const CMapSign*> found;
    for (auto& s : signs) {
        // The range test comes before the lookup because the category is the index into switches,
        // which has 18 entries.
        if (s.category < 1 || s.category > 17 || s.category == 6 || !switches[s.category]) continue;
        if (Match(s)) found.push_back(&s);
    }
    std::stable_sort(found.begin(), found.end(), [](const CMapSign* a, const CMapSign* b) {
        if (a->piecesFound != b->piecesFound) return a->piecesFound > b->piecesFound;
        return a->firstPiece < b->firstPiece;
    });
    return found;
}
