/*
 * Implements a combo box as a Qt widget driven by window messages. The public methods mostly pack
 * their arguments into CB_ messages, and DefWindowProc carries them out on the widget, so a
 * message sent by other code takes the same path as a method call. User actions travel the other
 * way: signals and the popup overrides become CBN_ notifications to the parent. Owner-drawn boxes
 * pass both the list items and the closed box through the same two helpers, which ask the parent
 * first and the combo second. Strings are GBK outside and Unicode inside the widget.
 */
#include "ComboBox.h"

#include "DC.h"
#include "GbkText.h"
#include "GdiObjects.h"
#include "SysColors.h"
#include "qt/CtrlSupport.h"
#include "qt/GdiPrivate.h"
#include "qt/WndPrivate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QStylePainter>

#include <cstring>

IMPLEMENT_DYNAMIC(CComboBox, CWnd)

namespace {

// An owner-drawn item (CBS_OWNERDRAWFIXED / CBS_OWNERDRAWVARIABLE) drawn on a memory
// DC: the parent's WM_DRAWITEM first, else the combo's own DrawItem (the class that
// took the window over, when one did). itemID -1 draws the closed box without a
// selection.
void DrawOwnerItem(CComboBox* owner, QPainter* painter, const QRect& r, int item, UINT state) {
    // An empty rectangle leaves before a bitmap is made or a message is sent.
    if (r.width() <= 0 || r.height() <= 0) return;
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bmp;
    bmp.CreateBitmap(r.width(), r.height(), 1, 32, nullptr);
    CBitmap* old = dc.SelectObject(&bmp);
    // Filled beforehand, so whatever the drawer leaves untouched shows the window colour.
    dc.FillSolidRect(0, 0, r.width(), r.height(), GetSysColor(COLOR_WINDOW));
    const HWND self = owner->GetSafeHwnd();
    // Item -1 has no data, and asking for it would answer CB_ERR, so 0 is passed instead.
    const std::uintptr_t data = item >= 0 ? owner->GetItemData(item) : 0;
    DRAWITEMSTRUCT dis{ODT_COMBOBOX, static_cast<UINT>(owner->GetDlgCtrlID()), static_cast<UINT>(item),
                       ODA_DRAWENTIRE, state, self, &dc, RECT{0, 0, r.width(), r.height()}, data};
    CWnd* parent = owner->GetParent();
    const LRESULT handled = parent != nullptr ? ::SendMessage(parent->GetSafeHwnd(), WM_DRAWITEM,
                                                              static_cast<WPARAM>(dis.CtlID), reinterpret_cast<LPARAM>(&dis))
                                              : 0;
    // A non-zero answer means the parent drew the item. The handle is tested again because the
    // parent's handler may have destroyed the window.
    if (handled == 0 && IsWindow(self)) {
        auto* drawer = dynamic_cast<CComboBox*>(AfxChainHead(self));
        (drawer != nullptr ? drawer : owner)->DrawItem(&dis);
    }
    // The bitmap has to leave the DC here: bmp is declared after dc and is therefore destroyed
    // before it.
    dc.SelectObject(old);
    if (auto* b = gdi::As<BitmapData>(bmp.m_hObject, GdiKind::Bitmap)) {
        b->surface->Release();
        painter->drawImage(r.topLeft(), b->surface->image);
    }
}

// The height of an owner-drawn item: the parent's WM_MEASUREITEM first, else the
// combo's own MeasureItem; 0 keeps the list's own height.
int MeasureOwnerItem(CComboBox* owner, int item) {
    const HWND self = owner->GetSafeHwnd();
    // The height starts at 0, so if neither the parent nor MeasureItem fills it in, the caller
    // learns that nobody measured the item.
    MEASUREITEMSTRUCT mis{ODT_COMBOBOX, static_cast<UINT>(owner->GetDlgCtrlID()), static_cast<UINT>(item), 0, 0,
                          item >= 0 ? owner->GetItemData(item) : 0};
    CWnd* parent = owner->GetParent();
    const LRESULT handled = parent != nullptr ? ::SendMessage(parent->GetSafeHwnd(), WM_MEASUREITEM,
                                                              static_cast<WPARAM>(mis.CtlID), reinterpret_cast<LPARAM>(&mis))
                                              : 0;
    if (handled == 0 && IsWindow(self)) {
        auto* measurer = dynamic_cast<CComboBox*>(AfxChainHead(self));
        (measurer != nullptr ? measurer : owner)->MeasureItem(&mis);
    }
    return static_cast<int>(mis.itemHeight);
}

// Routes the rows of the open list through the two owner-draw helpers. The model row serves
// directly as the item index, and Qt's state flags are translated to their ODS_ counterparts.
class OwnerDrawDelegate : public QStyledItemDelegate {
public:
    OwnerDrawDelegate(CComboBox* owner, QObject* parent) : QStyledItemDelegate(parent), m_owner(owner) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        UINT state = 0;
        if (option.state & QStyle::State_Selected) state |= ODS_SELECTED;
        if (option.state & QStyle::State_HasFocus) state |= ODS_FOCUS;
        if (!(option.state & QStyle::State_Enabled)) state |= ODS_DISABLED;
        DrawOwnerItem(m_owner, painter, option.rect, index.row(), state);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        const int h = MeasureOwnerItem(m_owner, index.row());
        // Just the height is replaced; the width stays the one Qt works out.
        if (h > 0) size.setHeight(h);
        return size;
    }

private:
    CComboBox* m_owner;
};

