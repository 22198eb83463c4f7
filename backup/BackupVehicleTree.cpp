/*
 * Shows the items of m_model as an indented, scrollable tree and turns mouse and keyboard input
 * into selection, expansion and tick changes. VisibleRows flattens the expanded part of the model
 * into a list, and painting, hit testing, scrolling and key moves work on indexes into that list.
 * It is rebuilt on each call, so there is no cached row list to refresh when a branch opens or
 * closes. The scroll position does need care: code that changes the number of visible rows must
 * then go through ScrollTo or UpdateScrollBar. The selection is a plain pointer into the model and
 * must be dropped before its item goes away.
 */
#include "BackupVehicleTree.h"

#include "CtrlStyles.h"
#include "DC.h"
#include "GdiObjects.h"
#include "SysColors.h"

#include <algorithm>

namespace {

// The strokes in DrawTick use fixed offsets of up to 10 pixels within this box, so a smaller size
// would need new offsets.
constexpr int kTickSize = 13;
// An odd size gives the button a middle pixel: it reaches 4 pixels to either side of the centre,
// so the plus sign is symmetrical.
constexpr int kButtonSize = 9;
constexpr int kMargin = 2;

}  // namespace

BEGIN_MESSAGE_MAP(CBackupVehicleTree, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_KEYDOWN()
    ON_WM_GETDLGCODE()
    ON_WM_VSCROLL()
    ON_WM_MOUSEWHEEL()
    ON_WM_SIZE()
END_MESSAGE_MAP()

BOOL CBackupVehicleTree::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    // Windows sends double-click messages only to windows whose class has CS_DBLCLKS; without it
    // OnLButtonDblClk would not run. The static registers the class on the first call only.
    static LPCTSTR cls = AfxRegisterWndClass(CS_DBLCLKS, nullptr, nullptr, nullptr);
    if (!CreateEx(0, cls, "", dwStyle | WS_CHILD | WS_VSCROLL, rect, pParentWnd, nID)) return FALSE;
    UpdateScrollBar();
    return TRUE;
}

void CBackupVehicleTree::Reset() {
    m_model.Reset();
    // The model has just emptied its tree, so the old pointer must not be used again.
    m_pSelected = nullptr;
    m_nTopRow = 0;
    UpdateScrollBar();
    if (GetSafeHwnd()) Invalidate(FALSE);
}

void CBackupVehicleTree::FillVehicles(CVehicleList& vehicles, const std::function<void(int)>& progress) {
    m_model.FillVehicles(vehicles, progress);
    UpdateScrollBar();
    if (GetSafeHwnd()) Invalidate(FALSE);
}

void CBackupVehicleTree::SetTickState(Item* item, int state, bool propagate) {
    if (!item) return;
    m_model.SetTickState(item, state, propagate);
    if (GetSafeHwnd()) Invalidate(FALSE);
}

// Walks the tree depth first, parents before children, and enters only expanded items. A root with
// an open group A of two vehicles and a closed group B gives root, A, vehicle, vehicle, B at
// levels 0, 1, 2, 2, 1. The rows borrow their item pointers from the model, so a list must not be
// kept across a Reset.
std::vector<CBackupVehicleTree::Row> CBackupVehicleTree::VisibleRows() {
    std::vector<Row> rows;
    // A std::function rather than auto, so that the lambda can call itself by name.
    std::function<void(Item*, int)> walk = [&](Item* item, int level) {
        rows.push_back({item, level});
        if (item->expanded)
            for (const auto& child : item->children) walk(child.get(), level + 1);
    };
    if (Item* root = m_model.GetRoot()) walk(root, 0);
    return rows;
}

int CBackupVehicleTree::GetVisibleCount() { return static_cast<int>(VisibleRows().size()); }

