/*
 * Implements a list box whose entries live in CListBox while a QListView only shows them. The item
 * methods pack their arguments into LB_ messages, and DefWindowProc carries these out on the
 * entries. Mouse and key input takes the same way: the view turns it into window messages, and
 * DefWindowProc hands them back to the view's DefaultMouse and DefaultKey. Selection is a flag in
 * the entry, not Qt's selection model; caret and anchor are indexes, -1 for none. Create must have
 * succeeded first, because without a view the messages go to the base class.
 */
#include "ListBox.h"

#include "DC.h"
#include "GbkText.h"
#include "GdiObjects.h"
#include "Log.h"
#include "SysColors.h"
#include "qt/CtrlSupport.h"
#include "qt/ItemViewSupport.h"

#include <QAbstractListModel>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cstring>

IMPLEMENT_DYNAMIC(CListBox, CWnd)

// The Qt side reaches the entries through this friend.
class ListBoxAccess {
public:
    // Entries, Caret and Anchor answer references, so the view's click and key code writes
    // straight into the list box.
    static std::vector<CListBox::Entry>& Entries(CListBox* l) { return l->m_entries; }
    static int& Caret(CListBox* l) { return l->m_nCaret; }
    static int& Anchor(CListBox* l) { return l->m_nAnchor; }
    static int ItemHeight(const CListBox* l) { return l->m_nItemHeight; }
    static int Extent(const CListBox* l) { return l->m_nExtent; }
    static bool IsMulti(const CListBox* l) { return l->IsMulti(); }
    static void SelectOnly(CListBox* l, int i) { l->SelectOnly(i); }
    static void NotifySelChange(CListBox* l) { l->NotifySelChange(); }
};

namespace {

// Shows the owner's entries to Qt without a copy of its own. A change in the number of entries
// must therefore be followed by Reset, or the view goes on with the old row count.
class ListBoxModel : public QAbstractListModel {
public:
    explicit ListBoxModel(CListBox* owner) : m_owner(owner) {}
    int rowCount(const QModelIndex& parent) const override {
        // The list is flat: a valid parent is an entry, and entries have no children.
        return parent.isValid() || m_owner == nullptr ? 0 : static_cast<int>(ListBoxAccess::Entries(m_owner).size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (m_owner == nullptr) return {};
        auto& e = ListBoxAccess::Entries(m_owner);
        if (role != Qt::DisplayRole || !index.isValid() || index.row() >= static_cast<int>(e.size())) return {};
        return ctrl::ToQ(e[static_cast<std::size_t>(index.row())].text);
    }
    // Called when the entries have already changed. Qt's row signals would have to begin before
    // the change, so the whole model is reported as new.
    void Reset() {
        beginResetModel();
        endResetModel();
    }
    void Detach() {
        beginResetModel();
        // Cleared between begin and end, so that the view finds zero rows when it asks again after
        // the reset.
        m_owner = nullptr;
        endResetModel();
    }

private:
    CListBox* m_owner;
};

// Paints the entries: owner-drawn lists through WM_DRAWITEM on a memory DC, the
// others as text with the selection colours of the classic scheme.
class ListBoxDelegate : public QStyledItemDelegate {
public:
    explicit ListBoxDelegate(CListBox* owner) : m_owner(owner) {}
    // The list box is gone; the view may still lay out until it is deleted.
    void Detach() { m_owner = nullptr; }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        if (m_owner == nullptr) return QSize(1, 16);
        // An extent of 0 still gives a width of 1; paint widens the entry to the viewport.
        return QSize(std::max(1, ListBoxAccess::Extent(m_owner)), ListBoxAccess::ItemHeight(m_owner));
    }