// The widget behind CComboBox. It reports the opening and closing of the list, paints the closed
// box when the owner draws it, and shares the keyboard between the open list and the field. It
// calls back through a plain pointer to the CComboBox, which must therefore still exist whenever
// the widget paints or opens.
class NotifyingCombo : public QComboBox {
public:
    explicit NotifyingCombo(CComboBox* owner) : m_owner(owner) {}
    // True from just before the list opens until just after it closes; this is what
    // CB_GETDROPPEDSTATE answers.
    bool dropped = false;
    bool ownerDraw = false;

    // An owner-drawn box: the frame and the arrow are the style's, the shown item
    // is drawn as the list draws it (ODS_COMBOBOXEDIT).
    void paintEvent(QPaintEvent* e) override {
        if (!ownerDraw) {
            QComboBox::paintEvent(e);
            return;
        }
        QStylePainter painter(this);
        QStyleOptionComboBox opt;
        initStyleOption(&opt);
        // Text and icon are cleared so that the style adds nothing of its own where the owner's
        // item goes.
        opt.currentText.clear();
        opt.currentIcon = QIcon();
        painter.drawComplexControl(QStyle::CC_ComboBox, opt);
        const QRect edit = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
        UINT state = ODS_COMBOBOXEDIT;
        // The closed box counts as selected while it has the focus, whether or not its list is
        // open.
        if (hasFocus()) state |= ODS_SELECTED | ODS_FOCUS;
        if (!isEnabled()) state |= ODS_DISABLED;
        DrawOwnerItem(m_owner, &painter, edit, currentIndex(), state);
    }

    void showPopup() override {
        // Sent before the list opens, so a parent that fills the box in its handler has the
        // strings there in time.
        ctrl::NotifyParent(m_owner, CBN_DROPDOWN);
        dropped = true;
        QComboBox::showPopup();
        m_movedInList = false;
        // The list's view is watched from the first opening on, and just for a box with a field;
        // the flag keeps later openings from installing the filter again.
        if (lineEdit() != nullptr && !m_watchingList) {
            view()->installEventFilter(this);
            m_watchingList = true;
        }
    }
    void hidePopup() override {
        QComboBox::hidePopup();
        // Closing can be asked for when no list is open, for instance by CB_SHOWDROPDOWN with 0.
        // The flag gives one CBN_CLOSEUP for each opening, and is cleared first so that a handler
        // asking for the state already sees the list as closed.
        if (dropped) {
            dropped = false;
            ctrl::NotifyParent(m_owner, CBN_CLOSEUP);
        }
    }

protected:
    // The open list of a combo box with a field takes the keyboard in Qt; on the
    // original the field keeps it: what is typed goes on into the field (programs
    // open the list as the user types, to offer the matches), while the arrows,
    // Enter and Esc work the list.
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched != view() || lineEdit() == nullptr) return QComboBox::eventFilter(watched, e);
        if (e->type() != QEvent::KeyPress && e->type() != QEvent::ShortcutOverride)
            return QComboBox::eventFilter(watched, e);
        auto* key = static_cast<QKeyEvent*>(e);
        const bool enter = (e->type() == QEvent::KeyPress || e->type() == QEvent::ShortcutOverride) &&
                           (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter);
        // Qt's list takes Enter as a shortcut and lets the key go on to the dialog
        // once it has closed; on the original the key only closes the list. It is
        // asked for here and taken when it comes.
        if (enter && e->type() == QEvent::ShortcutOverride) {
            e->accept();
            return true;
        }
        if (enter) {
            // The list puts its cursor on the first entry as it opens; only an entry
            // the user went to with the keys replaces what was typed.
            const int row = m_movedInList && view()->currentIndex().isValid() ? view()->currentIndex().row() : -1;
            hidePopup();
            if (row >= 0) {
                setCurrentIndex(row);
                // setCurrentIndex does not emit activated, and CBN_SELCHANGE hangs on that signal,
                // so it is emitted by hand. On this path CBN_CLOSEUP is raised before
                // CBN_SELCHANGE.
                emit activated(row);
            }
            return true;
        }
        if (e->type() == QEvent::KeyPress) {
            if (TypesIntoField(*key)) {
                // Handed to the field as a real key event, so its textEdited signal fires and the
                // parent gets the edit notifications while the list stays open.
                QApplication::sendEvent(lineEdit(), key);
                return true;
            }
            switch (key->key()) {
            case Qt::Key_Up: case Qt::Key_Down: case Qt::Key_PageUp: case Qt::Key_PageDown:
                // The key is just noted here; it goes on to Qt below, which moves the list's
                // cursor.
                m_movedInList = true;
                break;
            default: break;
            }
        }
        return QComboBox::eventFilter(watched, e);
    }

