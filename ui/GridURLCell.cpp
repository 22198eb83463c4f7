#include "GridURLCell.h"

#include "GbkText.h"
#include "GdiObjects.h"
#include "GridCtrl.h"
#include "Log.h"
#include "SysColors.h"

#include <algorithm>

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
        const COLORREF old = CGridCell::GetTextClr();
        CGridCell::SetTextClr(m_clrUrl);
        const BOOL result = CGridCell::Draw(pDC, nRow, nCol, rect, bEraseBkgnd);
        CGridCell::SetTextClr(old);
        m_Rect = rect;
        return result;
    }
    m_Rect = rect;
    return CGridCell::Draw(pDC, nRow, nCol, rect, bEraseBkgnd);
}

BOOL CGridURLCell::OverURL(CPoint& pt, std::string& strURL) {
    strURL.clear();
    const std::string text = GetText();
    if (text.empty()) return FALSE;
    const int w = GetTextExtent(text.c_str()).cx;
    const int n = static_cast<int>(text.size());
    if (w <= 0) return FALSE;
    // The point in grid coordinates, and the left edge of the drawn text.
    const int x = pt.x + m_Rect.left;
    int textLeft;
    const DWORD format = GetFormat();
    if (format & DT_RIGHT) {
        textLeft = m_Rect.right - w;
        if (x < textLeft) return FALSE;
    } else if (format & DT_CENTER) {
        const int centre = (m_Rect.left + m_Rect.right) / 2;
        textLeft = centre - w / 2;
        if (x < centre - w / 2 || x > centre + w / 2) return FALSE;
    } else {
        textLeft = m_Rect.left;
        if (x > m_Rect.left + w) return FALSE;
    }
    const int offset = x - textLeft;
    if (offset < 1) return FALSE;
    const double charWidth = static_cast<double>(w) / n;
    const std::size_t index = std::min<std::size_t>(static_cast<std::size_t>(offset / charWidth), text.size() - 1);
    // The word under the pointer: up to the next blank, from after the blank before it.
    std::string word = text;
    const std::size_t end = word.find(' ', index);
    if (end != std::string::npos) word.erase(end);
    const std::size_t start = word.rfind(' ');
    if (start != std::string::npos) word.erase(0, start + 1);
    // Only a word that is itself a checked http or https address is a link.
    if (FindUrl(word) != word) return FALSE;
    strURL = word;
    return TRUE;
}

void CGridURLCell::OnClick(CPoint PointCellRelative) {
    std::string strURL;
    if (!m_bLaunchUrl || !OverURL(PointCellRelative, strURL)) return;
    auto& services = CGridCtrl::GetServices();
    if (!services.openUrl || !services.openUrl(strURL))
        CLog::LogString(0, "CGridURLCell::OnClick the address could not be opened");
}

BOOL CGridURLCell::OnSetCursor() {
    if (m_bLaunchUrl && m_pGrid && m_pGrid->GetSafeHwnd()) {
        CPoint pt;
        GetCursorPos(&pt);
        m_pGrid->ScreenToClient(&pt);
        pt.x -= m_Rect.left;
        pt.y -= m_Rect.top;
        std::string strURL;
        if (OverURL(pt, strURL)) {
            SetCursor(LoadStandardCursor(IDC_HAND));
            return TRUE;
        }
    }
    return CGridCell::OnSetCursor();
}