    // The row is checked against the entries again, since a paint may carry an index from before a
    // deletion.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (m_owner == nullptr) return;
        auto& entries = ListBoxAccess::Entries(m_owner);
        const int row = index.row();
        if (row < 0 || row >= static_cast<int>(entries.size())) return;
        const CListBox::Entry& e = entries[static_cast<std::size_t>(row)];
        // Entries span the viewport, or the horizontal extent when that is wider.
        const auto* area = qobject_cast<const QAbstractScrollArea*>(option.widget);
        // With an item rectangle 1 wide in a viewport of 200 the entry is painted 200 wide; with
        // one of 300 it keeps its 300.
        const int width = std::max(option.rect.width(), area != nullptr ? area->viewport()->width() : 0);
        const QRect r(option.rect.left(), option.rect.top(), width, option.rect.height());
        UINT state = 0;
        // Taken from the entry and not from option.state, because Create switches Qt's own
        // selection off.
        if (e.selected) state |= ODS_SELECTED;
        if (row == ListBoxAccess::Caret(m_owner) && option.widget && option.widget->hasFocus()) state |= ODS_FOCUS;
        if (!m_owner->IsWindowEnabled()) state |= ODS_DISABLED;
        if ((m_owner->GetStyle() & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0 && r.width() > 0 &&
            r.height() > 0) {
            // The parent draws in coordinates that begin at 0,0 for each entry, whatever the
            // scroll position; the finished bitmap is then painted at the entry's place.
            CDC dc;
            dc.CreateCompatibleDC(nullptr);
            CBitmap bmp;
            bmp.CreateBitmap(r.width(), r.height(), 1, 32, nullptr);
            CBitmap* old = dc.SelectObject(&bmp);
            DRAWITEMSTRUCT dis{ODT_LISTBOX, static_cast<UINT>(m_owner->GetDlgCtrlID()), static_cast<UINT>(row),
                               ODA_DRAWENTIRE, state, m_owner->GetSafeHwnd(), &dc,
                               RECT{0, 0, r.width(), r.height()}, e.data};
            // Kept before the message goes out: the parent's handler may destroy the list box, and
            // the IsWindow test below then keeps DrawItem from being called on it.
            const HWND self = m_owner->GetSafeHwnd();
            CWnd* parent = m_owner->GetParent();
            const LRESULT handled = parent != nullptr ? ::SendMessage(parent->GetSafeHwnd(), WM_DRAWITEM,
                                                                      static_cast<WPARAM>(dis.CtlID),
                                                                      reinterpret_cast<LPARAM>(&dis))
                                                      : 0;
            if (handled == 0 && IsWindow(self)) m_owner->DrawItem(&dis);
            // The bitmap must be out of the DC before its pixels are read and before both objects
            // are destroyed at the end of the block.
            dc.SelectObject(old);
            if (auto* b = gdi::As<BitmapData>(bmp.m_hObject, GdiKind::Bitmap)) {
                b->surface->Release();
                painter->drawImage(r.topLeft(), b->surface->image);
            }
            return;
        }
        const bool sel = e.selected;
        // Lists without an owner-draw style are painted here directly, with no message to the
        // parent.
        painter->fillRect(r, gdi::ToQColor(GetSysColor(sel ? COLOR_HIGHLIGHT : COLOR_WINDOW)));
        painter->setPen(gdi::ToQColor(GetSysColor(sel ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT)));
        painter->drawText(r.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          ctrl::ToQ(e.text));
        if (state & ODS_FOCUS) {
            QPen pen(Qt::black, 1, Qt::DotLine);
            painter->setPen(pen);
            // A one-pixel outline covers one pixel more than the rectangle's width and height, so
            // both are reduced by one to stay inside the entry.
            painter->drawRect(r.adjusted(0, 0, -1, -1));
        }
    }

private:
    CListBox* m_owner;
};

// The native side of the list box. Input events become window messages to the owner; DefaultMouse
// and DefaultKey are the standard reactions, which run when such a message reaches
// CListBox::DefWindowProc. A message sent by the program itself gets the same reaction.
class ListBoxView : public QListView {
public:
    explicit ListBoxView(CListBox* owner) : m_owner(owner) {}
    // While set, DefaultMouse works from this event instead of one rebuilt from the message's
    // parameters.
    QMouseEvent* pending = nullptr;
    QKeyEvent* pendingKey = nullptr;
    // The window is gone; the widget waits for its deletion and takes no more input.
    void Detach() {
        // Model and delegate hold owner pointers of their own, so these must be cleared together
        // with the view's.
        static_cast<ListBoxModel*>(model())->Detach();
        if (auto* delegate = dynamic_cast<ListBoxDelegate*>(itemDelegate())) delegate->Detach();
        m_owner = nullptr;
    }

    void DefaultMouse(UINT msg, WPARAM wParam, LPARAM lParam) {
        // A message sent by code has no Qt event behind it; this one is built from its parameters
        // to supply position and modifiers.
        QMouseEvent made = itemview::MakeMouseEvent(msg, wParam, lParam, viewport());
        QMouseEvent* e = pending != nullptr ? pending : &made;
        if (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK) {
            const QModelIndex idx = indexAt(e->position().toPoint());
            // A press on the empty area below the last entry ends here: ClickRow does not run and
            // no notification goes out.
            if (!idx.isValid()) return;
            const int row = idx.row();
            if (msg == WM_LBUTTONDOWN) {
                ClickRow(row, e->modifiers());
                setFocus(Qt::MouseFocusReason);
            } else if (m_owner->GetStyle() & LBS_NOTIFY) {
                // A double click leaves the selection alone: the first press of the pair has
                // already gone through ClickRow.
                ctrl::NotifyParent(m_owner, LBN_DBLCLK);
            }
        }
    }