private:
    static bool TypesIntoField(const QKeyEvent& key) {
        // Shift is not in this mask, so capitals and Shift+Left still reach the field, while Ctrl,
        // Alt and Meta combinations go the list's way.
        if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
        switch (key.key()) {
        case Qt::Key_Backspace: case Qt::Key_Delete: case Qt::Key_Left: case Qt::Key_Right:
        // Home and End move the cursor in the field, not in the list.
        case Qt::Key_Home: case Qt::Key_End:
            return true;
        default:
            // Function keys carry no text and Esc carries a control character, so neither counts
            // as typing.
            return !key.text().isEmpty() && key.text().at(0).isPrint();
        }
    }

    CComboBox* m_owner;
    bool m_watchingList = false;
    bool m_movedInList = false;
};

// Null when the window has no widget or its widget is not a combo box.
QComboBox* Combo(const CWnd* w) { return qobject_cast<QComboBox*>(WidgetOf(w)); }

// Compares whole strings when exact, else the first what.size() bytes of the item. An empty search
// text is a prefix of any item, so the inexact search then takes the first item it visits.
bool PrefixMatches(const std::string& item, const std::string& what, bool exact) {
    if (exact) return gbk::CompareNoCase(item, what) == 0;
    if (item.size() < what.size()) return false;
    return gbk::CompareNoCase(item.substr(0, what.size()), what) == 0;
}

}  // namespace

CComboBox::CComboBox() = default;
CComboBox::~CComboBox() = default;