int CBackupVehicleTree::RowHeight() {
    if (m_nRowHeight == 0 && GetSafeHwnd()) {
        CClientDC dc(this);
        CFont* old = GetFont() ? dc.SelectObject(GetFont()) : nullptr;
        TEXTMETRIC tm{};
        dc.GetTextMetrics(&tm);
        if (old) dc.SelectObject(old);
        // The row is at least 16 pixels high, so the tick box fits with some space even if the
        // font is small.
        m_nRowHeight = std::max<int>(tm.tmHeight + 3, kTickSize + 3);
    }
    return std::max(m_nRowHeight, kTickSize + 3);
}

int CBackupVehicleTree::PageRows() {
    CRect client;
    GetClientRect(&client);
    return std::max(1, client.Height() / RowHeight());
}

// Gives -1 for null and for an item inside a collapsed branch, since neither is among the visible
// rows.
int CBackupVehicleTree::RowOf(Item* item) {
    const std::vector<Row> rows = VisibleRows();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].item == item) return static_cast<int>(i);
    return -1;
}

void CBackupVehicleTree::ScrollTo(int top) {
    // The last allowed top row still fills the page: 40 visible rows at 12 a page give 28. A tree
    // shorter than the page stays at 0.
    const int last = std::max(0, GetVisibleCount() - PageRows());
    top = std::clamp(top, 0, last);
    if (top != m_nTopRow) {
        m_nTopRow = top;
        Invalidate(FALSE);
    }
    UpdateScrollBar();
}

void CBackupVehicleTree::EnsureVisible(Item* item) {
    // The ancestors have to be opened first, because an item in a closed branch has no row for
    // RowOf to find.
    for (Item* up = item ? item->parent : nullptr; up; up = up->parent) up->expanded = true;
    const int row = RowOf(item);
    if (row < 0) return;
    // Moves as little as possible: an item above the page becomes its first row, one below becomes
    // its last whole row. If neither applies, the bar is still refreshed, as opening ancestors may
    // have added rows.
    if (row < m_nTopRow) ScrollTo(row);
    else if (row >= m_nTopRow + PageRows()) ScrollTo(row - PageRows() + 1);
    else UpdateScrollBar();
}

void CBackupVehicleTree::UpdateScrollBar() {
    if (!GetSafeHwnd()) return;
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    // The range is inclusive, hence one less than the number of rows.
    info.nMax = std::max(0, GetVisibleCount() - 1);
    info.nPage = static_cast<UINT>(PageRows());
    info.nPos = m_nTopRow;
    SetScrollInfo(SB_VERT, &info);
}

void CBackupVehicleTree::SelectItem(Item* item) {
    m_pSelected = item;
    if (item) EnsureVisible(item);
    if (GetSafeHwnd()) Invalidate(FALSE);
}

void CBackupVehicleTree::Expand(Item* item, bool expand) {
    // Items without children never change state here, so callers can pass a leaf or an item
    // already in the wanted state.
    if (!item || item->children.empty() || item->expanded == expand) return;
    item->expanded = expand;
    // A selection inside a collapsed branch moves up to the branch.
    if (!expand)
        for (Item* up = m_pSelected ? m_pSelected->parent : nullptr; up; up = up->parent)
            if (up == item) m_pSelected = item;
    // Collapsing can leave the top row past the new end; this clamps it and refreshes the bar for
    // the new row count.
    ScrollTo(m_nTopRow);
    Invalidate(FALSE);
}

void CBackupVehicleTree::Toggle(Item* item) {
    if (item) Expand(item, !item->expanded);
}

