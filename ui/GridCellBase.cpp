/*
 * Allocates, copies, draws, prints and measures grid cells, reading their attributes through
 * getters that the derived cells supply. Draw and PrintCell work inside a saved device context and
 * take missing colours from the grid's default cell. GetTextExtent measures the text with its
 * margins, and GetCellExtent adds the image and borders to that. Cell rectangles here include
 * their right and bottom pixels, while the GDI fill and frame calls exclude them, which is why
 * edges are so often moved by one.
 */
#include "GridCellBase.h"

#include "DC.h"
#include "GdiObjects.h"
#include "GridCtrl.h"
#include "ImageList.h"
#include "PageArena.h"
#include "SysColors.h"
#include "WinApp.h"

#include <algorithm>
#include <string_view>

IMPLEMENT_DYNAMIC(CGridCellBase, CObject)

namespace {

// One per thread, so setting an arena on one thread does not redirect cells created on another.
thread_local CPageArena* t_pCreationArena = nullptr;

// The raised border of a fixed cell: light top and left, dark right and bottom.
void DrawRaisedBorder(CDC* pDC, const CRect& rect) {
    CPen lightpen(PS_SOLID, 1, GetSysColor(COLOR_3DHILIGHT));
    CPen darkpen(PS_SOLID, 1, GetSysColor(COLOR_3DDKSHADOW));
    CPen* pOldPen = pDC->SelectObject(&lightpen);
    pDC->MoveTo(rect.right, rect.top);
    pDC->LineTo(rect.left, rect.top);
    pDC->LineTo(rect.left, rect.bottom);
    pDC->SelectObject(&darkpen);
    // The dark lines start at the top right corner again and so overwrite the light pixel there.
    pDC->MoveTo(rect.right, rect.top);
    pDC->LineTo(rect.right, rect.bottom);
    pDC->LineTo(rect.left, rect.bottom);
    // The old pen goes back before the two local pens are destroyed, since a pen must not be
    // deleted while selected.
    pDC->SelectObject(pOldPen);
}

}  // namespace

// Uses the arena set for this thread, and falls back to the ordinary heap when none is set or the
// arena answers null.
void* CGridCellBase::operator new(std::size_t size) {
    if (t_pCreationArena)
        if (void* p = t_pCreationArena->Allocate(size)) return p;
    return ::operator new(size);
}

void CGridCellBase::operator delete(void* p, std::size_t size) noexcept {
    if (!p) return;
    // The owner is found from the address, not from the arena currently set, so a cell can be
    // deleted after SetCreationArena has switched to another one.
    if (CPageArena* pArena = CPageArena::FromPointer(p)) {
        pArena->Free(p, size);
        return;
    }
    ::operator delete(p, size);
}

// Returns the previous arena so that a caller can put it back when its batch of cells is done.
CPageArena* CGridCellBase::SetCreationArena(CPageArena* pArena) {
    CPageArena* pOld = t_pCreationArena;
    t_pCreationArena = pArena;
    return pOld;
}

// Chooses the default cell by whether this cell lies in a fixed row, a fixed column, both or
// neither. Null without a grid, which callers have to handle.
CGridCellBase* CGridCellBase::GetDefaultCell() const {
    CGridCtrl* pGrid = GetGrid();
    if (!pGrid) return nullptr;
    return pGrid->GetDefaultCell(IsFixedRow(), IsFixedCol());
}

CGridCellBase& CGridCellBase::operator=(const CGridCellBase& cell) {
    // Without this test the cell would hand its own text and font pointers to its own setters.
    if (this == &cell) return *this;
    SetGrid(cell.GetGrid());
    SetText(cell.GetText());
    SetImage(cell.GetImage());
    SetData(cell.GetData());
    SetState(cell.GetState());
    // CGridCell's GetFormat and GetMargin answer resolved values, so the copy holds them as its
    // own. Its colour getters answer CLR_DEFAULT when unset, so an unset colour stays unset in the
    // copy.
    SetFormat(cell.GetFormat());
    SetTextClr(cell.GetTextClr());
    SetBackClr(cell.GetBackClr());
    // For a cell without its own font, GetFont would answer the default cell's; passing null
    // instead lets the copy keep following its grid's default.
    SetFont(cell.IsDefaultFont() ? nullptr : cell.GetFont());
    SetMargin(cell.GetMargin());
    return *this;
}