BOOL CComboBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    auto* combo = new NotifyingCombo(this);
    // The low two bits are a number, not flags: simple is 1, drop-down 2, drop-down list 3.
    // Testing single bits would give the drop-down list a field too.
    const DWORD kind = dwStyle & 0x3;
    combo->setEditable(kind == CBS_DROPDOWN || kind == CBS_SIMPLE);
    // Qt makes the first string added to an empty box its selection and its field's
    // text, unless the box has a placeholder (which a box with a field never shows).
    // Here, as on the original, adding strings chooses nothing: the field keeps what
    // was typed, and an open list has no entry chosen for Enter to take.
    if (combo->isEditable()) combo->setPlaceholderText(QStringLiteral(" "));
    // Without this, Qt would add the typed text to the list when Enter is pressed in the field.
    combo->setInsertPolicy(QComboBox::NoInsert);
    // The height of the rectangle becomes a number of rows at 16 pixels each: 100 pixels give 6
    // rows. The minimum of 1 covers a rectangle lower than one row.
    combo->setMaxVisibleItems(std::max(1, (rect.bottom - rect.top) / 16));
    // activated fires for a choice by the user and not for setCurrentIndex, so CB_SETCURSEL from
    // the program sends no CBN_SELCHANGE.
    QObject::connect(combo, QOverload<int>::of(&QComboBox::activated), combo,
                     [this](int) { ctrl::NotifyParent(this, CBN_SELCHANGE); });
    if (dwStyle & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) {
        combo->ownerDraw = true;
        combo->setItemDelegate(new OwnerDrawDelegate(this, combo));
    }
    if (combo->lineEdit() != nullptr) {
        // textEdited fires for edits by the user and not for text set by the program, so
        // WM_SETTEXT raises neither notification.
        QObject::connect(combo->lineEdit(), &QLineEdit::textEdited, combo, [this](const QString&) {
            ctrl::NotifyParent(this, CBN_EDITUPDATE);
            ctrl::NotifyParent(this, CBN_EDITCHANGE);
        });
    }
    // The template's height is the dropped height; the closed box is one line high.
    RECT r = rect;
    r.bottom = r.top + std::max(combo->sizeHint().height(), 20);
    if (!CreateOverNativeWidget(combo, 0, "", dwStyle, r, pParentWnd, nID)) return FALSE;
    // Measuring has to wait until the window exists, because WM_MEASUREITEM needs its control id
    // and its parent.
    if (combo->ownerDraw) {
        // The closed box holds one item as the owner measures it (item -1).
        const int item = MeasureOwnerItem(this, -1);
        // The box grows when it is less than 6 pixels higher than the item: an item of 20 turns a
        // box of 24 into one of 26. A box that is high enough is not shrunk.
        if (item + 6 > r.bottom - r.top)
            SetWindowPos(nullptr, 0, 0, r.right - r.left, item + 6, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    combo->setCurrentIndex(-1);
    return TRUE;
}

int CComboBox::AddString(LPCTSTR s) { return static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s))); }
int CComboBox::InsertString(int i, LPCTSTR s) {
    return static_cast<int>(SendMessage(CB_INSERTSTRING, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(s)));
}
int CComboBox::DeleteString(UINT i) { return static_cast<int>(SendMessage(CB_DELETESTRING, i)); }
void CComboBox::ResetContent() { SendMessage(CB_RESETCONTENT); }
int CComboBox::GetCount() const { return static_cast<int>(SendMessage(CB_GETCOUNT)); }
int CComboBox::GetCurSel() const { return static_cast<int>(SendMessage(CB_GETCURSEL)); }
int CComboBox::SetCurSel(int n) { return static_cast<int>(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(n))); }
int CComboBox::GetLBText(int i, LPTSTR buf) const {
    return static_cast<int>(SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf)));
}
// A bad index makes the length CB_ERR, which is negative, and leaves the string empty.
void CComboBox::GetLBText(int i, std::string& s) const {
    s.clear();
    const int n = GetLBTextLen(i);
    if (n < 0) return;
    // One byte more than the text, because CB_GETLBTEXT also copies the terminator: a text of 5
    // bytes uses a buffer of 6, which is then cut back to 5.
    s.resize(static_cast<std::size_t>(n) + 1);
    GetLBText(i, s.data());
    s.resize(static_cast<std::size_t>(n));
}
int CComboBox::GetLBTextLen(int i) const { return static_cast<int>(SendMessage(CB_GETLBTEXTLEN, static_cast<WPARAM>(i))); }
int CComboBox::FindStringExact(int start, LPCTSTR s) const {
    return static_cast<int>(SendMessage(CB_FINDSTRINGEXACT, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(s)));
}
int CComboBox::FindString(int start, LPCTSTR s) const {
    return static_cast<int>(SendMessage(CB_FINDSTRING, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(s)));
}
int CComboBox::SelectString(int start, LPCTSTR s) {
    return static_cast<int>(SendMessage(CB_SELECTSTRING, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(s)));
}
std::uintptr_t CComboBox::GetItemData(int i) const {
    return static_cast<std::uintptr_t>(SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(i)));
}
int CComboBox::SetItemData(int i, std::uintptr_t d) {
    return static_cast<int>(SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(i), static_cast<LPARAM>(d)));
}
void CComboBox::ShowDropDown(BOOL b) { SendMessage(CB_SHOWDROPDOWN, static_cast<WPARAM>(b)); }
BOOL CComboBox::GetDroppedState() const { return static_cast<BOOL>(SendMessage(CB_GETDROPPEDSTATE)); }
int CComboBox::SetDroppedWidth(UINT w) { return static_cast<int>(SendMessage(CB_SETDROPPEDWIDTH, w)); }
void CComboBox::LimitText(int n) { SendMessage(CB_LIMITTEXT, static_cast<WPARAM>(n)); }
DWORD CComboBox::GetEditSel() const { return static_cast<DWORD>(SendMessage(CB_GETEDITSEL)); }
BOOL CComboBox::SetEditSel(int s, int e) {
    return static_cast<BOOL>(SendMessage(CB_SETEDITSEL, 0, MAKELPARAM(s, e)));
}