// Finds the row from y, then the part of it from x. At level 1 the row starts at 2 + 19 = 21, so
// 21 to 39 is the button, 40 to 54 the tick box and 55 onwards the label. Left of that the item is
// still returned, with HIT_NOWHERE.
CBackupVehicleTree::Item* CBackupVehicleTree::HitTest(CPoint point, int* where) {
    if (where) *where = HIT_NOWHERE;
    // Needed because integer division rounds towards zero: with rows of 16, y = -5 would give 0
    // and hit the top row.
    if (point.y < 0) return nullptr;
    const std::vector<Row> rows = VisibleRows();
    const int index = m_nTopRow + point.y / RowHeight();
    if (index < 0 || index >= static_cast<int>(rows.size())) return nullptr;
    const Row& row = rows[static_cast<std::size_t>(index)];
    const int left = kMargin + row.level * Indent();
    if (where) {
        // A childless item has no button, so a press there reports HIT_NOWHERE and OnLButtonDown
        // selects the item instead of toggling it.
        if (point.x >= left && point.x < left + Indent()) *where = row.item->children.empty() ? HIT_NOWHERE : HIT_BUTTON;
        else if (point.x >= left + Indent() && point.x < left + Indent() + kTickSize + 2) *where = HIT_TICK;
        else if (point.x >= left + Indent() + kTickSize + 2) *where = HIT_LABEL;
    }
    return row.item;
}

CRect CBackupVehicleTree::GetTickRect(Item* item) {
    const std::vector<Row> rows = VisibleRows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].item != item) continue;
        // An item scrolled out of view still gets a rectangle, with a negative top if it lies
        // above the first row shown. Only an item without a visible row gets the empty one.
        const int top = (static_cast<int>(i) - m_nTopRow) * RowHeight();
        const int left = kMargin + rows[i].level * Indent() + Indent();
        const int y = top + (RowHeight() - kTickSize) / 2;
        return CRect(left, y, left + kTickSize, y + kTickSize);
    }
    return CRect(0, 0, 0, 0);
}

void CBackupVehicleTree::OnLButtonDown(UINT, CPoint point) {
    SetFocus();
    Item* item = HitTest(point, &m_nLastHit);
    if (!item) return;
    switch (m_nLastHit) {
    case HIT_TICK:
        // A tick box: the item is selected and toggled; the click goes no further.
        SelectItem(item);
        m_model.OnClickTick(item);
        Invalidate(FALSE);
        break;
    // The button opens or closes the branch without selecting the item; the selection moves only
    // if Expand has to lift it out of the collapsing branch.
    case HIT_BUTTON: Toggle(item); break;
    default: SelectItem(item); break;
    }
}

// Windows sends the second press of a quick pair as this message instead of another button-down.
// The tick box is therefore toggled here too, or every second fast click would be lost. On a label
// the first press selects the item and the second opens or closes it.
void CBackupVehicleTree::OnLButtonDblClk(UINT, CPoint point) {
    int where = HIT_NOWHERE;
    Item* item = HitTest(point, &where);
    if (!item) return;
    if (where == HIT_TICK) m_model.OnClickTick(item);  // the second press of a quick pair
    else Toggle(item);
    Invalidate(FALSE);
}

// The arrows would otherwise move the focus to another control, and typed characters would be
// taken by the dialog as mnemonics.
UINT CBackupVehicleTree::OnGetDlgCode() { return DLGC_WANTARROWS | DLGC_WANTCHARS; }

void CBackupVehicleTree::OnKeyDown(UINT nChar, UINT, UINT) {
    const std::vector<Row> rows = VisibleRows();
    if (rows.empty()) return;
    // With nothing selected this is -1, and the moves below still work: Down gives 0, the first
    // row, and Page Down with 10 rows a page gives 9.
    int index = RowOf(m_pSelected);
    switch (nChar) {
    case VK_SPACE:
        if (m_pSelected) {
            m_model.OnSpace(m_pSelected);
            Invalidate(FALSE);
        }
        return;
    case VK_UP: index = std::max(0, index - 1); break;
    case VK_DOWN: index = std::min(static_cast<int>(rows.size()) - 1, index + 1); break;
    case VK_PRIOR: index = std::max(0, index - PageRows()); break;
    case VK_NEXT: index = std::min(static_cast<int>(rows.size()) - 1, index + PageRows()); break;
    case VK_HOME: index = 0; break;
    case VK_END: index = static_cast<int>(rows.size()) - 1; break;
    case VK_LEFT:
        // Left works in two steps: an open branch is closed first, and the next press goes to the
        // parent. A leaf goes to its parent at once, and a closed root does nothing.
        if (m_pSelected && m_pSelected->expanded && !m_pSelected->children.empty()) Expand(m_pSelected, false);
        else if (m_pSelected && m_pSelected->parent) SelectItem(m_pSelected->parent);
        return;
    case VK_RIGHT:
        // Expand returns early for leaves and open branches, so Right has no effect on them and
        // never moves the selection.
        if (m_pSelected) Expand(m_pSelected, true);
        return;
    default: return;
    }
    if (index < 0) index = 0;
    SelectItem(rows[static_cast<std::size_t>(index)].item);
}