    // Moves the caret by keyboard. In lists with LBS_MULTIPLESEL the selection stays and the space
    // bar toggles the caret's entry; in the others the selection follows the caret.
    void DefaultKey(UINT vk) {
        auto& entries = ListBoxAccess::Entries(m_owner);
        const int count = static_cast<int>(entries.size());
        if (count == 0) return;
        int& caret = ListBoxAccess::Caret(m_owner);
        // A viewport 100 high with entries of 16 holds 6 whole entries, so a page is 5 and one
        // entry of the old page stays in view. Both max calls guard small sizes: no division by
        // zero, and a page of at least 1.
        const int page = std::max(1, viewport()->height() / std::max(1, ListBoxAccess::ItemHeight(m_owner)) - 1);
        int next = caret;
        switch (vk) {
        case VK_UP: next = caret - 1; break;
        case VK_DOWN: next = caret + 1; break;
        case VK_HOME: next = 0; break;
        case VK_END: next = count - 1; break;
        case VK_PRIOR: next = caret - page; break;
        case VK_NEXT: next = caret + page; break;
        case VK_SPACE:
            if ((m_owner->GetStyle() & LBS_MULTIPLESEL) != 0 && caret >= 0 && caret < count) {
                entries[static_cast<std::size_t>(caret)].selected = !entries[static_cast<std::size_t>(caret)].selected;
                viewport()->update();
                ListBoxAccess::NotifySelChange(m_owner);
            }
            return;
        default: return;
        }
        // Also settles a caret of -1: down gives 0, and up gives -2, which is raised to 0.
        next = std::clamp(next, 0, count - 1);
        // At either end of the list the caret stays put, and the parent gets no repeated
        // LBN_SELCHANGE.
        if (next == caret && caret >= 0) return;
        caret = next;
        if ((m_owner->GetStyle() & LBS_MULTIPLESEL) == 0) ListBoxAccess::SelectOnly(m_owner, next);
        // Moving the anchor along lets a later Shift click extend from the entry reached by
        // keyboard.
        ListBoxAccess::Anchor(m_owner) = next;
        scrollTo(model()->index(next, 0));
        viewport()->update();
        // Last, when caret, selection and anchor are settled, because the parent's handler may
        // read or change the list.
        if ((m_owner->GetStyle() & LBS_MULTIPLESEL) == 0) ListBoxAccess::NotifySelChange(m_owner);
    }

protected:
    void mousePressEvent(QMouseEvent* e) override {
        // RouteMouse offers the event to the owner as a window message; QListView sees it only
        // when that answers false. After Detach the event is dropped.
        if (m_owner != nullptr && !itemview::RouteMouse(m_owner, e, &pending)) QListView::mousePressEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (m_owner != nullptr && !itemview::RouteMouse(m_owner, e, &pending)) QListView::mouseReleaseEvent(e);
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        if (m_owner != nullptr && !itemview::RouteMouse(m_owner, e, &pending)) QListView::mouseDoubleClickEvent(e);
    }
    // Empty, so that dragging over the entries does not start QListView's own handling of mouse
    // moves.
    void mouseMoveEvent(QMouseEvent*) override {}
    void keyPressEvent(QKeyEvent* e) override {
        const UINT vk = itemview::KeyToVk(e->key());
        if (m_owner == nullptr) return;
        // Keys without a virtual-key code stay with Qt.
        if (vk == 0) {
            QListView::keyPressEvent(e);
            return;
        }
        pendingKey = e;
        // Sent as a message, not handled directly, so it passes through the window's message
        // handling before DefWindowProc calls DefaultKey. The 1 is a repeat count of one.
        m_owner->SendMessage(WM_KEYDOWN, vk, 1);
        pendingKey = nullptr;
    }

private:
    // Applies the click rules of the list's style to a row the caller has found valid.
    // LBS_MULTIPLESEL is tested before LBS_EXTENDEDSEL and so wins when both are set.
    void ClickRow(int row, Qt::KeyboardModifiers mods) {
        auto& entries = ListBoxAccess::Entries(m_owner);
        const DWORD style = m_owner->GetStyle();
        int& caret = ListBoxAccess::Caret(m_owner);
        int& anchor = ListBoxAccess::Anchor(m_owner);
        // Such a list takes no selection, no caret move and no notification from a click.
        if (style & LBS_NOSEL) return;
        if (style & LBS_MULTIPLESEL) {
            entries[static_cast<std::size_t>(row)].selected = !entries[static_cast<std::size_t>(row)].selected;
        } else if ((style & LBS_EXTENDEDSEL) && (mods & Qt::ShiftModifier) && anchor >= 0) {
            // With the anchor at 5, a Shift click on 2 selects 2 to 5. The anchor stays at 5, so a
            // further Shift click on 7 selects 5 to 7. Ctrl held as well keeps what was selected
            // before.
            const int lo = std::min(anchor, row), hi = std::max(anchor, row);
            if (!(mods & Qt::ControlModifier))
                for (auto& e : entries) e.selected = false;
            for (int i = lo; i <= hi; ++i) entries[static_cast<std::size_t>(i)].selected = true;
        } else if ((style & LBS_EXTENDEDSEL) && (mods & Qt::ControlModifier)) {
            // Ctrl alone toggles one entry and leaves the others; the next range starts from here.
            entries[static_cast<std::size_t>(row)].selected = !entries[static_cast<std::size_t>(row)].selected;
            anchor = row;
        } else {
            ListBoxAccess::SelectOnly(m_owner, row);
            anchor = row;
        }
        caret = row;
        viewport()->update();
        ListBoxAccess::NotifySelChange(m_owner);
    }