// The defaults do nothing: an item that nobody draws stays plain window colour, and one that
// nobody measures keeps Qt's height.
void CComboBox::DrawItem(LPDRAWITEMSTRUCT) {}
void CComboBox::MeasureItem(LPMEASUREITEMSTRUCT) {}

// Carries out the messages on the widget. The item count and the index are read once, before the
// switch, so they describe the box as it was when the message came. Messages not handled here, or
// arriving while there is no combo widget, go to CWnd.
LRESULT CComboBox::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    auto* combo = static_cast<NotifyingCombo*>(Combo(this));
    if (combo == nullptr) return CWnd::DefWindowProc(message, wParam, lParam);
    const int count = combo->count();
    // wParam is unsigned; going through the signed type brings back the -1 that callers pass for
    // "none" or "from the start".
    const int index = static_cast<int>(static_cast<std::intptr_t>(wParam));
    auto text = [&](int i) { return ctrl::FromQ(combo->itemText(i)); };
    auto find = [&](bool exact) -> LRESULT {
        const std::string what = lParam ? reinterpret_cast<LPCTSTR>(lParam) : "";
        if (count == 0) return CB_ERR;
        // The search begins after the given item and wraps round to it. With 4 items and index 2
        // it visits 3, 0, 1, 2; with -1 or an index past the end it begins at item 0.
        const int start = index < 0 || index >= count ? -1 : index;
        for (int k = 1; k <= count; ++k) {
            const int i = (start + k) % count;
            if (PrefixMatches(text(i), what, exact)) return i;
        }
        return CB_ERR;
    };
    switch (message) {
    case CB_ADDSTRING: {
        const QString s = ctrl::ToQ(reinterpret_cast<LPCTSTR>(lParam));
        int at = count;
        if ((GetStyle() & CBS_SORT) != 0) {
            const std::string g = reinterpret_cast<LPCTSTR>(lParam);
            // Walks past entries that compare equal, so duplicates keep the order in which they
            // were added: a second "b" added to a, b, c lands at 2.
            at = 0;
            while (at < count && gbk::CompareNoCase(text(at), g) <= 0) ++at;
        }
        combo->insertItem(at, s, QVariant::fromValue<qulonglong>(0));
        if (combo->currentIndex() >= 0 && at <= combo->currentIndex() && !combo->isEditable()) {
        }
        return at;
    }
    case CB_INSERTSTRING: {
        // An index outside the list, -1 included, appends. CBS_SORT plays no part here, so an
        // inserted string stays where the caller put it.
        const int at = index < 0 || index > count ? count : index;
        combo->insertItem(at, ctrl::ToQ(reinterpret_cast<LPCTSTR>(lParam)), QVariant::fromValue<qulonglong>(0));
        return at;
    }
    case CB_DELETESTRING:
        if (index < 0 || index >= count) return CB_ERR;
        combo->removeItem(index);
        // The answer is the number of items left, not the index removed.
        return combo->count();
    case CB_RESETCONTENT:
        combo->clear();
        // The field is emptied as well, so typed text does not outlast the items.
        if (combo->isEditable()) combo->setEditText(QString());
        return 0;
    case CB_GETCOUNT: return count;
    case CB_GETCURSEL: return combo->currentIndex();
    case CB_SETCURSEL:
        // -1 is a valid request to clear the selection. An index out of range clears it too, and
        // both answer -1, the value of CB_ERR.
        if (index < -1 || index >= count) {
            combo->setCurrentIndex(-1);
            return CB_ERR;
        }
        combo->setCurrentIndex(index);
        return index;
    case CB_GETLBTEXT: {
        if (index < 0 || index >= count || lParam == 0) return CB_ERR;
        const std::string s = text(index);
        // The message carries no buffer size: the caller must provide room for CB_GETLBTEXTLEN
        // bytes plus the terminator.
        std::memcpy(reinterpret_cast<char*>(lParam), s.c_str(), s.size() + 1);
        return static_cast<LRESULT>(s.size());
    }
    case CB_GETLBTEXTLEN:
        if (index < 0 || index >= count) return CB_ERR;
        // Counted in GBK bytes, not characters: two Chinese characters answer 4.
        return static_cast<LRESULT>(text(index).size());
    case CB_FINDSTRING: return find(false);
    case CB_FINDSTRINGEXACT: return find(true);
    case CB_SELECTSTRING: {
        const LRESULT i = find(false);
        // When nothing matches, the selection stays as it was.
        if (i != CB_ERR) combo->setCurrentIndex(static_cast<int>(i));
        return i;
    }
    case CB_GETITEMDATA:
        if (index < 0 || index >= count) return CB_ERR;
        return static_cast<LRESULT>(combo->itemData(index).toULongLong());
    case CB_SETITEMDATA:
        if (index < 0 || index >= count) return CB_ERR;
        combo->setItemData(index, QVariant::fromValue<qulonglong>(static_cast<qulonglong>(lParam)));
        return 0;
    case CB_SHOWDROPDOWN:
        // Goes through the overrides above, so opening or closing by message notifies the parent
        // just as the user's click does.
        if (wParam != 0) combo->showPopup();
        else combo->hidePopup();
        return TRUE;
    case CB_GETDROPPEDSTATE: return combo->dropped ? TRUE : FALSE;
    case CB_SETDROPPEDWIDTH:
        combo->view()->setMinimumWidth(static_cast<int>(wParam));
        return static_cast<LRESULT>(wParam);
    case CB_LIMITTEXT:
        // 0 lifts the limit to 32767, which is Qt's own default. A box without a field ignores the
        // message.
        if (combo->lineEdit() != nullptr) combo->lineEdit()->setMaxLength(wParam == 0 ? 32767 : static_cast<int>(wParam));
        return TRUE;
    case CB_GETEDITSEL:
    case CB_SETEDITSEL: {
        QLineEdit* edit = combo->lineEdit();
        if (edit == nullptr) return CB_ERR;
        const QString all = edit->text();
        // Byte positions of the GBK text to and from the widget's character positions.
        auto bytesBefore = [&](int chars) { return static_cast<int>(ctrl::FromQ(all.left(chars)).size()); };
        // Finds the smallest number of characters whose bytes reach the position, so one inside a
        // two-byte character moves past it. For "a", a Chinese character and "b", byte 2 gives
        // character 2. A position past the end gives the whole length.
        auto charsFor = [&](int bytes) {
            int i = 0;
            while (i < all.size() && bytesBefore(i) < bytes) ++i;
            return i;
        };
        if (message == CB_GETEDITSEL) {
            // Without a selection both ends are the cursor position.
            const int start = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
            const int end = edit->hasSelectedText() ? start + static_cast<int>(edit->selectedText().size()) : start;
            const int bs = bytesBefore(start), be = bytesBefore(end);
            if (wParam) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(bs);
            if (lParam) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(be);
            // The start is in the low word and the end in the high word: 1 and 3 give 0x00030001.
            // The pointers above are optional and receive each position in full.
            return static_cast<LRESULT>(static_cast<DWORD>(MAKELONG(bs, be)));
        }
        // The positions are read as signed 16-bit values so that -1 survives the packing. A
        // negative start drops the selection and a negative end means the end of the text, so 0
        // and -1 select everything.
        const int s = static_cast<short>(LOWORD(lParam));
        const int e = static_cast<short>(HIWORD(lParam));
        if (s < 0) {
            edit->deselect();
            return TRUE;
        }
        const int from = charsFor(s);
        const int to = e < 0 ? static_cast<int>(all.size()) : charsFor(e);
        // Qt takes a start and a length here, not an end.
        edit->setSelection(from, to - from);
        return TRUE;
    }
    case WM_SETTEXT:
        // A box without a field leaves its selection alone, yet still answers TRUE.
        if (combo->isEditable()) combo->setEditText(ctrl::ToQ(reinterpret_cast<LPCTSTR>(lParam)));
        return TRUE;
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
        // currentText is the field's content when there is a field, else the chosen item's text.
        return ctrl::AnswerText(ctrl::FromQ(combo->currentText()), message, wParam, lParam);
    default: return CWnd::DefWindowProc(message, wParam, lParam);
    }
}