void CBackupVehicleTree::OnVScroll(UINT nSBCode, UINT nPos, CWnd*) {
    switch (nSBCode) {
    case SB_LINEUP: ScrollTo(m_nTopRow - 1); break;
    case SB_LINEDOWN: ScrollTo(m_nTopRow + 1); break;
    case SB_PAGEUP: ScrollTo(m_nTopRow - PageRows()); break;
    case SB_PAGEDOWN: ScrollTo(m_nTopRow + PageRows()); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: ScrollTo(static_cast<int>(nPos)); break;
    case SB_TOP: ScrollTo(0); break;
    // The row count lies past the last allowed top row; ScrollTo brings it back to the last page.
    case SB_BOTTOM: ScrollTo(GetVisibleCount()); break;
    default: break;
    }
}

BOOL CBackupVehicleTree::OnMouseWheel(UINT, short zDelta, CPoint) {
    // Each whole notch of 120 moves three rows, and turning the wheel forward gives a positive
    // delta and moves up.
    ScrollTo(m_nTopRow - zDelta / 120 * 3);
    return TRUE;
}

// A new height changes the page size, so the top row has to be clamped again.
void CBackupVehicleTree::OnSize(UINT, int, int) { ScrollTo(m_nTopRow); }

BOOL CBackupVehicleTree::OnEraseBkgnd(CDC*) { return TRUE; }

void CBackupVehicleTree::DrawTick(CDC& dc, const CRect& box, int state) {
    // An item in this state gets no box at all, though its text keeps the same indent.
    if (state == CVehicleTickTree::TICK_NONE) return;
    // Unticked: an empty white box; partly ticked: a grey box with a tick; ticked:
    // a white box with a tick.
    dc.FillSolidRect(&box, state == CVehicleTickTree::TICK_PARTLY ? RGB(192, 192, 192) : RGB(255, 255, 255));
    dc.Draw3dRect(&box, RGB(28, 81, 128), RGB(28, 81, 128));
    if (state == CVehicleTickTree::TICK_OFF) return;
    CPen pen(PS_SOLID, 1, state == CVehicleTickTree::TICK_PARTLY ? RGB(96, 96, 96) : RGB(33, 161, 33));
    CPen* old = dc.SelectObject(&pen);
    // Three one-pixel strokes, each a pixel lower, make a tick three pixels thick.
    for (int dy = 0; dy < 3; ++dy) {
        dc.MoveTo(box.left + 3, box.top + 5 + dy);
        dc.LineTo(box.left + 5, box.top + 7 + dy);
        dc.LineTo(box.left + 10, box.top + 2 + dy);
    }
    // The local pen must be out of the device context before its destructor deletes it at the end
    // of the function.
    dc.SelectObject(old);
}