// Paints in layers: background and focus frame, fixed border, image, sort arrow, then text. Each
// layer narrows rect for the next, so their order matters. Answers FALSE without a grid, a device
// context, a default cell or a rectangle of positive size.
BOOL CGridCellBase::Draw(CDC* pDC, int nRow, int nCol, CRect rect, BOOL bEraseBkgnd) {
    CGridCtrl* pGrid = GetGrid();
    if (!pGrid || !pDC || rect.Width() <= 0 || rect.Height() <= 0) return FALSE;

    const int nSavedDC = pDC->SaveDC();
    pDC->SetBkMode(TRANSPARENT);
    CGridCellBase* pDefaultCell = GetDefaultCell();
    if (!pDefaultCell) {
        pDC->RestoreDC(nSavedDC);
        return FALSE;
    }

    COLORREF TextClr = GetTextClr() == CLR_DEFAULT ? pDefaultCell->GetTextClr() : GetTextClr();
    COLORREF TextBkClr = GetBackClr() == CLR_DEFAULT ? pDefaultCell->GetBackClr() : GetBackClr();
    // A cell with its own background has to paint it even when the caller did not ask for erasing.
    if (GetBackClr() != CLR_DEFAULT) bEraseBkgnd = TRUE;

    if (!IsFocused() && !IsDropHighlighted()) {
        // FillSolidRect leaves out the right and bottom edges: for a rect from 0 to 99 the fill
        // must run to 100 to cover pixel 99.
        CRect grown(rect.left, rect.top, rect.right + 1, rect.bottom + 1);
        if (IsSelected()) {
            pDC->FillSolidRect(&grown, GetSysColor(COLOR_HIGHLIGHT));
            pDC->SetTextColor(GetSysColor(COLOR_HIGHLIGHTTEXT));
        } else {
            if (bEraseBkgnd) pDC->FillSolidRect(&grown, TextBkClr);
            pDC->SetTextColor(TextClr);
        }
    } else {
        if (IsSelected()) {
            TextBkClr = GetSysColor(COLOR_HIGHLIGHT);
            TextClr = GetSysColor(COLOR_HIGHLIGHTTEXT);
            bEraseBkgnd = TRUE;
        }
        // The fill needs the enlarged rect in both cases, but the frame does not. With right at
        // 99, the frame's last column is 98 when grid lines are on, leaving 99 to the line, and 99
        // when they are off. Either way right is back at 99 afterwards.
        rect.right++;
        rect.bottom++;
        if (bEraseBkgnd) pDC->FillSolidRect(&rect, TextBkClr);
        if (pGrid->m_nGridLines != GVL_NONE) {
            rect.right--;
            rect.bottom--;
        }
        if (pGrid->m_bFrameFocus) {
            CBrush brush(TextClr);
            if (brush.GetSafeHandle()) pDC->FrameRect(&rect, &brush);
        }
        if (pGrid->m_nGridLines == GVL_NONE) {
            rect.right--;
            rect.bottom--;
        }
        pDC->SetTextColor(TextClr);
    }

    if (IsFixed() && pGrid->m_nGridLines != GVL_NONE) {
        const CCellID focus = pGrid->m_idCurrentCell;
        // Header cells in the current cell's row or column are drawn sunken when tracking is on.
        // IsValid comes first because there may be no current cell.
        if (pGrid->m_bTrackFocusCell && pGrid->IsValid(focus) && (focus.row == nRow || focus.col == nCol)) {
            CRect edge(rect.left, rect.top, rect.right + 1, rect.bottom + 1);
            pDC->DrawEdge(&edge, BDR_SUNKENINNER, BF_RECT);
        } else {
            DrawRaisedBorder(pDC, rect);
        }
        rect.DeflateRect(1, 1);
    }

    // The old font is not kept, because RestoreDC at the end brings it back.
    if (CFont* pFont = GetFontObject()) pDC->SelectObject(pFont);

    const int margin = static_cast<int>(GetMargin());
    rect.DeflateRect(margin, margin);
    // From here on the right and bottom edges are exclusive, as the image and text calls expect.
    rect.right++;
    rect.bottom++;

    if (pGrid->GetImageList() && GetImage() >= 0) {
        int cx = 0, cy = 0;
        // An icon larger than the room left inside the margins is not drawn at all.
        if (pGrid->GetImageList()->GetIconSize(&cx, &cy) && cx <= rect.Width() && cy <= rect.Height())
            pGrid->GetImageList()->Draw(pDC, GetImage(), rect.TopLeft(), ILD_NORMAL);
    }

    // The sort arrow appears only in row 0 of the sorted column.
    if (pGrid->m_nSortColumn == nCol && nRow == 0) {
        CSize size = pDC->GetTextExtent(std::string_view("M"));
        int nOffset = 2;
        // The arrow is a square based on the height of an M, less 4: a height of 16 gives 12. If
        // that does not fit, the cell's inner height less 4 is used, so a height of 10 gives 6.
        size.cy -= (nOffset * 2);
        if (size.cy >= rect.Height()) size.cy = rect.Height() - (nOffset * 2);
        size.cx = size.cy;
        const LOGFONT* plf = GetFont();
        // lfEscapement counts tenths of a degree, so 900 is text running upwards. The arrow is
        // then centred across the cell rather than placed at its right.
        const bool vertical = plf && plf->lfEscapement == 900;
        if (rect.left + size.cx < rect.right) {
            const int nTriangleBase = rect.bottom - nOffset - size.cy;
            const int nTriangleLeft = vertical ? (rect.right - size.cx + rect.left) / 2 : rect.right - size.cx;
            CPen penShadow(PS_SOLID, 0, GetSysColor(COLOR_BTNSHADOW));
            CPen penLight(PS_SOLID, 0, GetSysColor(COLOR_3DHILIGHT));
            CPen* pOldPen = pDC->SelectObject(&penLight);
            // The first pass draws the triangle in the light colour one pixel right and down, the
            // second draws it in the shadow colour over that, which gives an engraved look.
            for (int pass = 0; pass < 2; ++pass) {
                const int d = pass == 0 ? 1 : 0;
                if (pass == 1) pDC->SelectObject(&penShadow);
                if (pGrid->m_bAscending) {
                    pDC->MoveTo(nTriangleLeft + d, nTriangleBase + size.cy + d);
                    pDC->LineTo(nTriangleLeft + size.cx / 2 + d, nTriangleBase + d);
                    pDC->LineTo(nTriangleLeft + size.cx + d, nTriangleBase + size.cy + d);
                    pDC->LineTo(nTriangleLeft + d, nTriangleBase + size.cy + d);
                } else {
                    pDC->MoveTo(nTriangleLeft + d, nTriangleBase + d);
                    pDC->LineTo(nTriangleLeft + size.cx / 2 + d, nTriangleBase + size.cy + d);
                    pDC->LineTo(nTriangleLeft + size.cx + d, nTriangleBase + d);
                    pDC->LineTo(nTriangleLeft + d, nTriangleBase + d);
                }
            }
            // The pens end with this block, well before RestoreDC, so they have to be deselected
            // here.
            pDC->SelectObject(pOldPen);
            // Keeps the text clear of the arrow. With vertical text the arrow is centred, so the
            // width is left as it is.
            if (!vertical) rect.right -= size.cy;
        }
    }

    GetTextRect(&rect);
    rect.right++;
    rect.bottom++;
    // A string_view cannot be built from a null pointer, so GetText must answer an empty string,
    // not null, for a cell without text.
    const std::string_view text(GetText());
    // DT_NOPREFIX shows an ampersand as it is instead of underlining the next character.
    pDC->DrawText(text, &rect, GetFormat() | DT_NOPREFIX);

    pDC->RestoreDC(nSavedDC);
    return TRUE;
}

