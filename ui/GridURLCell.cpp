#include "GridURLCell.h"

#include "GbkText.h"
#include "GdiObjects.h"
#include "GridCtrl.h"
#include "Log.h"
#include "SysColors.h"

IMPLEMENT_DYNCREATE(CGridURLCell, CGridCell)

CGridURLCell::CGridURLCell() : m_clrUrl(GetSysColor(COLOR_HIGHLIGHT)) {}

std::string CGridURLCell::FindUrl(const std::string& text) {
    // A word that begins with the scheme; the word ends at a blank or a control byte.
    for (std::size_t start = 0; start < text.size();) {
        while (start < text.size() && static_cast<unsigned char>(text[start]) <= ' ') ++start;
        std::size_t end = start;
        while (end < text.size() && static_cast<unsigned char>(text[end]) > ' ') ++end;
        const std::string word = text.substr(start, end - start);
        std::string lower = word;
        for (char& c : lower)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        for (const char* scheme : {"http://", "https://"}) {
            const std::size_t n = std::char_traits<char>::length(scheme);
            if (lower.compare(0, n, scheme) != 0 || lower.size() <= n) continue;
            // A host must follow, made of plain ASCII: nothing a launcher could read as an option or a file.
            const char first = lower[n];
            const bool hostOk = (first >= 'a' && first <= 'z') || (first >= '0' && first <= '9') || first == '[';
            bool ascii = true;
            for (unsigned char c : word) ascii = ascii && c < 0x80 && c != '"' && c != '\'' && c != '`';
            if (hostOk && ascii) return word;
        }
        start = end;
    }
    return {};
}

BOOL CGridURLCell::Draw(CDC* pDC, int nRow, int nCol, CRect rect, BOOL bEraseBkgnd) {
    if (!IsSelected() && HasUrl(GetText())) {
        const COLORREF old = m_crFgClr;
        m_crFgClr = m_clrUrl;
        const BOOL result = CGridCell::Draw(pDC, nRow, nCol, rect, bEraseBkgnd);
        m_crFgClr = old;
        m_Rect = rect;
        return result;
    }
    m_Rect = rect;
    return CGridCell::Draw(pDC, nRow, nCol, rect, bEraseBkgnd);
}

BOOL CGridURLCell::OverURL(CPoint&, std::string& strURL) {
    strURL = FindUrl(GetText());
    return !strURL.empty();
}

void CGridURLCell::OnClick(CPoint PointCellRelative) {
    std::string strURL;
    if (!m_bLaunchUrl || !OverURL(PointCellRelative, strURL)) return;
    auto& services = CGridCtrl::GetServices();
    if (!services.openUrl || !services.openUrl(strURL))
        CLog::LogString(0, "CGridURLCell::OnClick the address could not be opened");
}

BOOL CGridURLCell::OnSetCursor() {
    if (m_bLaunchUrl && HasUrl(GetText())) {
        SetCursor(LoadStandardCursor(IDC_HAND));
        return TRUE;
    }
    return CGridCell::OnSetCursor();
}