    CListBox* m_owner;
};

// Null when the list box has no ListBoxView as its widget, as before Create; callers test for it.
ListBoxView* View(const CListBox* l) { return dynamic_cast<ListBoxView*>(WidgetOf(l)); }

}  // namespace

CListBox::CListBox() = default;
// The window must go while this is still a CListBox: in the base destructor, virtual calls no
// longer reach the DefWindowProc below, which detaches the view.
CListBox::~CListBox() {
    if (m_hWnd) DestroyWindow();
}

BOOL CListBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    auto* view = new ListBoxView(this);
    auto* model = new ListBoxModel(this);
    // setModel and setItemDelegate do not take ownership; as children of the view, both are
    // deleted with it.
    model->setParent(view);
    view->setModel(model);
    auto* delegate = new ListBoxDelegate(this);
    delegate->setParent(view);
    view->setItemDelegate(delegate);
    // Qt's selection would be a second state beside the entries' flags, so it is switched off.
    view->setSelectionMode(QAbstractItemView::NoSelection);
    // The view measures one entry and uses that size for the rest, which suits the single
    // m_nItemHeight. It also holds for LBS_OWNERDRAWVARIABLE.
    view->setUniformItemSizes(true);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setContextMenuPolicy(Qt::PreventContextMenu);
    // LBS_DISABLENOSCROLL counts only together with WS_VSCROLL: the bar then stays visible even
    // when there is nothing to scroll.
    view->setVerticalScrollBarPolicy((dwStyle & WS_VSCROLL) ? ((dwStyle & LBS_DISABLENOSCROLL) ? Qt::ScrollBarAlwaysOn
                                                                                              : Qt::ScrollBarAsNeeded)
                                                            : Qt::ScrollBarAlwaysOff);
    view->setHorizontalScrollBarPolicy((dwStyle & WS_HSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    itemview::ApplyFrame(view, dwStyle, 0);
    const QFontMetrics fm(view->font());
    // The font's height, at least 16; an owner-drawn list starts from it and may replace it below.
    m_nItemHeight = std::max(16, fm.height());
    if (!CreateOverNativeWidget(view, 0, "", dwStyle, rect, pParentWnd, nID)) return FALSE;
    if (dwStyle & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) {
        // Fixed-height entries are measured once, before any is added.
        MEASUREITEMSTRUCT mis{ODT_LISTBOX, nID, 0, static_cast<UINT>(rect.right - rect.left),
                              static_cast<UINT>(m_nItemHeight), 0};
        CWnd* parent = GetParent();
        const LRESULT handled = parent != nullptr ? ::SendMessage(parent->GetSafeHwnd(), WM_MEASUREITEM, nID,
                                                                  reinterpret_cast<LPARAM>(&mis))
                                                  : 0;
        // Reached when there is no parent or it answered 0. A height of 0 from either side keeps
        // the font's height.
        if (handled == 0) MeasureItem(&mis);
        if (mis.itemHeight > 0) m_nItemHeight = static_cast<int>(mis.itemHeight);
    }
    return TRUE;
}

// True for both styles that allow several selected entries; the two differ in how clicks and keys
// select.
bool CListBox::IsMulti() const { return (GetStyle() & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }

// Call after changing the entries or their size. Without a view it does nothing.
void CListBox::Refresh() {
    if (auto* v = View(this)) {
        static_cast<ListBoxModel*>(v->model())->Reset();
        v->viewport()->update();
    }
}

// An index that matches no entry, such as -1, clears the whole selection. Repainting and notifying
// are left to the caller.
void CListBox::SelectOnly(int nIndex) {
    for (std::size_t i = 0; i < m_entries.size(); ++i) m_entries[i].selected = static_cast<int>(i) == nIndex;
}

// Called for clicks and keys; the LB_ messages that change the selection do not notify, so a
// parent may set it from its own handler without a loop.
void CListBox::NotifySelChange() {
    if (GetStyle() & LBS_NOTIFY) ctrl::NotifyParent(this, LBN_SELCHANGE);
}

// itemID is unsigned, so an ID of -1 is a huge number and fails the range test as well.
void CListBox::DrawItem(LPDRAWITEMSTRUCT lpDIS) {
    // The default for entries nobody draws: the text, in the selection colours.
    if (lpDIS == nullptr || lpDIS->hDC == nullptr || lpDIS->itemID >= m_entries.size()) return;
    CDC* dc = lpDIS->hDC;
    const bool sel = (lpDIS->itemState & ODS_SELECTED) != 0;
    CRect rc(lpDIS->rcItem);
    dc->FillSolidRect(&rc, GetSysColor(sel ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(GetSysColor(sel ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    rc.left += 2;
    // DT_NOPREFIX shows an ampersand in the text as it is instead of underlining the next letter.
    dc->DrawText(m_entries[lpDIS->itemID].text, &rc, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

// Does nothing, so the height Create put into the structure stands unless a derived class changes
// it.
void CListBox::MeasureItem(LPMEASUREITEMSTRUCT) {}

int CListBox::GetCount() const { return static_cast<int>(SendMessage(LB_GETCOUNT)); }
int CListBox::AddString(LPCTSTR s) { return static_cast<int>(SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s))); }
int CListBox::InsertString(int i, LPCTSTR s) {
    return static_cast<int>(SendMessage(LB_INSERTSTRING, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(s)));
}
int CListBox::DeleteString(UINT i) { return static_cast<int>(SendMessage(LB_DELETESTRING, i)); }
void CListBox::ResetContent() { SendMessage(LB_RESETCONTENT); }
// The buffer must hold GetTextLen(i) + 1 bytes; the message carries no size to check against.
int CListBox::GetText(int i, LPTSTR buf) const {
    return static_cast<int>(SendMessage(LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf)));
}
void CListBox::GetText(int i, std::string& s) const {
    s.clear();
    const int n = GetTextLen(i);
    if (n < 0) return;
    // LB_GETTEXT also writes the closing zero: for "abc" the string grows to 4 bytes and is then
    // cut to 3. A bad index leaves it empty.
    s.resize(static_cast<std::size_t>(n) + 1);
    GetText(i, s.data());
    s.resize(static_cast<std::size_t>(n));
}
int CListBox::GetTextLen(int i) const { return static_cast<int>(SendMessage(LB_GETTEXTLEN, static_cast<WPARAM>(i))); }
// A bad index gives LB_ERR turned unsigned, which looks the same as stored data of -1.
std::uintptr_t CListBox::GetItemData(int i) const {
    return static_cast<std::uintptr_t>(SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(i)));
}
int CListBox::SetItemData(int i, std::uintptr_t d) {
    return static_cast<int>(SendMessage(LB_SETITEMDATA, static_cast<WPARAM>(i), static_cast<LPARAM>(d)));
}
void* CListBox::GetItemDataPtr(int i) const { return reinterpret_cast<void*>(GetItemData(i)); }
int CListBox::SetItemDataPtr(int i, void* p) { return SetItemData(i, reinterpret_cast<std::uintptr_t>(p)); }
int CListBox::GetCurSel() const { return static_cast<int>(SendMessage(LB_GETCURSEL)); }
int CListBox::SetCurSel(int n) { return static_cast<int>(SendMessage(LB_SETCURSEL, static_cast<WPARAM>(n))); }
int CListBox::GetSel(int i) const { return static_cast<int>(SendMessage(LB_GETSEL, static_cast<WPARAM>(i))); }
// The flag travels in wParam and the index in lParam, unlike the neighbouring messages, which
// carry the index in wParam.
int CListBox::SetSel(int i, BOOL b) { return static_cast<int>(SendMessage(LB_SETSEL, b, static_cast<LPARAM>(i))); }
int CListBox::GetSelCount() const { return static_cast<int>(SendMessage(LB_GETSELCOUNT)); }
// The array must have room for n indexes; the answer tells how many were written.
int CListBox::GetSelItems(int n, int* out) const {
    return static_cast<int>(SendMessage(LB_GETSELITEMS, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(out)));
}
// Both indexes share one lParam with 16 bits each, so they must lie within 0..65535.
int CListBox::SelItemRange(BOOL b, int first, int last) {
    return static_cast<int>(SendMessage(LB_SELITEMRANGE, b, MAKELPARAM(first, last)));
}
int CListBox::GetCaretIndex() const { return static_cast<int>(SendMessage(LB_GETCARETINDEX)); }
int CListBox::SetCaretIndex(int i, BOOL bScroll) {
    return static_cast<int>(SendMessage(LB_SETCARETINDEX, static_cast<WPARAM>(i), bScroll));
}
int CListBox::GetAnchorIndex() const { return static_cast<int>(SendMessage(LB_GETANCHORINDEX)); }
void CListBox::SetAnchorIndex(int i) { SendMessage(LB_SETANCHORINDEX, static_cast<WPARAM>(i)); }
int CListBox::FindString(int start, LPCTSTR s) const {
    return static_cast<int>(SendMessage(LB_FINDSTRING, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(s)));
}
int CListBox::FindStringExact(int start, LPCTSTR s) const {
    return static_cast<int>(SendMessage(LB_FINDSTRINGEXACT, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(s)));
}
int CListBox::SelectString(int start, LPCTSTR s) {
    return static_cast<int>(SendMessage(LB_SELECTSTRING, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(s)));
}
int CListBox::GetTopIndex() const { return static_cast<int>(SendMessage(LB_GETTOPINDEX)); }
int CListBox::SetTopIndex(int i) { return static_cast<int>(SendMessage(LB_SETTOPINDEX, static_cast<WPARAM>(i))); }
int CListBox::GetItemHeight(int i) const { return static_cast<int>(SendMessage(LB_GETITEMHEIGHT, static_cast<WPARAM>(i))); }
int CListBox::SetItemHeight(int i, UINT cy) {
    return static_cast<int>(SendMessage(LB_SETITEMHEIGHT, static_cast<WPARAM>(i), static_cast<LPARAM>(cy)));
}
int CListBox::GetItemRect(int i, LPRECT r) const {
    return static_cast<int>(SendMessage(LB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(r)));
}
// The answer packs the index into the low word and an "outside" mark into the high one. Points
// that hit no entry give the last index, or 0 in an empty list.
UINT CListBox::ItemFromPoint(CPoint pt, BOOL& bOutside) const {
    const LRESULT r = SendMessage(LB_ITEMFROMPOINT, 0, MAKELPARAM(pt.x, pt.y));
    bOutside = HIWORD(static_cast<std::uintptr_t>(r)) != 0;
    return LOWORD(static_cast<std::uintptr_t>(r));
}
int CListBox::GetHorizontalExtent() const { return static_cast<int>(SendMessage(LB_GETHORIZONTALEXTENT)); }
void CListBox::SetHorizontalExtent(int cx) { SendMessage(LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(cx)); }

// Carries out the LB_ messages and the standard input reactions. count, index and valid are
// computed once, before the message acts, and are not updated when entries come or go.
LRESULT CListBox::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    ListBoxView* view = View(this);
    if (view == nullptr) return CWnd::DefWindowProc(message, wParam, lParam);
    const int count = static_cast<int>(m_entries.size());
    // Through the signed type, so that a -1 passed as WPARAM is -1 again. Some messages carry
    // something other than an index here, such as a flag, a key or a capacity.
    const int index = static_cast<int>(static_cast<std::intptr_t>(wParam));
    const bool valid = index >= 0 && index < count;
    // Searches from the entry after the given one, wraps at the end and looks at the given one
    // last: with 5 entries and index 3 the order is 4, 0, 1, 2, 3. An invalid index starts at 0.
    auto find = [&](bool exact) -> LRESULT {
        const std::string what = lParam != 0 ? reinterpret_cast<LPCTSTR>(lParam) : "";
        if (count == 0) return LB_ERR;
        const int start = valid ? index : -1;
        for (int k = 1; k <= count; ++k) {
            const int i = (start + k) % count;
            const std::string& t = m_entries[static_cast<std::size_t>(i)].text;
            const bool hit = exact ? gbk::CompareNoCase(t, what) == 0
                                   : t.size() >= what.size() && gbk::CompareNoCase(t.substr(0, what.size()), what) == 0;
            if (hit) return i;
        }
        return LB_ERR;
    };
    // Expects at within 0..count, which both callers ensure. Caret and anchor at or behind the new
    // entry move up by one to stay on theirs: a caret of 2 becomes 3 when inserting at 2, while -1
    // stays.
    auto insert = [&](int at, LPCTSTR s) -> LRESULT {
        Entry e;
        e.text = s != nullptr ? s : "";
        m_entries.insert(m_entries.begin() + at, std::move(e));
        if (m_nCaret >= at) ++m_nCaret;
        if (m_nAnchor >= at) ++m_nAnchor;
        Refresh();
        return at;
    };
    switch (message) {
    case LB_ADDSTRING: {
        int at = count;
        if (GetStyle() & LBS_SORT) {
            const std::string s = lParam != 0 ? reinterpret_cast<LPCTSTR>(lParam) : "";
            // Goes past entries that sort before or equal to the text, so equal texts keep their
            // order of arrival: "b" added to "a", "b", "c" lands at 2. This relies on the list
            // being sorted already.
            at = 0;
            while (at < count && gbk::CompareNoCase(m_entries[static_cast<std::size_t>(at)].text, s) <= 0) ++at;
        }
        return insert(at, reinterpret_cast<LPCTSTR>(lParam));
    }
    case LB_INSERTSTRING:
        // Both -1 and count append. LBS_SORT is not looked at here, so an insert can break the
        // order LB_ADDSTRING relies on.
        if (index < -1 || index > count) return LB_ERR;
        return insert(index == -1 ? count : index, reinterpret_cast<LPCTSTR>(lParam));
    case LB_DELETESTRING:
        if (!valid) return LB_ERR;
        m_entries.erase(m_entries.begin() + index);
        // Deleting the caret's entry leaves no caret; deleting an earlier one moves it down.
        if (m_nCaret == index) m_nCaret = -1;
        else if (m_nCaret > index) --m_nCaret;
        // Unlike the caret, the anchor falls back to the entry before: 3 becomes 2 when entry 3 is
        // deleted, and 0 becomes -1.
        if (m_nAnchor >= index) m_nAnchor = std::max(-1, m_nAnchor - 1);
        Refresh();
        return static_cast<LRESULT>(m_entries.size());
    case LB_RESETCONTENT:
        m_entries.clear();
        m_nCaret = m_nAnchor = -1;
        Refresh();
        return 0;
    case LB_GETCOUNT: return count;
    case LB_GETTEXT: {
        if (!valid || lParam == 0) return LB_ERR;
        const std::string& s = m_entries[static_cast<std::size_t>(index)].text;
        std::memcpy(reinterpret_cast<char*>(lParam), s.c_str(), s.size() + 1);
        return static_cast<LRESULT>(s.size());
    }
    case LB_GETTEXTLEN: return valid ? static_cast<LRESULT>(m_entries[static_cast<std::size_t>(index)].text.size()) : LB_ERR;
    case LB_GETITEMDATA: return valid ? static_cast<LRESULT>(m_entries[static_cast<std::size_t>(index)].data) : LB_ERR;
    case LB_SETITEMDATA:
        if (!valid) return LB_ERR;
        m_entries[static_cast<std::size_t>(index)].data = static_cast<std::uintptr_t>(lParam);
        return LB_OKAY;
    case LB_GETCURSEL:
        // With several selections possible the caret stands for the current entry, whether it is
        // selected or not.
        if (IsMulti()) return m_nCaret;
        for (int i = 0; i < count; ++i)
            if (m_entries[static_cast<std::size_t>(i)].selected) return i;
        return LB_ERR;
    case LB_SETCURSEL:
        // Answers LB_ERR for -1 too (it clears), as the original did.
        if (IsMulti()) return LB_ERR;
        // An index outside the list clears both selection and caret.
        SelectOnly(valid ? index : -1);
        m_nCaret = valid ? index : -1;
        if (valid) view->scrollTo(view->model()->index(index, 0));
        view->viewport()->update();
        return valid ? index : LB_ERR;
    case LB_GETSEL:
        if (!valid) return LB_ERR;
        return m_entries[static_cast<std::size_t>(index)].selected ? 1 : 0;
    case LB_SETSEL: {
        if (!IsMulti()) return LB_ERR;
        const int which = static_cast<int>(lParam);
        // The index is in lParam, so the shared valid does not apply. -1 means every entry, and
        // caret and anchor then stay where they are.
        if (which < -1 || which >= count) return LB_ERR;
        for (int i = 0; i < count; ++i)
            if (which == -1 || i == which) m_entries[static_cast<std::size_t>(i)].selected = wParam != 0;
        if (which >= 0) m_nCaret = m_nAnchor = which;
        view->viewport()->update();
        return LB_OKAY;
    }
    case LB_SELITEMRANGE: {
        if (!IsMulti()) return LB_ERR;
        int first = LOWORD(static_cast<std::uintptr_t>(lParam)), last = HIWORD(static_cast<std::uintptr_t>(lParam));
        if (first > last) std::swap(first, last);
        // A reversed range has been swapped by now; an end beyond the list is cut off at the last
        // entry.
        for (int i = first; i <= last && i < count; ++i) m_entries[static_cast<std::size_t>(i)].selected = wParam != 0;
        view->viewport()->update();
        return LB_OKAY;
    }
    case LB_GETSELCOUNT: {
        if (!IsMulti()) return LB_ERR;
        return std::count_if(m_entries.begin(), m_entries.end(), [](const Entry& e) { return e.selected; });
    }
    case LB_GETSELITEMS: {
        if (!IsMulti()) return LB_ERR;
        auto* out = reinterpret_cast<int*>(lParam);
        int n = 0;
        // index is wParam, here the capacity of the caller's array and not an entry. A null array
        // gets 0.
        for (int i = 0; i < count && n < index; ++i)
            if (m_entries[static_cast<std::size_t>(i)].selected && out != nullptr) out[n++] = i;
        return n;
    }
    case LB_GETCARETINDEX: return m_nCaret;
    case LB_SETCARETINDEX:
        if (!valid) return LB_ERR;
        // Moves the caret alone; the selection and the anchor do not follow.
        m_nCaret = index;
        view->scrollTo(view->model()->index(index, 0));
        view->viewport()->update();
        return LB_OKAY;
    case LB_GETANCHORINDEX: return m_nAnchor;
    case LB_SETANCHORINDEX:
        if (!valid) return LB_ERR;
        m_nAnchor = index;
        return LB_OKAY;
    case LB_FINDSTRING: return find(false);
    case LB_FINDSTRINGEXACT: return find(true);
    case LB_SELECTSTRING: {
        const LRESULT i = find(false);
        // A list with several selections only gets the found index back, with nothing selected or
        // scrolled.
        if (i != LB_ERR && !IsMulti()) {
            SelectOnly(static_cast<int>(i));
            m_nCaret = static_cast<int>(i);
            view->scrollTo(view->model()->index(static_cast<int>(i), 0));
            view->viewport()->update();
        }
        return i;
    }
    case LB_GETTOPINDEX: {
        const QModelIndex top = view->indexAt(QPoint(1, 1));
        return top.isValid() ? top.row() : 0;
    }
    case LB_SETTOPINDEX:
        // Index 0 is accepted for an empty list, so a caller can reset the position without
        // checking the count first.
        if (!valid && !(index == 0 && count == 0)) return LB_ERR;
        if (valid) view->scrollTo(view->model()->index(index, 0), QAbstractItemView::PositionAtTop);
        return LB_OKAY;
    // One height serves the whole list, so the index is ignored here and in LB_SETITEMHEIGHT.
    case LB_GETITEMHEIGHT: return m_nItemHeight;
    case LB_SETITEMHEIGHT:
        // Accepts 1 to 255. The Refresh below makes the view ask the delegate for the new size.
        if (lParam <= 0 || lParam > 255) return LB_ERR;
        m_nItemHeight = static_cast<int>(lParam);
        Refresh();
        return LB_OKAY;
    case LB_GETITEMRECT: {
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (!valid || r == nullptr) return LB_ERR;
        // Relative to the viewport, so an entry scrolled out above has a negative top. Only the
        // top is used; the width is the viewport's and the height is m_nItemHeight.
        const QRect q = view->visualRect(view->model()->index(index, 0));
        *r = RECT{0, q.top(), view->viewport()->width(), q.top() + m_nItemHeight};
        return LB_OKAY;
    }
    case LB_ITEMFROMPOINT: {
        const QPoint p(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        const QModelIndex idx = view->indexAt(p);
        if (idx.isValid()) return MAKELRESULT(idx.row(), 0);
        // In a list of 5, a point on no entry answers index 4 with the mark 1.
        return MAKELRESULT(count > 0 ? count - 1 : 0, 1);
    }
    case LB_GETHORIZONTALEXTENT: return m_nExtent;
    case LB_SETHORIZONTALEXTENT:
        m_nExtent = static_cast<int>(wParam);
        Refresh();
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP:
        // A button release comes here too and has no effect in DefaultMouse.
        view->DefaultMouse(message, wParam, lParam);
        return 0;
    case WM_KEYDOWN: view->DefaultKey(static_cast<UINT>(wParam)); return 0;
    case WM_NCDESTROY: {
        // The base class goes first. The view pointer was fetched at the top, so Detach does not
        // depend on the widget still being found through this object.
        const LRESULT r = CWnd::DefWindowProc(message, wParam, lParam);
        view->Detach();
        return r;
    }
    default: return CWnd::DefWindowProc(message, wParam, lParam);
    }
}
