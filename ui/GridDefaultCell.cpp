#include "GridDefaultCell.h"

#include "DC.h"
#include "SysColors.h"

#include <string_view>

IMPLEMENT_DYNCREATE(CGridDefaultCell, CGridCell)

CGridDefaultCell::CGridDefaultCell() {
    m_nFormat = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS;
    NONCLIENTMETRICS ncm{};
    ncm.cbSize = sizeof(NONCLIENTMETRICS);
    if (SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof(NONCLIENTMETRICS), &ncm, 0)) SetFont(&ncm.lfMessageFont);
}

CGridDefaultCell::~CGridDefaultCell() = default;

void CGridDefaultCell::SetFont(const LOGFONT* plf) {
    if (!plf) return;
    m_Font.DeleteObject();
    m_Font.CreateFontIndirect(plf);
    CGridCell::SetFont(plf);

    CDC dc;
    CBitmap bmp;
    if (!dc.CreateCompatibleDC(nullptr) || !bmp.CreateCompatibleBitmap(&dc, 1, 1)) {
        SetMargin(3);
        SetWidth(40);
        SetHeight(16);
        return;
    }
    dc.SelectObject(&bmp);
    CFont* pOldFont = dc.SelectObject(&m_Font);
    SetMargin(static_cast<UINT>(dc.GetTextExtent(std::string_view(" ")).cx));
    const CSize size = dc.GetTextExtent(std::string_view(" XXXXXXXXXXXX "));
    m_nWidth = size.cx;
    m_nHeight = size.cy * 3 / 2;
    dc.SelectObject(pOldFont);
}

CFont* CGridDefaultCell::GetFontObject() const { return m_Font.GetSafeHandle() ? &m_Font : nullptr; }
