#include "GridCell.h"

#include "GdiObjects.h"
#include "GridCtrl.h"
#include "InPlaceEdit.h"
#include "Log.h"

#include <cstring>
#include <map>
#include <memory>

IMPLEMENT_DYNCREATE(CGridCell, CGridCellBase)

namespace {
constexpr DWORD kEsLeft = 0x0000;
constexpr DWORD kEsCenter = 0x0001;
constexpr DWORD kEsRight = 0x0002;
}  // namespace

CGridCell::CGridCell() { CGridCell::Reset(); }

CGridCell::~CGridCell() = default;

void CGridCell::Reset() {
    CGridCellBase::Reset();
    m_strText.clear();
    m_nImage = -1;
    m_nFormat = static_cast<DWORD>(-1);
    m_nMargin = static_cast<UINT>(-1);
    m_lParam = 0;
    m_pGrid = nullptr;
    m_bEditing = FALSE;
    m_pEditWnd = nullptr;
    m_crFgClr = CLR_DEFAULT;
    m_crBkClr = CLR_DEFAULT;
    m_plfFont.reset();
}

void CGridCell::SetFont(const LOGFONT* plf) {
    if (!plf) {
        m_plfFont.reset();
        return;
    }
    if (!m_plfFont) m_plfFont = std::make_unique<LOGFONT>();
    std::memcpy(m_plfFont.get(), plf, sizeof(LOGFONT));
}

LOGFONT* CGridCell::GetFont() const {
    if (m_plfFont) return m_plfFont.get();
    CGridCellBase* pDefaultCell = GetDefaultCell();
    return pDefaultCell ? pDefaultCell->GetFont() : nullptr;
}

CFont* CGridCell::SharedFontFor(const LOGFONT& lf) {
    // Fonts are made on the UI thread only; one object per distinct description.
    static std::map<std::string, std::unique_ptr<CFont>> cache;
    std::string key(reinterpret_cast<const char*>(&lf), sizeof(LOGFONT));
    auto it = cache.find(key);
    if (it != cache.end()) return it->second.get();
    auto font = std::make_unique<CFont>();
    if (!font->CreateFontIndirect(&lf)) {
        CLog::LogString(0, "CGridCell::GetFontObject CreateFontIndirect failed");
        return nullptr;
    }
    return cache.emplace(std::move(key), std::move(font)).first->second.get();
}

CFont* CGridCell::GetFontObject() const {
    if (!m_plfFont) {
        CGridCellBase* pDefaultCell = GetDefaultCell();
        return pDefaultCell ? pDefaultCell->GetFontObject() : nullptr;
    }
    return SharedFontFor(*m_plfFont);
}

DWORD CGridCell::GetFormat() const {
    if (m_nFormat == static_cast<DWORD>(-1)) {
        CGridCellBase* pDefaultCell = GetDefaultCell();
        return pDefaultCell ? pDefaultCell->GetFormat() : 0;
    }
    return m_nFormat;
}

UINT CGridCell::GetMargin() const {
    if (m_nMargin == static_cast<UINT>(-1)) {
        CGridCellBase* pDefaultCell = GetDefaultCell();
        return pDefaultCell ? pDefaultCell->GetMargin() : 0;
    }
    return m_nMargin;
}

BOOL CGridCell::Edit(int nRow, int nCol, CRect rect, CPoint, UINT nID, UINT nChar) {
    if (m_bEditing) {
        // A character typed while the editor opens (the trail byte of a double-byte one).
        if (auto* pEdit = dynamic_cast<CGridInPlaceEdit*>(m_pEditWnd)) pEdit->TypeChar(nChar);
        return TRUE;
    }
    DWORD dwStyle = kEsLeft;
    if (GetFormat() & DT_RIGHT)
        dwStyle = kEsRight;
    else if (GetFormat() & DT_CENTER)
        dwStyle = kEsCenter;
    auto& services = CGridCtrl::GetServices();
    if (!m_pGrid || !services.createInPlaceEdit) return FALSE;
    m_bEditing = TRUE;
    m_pEditWnd = services.createInPlaceEdit(m_pGrid, rect, dwStyle, nID, nRow, nCol, m_strText, nChar);
    if (!m_pEditWnd) m_bEditing = FALSE;
    return m_bEditing;
}

void CGridCell::EndEdit() {
    auto& services = CGridCtrl::GetServices();
    if (m_pEditWnd && services.endInPlaceEdit) services.endInPlaceEdit(m_pEditWnd);
}

void CGridCell::OnEndEdit() {
    m_pEditWnd = nullptr;
    m_bEditing = FALSE;
}