// Moves only the left edge, past the icon, the margin and one pixel more; without a valid image
// the rectangle is unchanged. The answer is TRUE in both cases.
BOOL CGridCellBase::GetTextRect(LPRECT pRect) {
    CGridCtrl* pGrid = GetGrid();
    if (pGrid && GetImage() >= 0 && pGrid->GetImageList()) {
        int cx = 0, cy = 0;
        if (GetImage() < pGrid->GetImageList()->GetImageCount() && pGrid->GetImageList()->GetIconSize(&cx, &cy))
            pRect->left += cx + static_cast<int>(GetMargin()) + 1;
    }
    return TRUE;
}

// Measures the text in the cell's font, margins included. Without a device context it makes a
// memory one; empty or null text, or a failure to make that context, gives the default cell's size
// instead, or 0 by 0 when there is no default cell.
CSize CGridCellBase::GetTextExtent(LPCTSTR szText, CDC* pDC) {
    CGridCtrl* pGrid = GetGrid();
    // The cast is unchecked, so the grid's default cells must be CGridDefaultCell objects.
    CGridDefaultCell* pDefCell = static_cast<CGridDefaultCell*>(GetDefaultCell());
    CDC memDC;
    CBitmap bmp;
    const bool hasText = szText && *szText;
    if (!pDC && hasText) {
        // A screen DC stands for the window's: the measures are the same.
        if (memDC.CreateCompatibleDC(nullptr) && bmp.CreateCompatibleBitmap(&memDC, 1, 1)) {
            memDC.SelectObject(&bmp);
            pDC = &memDC;
        }
    }
    (void)pGrid;
    if (!pDC || !hasText) {
        if (!pDefCell) return CSize(0, 0);
        return CSize(pDefCell->GetWidth(), pDefCell->GetHeight());
    }

    CFont* pOldFont = nullptr;
    if (CFont* pFont = GetFontObject()) pOldFont = pDC->SelectObject(pFont);

    CSize size;
    const DWORD nFormat = GetFormat();
    const std::string_view text(szText);
    // Only word-breaking text without DT_SINGLELINE is measured line by line.
    if (!(nFormat & DT_WORDBREAK) || (nFormat & DT_SINGLELINE)) {
        size = pDC->GetTextExtent(text);
    } else {
        int nWidth = 0;
        std::size_t start = 0;
        // The widest line sets the width. For "ab\ncdef" the pieces start at 0 and 3, and the next
        // start, 8, is past the size of 7 and ends the loop. A trailing newline adds one empty
        // piece of width 0.
        while (start <= text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string_view::npos) end = text.size();
            nWidth = std::max<int>(nWidth, pDC->GetTextExtent(text.substr(start, end - start)).cx);
            start = end + 1;
        }
        CRect rect(0, 0, nWidth + 1, 0);
        // DT_CALCRECT draws nothing; it adjusts the rectangle to the text, which supplies the
        // height.
        pDC->DrawText(text, &rect, nFormat | DT_CALCRECT);
        size = CSize(rect.Width(), rect.Height());
    }
    // The device context may be the caller's, so it gets its font back.
    if (pOldFont) pDC->SelectObject(pOldFont);

    const int margin = static_cast<int>(GetMargin());
    size.cx += margin * 2;
    size.cy += margin * 2;
    const LOGFONT* plf = GetFont();
    // Text turned by 90 degrees either way swaps the two sides, and its length gets four more
    // margins. Text of 40 by 12 with margin 3 is 46 by 18 here, and becomes 18 by 58.
    if (plf && (plf->lfEscapement == 900 || plf->lfEscapement == -900)) {
        const int w = size.cx;
        size.cx = size.cy;
        size.cy = w + margin * 4;
    }
    return size;
}

