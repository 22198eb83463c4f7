/*
 * Stores a text cell's attributes and resolves the unset ones. Setters create the extra record
 * only when a value needs it; the format, margin and font getters fall back to the grid's default
 * cell, which takes a grid pointer to find. Editing runs through the grid's service callbacks:
 * Edit opens the editor, EndEdit asks for it to close, and OnEndEdit clears the cell's editing
 * state.
 */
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
// The same values as the Windows styles ES_LEFT, ES_CENTER and ES_RIGHT.
constexpr DWORD kEsLeft = 0x0000;
constexpr DWORD kEsCenter = 0x0001;
constexpr DWORD kEsRight = 0x0002;
}  // namespace

static_assert(sizeof(CGridCell) <= 48, "a large grid holds millions of ordinary cells");

CGridCell::CGridCell() = default;

CGridCell::~CGridCell() = default;

// Also drops the grid pointer, so until SetGrid is called again the cell finds no default cell:
// format and margin read 0 and the font null.
void CGridCell::Reset() {
    CGridCellBase::Reset();
    m_strText.Clear();
    m_nFormat = static_cast<DWORD>(-1);
    m_pGrid = nullptr;
    m_pExtra.reset();
}

// Once made, the record stays until Reset or destruction. SetImage(3) followed by SetImage(-1)
// leaves it in place, and HasExtra still answers true.
CGridCell::Extra& CGridCell::MutableExtra() {
    if (!m_pExtra) m_pExtra = std::make_unique<Extra>();
    return *m_pExtra;
}

// A default value written to a cell without its record changes nothing: the
// getters already answer it.
void CGridCell::SetImage(int nImage) {
    if (m_pExtra || nImage != -1) MutableExtra().nImage = nImage;
}

void CGridCell::SetData(LPARAM lParam) {
    if (m_pExtra || lParam != 0) MutableExtra().lParam = lParam;
}

void CGridCell::SetTextClr(COLORREF clr) {
    if (m_pExtra || clr != CLR_DEFAULT) MutableExtra().crFgClr = clr;
}

void CGridCell::SetBackClr(COLORREF clr) {
    if (m_pExtra || clr != CLR_DEFAULT) MutableExtra().crBkClr = clr;
}

void CGridCell::SetMargin(UINT nMargin) {
    if (m_pExtra || nMargin != static_cast<UINT>(-1)) MutableExtra().nMargin = nMargin;
}

void CGridCell::SetEditing(BOOL bEditing) {
    if (m_pExtra || bEditing) MutableExtra().bEditing = bEditing;
}

void CGridCell::SetEditWnd(CWnd* pEditWnd) {
    if (m_pExtra || pEditWnd) MutableExtra().pEditWnd = pEditWnd;
}

// Null returns the cell to the default font without making a record. Otherwise the LOGFONT is
// copied, so the caller keeps its own, and a later call overwrites the same block.
void CGridCell::SetFont(const LOGFONT* plf) {
    if (!plf) {
        if (m_pExtra) m_pExtra->plfFont.reset();
        return;
    }
    Extra& extra = MutableExtra();
    if (!extra.plfFont) extra.plfFont = std::make_unique<LOGFONT>();
    std::memcpy(extra.plfFont.get(), plf, sizeof(LOGFONT));
}

LOGFONT* CGridCell::GetFont() const {
    if (LOGFONT* plf = CellFont()) return plf;
    CGridCellBase* pDefaultCell = GetDefaultCell();
    return pDefaultCell ? pDefaultCell->GetFont() : nullptr;
}

CFont* CGridCell::SharedFontFor(const LOGFONT& lf) {
    // Fonts are made on the UI thread only; one object per distinct description.
    static std::map<std::string, std::unique_ptr<CFont>> cache;
    // The key is the raw bytes of the structure, so bytes after the end of the face name count
    // too: zero a LOGFONT before filling it, or equal fonts get separate objects.
    std::string key(reinterpret_cast<const char*>(&lf), sizeof(LOGFONT));
    auto it = cache.find(key);
    if (it != cache.end()) return it->second.get();
    auto font = std::make_unique<CFont>();
    if (!font->CreateFontIndirect(&lf)) {
        CLog::LogString(0, "CGridCell::GetFontObject CreateFontIndirect failed");
        // A failure is not cached, so the next call for this font tries again.
        return nullptr;
    }
    return cache.emplace(std::move(key), std::move(font)).first->second.get();
}

CFont* CGridCell::GetFontObject() const {
    const LOGFONT* plf = CellFont();
    if (!plf) {
        CGridCellBase* pDefaultCell = GetDefaultCell();
        return pDefaultCell ? pDefaultCell->GetFontObject() : nullptr;
    }
    return SharedFontFor(*plf);
}

DWORD CGridCell::GetFormat() const {
    if (m_nFormat == static_cast<DWORD>(-1)) {
        CGridCellBase* pDefaultCell = GetDefaultCell();
        return pDefaultCell ? pDefaultCell->GetFormat() : 0;
    }
    return m_nFormat;
}

UINT CGridCell::GetMargin() const {
    const UINT nMargin = m_pExtra ? m_pExtra->nMargin : static_cast<UINT>(-1);
    if (nMargin == static_cast<UINT>(-1)) {
        CGridCellBase* pDefaultCell = GetDefaultCell();
        return pDefaultCell ? pDefaultCell->GetMargin() : 0;
    }
    return nMargin;
}

// The CGridCell:: qualified calls read this class's own state even where a derived cell overrides
// those getters.
BOOL CGridCell::Edit(int nRow, int nCol, CRect rect, CPoint, UINT nID, UINT nChar) {
    if (CGridCell::IsEditing()) {
        // A character typed while the editor opens (the trail byte of a double-byte one).
        if (auto* pEdit = dynamic_cast<CGridInPlaceEdit*>(CGridCell::GetEditWnd())) pEdit->TypeChar(nChar);
        return TRUE;
    }
    DWORD dwStyle = kEsLeft;
    // DT_RIGHT is tested first and wins when both alignment bits are set.
    if (GetFormat() & DT_RIGHT)
        dwStyle = kEsRight;
    else if (GetFormat() & DT_CENTER)
        dwStyle = kEsCenter;
    auto& services = CGridCtrl::GetServices();
    if (!m_pGrid || !services.createInPlaceEdit) return FALSE;
    // Set before the editor is made, so that an Edit call arriving during creation takes the
    // branch above instead of opening a second editor.
    SetEditing(TRUE);
    SetEditWnd(services.createInPlaceEdit(m_pGrid, rect, dwStyle, nID, nRow, nCol, m_strText.c_str(), nChar));
    // When no window came back the flag is undone, and the method answers FALSE.
    if (!CGridCell::GetEditWnd()) SetEditing(FALSE);
    return CGridCell::IsEditing();
}

// The window pointer and editing flag are left alone here; they stay set until OnEndEdit.
void CGridCell::EndEdit() {
    auto& services = CGridCtrl::GetServices();
    if (CWnd* pEditWnd = CGridCell::GetEditWnd(); pEditWnd && services.endInPlaceEdit) services.endInPlaceEdit(pEditWnd);
}

void CGridCell::OnEndEdit() {
    SetEditWnd(nullptr);
    SetEditing(FALSE);
}