void CBackupVehicleTree::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, GetSysColor(COLOR_WINDOW));
    CFont* oldFont = GetFont() ? dc.SelectObject(GetFont()) : nullptr;
    dc.SetBkMode(TRANSPARENT);
    CPen linePen(PS_DOT, 1, RGB(160, 160, 160));
    CPen boxPen(PS_SOLID, 1, RGB(128, 128, 128));
    CPen textPen(PS_SOLID, 1, RGB(0, 0, 0));
    CPen* oldPen = dc.SelectObject(&linePen);
    // One snapshot serves the whole paint, so the tree is walked only once for the rows.
    const std::vector<Row> rows = VisibleRows();
    const int height = RowHeight();
    const int indent = Indent();
    const bool focused = GetFocus() == this;
    for (int i = m_nTopRow; i < static_cast<int>(rows.size()); ++i) {
        const int top = (i - m_nTopRow) * height;
        if (top >= client.bottom) break;
        const Row& row = rows[static_cast<std::size_t>(i)];
        Item* item = row.item;
        const int mid = top + height / 2;
        const int left = kMargin + row.level * indent;
        const int centre = left + indent / 2;
        if (item == m_pSelected) {
            CRect band(client.left, top, client.right, top + height);
            dc.FillSolidRect(&band, focused ? GetSysColor(COLOR_HIGHLIGHT) : GetSysColor(COLOR_BTNFACE));
        }
        // Lines: through every ancestor level with siblings still to come, then this
        // item's own branch.
        dc.SelectObject(&linePen);
        // child climbs one ancestor for each level the loop steps left. For an item at level 2,
        // level 1 draws its own branch at x = 2 + 19 + 9 = 30, and level 0 draws at x = 11 the
        // line of its parent, if that has later siblings.
        Item* child = item;
        for (int level = row.level - 1; level >= 0 && child->parent; --level, child = child->parent) {
            Item* parent = child->parent;
            const bool last = parent->children.back().get() == child;
            const int x = kMargin + level * indent + indent / 2;
            if (child == item) {
                dc.MoveTo(x, top);
                // The last child's line stops at mid, making a corner; otherwise it runs on to
                // meet the next sibling's row.
                dc.LineTo(x, last ? mid : top + height);
                dc.MoveTo(x, mid);
                dc.LineTo(left + 2, mid);
            } else if (!last) {
                dc.MoveTo(x, top);
                dc.LineTo(x, top + height);
            }
        }
        if (!item->children.empty()) {
            if (item->expanded) {
                // Starts the line that the children's rows continue, as their branch lines use the
                // same x. The button is drawn afterwards and covers its upper end.
                dc.MoveTo(centre, mid);
                dc.LineTo(centre, top + height);
            }
            CRect button(centre - kButtonSize / 2, mid - kButtonSize / 2, centre - kButtonSize / 2 + kButtonSize,
                         mid - kButtonSize / 2 + kButtonSize);
            dc.FillSolidRect(&button, RGB(255, 255, 255));
            dc.Draw3dRect(&button, RGB(128, 128, 128), RGB(128, 128, 128));
            dc.SelectObject(&textPen);
            dc.MoveTo(button.left + 2, mid);
            dc.LineTo(button.right - 2, mid);
            // The horizontal stroke alone is a minus for an open branch; the vertical one turns it
            // into a plus for a closed one.
            if (!item->expanded) {
                dc.MoveTo(centre, button.top + 2);
                dc.LineTo(centre, button.bottom - 2);
            }
        }
        // The button column is reserved even for items without children, so the tick boxes of one
        // level line up.
        const CRect tick(left + indent, mid - kTickSize / 2, left + indent + kTickSize, mid - kTickSize / 2 + kTickSize);
        DrawTick(dc, tick, item->state);
        CRect text(tick.right + 3, top, client.right, top + height);
        // The highlight text colour goes only with the highlight band; without the focus the band
        // is button-coloured and the text keeps the normal window colour.
        dc.SetTextColor(item == m_pSelected && focused ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                                        : GetSysColor(COLOR_WINDOWTEXT));
        dc.DrawText(item->text, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    // Puts the old pen back before the three local pens are destroyed.
    dc.SelectObject(oldPen);
    if (oldFont) dc.SelectObject(oldFont);
}