// The image stands beside the text, so widths add up while the larger height counts. Text of 46 by
// 18 and a 16 by 16 icon with margin 3 give an image part of 19 by 22 and a cell of 66 by 23, or
// 67 by 24 when fixed.
CSize CGridCellBase::GetCellExtent(CDC* pDC) {
    CSize size = GetTextExtent(GetText(), pDC);
    CSize ImageSize(0, 0);
    CGridCtrl* pGrid = GetGrid();
    const int margin = static_cast<int>(GetMargin());
    if (pGrid && GetImage() >= 0 && pGrid->GetImageList() && GetImage() < pGrid->GetImageList()->GetImageCount()) {
        int cx = 0, cy = 0;
        if (pGrid->GetImageList()->GetIconSize(&cx, &cy)) {
            ImageSize.cx = cx + (2 * margin < size.cx ? margin : 0);
            ImageSize.cy = cy + 2 * margin;
        }
    }
    size.cx += ImageSize.cx + 1;
    size.cy = std::max(size.cy, ImageSize.cy) + 1;
    if (IsFixed()) {
        size.cx++;
        size.cy++;
    }
    return size;
}

// The base cell has no editor; CGridCell overrides this with one.
BOOL CGridCellBase::Edit(int, int, CRect, CPoint, UINT, UINT) { return FALSE; }

BOOL CGridCellBase::ValidateEdit(LPCTSTR) { return TRUE; }

// Draws for paper: no selection, focus frame or sort arrow, and black text on no background unless
// shaded printing is on. Unlike Draw, it carries on without a default cell, merely leaving out the
// shading.
BOOL CGridCellBase::PrintCell(CDC* pDC, int, int, CRect rect) {
    CGridCtrl* pGrid = GetGrid();
    if (!pGrid || !pDC || rect.Width() <= 0 || rect.Height() <= 0) return FALSE;
    const int nSavedDC = pDC->SaveDC();
    pDC->SetBkMode(TRANSPARENT);
    CGridCellBase* pDefaultCell = GetDefaultCell();

    COLORREF crFG = RGB(0, 0, 0);
    if (pGrid->m_bShadedPrintOut && pDefaultCell) {
        COLORREF crBG = CLR_DEFAULT;
        // A fixed cell gets a fill even from the default colour; an ordinary one only when its own
        // background differs from the default cell's, so plain cells leave the paper bare.
        if (IsFixed()) {
            crBG = GetBackClr() != CLR_DEFAULT ? GetBackClr() : pDefaultCell->GetBackClr();
        } else if (GetBackClr() != CLR_DEFAULT && GetBackClr() != pDefaultCell->GetBackClr()) {
            crBG = GetBackClr();
        }
        crFG = GetBackClr() == CLR_DEFAULT ? pDefaultCell->GetTextClr() : GetTextClr();
        if (crBG != CLR_DEFAULT) {
            CRect grown(rect.left, rect.top, rect.right + 1, rect.bottom + 1);
            pDC->FillSolidRect(&grown, crBG);
        }
    }
    pDC->SetTextColor(crFG);
    if (CFont* pFont = GetFontObject()) pDC->SelectObject(pFont);
    if (pGrid->m_nGridLines != GVL_NONE && IsFixed()) {
        DrawRaisedBorder(pDC, rect);
        rect.DeflateRect(1, 1);
    }
    const int margin = static_cast<int>(GetMargin());
    // Only the sides are drawn in by the margin here, where Draw also takes it from the top and
    // bottom.
    rect.DeflateRect(margin, 0);
    if (pGrid->GetImageList() && GetImage() >= 0) {
        int cx = 0, cy = 0;
        if (pGrid->GetImageList()->GetIconSize(&cx, &cy)) {
            pGrid->GetImageList()->Draw(pDC, GetImage(), rect.TopLeft(), ILD_NORMAL);
            rect.left += cx + margin;
        }
    }
    pDC->DrawText(std::string_view(GetText()), &rect, GetFormat() | DT_NOPREFIX);
    pDC->RestoreDC(nSavedDC);
    return TRUE;
}

// Clicks have no effect in the base cell.
void CGridCellBase::OnClick(CPoint) {}
void CGridCellBase::OnClickDown(CPoint) {}
void CGridCellBase::OnRClick(CPoint) {}
void CGridCellBase::OnDblClick(CPoint) {}

BOOL CGridCellBase::OnSetCursor() {
    SetCursor(LoadStandardCursor(IDC_ARROW));
    return TRUE;
}
