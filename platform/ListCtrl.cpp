/*
 * Implements a list control with report, icon, small-icon and list views on top of a Qt tree view.
 * Items, states and columns live in the control's private data; the Qt model reports little more
 * than counts. Mouse and key events go from the tree view to the control's window as messages,
 * reach DefWindowProc, and there change selection, focus and check marks or start a label edit. Qt
 * lays out and paints the report view through a delegate, while the other views are computed from
 * a grid of equal cells. Handlers called through notifications may delete rows or destroy the
 * window, hence the repeated IsWindow, view and Count tests after them.
 */
#include "ListCtrl.h"

#include "Edit.h"
#include "GbkText.h"
#include "HeaderCtrl.h"
#include "ImageList.h"
#include "Log.h"
#include "SysColors.h"
#include "qt/CtrlSupport.h"
#include "qt/ItemViewSupport.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

IMPLEMENT_DYNAMIC(CListCtrl, CWnd)

namespace {

constexpr int kDispInfoBuffer = 260;  // what the original's list offered its parent

class ListView;
class ListModel;

// One report column. Texts are found by the column's place in the vector; subItem is only stored
// and handed back by GetColumn. The width is not kept here, because the Qt header holds it and the
// user can drag it.
struct Column {
    std::string text;
    int fmt = LVCFMT_LEFT;
    int subItem = 0;
};

// An item of an ordinary list. The texts vector may be shorter than the column vector: Text
// answers an empty string for a missing entry and SetItem grows the vector when needed.
struct Row {
    std::vector<std::string> texts;
    LPARAM lParam = 0;
    int image = 0;
    // Selection, focus and the state image share this word. The state image index starts at bit
    // 12, so 0x1000 is index 1 (an empty check box) and 0x2000 is index 2 (a ticked one).
    UINT state = 0;
    // Placed by SetItemPosition (icon and small-icon views), in content coordinates.
    bool placed = false;
    QPoint pos;
};

// Column 0's cell: state image, small image, label.
struct CellParts {
    // Stays an invalid rectangle when the list shows no state images, as icon does without a small
    // image list, so users test isValid() before drawing or hit testing.
    QRect state;
    QRect icon;
    QRect label;
};

// Where an item shows in any view, client coordinates.
struct ItemBox {
    QRect bounds;
    QRect state;
    QRect icon;
    QRect label;
};

// An icon-view label: at most two lines (one with LVS_NOLABELWRAP) of the room
// given, the last cut with an ellipsis when text is left over. Lines are as high
// as the layout makes them, fallback fonts for Chinese included.
struct LabelLines {
    QStringList lines;
    int width = 0;       // of the widest line
    int lineHeight = 0;
};

// Breaks a label into the lines that BoxOf measures and PaintItems draws. Both must pass the same
// font, room and wrap flag, or the drawn lines would not fit the label rectangle.
LabelLines LayOutLabel(const QFont& font, const QString& text, int room, bool wrap) {
    LabelLines out;
    const QFontMetrics fm(font);
    out.lineHeight = fm.lineSpacing();
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    const int maxLines = wrap ? 2 : 1;
    for (int n = 0; n < maxLines; ++n) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(room);
        out.lineHeight = std::max(out.lineHeight, static_cast<int>(std::ceil(line.height())));
        const bool last = n + 1 == maxLines;
        QString part = last ? text.mid(line.textStart()) : text.mid(line.textStart(), line.textLength());
        if (!last) part = part.trimmed();
        if (last) part = fm.elidedText(part, Qt::ElideRight, room);
        out.lines << part;
        out.width = std::max(out.width, std::min(room, fm.horizontalAdvance(part)));
    }
    layout.endLayout();
    // At least one line comes back, so a label keeps a height of one line even when the layout
    // produced none.
    if (out.lines.isEmpty()) out.lines << QString();
    return out;
}

// An owner-data list is not measured (every text would have to be asked for):
// its small-icon and list columns are this wide unless set.
constexpr int kDefaultColumnWidth = 128;

}  // namespace

// The state behind CListCtrl. A null view means that the window is not created yet or is already
// gone, and most public methods test it first. The view, model and timer belong to Qt's parent
// chain, the header window and the edit to this struct, and the image lists are plain pointers
// that nothing here deletes.
struct CListCtrl::Impl {
    CListCtrl* owner = nullptr;
    ListView* view = nullptr;
    ListModel* model = nullptr;
    std::unique_ptr<CHeaderCtrl> header;
    std::vector<Column> columns;
    std::vector<Row> rows;        // items of an ordinary list
    std::vector<UINT> odStates;   // states of an owner-data list, one per row
    DWORD exStyle = 0;
    // The fixed end of a Shift selection, -1 for none. Inserts and deletes shift it so that it
    // stays on the same item; sorting and clearing reset it.
    int mark = -1;
    // Height of a report row and of a small-icon or list cell. It is at least 16 and at least the
    // font height plus 2; SetImageList raises it for taller images.
    int rowHeight = 16;
    CImageList* small = nullptr;
    CImageList* normal = nullptr;
    CImageList* stateList = nullptr;
    // CLR_NONE stands for "not set" in these three colours. Bk() and Fg() then ask for the system
    // colour each time, so a changed system colour is picked up at the next paint.
    COLORREF bk = CLR_NONE;
    COLORREF fg = CLR_NONE;
    COLORREF textBk = CLR_NONE;
    // The parent's answer to the pre-paint notice of the whole control, renewed at each paint.
    // PaintItems and the delegate send item notices only when it contains CDRF_NOTIFYITEMDRAW.
    LRESULT paintAnswer = CDRF_DODEFAULT;
    // Colours the item pre-paint gave the row being painted.
    int cdRow = -1;
    COLORREF cdText = 0;
    COLORREF cdBack = 0;
    bool cdSkip = false;
    // Views other than report.
    int listColumnWidth = 0;    // LVS_LIST column width set by SetColumnWidth; 0 measures
    int widest = -1;            // widest label of the small-icon and list views; -1 not known
    int iconLineHeight = 0;     // a label line of the icon view, Chinese included; 0 not known
    int arrangement = -1;       // the last Arrange's LVA_ALIGNLEFT (1) or LVA_ALIGNTOP (0); -1 the style's
    bool anyPlaced = false;     // some item was placed by SetItemPosition
    // Label editing.
    std::unique_ptr<CEdit> edit;
    // Row under edit, -1 for none. InsertItem and DeleteItem shift it along with the rows, so the
    // finished text goes to the item the edit was opened on.
    int editItem = -1;
    // True while EndEdit runs. It stops a second EndEdit, for example from a scroll or a lost
    // focus on the way, and makes EditLabel queue its request in restartEdit.
    bool ending = false;
    int restartEdit = -1;       // asked from the end-of-edit handler
    int clickEdit = -1;         // the press was on the selected item's label
    int timerItem = -1;         // the item the click's timer will edit
    QTimer* editTimer = nullptr;

    bool OwnerData() const { return (owner->GetStyle() & LVS_OWNERDATA) != 0; }
    // The style decides which vector holds the rows, so Count() is the one size that code for both
    // kinds of list may use.
    int Count() const { return static_cast<int>(OwnerData() ? odStates.size() : rows.size()); }
    // Answers a reference into a vector without a range check. Do not keep it across a
    // notification: a handler that adds rows can move the storage.
    UINT& State(int i) { return OwnerData() ? odStates[static_cast<std::size_t>(i)] : rows[static_cast<std::size_t>(i)].state; }
    LPARAM ParamOf(int i) const { return OwnerData() ? 0 : rows[static_cast<std::size_t>(i)].lParam; }
    // Decides whether items leave room for a state image. Parts, Cell and BoxOf all ask here,
    // which keeps their horizontal offsets in step.
    bool HasStateSlot() const { return stateList != nullptr || (exStyle & LVS_EX_CHECKBOXES); }
    COLORREF Bk() const { return bk == CLR_NONE ? GetSysColor(COLOR_WINDOW) : bk; }
    COLORREF Fg() const { return fg == CLR_NONE ? GetSysColor(COLOR_WINDOWTEXT) : fg; }
    std::string Text(int row, int col);
    int ImageOfRow(int row);
    LRESULT Notify(NMHDR* nm, UINT code) { return itemview::Notify(owner, nm, code); }
    bool ChangeState(int i, UINT state, UINT mask);
    void SelectOnly(int i);
    void SetFocusItem(int i);
    int HeaderOffset() const;
    CellParts Parts(int row, const QRect& cell) const;
    int HitTest(QPoint client, UINT* flags, int* sub);
    void DefaultMouse(UINT msg, WPARAM wParam, LPARAM lParam);
    void DefaultKey(UINT vk);
    void Activate(UINT code, int item, int sub, QPoint pt, UINT keys);
    void RowsChanged();

    // The views.
    int View() const { return static_cast<int>(owner->GetStyle() & LVS_TYPEMASK); }
    bool Report() const { return View() == static_cast<int>(LVS_REPORT); }
    // Without a state image list the slot is 16 x 16, which holds the 13-pixel check box that
    // DrawStateImage paints one pixel in from the corner.
    QSize StateSize() const { return stateList != nullptr ? itemview::ImageSize(stateList) : QSize(16, 16); }
    QSize ImageSlot() const;
    int Widest();
    QSize Cell();
    bool InColumns() const;
    int PerLine();
    QPoint Scroll() const;
    QPoint ContentPos(int row);
    ItemBox BoxOf(int row);
    QSize Extent();
    template <typename F>
    void ForRowsIn(const QRect& client, F f);
    int NextInDirection(int from, UINT dir, UINT want);
    void EnsureRowVisible(int row);
    void UpdateScrollRanges();
    void PaintItems(QPainter& p, const QRect& exposed);
    void ViewChanged();

    // Label editing.
    bool BeginEdit(int item);
    void EndEdit(bool cancel);
    // Clears timerItem as well as stopping the timer, so that no row index is left over from a
    // click that no longer counts.
    void StopEditTimer() {
        if (editTimer != nullptr) editTimer->stop();
        timerItem = -1;
    }
};

namespace {

// Gives Qt the row and column counts and the headings; texts and images are read from Impl at
// paint time. It is a flat table, so any valid parent index has no children.
class ListModel : public QAbstractTableModel {
public:
    explicit ListModel(CListCtrl::Impl* d) : m_d(d) {}
    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() || m_d == nullptr ? 0 : m_d->Count();
    }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() || m_d == nullptr ? 0 : static_cast<int>(m_d->columns.size());
    }
    QVariant data(const QModelIndex&, int) const override { return {}; }  // the delegate paints
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (m_d == nullptr || o != Qt::Horizontal || section < 0 || section >= static_cast<int>(m_d->columns.size()))
            return {};
        const Column& c = m_d->columns[static_cast<std::size_t>(section)];
        if (role == Qt::DisplayRole) return ctrl::ToQ(c.text);
        if (role == Qt::TextAlignmentRole) {
            const int j = c.fmt & LVCFMT_JUSTIFYMASK;
            return QVariant::fromValue(Qt::Alignment((j == LVCFMT_RIGHT    ? Qt::AlignRight
                                                      : j == LVCFMT_CENTER ? Qt::AlignHCenter
                                                                           : Qt::AlignLeft) |
                                                     Qt::AlignVCenter));
        }
        return {};
    }
    void Reset() {
        beginResetModel();
        endResetModel();
    }
    // Called once the vector already has the new rows. Qt wants the last row inclusive: 3 rows at
    // 5 are announced as rows 5 to 7.
    void InsertRows(int at, int n) {
        beginInsertRows(QModelIndex(), at, at + n - 1);
        endInsertRows();
    }
    void RemoveRows(int at, int n) {
        beginRemoveRows(QModelIndex(), at, at + n - 1);
        endRemoveRows();
    }
    void InsertColumn(int at) {
        beginInsertColumns(QModelIndex(), at, at);
        endInsertColumns();
    }
    void RemoveColumn(int at) {
        beginRemoveColumns(QModelIndex(), at, at);
        endRemoveColumns();
    }
    void HeaderChanged(int col) { emit headerDataChanged(Qt::Horizontal, col, col); }
    // Dropping the pointer inside a model reset makes the view forget its indexes and read counts
    // of zero from then on, instead of reaching into a control that may be gone.
    void Detach() {
        beginResetModel();
        m_d = nullptr;
        endResetModel();
    }

private:
    CListCtrl::Impl* m_d;
};

// The header: a press on a divider asks HDN_BEGINTRACK first, from the header's
// window to the list, and a nonzero answer keeps the column as it is.
class ListHeader : public QHeaderView {
public:
    explicit ListHeader(CListCtrl::Impl* d) : QHeaderView(Qt::Horizontal), m_d(d) {}
    void Detach() { m_d = nullptr; }

protected:
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && Refused(DividerAt(e->position().toPoint().x()), 0)) return;
        QHeaderView::mousePressEvent(e);
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        // A double click on a divider sizes the column: a refused column keeps its width.
        if (e->button() == Qt::LeftButton && Refused(DividerAt(e->position().toPoint().x()), 0)) return;
        QHeaderView::mouseDoubleClickEvent(e);
    }

private:
    // The column whose right divider lies under x, as Qt's own resizing picks it.
    int DividerAt(int x) const {
        const int grip = style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, this);
        const int visual = visualIndexAt(x);
        if (visual < 0) {
            // Right of the last column: its divider when close enough.
            for (int v = count() - 1; v >= 0; --v) {
                // Walks from the right end over hidden columns. Only the last visible column can
                // have a divider out here, so the first visible one found settles the answer
                // either way.
                const int log = logicalIndex(v);
                if (isSectionHidden(log)) continue;
                const int end = sectionViewportPosition(log) + sectionSize(log);
                return x <= end + grip ? log : -1;
            }
            return -1;
        }
        const int log = logicalIndex(visual);
        const int pos = sectionViewportPosition(log);
        // Just right of a divider the point is already in the next section, yet the divider
        // belongs to the nearest visible column before it. With a border at 100 and a grip of 4, x
        // = 102 names the left column here, and x = 98 names the same column through the test
        // further down.
        if (x < pos + grip) {
            for (int v = visual - 1; v >= 0; --v) {
                const int l = logicalIndex(v);
                if (!isSectionHidden(l)) return l;
            }
            return -1;
        }
        if (x > pos + sectionSize(log) - grip) return log;
        return -1;
    }
    // Asks whether a resize may start. The message goes to the list's own window first, whose
    // default handling passes it on to the list's parent. With no divider under the point or no
    // header window nobody is asked and Qt goes on as usual.
    bool Refused(int column, int button) {
        if (m_d == nullptr || column < 0 || !m_d->header) return false;
        CHeaderCtrl* h = m_d->header.get();
        HDITEM item{};
        item.mask = HDI_WIDTH;
        item.cxy = sectionSize(column);
        NMHEADER nm{};
        // The list's WM_NOTIFY branch compares this handle with its header window to recognise
        // header notices and forward them.
        nm.hdr.hwndFrom = h->GetSafeHwnd();
        nm.hdr.idFrom = static_cast<UINT_PTR>(h->GetDlgCtrlID());
        nm.hdr.code = HDN_BEGINTRACK;
        nm.iItem = column;
        nm.iButton = button;
        nm.pitem = &item;
        return ::SendMessage(m_d->owner->GetSafeHwnd(), WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm)) != 0;
    }
    CListCtrl::Impl* m_d;
};

// Paints the cells of the report view. The other views do not reach it, because
// ListView::paintEvent turns to PaintItems before Qt's own painting would call a delegate.
class ListDelegate : public QStyledItemDelegate {
public:
    explicit ListDelegate(CListCtrl::Impl* d) : m_d(d) {}
    // The list is gone; the view may still lay out until it is deleted.
    void Detach() { m_d = nullptr; }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        // Only the height matters, since the header sets the column widths. Rows are declared
        // uniform, so after a change of rowHeight the view needs doItemsLayout to pick up the new
        // value.
        return QSize(1, m_d != nullptr ? m_d->rowHeight : 16);
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    CListCtrl::Impl* m_d;
};

// Turns Qt input into window messages instead of acting on it, so a derived class or message map
// sees the input before the default handling does. In the non-report views it also replaces Qt's
// scroll ranges, scrolling and painting.
class ListView : public QTreeView {
public:
    explicit ListView(CListCtrl::Impl* d) : m_d(d) {}
    QMouseEvent* pending = nullptr;
    // Set only while WM_KEYDOWN is being sent from keyPressEvent. DefaultKey can then give the
    // original Qt event back to the tree view through BaseKey; for a message sent by other code it
    // is null and that step is left out.
    QKeyEvent* pendingKey = nullptr;
    void Detach() { m_d = nullptr; }
    void BaseKey(QKeyEvent* e) { QTreeView::keyPressEvent(e); }
    // The view changed, or what the scroll bars span: lay out again now.
    void Relayout() {
        updateGeometries();
        viewport()->update();
    }
    // Puts the layout off until control returns to Qt's event loop, so a run of inserted or
    // changed items costs one layout and not one each.
    void RelayoutLater() { scheduleDelayedItemsLayout(); }
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

protected:
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* e) override { Route(e); }
    void mouseReleaseEvent(QMouseEvent* e) override { Route(e); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { Route(e); }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (e->buttons() != Qt::NoButton) Route(e);
    }
    void keyPressEvent(QKeyEvent* e) override {
        if (m_d == nullptr) return;
        const UINT vk = itemview::KeyToVk(e->key());
        // Keys without a virtual key code do not become messages; the tree view handles them
        // itself.
        if (vk == 0) {
            QTreeView::keyPressEvent(e);
            return;
        }
        pendingKey = e;
        m_d->owner->SendMessage(WM_KEYDOWN, vk, 1);
        pendingKey = nullptr;
    }
    void keyReleaseEvent(QKeyEvent* e) override {
        if (m_d == nullptr || !itemview::PassMenuKeyRelease(m_d->owner, e)) QTreeView::keyReleaseEvent(e);
    }
    // Paints in three steps: the background, the parent's pre-paint notice for the whole control,
    // then the items. The notice comes before any item because its answer can cancel the default
    // painting or ask for a notice per item.
    void paintEvent(QPaintEvent* e) override {
        if (m_d == nullptr || !m_d->owner->GetSafeHwnd()) return;
        const HWND self = m_d->owner->GetSafeHwnd();
        {
            // The braces end this painter before the code goes on. Qt allows one active painter on
            // a viewport, and the item painting below opens its own.
            QPainter bg(viewport());
            bg.fillRect(e->rect(), gdi::ToQColor(m_d->Bk()));
        }
        NMLVCUSTOMDRAW cd{};
        cd.nmcd.dwDrawStage = CDDS_PREPAINT;
        // Client coordinates start at the top of the header, so the viewport height plus the
        // header height gives the full client area.
        cd.nmcd.rc = RECT{0, 0, viewport()->width(), viewport()->height() + m_d->HeaderOffset()};
        m_d->paintAnswer = m_d->Notify(&cd.nmcd.hdr, NM_CUSTOMDRAW);
        // Forgets the row last asked about, so the first cell painted in this pass asks the parent
        // for colours again.
        m_d->cdRow = -1;
        if (!IsWindow(self) || (m_d->paintAnswer & CDRF_SKIPDEFAULT)) return;
        if (!m_d->Report()) {
            QPainter p(viewport());
            m_d->PaintItems(p, e->rect());
            return;
        }
        QTreeView::paintEvent(e);
        if ((m_d->exStyle & LVS_EX_GRIDLINES) && IsWindow(self)) {
            // Grid lines under every row and right of every column, over the whole view.
            QPainter p(viewport());
            p.setPen(QColor(192, 192, 192));
            const int h = m_d->rowHeight;
            // Row 0 may lie above the viewport, and counting from its top keeps the lines on the
            // row borders. Scrolled down by two rows of 18 pixels, top is -36 and the lines fall
            // at -19, -1, 17 and so on.
            const int top = m_d->Count() > 0 ? visualRect(model()->index(0, 0)).top() : 0;
            for (int y = top + h - 1; y < viewport()->height(); y += h) p.drawLine(0, y, viewport()->width(), y);
            for (int c = 0; c < header()->count(); ++c) {
                const int x = header()->sectionViewportPosition(c) + header()->sectionSize(c) - 1;
                p.drawLine(x, 0, x, viewport()->height());
            }
        }
    }

private:
    // Taken here in every case: an ignored event would go on to the list widget
    // and its parents as their own input.
    void Route(QMouseEvent* e) {
        // The header height goes along because message points are client coordinates that start
        // above the header. HitTest takes the same amount off again.
        if (m_d != nullptr) itemview::RouteMouse(m_d->owner, e, &pending, QPoint(0, m_d->HeaderOffset()));
    }
    CListCtrl::Impl* m_d;
};

void ListView::updateGeometries() {
    // The report view is Qt's; the other views set the bars to their own extent.
    QTreeView::updateGeometries();
    // Comes after the base call, which sets the bars from the tree's own layout and would
    // overwrite ranges set earlier.
    if (m_d == nullptr || m_d->Report() || !m_d->owner->GetSafeHwnd()) return;
    m_d->UpdateScrollRanges();
}

void ListView::scrollContentsBy(int dx, int dy) {
    if (m_d != nullptr && m_d->edit && !m_d->ending) m_d->EndEdit(false);  // the edit would float off its item
    if (m_d == nullptr || m_d->Report()) {
        QTreeView::scrollContentsBy(dx, dy);
        return;
    }
    // Item positions are worked out from the bar values at paint time, so a repaint is all that a
    // scroll needs in these views.
    viewport()->update();
}

void ListView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (m_d == nullptr || m_d->Report()) {
        QTreeView::scrollTo(index, hint);
        return;
    }
    // Qt does not know where items stand in these views, so its own requests to show an index are
    // answered from the grid as well.
    if (index.isValid()) m_d->EnsureRowVisible(index.row());
}

// Copies into a caller's buffer whose size counts the terminator: with size 5 at most 4 bytes of
// text are written, then a zero. A null buffer or a size below 1 writes nothing.
void CopyOut(const std::string& text, LPTSTR buf, int size) {
    if (buf == nullptr || size <= 0) return;
    const std::size_t n = gbk::CutLength(text, static_cast<std::size_t>(size - 1));
    text.copy(buf, n);
    buf[n] = '\0';
}

}  // namespace

// ---------------------------------------------------------------- Impl

std::string CListCtrl::Impl::Text(int row, int col) {
    // Column 0 is the item's label even in a list that has no columns (icon views).
    if (row < 0 || row >= Count() || col < 0 || col >= std::max<int>(1, static_cast<int>(columns.size()))) return {};
    // An ordinary list answers from its rows, where a text that was never set reads as empty.
    if (!OwnerData()) {
        const Row& r = rows[static_cast<std::size_t>(row)];
        return col < static_cast<int>(r.texts.size()) ? r.texts[static_cast<std::size_t>(col)] : std::string();
    }
    // An owner-data list holds no texts, so each call asks the parent anew. That makes Text a
    // notification, after which callers in the middle of painting or editing must check that the
    // window still exists.
    char buf[kDispInfoBuffer] = {};
    NMLVDISPINFO di{};
    di.item.mask = LVIF_TEXT;
    di.item.iItem = row;
    di.item.iSubItem = col;
    di.item.pszText = buf;
    di.item.cchTextMax = kDispInfoBuffer;
    Notify(&di.hdr, LVN_GETDISPINFO);
    // The parent may point the item at its own text instead of filling the buffer.
    const char* p = di.item.pszText != nullptr ? di.item.pszText : buf;
    // Closes the buffer in case the parent filled all of it. When the parent pointed to its own
    // text instead, that text must carry its own terminator.
    if (p == buf) buf[kDispInfoBuffer - 1] = '\0';
    return std::string(p);
}

// Expects a valid row. For an owner-data list the parent is asked, and a parent that leaves iImage
// alone gives image 0.
int CListCtrl::Impl::ImageOfRow(int row) {
    if (!OwnerData()) return rows[static_cast<std::size_t>(row)].image;
    NMLVDISPINFO di{};
    di.item.mask = LVIF_IMAGE;
    di.item.iItem = row;
    Notify(&di.hdr, LVN_GETDISPINFO);
    return di.item.iImage;
}

// Changes the state bits of one item with notices around it: LVN_ITEMCHANGING may refuse,
// LVN_ITEMCHANGED follows the change. The answer is false for a bad index, a refusal or a window
// destroyed on the way, and true without any notice when nothing would change.
bool CListCtrl::Impl::ChangeState(int i, UINT state, UINT mask) {
    if (i < 0 || i >= Count()) return false;
    const UINT old = State(i);
    // Only the bits in mask are replaced. Ticking an item with state 0x1003 means state 0x2000 and
    // mask 0xF000: 0x0003 is kept, 0x2000 is added, and 0x2003 results with selection and focus
    // untouched.
    const UINT now = (old & ~mask) | (state & mask);
    if (now == old) return true;
    NMLISTVIEW nm{};
    nm.iItem = i;
    nm.uChanged = LVIF_STATE;
    nm.uOldState = old;
    nm.uNewState = now;
    nm.lParam = ParamOf(i);
    const HWND self = owner->GetSafeHwnd();
    if (Notify(&nm.hdr, LVN_ITEMCHANGING) != 0) return false;
    // The handler may have destroyed the window or removed rows, so the index is tested again
    // before the state is written.
    if (!IsWindow(self) || i >= Count()) return false;
    State(i) = now;
    if (view != nullptr) view->viewport()->update();
    NMLISTVIEW done = nm;
    Notify(&done.hdr, LVN_ITEMCHANGED);
    return true;
}

// Leaves item i as the only selected one, or none when i is -1. Others are cleared first, each
// with its own notices, and an item already selected is not switched off and on. Count() is read
// on every pass because a handler may change the rows.
void CListCtrl::Impl::SelectOnly(int i) {
    for (int k = 0; k < Count(); ++k)
        if (k != i && (State(k) & LVIS_SELECTED)) ChangeState(k, 0, LVIS_SELECTED);
    if (i >= 0) ChangeState(i, LVIS_SELECTED, LVIS_SELECTED);
}

// Works like SelectOnly for the focus bit: the old focus goes before the new one comes, so at most
// one item is left with it unless the parent refuses a change.
void CListCtrl::Impl::SetFocusItem(int i) {
    for (int k = 0; k < Count(); ++k)
        if (k != i && (State(k) & LVIS_FOCUSED)) ChangeState(k, 0, LVIS_FOCUSED);
    if (i >= 0) ChangeState(i, LVIS_FOCUSED, LVIS_FOCUSED);
}

// Height of the visible header, the distance between client and viewport coordinates. With a frame
// of 2 and a header of 24 the viewport starts at y = 26 and the answer is 24; with the header
// hidden it is 0.
int CListCtrl::Impl::HeaderOffset() const {
    if (view == nullptr) return 0;
    return view->viewport()->y() - view->frameWidth();
}

// Divides the first cell from left to right: 2 pixels, the state image, the small icon and 2
// pixels, then the label. In a cell from 0 to 99 with check boxes and 16-pixel icons the state
// starts at 2, the icon at 18 and the label at 36, 64 pixels wide.
CellParts CListCtrl::Impl::Parts(int, const QRect& cell) const {
    CellParts p;
    int x = cell.left() + 2;
    const int h = cell.height();
    if (HasStateSlot()) {
        const QSize s = stateList != nullptr ? itemview::ImageSize(stateList) : QSize(16, 16);
        p.state = QRect(x, cell.top() + (h - s.height()) / 2, s.width(), s.height());
        x += s.width();
    }
    if (small != nullptr) {
        const QSize s = itemview::ImageSize(small);
        p.icon = QRect(x, cell.top() + (h - s.height()) / 2, s.width(), s.height());
        x += s.width() + 2;
    }
    // QRect::right() is the last pixel inside, hence the + 1. A column narrower than its pictures
    // gives a label of width 0, not a negative one.
    p.label = QRect(x, cell.top(), std::max(0, cell.right() + 1 - x), h);
    return p;
}

int CListCtrl::Impl::HitTest(QPoint client, UINT* flags, int* sub) {
    UINT f = 0;
    int item = -1, subItem = -1;
    if (view == nullptr) {
        if (flags) *flags = LVHT_NOWHERE;
        return -1;
    }
    // Moves the point into viewport coordinates for the edge tests and Qt's indexAt. The branch
    // for the other views goes on using client, because BoxOf answers client rectangles.
    const QPoint pt = client - QPoint(0, HeaderOffset());
    const int totalW = view->viewport()->width();
    const int totalH = view->viewport()->height();
    // A point on the header counts as above the items. The edge flags can combine, for example
    // above and to the left, and with any of them set no item is looked for.
    if (client.y() < 0 || pt.y() < 0) f |= LVHT_ABOVE;
    if (pt.y() >= totalH) f |= LVHT_BELOW;
    if (pt.x() < 0) f |= LVHT_TOLEFT;
    if (pt.x() >= totalW) f |= LVHT_TORIGHT;
    if (f == 0 && !Report()) {
        // The item drawn last is on top where placed items overlap.
        ForRowsIn(QRect(client, QSize(1, 1)), [&](int row, const ItemBox& b) {
            UINT g = 0;
            if (b.state.isValid() && b.state.contains(client)) g = LVHT_ONITEMSTATEICON;
            else if (b.icon.isValid() && b.icon.contains(client)) g = LVHT_ONITEMICON;
            else if (b.label.contains(client)) g = LVHT_ONITEMLABEL;
            // Inside an item's bounds but beside its pictures and label is no hit, so a click in
            // the gap between icons counts as empty space.
            if (g != 0) {
                item = row;
                f = g;
            }
        });
        if (item < 0) f = LVHT_NOWHERE;
        else subItem = 0;
    } else if (f == 0) {
        const QModelIndex idx = view->indexAt(pt);
        if (!idx.isValid()) {
            // Beyond the last column the row still counts with full-row selection.
            const QModelIndex first = view->indexAt(QPoint(0, pt.y()));
            if (first.isValid() && (exStyle & LVS_EX_FULLROWSELECT)) {
                // The sub-item stays -1 here because no column lies under the point; callers turn
                // that into 0.
                item = first.row();
                f = LVHT_ONITEMLABEL;
            } else {
                f = LVHT_NOWHERE;
            }
        } else {
            subItem = idx.column();
            const QRect cell = view->visualRect(idx);
            if (idx.column() == 0) {
                const CellParts parts = Parts(idx.row(), cell);
                // Only right edges are compared, so margins go to the picture on their left. With
                // the state at 2 to 17 and the icon at 18 to 33, x = 0 is the state image, x = 35
                // still the icon and x = 36 the label.
                if (parts.state.isValid() && pt.x() <= parts.state.right()) f = LVHT_ONITEMSTATEICON;
                else if (parts.icon.isValid() && pt.x() <= parts.icon.right() + 2) f = LVHT_ONITEMICON;
                else f = LVHT_ONITEMLABEL;
                item = idx.row();
            } else if (exStyle & LVS_EX_FULLROWSELECT) {
                f = LVHT_ONITEMLABEL;
                item = idx.row();
            } else {
                // Without full-row selection a click on a further column hits no item, though the
                // column is still reported through sub. SubItemHitTest uses its own lookup to name
                // the row.
                f = LVHT_NOWHERE;
                item = -1;
            }
        }
    }
    if (flags) *flags = f;
    if (sub) *sub = subItem;
    return item;
}

// Sends a click-type notice. A missing sub-item becomes 0, and lParam is 0 when no item was hit or
// when the item has gone since the hit test, as handlers of earlier notices may delete rows.
void CListCtrl::Impl::Activate(UINT code, int item, int sub, QPoint pt, UINT keys) {
    NMITEMACTIVATE nm{};
    nm.iItem = item;
    nm.iSubItem = sub < 0 ? 0 : sub;
    nm.ptAction = POINT{pt.x(), pt.y()};
    nm.lParam = item >= 0 && item < Count() ? ParamOf(item) : 0;
    nm.uKeyFlags = keys;
    Notify(&nm.hdr, code);
}

// Default action for the mouse messages. A press first ends a running edit, then hit tests,
// changes selection and focus, and tells the parent last. Each of these steps can run the parent's
// code, so the saved window handle is tested between them.
void CListCtrl::Impl::DefaultMouse(UINT msg, WPARAM wParam, LPARAM lParam) {
    const QPoint pt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    const HWND self = owner->GetSafeHwnd();
    // Read before setFocus below, because a click that only brings the focus to the list must not
    // start a label edit.
    bool hadFocus = view->hasFocus();
    if (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK || msg == WM_RBUTTONDOWN) {
        // A press ends the edit under way (as leaving it does) and the wait for one.
        StopEditTimer();
        clickEdit = -1;
        if (edit) {
            QWidget* w = WidgetOf(edit.get());
            // An open edit holds the keyboard focus in place of the list, so a press that ends it
            // still counts as made in a focused list.
            hadFocus = hadFocus || (w != nullptr && w->hasFocus());
            EndEdit(false);
            if (!IsWindow(self) || view == nullptr) return;
        }
    }
    UINT flags = 0;
    int sub = -1;
    const int item = HitTest(pt, &flags, &sub);
    const bool single = (owner->GetStyle() & LVS_SINGLESEL) != 0;
    switch (msg) {
    case WM_LBUTTONDOWN: {
        // A plain click on the label of the item that is already selected and
        // focused, in a list that had the focus, edits it once the double-click
        // time has passed without a second click.
        constexpr UINT kCurrent = LVIS_SELECTED | LVIS_FOCUSED;
        if ((owner->GetStyle() & LVS_EDITLABELS) && hadFocus && item >= 0 && (flags & LVHT_ONITEMLABEL) && sub <= 0 &&
            !(wParam & (MK_CONTROL | MK_SHIFT)) && (State(item) & kCurrent) == kCurrent)
            clickEdit = item;
        view->setFocus(Qt::MouseFocusReason);
        if (item >= 0 && (flags & LVHT_ONITEMSTATEICON) && (exStyle & LVS_EX_CHECKBOXES)) {
            // Toggles the check box: index 2 becomes 1, anything else becomes 2. A click on the
            // box changes neither the selection nor the focus.
            const UINT index = (State(item) & LVIS_STATEIMAGEMASK) >> 12;
            ChangeState(item, INDEXTOSTATEIMAGEMASK(index == 2 ? 1 : 2), LVIS_STATEIMAGEMASK);
        } else if (item >= 0) {
            if ((wParam & MK_CONTROL) && !single) {
                // Control toggles one item: the exclusive or turns a set selection bit into 0 and
                // a clear one into 1, and the other items keep their state.
                ChangeState(item, (State(item) & LVIS_SELECTED) ^ LVIS_SELECTED, LVIS_SELECTED);
                mark = item;
            } else if ((wParam & MK_SHIFT) && !single && mark >= 0 && mark < Count()) {
                // Shift selects from the mark to the clicked item and clears the rest. With the
                // mark at 5 and a click on 2, rows 2 to 5 end up selected. The mark stays, so the
                // next Shift click stretches from the same end.
                const int lo = std::min(mark, item), hi = std::max(mark, item);
                for (int k = 0; k < Count() && IsWindow(self); ++k)
                    ChangeState(k, k >= lo && k <= hi ? LVIS_SELECTED : 0, LVIS_SELECTED);
            } else {
                SelectOnly(item);
                mark = item;
            }
            if (IsWindow(self)) SetFocusItem(item);
        } else if (!(wParam & (MK_CONTROL | MK_SHIFT))) {
            // A plain click on empty space clears the selection; with Control or Shift held it is
            // kept.
            SelectOnly(-1);
        }
        // Sent after the selection and focus have changed, so the handler reads the new state.
        if (IsWindow(self)) Activate(NM_CLICK, item, sub, pt, static_cast<UINT>(wParam));
        return;
    }
    case WM_LBUTTONUP:
        // The release must fall on the same item's label as the press. The wait starts here and
        // not at the press, and clickEdit is cleared first so that one press can start it only
        // once.
        if (clickEdit >= 0) {
            const int at = clickEdit;
            clickEdit = -1;
            if (item == at && (flags & LVHT_ONITEMLABEL) && editTimer != nullptr) {
                timerItem = at;
                // A second click within this time arrives as WM_LBUTTONDBLCLK, whose handling
                // stops the timer at the top of this method, so a double click does not open the
                // edit.
                editTimer->start(static_cast<int>(GetDoubleClickTime()));
            }
        }
        return;
    case WM_LBUTTONDBLCLK:
        Activate(NM_DBLCLK, item, sub, pt, static_cast<UINT>(wParam));
        // A double click on an item also activates it, unless the NM_DBLCLK handler has closed the
        // window.
        if (item >= 0 && IsWindow(self)) Activate(LVN_ITEMACTIVATE, item, sub, pt, static_cast<UINT>(wParam));
        return;
    case WM_RBUTTONDOWN: {
        view->setFocus(Qt::MouseFocusReason);
        // A right press on an item that is already selected leaves the whole selection alone, so a
        // menu can act on several items. On any other item it selects that one first.
        if (item >= 0 && !(State(item) & LVIS_SELECTED)) {
            SelectOnly(item);
            mark = item;
            if (IsWindow(self)) SetFocusItem(item);
        }
        if (!IsWindow(self)) return;
        NMITEMACTIVATE nm{};
        nm.iItem = item;
        nm.iSubItem = sub < 0 ? 0 : sub;
        nm.ptAction = POINT{pt.x(), pt.y()};
        // A nonzero answer means that the parent has dealt with the click. Otherwise the context
        // menu is requested with the position in screen coordinates.
        if (Notify(&nm.hdr, NM_RCLICK) == 0 && IsWindow(self)) {
            // The point counts from inside the frame, while mapToGlobal counts from the view's
            // outer corner, so the frame width is added on both axes.
            QPoint g = view->mapToGlobal(QPoint(pt.x() + view->frameWidth(), pt.y() + view->frameWidth()));
            owner->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(self), MAKELPARAM(g.x(), g.y()));
        }
        return;
    }
    default: return;
    }
}

// Default action for a key: the parent hears of it first, then the key gives a target row, then
// selection, mark and focus move there and the row is scrolled into sight. A key also cancels a
// label edit that waits for its timer.
void CListCtrl::Impl::DefaultKey(UINT vk) {
    const HWND self = owner->GetSafeHwnd();
    StopEditTimer();
    clickEdit = -1;
    NMLVKEYDOWN kd{};
    kd.wVKey = static_cast<WORD>(vk);
    Notify(&kd.hdr, LVN_KEYDOWN);
    if (!IsWindow(self)) return;
    const int count = Count();
    if (count == 0) return;
    const int focus = owner->GetNextItem(-1, LVNI_FOCUSED);
    // One less than a full page, so that one row stays visible as a link: with 10 rows on the
    // page, Page Down moves by 9.
    const int page = std::max(1, owner->GetCountPerPage() - 1);
    int next = focus;
    // Beside the report view the arrows go to the neighbour on the screen.
    const bool spatial = !Report() && focus >= 0;
    // Without a neighbour on that side the focus stays where it is. The 0 asks for no particular
    // state, so every item qualifies.
    auto toward = [&](UINT dir) {
        const int n = NextInDirection(focus, dir, 0);
        return n >= 0 ? n : focus;
    };
    switch (vk) {
    case VK_UP: next = spatial ? toward(LVNI_ABOVE) : focus - 1; break;
    case VK_DOWN: next = spatial ? toward(LVNI_BELOW) : focus + 1; break;
    case VK_LEFT:
        if (!spatial) {
            // In the report view this key does not change the row. The tree view gets the original
            // event and treats it in its own way.
            if (view->pendingKey != nullptr) view->BaseKey(view->pendingKey);
            return;
        }
        next = toward(LVNI_TOLEFT);
        break;
    case VK_RIGHT:
        if (!spatial) {
            if (view->pendingKey != nullptr) view->BaseKey(view->pendingKey);
            return;
        }
        next = toward(LVNI_TORIGHT);
        break;
    case VK_HOME: next = 0; break;
    case VK_END: next = count - 1; break;
    case VK_PRIOR: next = focus - page; break;
    case VK_NEXT: next = focus + page; break;
    case VK_SPACE:
        if (focus >= 0 && (exStyle & LVS_EX_CHECKBOXES)) {
            // Space toggles the check box of the focused item, by the same rule as a click on it.
            // The selection is left alone.
            const UINT index = (State(focus) & LVIS_STATEIMAGEMASK) >> 12;
            ChangeState(focus, INDEXTOSTATEIMAGEMASK(index == 2 ? 1 : 2), LVIS_STATEIMAGEMASK);
        } else if (focus >= 0) {
            // Without check boxes Space adds the focused item to the selection and does not clear
            // the others.
            ChangeState(focus, LVIS_SELECTED, LVIS_SELECTED);
        }
        return;
    default:
        if (view->pendingKey != nullptr) view->BaseKey(view->pendingKey);
        return;
    }
    // With no focused item, any of the moving keys starts at the first row, End and Page Down
    // included.
    if (focus < 0) next = 0;
    // Holds the target inside the list: Page Up from row 3 with a page of 9 gives -6 and ends at
    // row 0.
    next = std::clamp(next, 0, count - 1);
    const bool single = (owner->GetStyle() & LVS_SINGLESEL) != 0;
    const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0 && !single;
    // Shift stretches the selection from the mark, which stays in place. Without Shift, in a
    // single-selection list or without a valid mark, the target becomes the only selected row and
    // the new mark.
    if (shift && mark >= 0 && mark < count) {
        const int lo = std::min(mark, next), hi = std::max(mark, next);
        for (int k = 0; k < count && IsWindow(self); ++k)
            ChangeState(k, k >= lo && k <= hi ? LVIS_SELECTED : 0, LVIS_SELECTED);
    } else {
        SelectOnly(next);
        mark = next;
    }
    if (!IsWindow(self)) return;
    SetFocusItem(next);
    // Scrolling comes last, and only if the window survived the notices sent for the selection and
    // the focus.
    if (!IsWindow(self) || view == nullptr) return;
    if (Report()) view->scrollTo(view->model()->index(next, 0));
    else EnsureRowVisible(next);
}

// To be called after anything that may change what the items show or how wide they are. It drops
// the measured label width, and outside the report view it also asks for a new layout, since cell
// size and scroll ranges depend on that width.
void CListCtrl::Impl::RowsChanged() {
    widest = -1;
    if (view == nullptr) return;
    view->viewport()->update();
    if (!Report()) view->RelayoutLater();
}

// ---------------------------------------------------------------- icon, small-icon and list views

QSize CListCtrl::Impl::ImageSlot() const {
    if (View() == static_cast<int>(LVS_ICON)) {
        const QSize s = itemview::ImageSize(normal);
        return s.isEmpty() ? QSize(32, 32) : s;  // the system's icon size holds the place
    }
    const QSize s = itemview::ImageSize(small);
    // A default QSize is invalid, so isEmpty() tells the callers to leave out both the picture and
    // the gap after it.
    return s.isEmpty() ? QSize() : s;
}

// Measures all labels once and keeps the result until an insert, a delete or RowsChanged sets it
// back to -1. Cell calls it for ordinary lists only; in an owner-data list it would ask the parent
// for every text.
int CListCtrl::Impl::Widest() {
    if (widest < 0) {
        const QFontMetrics fm(view->font());
        widest = 0;
        for (int i = 0; i < Count(); ++i) widest = std::max(widest, fm.horizontalAdvance(ctrl::ToQ(Text(i, 0))));
    }
    return widest;
}

QSize CListCtrl::Impl::Cell() {
    const QSize img = ImageSlot();
    if (View() == static_cast<int>(LVS_ICON)) {
        // 75 x 75 for the system's 32-pixel icons and a 12-pixel font: the icon
        // with a small margin above, then two lines of label.
        const QFontMetrics fm(view->font());
        // Measured once on a Chinese character together with Latin letters, so the height covers a
        // fallback font and all cells stay equally high whatever their labels contain.
        if (iconLineHeight == 0)
            iconLineHeight = LayOutLabel(view->font(), QStringLiteral("\u8F66Ag"), 100, false).lineHeight;
        // With a 32-pixel icon and a label line of 15 the width is 32 + 43 = 75 and the height is
        // 2 + 32 + 5 + 30 + 2 + 4 = 75. Two lines are reserved even for labels that need one.
        return QSize(img.width() + 43, 2 + img.height() + 5 + 2 * iconLineHeight + 2 + 4);
    }
    if (View() == static_cast<int>(LVS_LIST) && listColumnWidth > 0) return QSize(listColumnWidth, rowHeight);
    const int lead = 2 + (HasStateSlot() ? StateSize().width() : 0) + (img.isEmpty() ? 0 : img.width() + 2);
    if (OwnerData()) return QSize(std::max(kDefaultColumnWidth, lead + 8), rowHeight);
    // The 6 is the padding that BoxOf adds to a label and the 8 the gap before the next cell. With
    // 16-pixel images, no state slot and a widest label of 60, the cell is 20 + 60 + 6 + 8 = 94
    // wide, and BoxOf finds room for exactly 66.
    return QSize(lead + Widest() + 6 + 8, rowHeight);
}

// True when items run downwards and then start a new column. The list view works this way by
// nature; the icon views follow the last Arrange if it named a side, else the style.
bool CListCtrl::Impl::InColumns() const {
    if (View() == static_cast<int>(LVS_LIST)) return true;
    if (arrangement >= 0) return arrangement == 1;
    return (owner->GetStyle() & LVS_ALIGNLEFT) != 0;
}

// How many cells fit along a line, partly visible ones not counted: a viewport 400 wide with cells
// of 75 gives 5. It is at least 1, since other methods divide by it.
int CListCtrl::Impl::PerLine() {
    const QSize c = Cell();
    const QSize vp = view->viewport()->size();
    return InColumns() ? std::max(1, vp.height() / std::max(1, c.height()))
                       : std::max(1, vp.width() / std::max(1, c.width()));
}

// In the non-report views the bars count pixels, as UpdateScrollRanges sets them, so the values
// serve directly as an offset.
QPoint CListCtrl::Impl::Scroll() const {
    return QPoint(view->horizontalScrollBar()->value(), view->verticalScrollBar()->value());
}

// Top left corner of an item before scrolling. A placed item keeps its own position; the others
// follow from the index: row 7 with 5 cells of 75 x 75 per line stands at (150, 75). Placed
// positions have no effect in the list view.
QPoint CListCtrl::Impl::ContentPos(int row) {
    if (anyPlaced && !OwnerData() && View() != static_cast<int>(LVS_LIST) && rows[static_cast<std::size_t>(row)].placed)
        return rows[static_cast<std::size_t>(row)].pos;
    const QSize c = Cell();
    const int per = PerLine();
    if (InColumns()) return QPoint((row / per) * c.width(), (row % per) * c.height());
    return QPoint((row % per) * c.width(), (row / per) * c.height());
}

// The one source of item geometry for hit testing, painting, scrolling and GetItemRect, in client
// coordinates. In an owner-data list each call asks the parent for the label text, so it is worth
// calling for visible rows only.
ItemBox CListCtrl::Impl::BoxOf(int row) {
    ItemBox b;
    if (Report()) {
        const QRect cell = view->visualRect(model->index(row, 0));
        const CellParts p = Parts(row, cell);
        int right = cell.left();
        const QHeaderView* h = view->header();
        // The bounds run to the right end of the last column, beyond the first cell that
        // visualRect answered.
        for (int c = 0; c < h->count(); ++c) right = std::max(right, h->sectionViewportPosition(c) + h->sectionSize(c));
        const QPoint off(0, HeaderOffset());
        b.bounds = QRect(QPoint(cell.left(), cell.top()), QPoint(right - 1, cell.bottom())).translated(off);
        b.state = p.state.translated(off);
        b.icon = p.icon.translated(off);
        b.label = p.label.translated(off);
        return b;
    }
    // Content position less the scroll offset gives client coordinates. No header offset is added,
    // as these views hide the header.
    const QPoint o = ContentPos(row) - Scroll();
    const QSize c = Cell();
    const QSize img = ImageSlot();
    const QFontMetrics fm(view->font());
    const QString text = ctrl::ToQ(Text(row, 0));
    if (View() == static_cast<int>(LVS_ICON)) {
        b.icon = QRect(o.x() + (c.width() - img.width()) / 2, o.y() + 2, img.width(), img.height());
        if (HasStateSlot()) {
            const QSize s = StateSize();
            // The state image stands left of the icon with its bottom edge level with the icon's.
            b.state = QRect(b.icon.left() - s.width(), b.icon.bottom() + 1 - s.height(), s.width(), s.height());
        }
        // The label wraps onto two lines at most, centred under the icon.
        const int room = c.width() - 6;
        const LabelLines t = LayOutLabel(view->font(), text, room, !(owner->GetStyle() & LVS_NOLABELWRAP));
        // Two extra pixels for rounding, capped at the room, then 2 of margin on each side: a text
        // 30 wide gets a label of 36, and a text that fills a room of 69 gets 73.
        const int lw = std::min(t.width + 2, room) + 4;
        const int lh = static_cast<int>(t.lines.size()) * t.lineHeight + 2;
        b.label = QRect(o.x() + (c.width() - lw) / 2, b.icon.bottom() + 1 + 4, lw, lh);
        // The height follows the real number of label lines, so an item with a one-line label is
        // lower than its cell.
        b.bounds = QRect(o.x(), o.y(), c.width(), b.label.bottom() + 1 - o.y());
        return b;
    }
    int x = o.x() + 2;
    const int h = c.height();
    if (HasStateSlot()) {
        const QSize s = StateSize();
        b.state = QRect(x, o.y() + (h - s.height()) / 2, s.width(), s.height());
        x += s.width();
    }
    if (!img.isEmpty()) {
        b.icon = QRect(x, o.y() + (h - img.height()) / 2, img.width(), img.height());
        x += img.width() + 2;
    }
    // Keeps 8 pixels free before the next cell. Where a set column width leaves less than the text
    // needs, the label is cut to this room and PaintItems shortens the text.
    const int room = std::max(0, o.x() + c.width() - 8 - x);
    // Two pixels each side, and two for the part of a pixel the advance rounds away.
    b.label = QRect(x, o.y(), std::min(fm.horizontalAdvance(text) + 6, room), h);
    b.bounds = QRect(o.x(), o.y(), std::max(0, b.label.right() + 1 - o.x()), h);
    return b;
}

// Size of the whole content in pixels, from which the scroll ranges follow. With placed items it
// reaches to the farthest right and bottom cell edge; otherwise it is computed from the count
// alone.
QSize CListCtrl::Impl::Extent() {
    const int n = Count();
    if (n == 0) return QSize(0, 0);
    const QSize c = Cell();
    if (anyPlaced && !OwnerData() && View() != static_cast<int>(LVS_LIST)) {
        QSize e(0, 0);
        for (int i = 0; i < n; ++i) {
            const QPoint p = ContentPos(i);
            e = e.expandedTo(QSize(p.x() + c.width(), p.y() + c.height()));
        }
        return e;
    }
    const int per = PerLine();
    // Rounds up, so a partly filled line counts: 12 items at 5 per line give (12 + 4) / 5 = 3
    // lines.
    const int lines = (n + per - 1) / per;
    if (InColumns()) return QSize(lines * c.width(), std::min(n, per) * c.height());
    return QSize(std::min(n, per) * c.width(), lines * c.height());
}

// Calls f(row, box) for the items whose bounds meet a client rectangle, in
// drawing order.
template <typename F>
void CListCtrl::Impl::ForRowsIn(const QRect& client, F f) {
    const int n = Count();
    if (n == 0 || client.isEmpty()) return;
    // Placed items can stand anywhere, so every one of them is tested. Index order is also drawing
    // order, and a later item covers an earlier one.
    if (anyPlaced && !OwnerData() && View() != static_cast<int>(LVS_LIST)) {
        for (int i = 0; i < n; ++i) {
            const ItemBox b = BoxOf(i);
            if (b.bounds.intersects(client)) f(i, b);
        }
        return;
    }
    // On the grid only the cells under the rectangle can hold such items.
    const QRect r = client.translated(Scroll());
    const QSize c = Cell();
    const int per = PerLine();
    // Turns the rectangle into a range of cells. A client rectangle 0 to 199 wide, scrolled by
    // 100, covers 100 to 299 in the content, which with cells of 75 means columns 1 to 3.
    const int x0 = std::max(0, r.left() / c.width()), x1 = r.right() / c.width();
    const int y0 = std::max(0, r.top() / c.height()), y1 = r.bottom() / c.height();
    // Needed because integer division rounds toward zero: a right edge of -10 gives column 0 just
    // as 10 does, and a rectangle wholly left of or above the content would seem to touch the
    // first cells.
    if (r.right() < 0 || r.bottom() < 0) return;
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            int i = -1;
            if (InColumns()) {
                // Without the test against per, a cell past the end of a line would take the
                // number of an item on the next one. With 5 per column, column 0 and y = 5 would
                // give item 5, which stands at the top of column 1.
                if (y < per) i = x * per + y;
            } else if (x < per) {
                i = y * per + x;
            }
            if (i < 0 || i >= n) continue;
            const ItemBox b = BoxOf(i);
            if (b.bounds.intersects(client)) f(i, b);
        }
    }
}

// The next item from `from` toward dir (LVNI_ABOVE ...) whose state has all of
// want; -1 when there is none.
int CListCtrl::Impl::NextInDirection(int from, UINT dir, UINT want) {
    // Used by the arrow keys and by GetNextItem outside the report view. It expects exactly one
    // direction bit, and a starting row out of range gives -1.
    const int n = Count();
    if (from < 0 || from >= n) return -1;
    auto matches = [&](int i) { return (State(i) & want) == want; };
    if (!(anyPlaced && !OwnerData() && View() != static_cast<int>(LVS_LIST))) {
        // On the grid: neighbours by index.
        const int per = PerLine();
        const bool cols = InColumns();
        // Steps cell by cell until a matching item or the edge is reached. With lines of 5 running
        // across, the neighbours of item 7 are 2 above, 12 below, 6 to the left and 8 to the
        // right. A move along the line stops at its end and does not wrap to the next line.
        for (int i = from;;) {
            const int line = i % per;
            switch (dir) {
            case LVNI_BELOW: i = cols ? (line + 1 < per ? i + 1 : -1) : i + per; break;
            case LVNI_ABOVE: i = cols ? (line > 0 ? i - 1 : -1) : i - per; break;
            case LVNI_TORIGHT: i = cols ? i + per : (line + 1 < per ? i + 1 : -1); break;
            case LVNI_TOLEFT: i = cols ? i - per : (line > 0 ? i - 1 : -1); break;
            default: return -1;
            }
            if (i < 0 || i >= n) return -1;
            if (matches(i)) return i;
        }
    }
    // Placed items: the nearest one that way, one in the same row or column first.
    const QRect a = BoxOf(from).bounds;
    int best = -1;
    long long bestKey = LLONG_MAX;
    for (int j = 0; j < n; ++j) {
        if (j == from || !matches(j)) continue;
        const QRect b = BoxOf(j).bounds;
        long long along = 0, across = 0;
        bool lined = false;
        switch (dir) {
        case LVNI_BELOW:
        case LVNI_ABOVE:
            // Distance between the leading edges in the direction asked for; an item with 0 or
            // less does not lie that way and is dropped below.
            along = dir == LVNI_BELOW ? b.top() - a.top() : a.top() - b.top();
            across = std::abs(b.center().x() - a.center().x());
            // True when the two items overlap sideways, that is when they stand in roughly the
            // same column.
            lined = b.left() <= a.right() && b.right() >= a.left();
            break;
        case LVNI_TORIGHT:
        case LVNI_TOLEFT:
            along = dir == LVNI_TORIGHT ? b.left() - a.left() : a.left() - b.left();
            across = std::abs(b.center().y() - a.center().y());
            lined = b.top() <= a.bottom() && b.bottom() >= a.top();
            break;
        default: return -1;
        }
        if (along <= 0) continue;
        const long long key = (lined ? 0 : (1LL << 40)) + along * (1LL << 20) + across;
        if (key < bestKey) {
            bestKey = key;
            best = j;
        }
    }
    return best;
}

// Sets both bars in pixels: the range is the content less the viewport, so content of 600 in a
// viewport of 400 gives 0 to 200. A page is one viewport and a single step one cell. Qt pulls a
// value beyond the new range back into it.
void CListCtrl::Impl::UpdateScrollRanges() {
    if (view == nullptr || Report()) return;
    const QSize e = Extent();
    const QSize vp = view->viewport()->size();
    const QSize c = Cell();
    QScrollBar* h = view->horizontalScrollBar();
    QScrollBar* v = view->verticalScrollBar();
    h->setRange(0, std::max(0, e.width() - vp.width()));
    h->setPageStep(std::max(1, vp.width()));
    h->setSingleStep(std::max(1, c.width()));
    v->setRange(0, std::max(0, e.height() - vp.height()));
    v->setPageStep(std::max(1, vp.height()));
    v->setSingleStep(std::max(1, c.height()));
}

void CListCtrl::Impl::EnsureRowVisible(int row) {
    if (view == nullptr || row < 0 || row >= Count()) return;
    if (Report()) {
        view->scrollTo(model->index(row, 0));
        return;
    }
    // The ranges are brought up to date first. The layout after an insert may still be waiting,
    // and setValue would cut the new position to the old range.
    UpdateScrollRanges();
    const QRect b = BoxOf(row).bounds;
    const QSize vp = view->viewport()->size();
    QScrollBar* h = view->horizontalScrollBar();
    QScrollBar* v = view->verticalScrollBar();
    // Moves no farther than needed. A left edge at -30 scrolls back by 30, and an item already in
    // full view moves nothing.
    if (b.left() < 0) h->setValue(h->value() + b.left());
    else if (b.right() >= vp.width()) h->setValue(h->value() + std::min(b.left(), b.right() + 1 - vp.width()));
    // Same rule for the height: an item from 390 to 464 in a viewport of 400 scrolls by 65. When
    // an item is taller than the viewport, the smaller of the two distances is used, so its top
    // stays in sight.
    if (b.top() < 0) v->setValue(v->value() + b.top());
    else if (b.bottom() >= vp.height()) v->setValue(v->value() + std::min(b.top(), b.bottom() + 1 - vp.height()));
}

// Runs after the view type in the style has changed. What was measured or begun for the old view
// is dropped, both bars go back to 0, and the header shows only in the report view.
void CListCtrl::Impl::ViewChanged() {
    if (view == nullptr) return;
    if (edit) EndEdit(false);
    // Tested again because ending the edit notifies the parent, which may destroy the window.
    if (view == nullptr) return;
    StopEditTimer();
    clickEdit = -1;
    widest = -1;
    view->setHeaderHidden(!Report() || (owner->GetStyle() & LVS_NOCOLUMNHEADER));
    view->horizontalScrollBar()->setValue(0);
    view->verticalScrollBar()->setValue(0);
    if (Report()) view->doItemsLayout();
    view->Relayout();
}

namespace {

// A state image: image i - 1 of the state list, or the check box of index 1 / 2.
void DrawStateImage(QPainter* painter, QWidget* widget, CImageList* stateList, const QRect& r, UINT index) {
    // Index 0 means that the item has no state image, and an invalid rectangle that the list keeps
    // no room for one.
    if (!r.isValid() || index == 0) return;
    if (stateList != nullptr) {
        // State indexes count from 1 and images from 0: index 1 draws image 0.
        const QImage img = itemview::ImageOf(stateList, static_cast<int>(index) - 1);
        if (!img.isNull()) painter->drawImage(r.topLeft(), img);
        return;
    }
    QStyleOptionButton box;
    box.rect = QRect(r.left() + 1, r.top() + 1, 13, 13);
    box.state = QStyle::State_Enabled | (index == 2 ? QStyle::State_On : QStyle::State_Off);
    box.palette = widget->palette();
    widget->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, widget);
}

// A selected item's picture, half covered with the highlight colour.
QImage Highlighted(const QImage& img) {
    // Works on a copy, so the image in the list stays as it was. The premultiplied format has the
    // alpha channel that the composition below needs.
    QImage out = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&out);
    // Colours only where the picture has pixels: its transparent parts stay transparent and no
    // coloured square appears around the icon.
    p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    QColor c = gdi::ToQColor(GetSysColor(COLOR_HIGHLIGHT));
    c.setAlpha(128);
    p.fillRect(out.rect(), c);
    return out;
}

}  // namespace

// Paints the icon, small-icon and list views; ListDelegate::paint follows the same order of
// colours, notice, pictures and text for report cells. An abrupt return means that a handler has
// destroyed the window or removed rows.
void CListCtrl::Impl::PaintItems(QPainter& p, const QRect& exposed) {
    const HWND self = owner->GetSafeHwnd();
    QWidget* editWidget = edit ? WidgetOf(edit.get()) : nullptr;
    // An open label edit holds the focus but belongs to the list, so the selection keeps its
    // active colours while the user types.
    const bool focused = view->hasFocus() || (editWidget != nullptr && editWidget->hasFocus());
    const bool iconView = View() == static_cast<int>(LVS_ICON);
    std::vector<std::pair<int, ItemBox>> items;
    // The rows are gathered before anything is drawn. Drawing notifies the parent, which may
    // change the list, and the walk over the grid must not run while that happens.
    ForRowsIn(exposed, [&](int row, const ItemBox& b) { items.emplace_back(row, b); });
    for (const auto& [row, b] : items) {
        if (!IsWindow(self) || view == nullptr || row >= Count()) return;
        const UINT state = State(row);
        const bool selected = (state & LVIS_SELECTED) && (focused || (owner->GetStyle() & LVS_SHOWSELALWAYS));
        COLORREF text = Fg();
        COLORREF back = textBk == CLR_NONE ? Bk() : textBk;
        if (selected) {
            text = GetSysColor(focused ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
            back = GetSysColor(focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE);
        }
        if (paintAnswer & CDRF_NOTIFYITEMDRAW) {
            NMLVCUSTOMDRAW cd{};
            cd.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
            // RECT excludes its right and bottom edges while QRect includes them, hence the + 1 on
            // both.
            cd.nmcd.rc = RECT{b.bounds.left(), b.bounds.top(), b.bounds.right() + 1, b.bounds.bottom() + 1};
            cd.nmcd.dwItemSpec = static_cast<DWORD_PTR>(row);
            cd.nmcd.uItemState = ((state & LVIS_SELECTED) ? CDIS_SELECTED : 0) | ((state & LVIS_FOCUSED) ? CDIS_FOCUS : 0);
            cd.nmcd.lItemlParam = ParamOf(row);
            cd.clrText = text;
            cd.clrTextBk = back;
            const LRESULT r = Notify(&cd.nmcd.hdr, NM_CUSTOMDRAW);
            if (!IsWindow(self) || view == nullptr || row >= Count()) return;
            if (r & CDRF_SKIPDEFAULT) continue;
            // The parent may have replaced the colours in the notice, so both are read back. They
            // went out holding the defaults, so a parent that leaves them alone changes nothing.
            text = cd.clrText;
            back = cd.clrTextBk;
        }
        // The state is read again because the item notice just sent may have changed the check
        // mark.
        DrawStateImage(&p, view, stateList, b.state, (State(row) & LVIS_STATEIMAGEMASK) >> 12);
        if (b.icon.isValid()) {
            QImage img = itemview::ImageOf(iconView ? normal : small, ImageOfRow(row));
            if (!IsWindow(self) || view == nullptr) return;
            if (!img.isNull()) p.drawImage(b.icon.topLeft(), selected && focused ? Highlighted(img) : img);
        }
        if (row == editItem && edit) continue;  // the edit stands over the label
        const QString s = ctrl::ToQ(Text(row, 0));
        if (!IsWindow(self) || view == nullptr) return;
        // Fills only when the colour differs from the background that paintEvent has already laid
        // down.
        if (back != Bk() && back != CLR_NONE) p.fillRect(b.label, gdi::ToQColor(back));
        p.setPen(gdi::ToQColor(text));
        if (iconView) {
            // Uses the same room, cell width less 6, and the same wrap flag as BoxOf, so the lines
            // match the height of the label rectangle.
            const LabelLines t =
                LayOutLabel(view->font(), s, Cell().width() - 6, !(owner->GetStyle() & LVS_NOLABELWRAP));
            int y = b.label.top() + 1;
            for (const QString& line : t.lines) {
                p.drawText(QRect(b.label.left(), y, b.label.width(), t.lineHeight),
                           static_cast<int>(Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine), line);
                y += t.lineHeight;
            }
        } else {
            const QRect tr = b.label.adjusted(2, 0, -2, 0);
            const QString shown = p.fontMetrics().elidedText(s, Qt::ElideRight, std::max(0, tr.width()));
            p.drawText(tr, static_cast<int>(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine), shown);
        }
        if ((state & LVIS_FOCUSED) && focused) {
            p.setPen(QPen(gdi::ToQColor(text), 1, Qt::DotLine));
            // drawRect puts its right and bottom lines one pixel outside the given size, so the
            // rectangle is made smaller to keep the focus frame inside the label.
            p.drawRect(b.label.adjusted(0, 0, -1, -1));
        }
    }
}

// ---------------------------------------------------------------- label editing

bool CListCtrl::Impl::BeginEdit(int item) {
    // Opens an edit over a label in this order: end the former edit, scroll the item into sight,
    // create the edit hidden, ask the parent, then show it and give it the focus. False means that
    // no edit is open for this item.
    if (edit) EndEdit(false);
    if (view == nullptr || item < 0 || item >= Count()) return false;
    const HWND self = owner->GetSafeHwnd();
    EnsureRowVisible(item);
    const std::string text = Text(item, 0);
    // Ending the former edit and fetching the text can both run the parent's code, so the window
    // and the row are checked before the geometry is used.
    if (!IsWindow(self) || view == nullptr || item >= Count()) return false;
    // Over the label, wide enough for the text and some typing, inside the client area.
    const ItemBox b = BoxOf(item);
    const QFontMetrics fm(view->font());
    const int clientW = view->viewport()->width();
    const int want = fm.horizontalAdvance(ctrl::ToQ(text)) + 16;
    QRect r;
    if (View() == static_cast<int>(LVS_ICON)) {
        // In the icon view the edit is centred on the label and at least as wide as the item's
        // bounds.
        const int w = std::max({b.label.width(), b.bounds.width(), want});
        r = QRect(b.label.center().x() - w / 2, b.label.top(), w, fm.height() + 4);
    } else {
        r = QRect(b.label.left(), b.label.top() - 1, std::max(b.label.width(), want), b.label.height() + 2);
    }
    // The right edge is corrected first and the left one second, so an edit wider than the client
    // area starts at 0 and hangs over on the right.
    if (r.right() >= clientW) r.moveRight(clientW - 1);
    if (r.left() < 0) r.moveLeft(0);
    auto e = std::make_unique<CEdit>();
    // Made without WS_VISIBLE, so the user sees nothing if the parent refuses the edit.
    if (!e->Create(WS_CHILD | WS_BORDER | ES_AUTOHSCROLL, CRect(r.left(), r.top(), r.right() + 1, r.bottom() + 1),
                   owner, 1)) {
        CLog::LogString(0, "CListCtrl::EditLabel the edit could not be made");
        return false;
    }
    e->SetWindowText(text.c_str());
    // Stored before the notice goes out, so that the handler can reach the edit through
    // GetEditControl, for example to limit its text.
    edit = std::move(e);
    editItem = item;
    NMLVDISPINFO di{};
    // The notice carries a writable copy with its own terminator, so cchTextMax is the text length
    // plus one.
    std::string buf = text;
    buf.push_back('\0');
    di.item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_STATE;
    di.item.iItem = item;
    di.item.pszText = buf.data();
    di.item.cchTextMax = static_cast<int>(buf.size());
    di.item.state = State(item);
    di.item.stateMask = 0xFFFFFFFFu;
    di.item.lParam = ParamOf(item);
    // A nonzero answer refuses the edit. The edit is also given up if the window has gone or the
    // handler ended or replaced it, which shows in editItem.
    if (Notify(&di.hdr, LVN_BEGINLABELEDIT) != 0 || !IsWindow(self) || view == nullptr || editItem != item) {
        if (edit) {
            edit->DestroyWindow();
            edit.reset();
        }
        editItem = -1;
        return false;
    }
    QWidget* w = WidgetOf(edit.get());
    auto* line = qobject_cast<QLineEdit*>(w);
    itemview::EndLabelEditOnKeysAndFocus(this, owner->GetSafeHwnd(), w);
    edit->ShowWindow(SW_SHOW);
    if (line != nullptr) {
        line->selectAll();
        line->setFocus(Qt::OtherFocusReason);
    }
    view->viewport()->update();
    return true;
}

// Finishes an edit, keeping the text or cancelling. The parent is told while the edit still
// exists, then an accepted text is stored, the edit is destroyed, the focus goes back to the list,
// and a queued request is started.
void CListCtrl::Impl::EndEdit(bool cancel) {
    if (!edit || ending) return;
    ending = true;
    const HWND self = owner->GetSafeHwnd();
    const int item = editItem;
    const std::string text = edit->GetWindowText();
    if (item >= 0 && item < Count()) {
        NMLVDISPINFO di{};
        std::string buf = text;
        buf.push_back('\0');
        di.item.mask = LVIF_TEXT | LVIF_PARAM;
        di.item.iItem = item;
        // A null text tells the parent that the edit was cancelled.
        di.item.pszText = cancel ? nullptr : buf.data();
        di.item.cchTextMax = cancel ? 0 : static_cast<int>(buf.size());
        di.item.lParam = ParamOf(item);
        const LRESULT r = Notify(&di.hdr, LVN_ENDLABELEDIT);
        // An owner-data list keeps no texts: its parent takes the new one itself.
        if (IsWindow(self) && view != nullptr && !cancel && r != 0 && editItem == item && item < Count() &&
            !OwnerData())
            owner->SetItemText(item, 0, text.c_str());
    }
    // When the window is gone, the WM_DESTROY branch has already removed the edit, so only the
    // flag is left to reset.
    if (!IsWindow(self) || view == nullptr) {
        ending = false;
        return;
    }
    if (edit) {
        edit->DestroyWindow();
        // Destroying the edit can cause a focus change that calls EndEdit again; the ending flag
        // is still set here and turns that call away.
        edit.reset();
    }
    editItem = -1;
    ending = false;
    view->setFocus(Qt::OtherFocusReason);
    view->viewport()->update();
    // Taken and cleared before use, and after ending has become false, so EditLabel starts this
    // edit at once and does not queue it again.
    const int again = restartEdit;
    restartEdit = -1;
    if (again >= 0) owner->EditLabel(again);
}

// ---------------------------------------------------------------- painting

void ListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // Draws one report cell. Colours are chosen first, then the parent may replace them for the
    // row, then come background, pictures, text and focus frame. Qt calls this once per visible
    // cell, so anything sent from here is sent often.
    CListCtrl::Impl* d = m_d;
    if (d == nullptr || d->view == nullptr) return;
    const int row = index.row();
    const int col = index.column();
    if (row < 0 || row >= d->Count()) return;
    const HWND self = d->owner->GetSafeHwnd();
    const UINT state = d->State(row);
    QWidget* editWidget = d->edit ? WidgetOf(d->edit.get()) : nullptr;
    const bool focused = d->view->hasFocus() || (editWidget != nullptr && editWidget->hasFocus());
    const bool selected = (state & LVIS_SELECTED) && (focused || (d->owner->GetStyle() & LVS_SHOWSELALWAYS));
    const bool fullRow = (d->exStyle & LVS_EX_FULLROWSELECT) != 0;
    COLORREF text = d->Fg();
    COLORREF back = d->textBk == CLR_NONE ? d->Bk() : d->textBk;
    // Without full-row selection only the first column shows the highlight.
    if (selected && (fullRow || col == 0)) {
        text = GetSysColor(focused ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
        back = GetSysColor(focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE);
    }
    if (d->paintAnswer & CDRF_NOTIFYITEMDRAW) {
        if (d->cdRow != row) {
            // One item pre-paint per row; its colours hold for the row's cells.
            NMLVCUSTOMDRAW cd{};
            cd.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
            const int top = option.rect.top() + d->HeaderOffset();
            // The notice speaks for the whole row, so its rectangle spans the width of the
            // viewport and not just this cell.
            cd.nmcd.rc = RECT{0, top, d->view->viewport()->width(), top + option.rect.height()};
            cd.nmcd.dwItemSpec = static_cast<DWORD_PTR>(row);
            cd.nmcd.uItemState = ((state & LVIS_SELECTED) ? CDIS_SELECTED : 0) | ((state & LVIS_FOCUSED) ? CDIS_FOCUS : 0);
            cd.nmcd.lItemlParam = d->ParamOf(row);
            cd.clrText = text;
            cd.clrTextBk = back;
            const LRESULT r = d->Notify(&cd.nmcd.hdr, NM_CUSTOMDRAW);
            if (!IsWindow(self)) return;
            d->cdRow = row;
            d->cdSkip = (r & CDRF_SKIPDEFAULT) != 0;
            d->cdText = cd.clrText;
            d->cdBack = cd.clrTextBk;
        }
        // The answer was given for the row, so a skipped row leaves out all its cells.
        if (d->cdSkip) return;
        text = d->cdText;
        back = d->cdBack;
    }
    const QRect cell = option.rect;
    QRect backRect = cell;
    const CellParts parts = col == 0 ? d->Parts(row, cell) : CellParts{};
    // Without full-row selection the highlight covers the label only, and the state image and icon
    // keep the plain background.
    if (col == 0 && !fullRow) backRect = parts.label;
    if (back != d->Bk() && back != CLR_NONE) painter->fillRect(backRect, gdi::ToQColor(back));
    QRect textRect = cell.adjusted(6, 0, -6, 0);
    if (col == 0) {
        const UINT stateIndex = (state & LVIS_STATEIMAGEMASK) >> 12;
        DrawStateImage(painter, d->view, d->stateList, parts.state, stateIndex);
        if (parts.icon.isValid()) {
            const QImage img = itemview::ImageOf(d->small, d->ImageOfRow(row));
            if (!img.isNull()) painter->drawImage(parts.icon.topLeft(), img);
        }
        textRect = parts.label.adjusted(2, 0, -2, 0);
    }
    // The first column is drawn left-aligned whatever format it was given; the format counts from
    // the second column on.
    Qt::Alignment align = Qt::AlignLeft;
    if (col > 0 && col < static_cast<int>(d->columns.size())) {
        const int j = d->columns[static_cast<std::size_t>(col)].fmt & LVCFMT_JUSTIFYMASK;
        align = j == LVCFMT_RIGHT ? Qt::AlignRight : j == LVCFMT_CENTER ? Qt::AlignHCenter : Qt::AlignLeft;
    }
    const QString s = ctrl::ToQ(d->Text(row, col));
    // Fetching the text of an owner-data item notifies the parent, so the window is checked before
    // drawing goes on.
    if (!IsWindow(self)) return;
    painter->setPen(gdi::ToQColor(text));
    const QString shown = painter->fontMetrics().elidedText(s, Qt::ElideRight, std::max(0, textRect.width()));
    painter->drawText(textRect, static_cast<int>(align | Qt::AlignVCenter | Qt::TextSingleLine), shown);
    if (col == 0 && (state & LVIS_FOCUSED) && focused) {
        painter->setPen(QPen(gdi::ToQColor(text), 1, Qt::DotLine));
        const QRect fr = fullRow ? QRect(cell.left(), cell.top(), d->view->viewport()->width() - cell.left(),
                                         cell.height())
                                 : backRect;
        painter->drawRect(fr.adjusted(0, 0, -1, -1));
    }
}

// ---------------------------------------------------------------- CListCtrl

CListCtrl::CListCtrl() : m_pList(std::make_unique<Impl>()) { m_pList->owner = this; }

// The window must go while m_pList still exists: the destroy messages handled in DefWindowProc use
// it to cut the Qt objects loose.
CListCtrl::~CListCtrl() {
    if (m_hWnd) DestroyWindow();
}

BOOL CListCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CreateEx(0, "SysListView32", "", dwStyle, rect, pParentWnd, nID, nullptr);
}

BOOL CListCtrl::CreateEx(DWORD dwExStyle, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CreateEx(dwExStyle, "SysListView32", "", dwStyle, rect, pParentWnd, nID, nullptr);
}

// Builds the Qt view, model, header and delegate, then the native window over them. The class name
// and the last pointer are not used. Model and delegate are children of the view and are deleted
// with it.
BOOL CListCtrl::CreateEx(DWORD dwExStyle, LPCTSTR, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                         CWnd* pParentWnd, UINT nID, LPVOID) {
    Impl* d = m_pList.get();
    auto* view = new ListView(d);
    d->view = view;
    d->model = new ListModel(d);
    d->model->setParent(view);
    auto* head = new ListHeader(d);
    view->setHeader(head);
    view->setModel(d->model);
    auto* delegate = new ListDelegate(d);
    delegate->setParent(view);
    view->setItemDelegate(delegate);
    view->setRootIsDecorated(false);
    view->setItemsExpandable(false);
    view->setIndentation(0);
    // Qt then measures one row and uses its height for all, which keeps long lists quick but ties
    // every row to rowHeight.
    view->setUniformRowHeights(true);
    // Qt's own selection stays off, since selection and focus are kept as state bits and changed
    // through ChangeState with its notices.
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setContextMenuPolicy(Qt::PreventContextMenu);
    view->setFocusPolicy(Qt::StrongFocus);
    view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    head->setStretchLastSection(false);
    // Allows columns of width 0, which callers can ask for in InsertColumn and SetColumnWidth.
    head->setMinimumSectionSize(0);
    head->setSectionsMovable(false);
    head->setSectionsClickable((dwStyle & LVS_NOSORTHEADER) == 0);
    head->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Only the report view shows its header.
    view->setHeaderHidden((dwStyle & LVS_NOCOLUMNHEADER) != 0 || (dwStyle & LVS_TYPEMASK) != LVS_REPORT);
    if (dwStyle & LVS_NOSCROLL) {
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    itemview::ApplyFrame(view, dwStyle, dwExStyle);
    d->rowHeight = std::max(16, QFontMetrics(view->font()).height() + 2);
    // The wait between a click on the selected item's label and its edit.
    d->editTimer = new QTimer(view);
    d->editTimer->setSingleShot(true);
    d->editTimer->setTimerType(Qt::PreciseTimer);  // a coarse timer may fire before the double-click time
    // The list may have changed during the wait, so the handler edits only if the row still
    // exists, is still selected and no other edit is open.
    QObject::connect(d->editTimer, &QTimer::timeout, view, [d] {
        const int item = d->timerItem;
        d->timerItem = -1;
        if (d->view != nullptr && !d->edit && item >= 0 && item < d->Count() && (d->State(item) & LVIS_SELECTED))
            d->owner->EditLabel(item);
    });
    QObject::connect(head, &QHeaderView::sectionClicked, view, [d](int section) {
        if (d->view == nullptr) return;
        NMLISTVIEW nm{};
        nm.iItem = -1;
        nm.iSubItem = section;
        d->Notify(&nm.hdr, LVN_COLUMNCLICK);
    });
    if (!CreateOverNativeWidget(view, dwExStyle, lpszWindowName, dwStyle, rect, pParentWnd, nID)) {
        // With view back at null the object counts as not created, and the methods that test it
        // answer failure.
        d->view = nullptr;
        d->model = nullptr;
        return FALSE;
    }
    // The header's window: it sends the header's notifications to the list.
    d->header = std::make_unique<CHeaderCtrl>();
    // A child of size 0 that exists to send header notices under its own handle; the visible
    // header is the Qt one. If it cannot be made the list still works, but GetHeaderCtrl answers
    // null and no one is asked before a resize.
    if (!d->header->Create(nullptr, "", WS_CHILD, CRect(0, 0, 0, 0), this, 0)) {
        CLog::LogString(0, "CListCtrl::Create the header window could not be made");
        d->header.reset();
    } else {
        d->header->AttachHeader(head, this);
    }
    return TRUE;
}

// Default handling of messages that no handler took, and the message interface to the public
// methods. Before creation and after WM_NCDESTROY view is null and everything goes to the base
// class.
LRESULT CListCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    Impl* d = m_pList.get();
    if (d->view == nullptr) return CWnd::DefWindowProc(message, wParam, lParam);
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN: d->DefaultMouse(message, wParam, lParam); return 0;
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    // Nothing is left to do for these: the right-click notice and the context menu request went
    // out on the press.
    case WM_MOUSEMOVE: return 0;
    case WM_KEYDOWN:
        if (itemview::IsContextMenuKey(wParam)) return CWnd::DefWindowProc(message, wParam, lParam);
        d->DefaultKey(static_cast<UINT>(wParam));
        return 0;
    case WM_NOTIFY: {
        // What the header sent and the list did not take goes on to the list's parent.
        auto* nm = reinterpret_cast<NMHDR*>(lParam);
        // The parent's answer is returned to the sender, so its refusal of HDN_BEGINTRACK gets
        // back to the Qt header.
        if (nm != nullptr && d->header && nm->hwndFrom == d->header->GetSafeHwnd() && GetParent() != nullptr)
            return ::SendMessage(GetParent()->GetSafeHwnd(), WM_NOTIFY, wParam, lParam);
        return 0;
    }
    case WM_STYLECHANGED:
        if (static_cast<int>(wParam) == GWL_STYLE) {
            const auto* ss = reinterpret_cast<const STYLESTRUCT*>(lParam);
            d->view->header()->setSectionsClickable((ss->styleNew & LVS_NOSORTHEADER) == 0);
            const DWORD changed = ss->styleOld ^ ss->styleNew;
            // A changed alignment style overrides the side chosen by an earlier Arrange.
            if (changed & LVS_ALIGNMASK) d->arrangement = -1;
            if (changed & LVS_TYPEMASK) {
                d->ViewChanged();  // another view: from the top, laid out anew
            } else {
                if (changed & LVS_NOCOLUMNHEADER)
                    d->view->setHeaderHidden(!d->Report() || (ss->styleNew & LVS_NOCOLUMNHEADER));
                if ((changed & (LVS_ALIGNMASK | LVS_NOLABELWRAP)) && !d->Report()) {
                    if (d->edit) d->EndEdit(false);
                    if (d->view != nullptr) d->view->Relayout();
                }
            }
            if (d->view != nullptr) d->view->viewport()->update();
        }
        return 0;
    case LVM_GETITEMCOUNT: return GetItemCount();
    case LVM_GETITEMRECT: {
        auto* r = reinterpret_cast<RECT*>(lParam);
        // The caller passes the LVIR_ code for the wanted part in the left member, which is read
        // before the rectangle is overwritten.
        return r != nullptr && GetItemRect(static_cast<int>(wParam), r, static_cast<UINT>(r->left));
    }
    case LVM_SETITEMPOSITION:
        // This message packs both coordinates into 16 bits each; the one below takes a pointer to
        // a full POINT for larger values.
        return SetItemPosition(static_cast<int>(wParam), POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    case LVM_SETITEMPOSITION32: {
        const auto* pt = reinterpret_cast<const POINT*>(lParam);
        return pt != nullptr && SetItemPosition(static_cast<int>(wParam), *pt);
    }
    case LVM_GETITEMPOSITION: return GetItemPosition(static_cast<int>(wParam), reinterpret_cast<POINT*>(lParam));
    case LVM_HITTEST: return HitTest(reinterpret_cast<LVHITTESTINFO*>(lParam));
    case LVM_ARRANGE: return Arrange(static_cast<UINT>(wParam));
    case LVM_EDITLABEL: {
        CEdit* e = EditLabel(static_cast<int>(static_cast<std::intptr_t>(wParam)));
        return reinterpret_cast<LRESULT>(e != nullptr ? e->GetSafeHwnd() : nullptr);
    }
    case LVM_GETEDITCONTROL: return reinterpret_cast<LRESULT>(d->edit ? d->edit->GetSafeHwnd() : nullptr);
    case LVM_CANCELEDITLABEL: CancelEditLabel(); return 0;
    case LVM_SETVIEW: return static_cast<LRESULT>(static_cast<int>(SetView(static_cast<int>(wParam))));
    case LVM_GETVIEW: return static_cast<LRESULT>(GetView());
    case LVM_DELETEITEM: return DeleteItem(static_cast<int>(wParam));
    case LVM_DELETEALLITEMS: return DeleteAllItems();
    case LVM_GETNEXTITEM: return GetNextItem(static_cast<int>(static_cast<std::intptr_t>(wParam)), static_cast<int>(lParam));
    case LVM_ENSUREVISIBLE: return EnsureVisible(static_cast<int>(wParam), static_cast<BOOL>(lParam));
    case LVM_REDRAWITEMS: return RedrawItems(static_cast<int>(wParam), static_cast<int>(lParam));
    case LVM_GETCOLUMN: return GetColumn(static_cast<int>(wParam), reinterpret_cast<LVCOLUMN*>(lParam));
    case LVM_SETCOLUMN: return SetColumn(static_cast<int>(wParam), reinterpret_cast<const LVCOLUMN*>(lParam));
    case LVM_GETCOLUMNWIDTH: return GetColumnWidth(static_cast<int>(wParam));
    case LVM_SETCOLUMNWIDTH: return SetColumnWidth(static_cast<int>(wParam), static_cast<int>(lParam));
    case LVM_GETHEADER: return reinterpret_cast<LRESULT>(d->header ? d->header->GetSafeHwnd() : nullptr);
    case LVM_SETITEMSTATE: {
        const auto* it = reinterpret_cast<const LVITEM*>(lParam);
        return it != nullptr && SetItemState(static_cast<int>(static_cast<std::intptr_t>(wParam)), it->state, it->stateMask);
    }
    case LVM_GETITEMSTATE: return static_cast<LRESULT>(GetItemState(static_cast<int>(wParam), static_cast<UINT>(lParam)));
    case LVM_SETITEMCOUNT: return SetItemCountEx(static_cast<int>(wParam), static_cast<DWORD>(lParam));
    case LVM_GETSELECTEDCOUNT: return static_cast<LRESULT>(GetSelectedCount());
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
        // A mask of 0 replaces all the bits; otherwise only those in the mask change. With old
        // style 0x21, mask 0x4 and value 0x4 the result is 0x25.
        const DWORD mask = wParam != 0 ? static_cast<DWORD>(wParam) : 0xFFFFFFFFu;
        return static_cast<LRESULT>(SetExtendedStyle((d->exStyle & ~mask) | (static_cast<DWORD>(lParam) & mask)));
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE: return static_cast<LRESULT>(d->exStyle);
    case LVM_GETSELECTIONMARK: return d->mark;
    case LVM_SETSELECTIONMARK: return SetSelectionMark(static_cast<int>(lParam));
    case WM_DESTROY:
        // A running edit is dropped without an end notice when the window is destroyed, and a
        // queued one is forgotten.
        d->StopEditTimer();
        if (d->edit) {
            d->edit->DestroyWindow();
            d->edit.reset();
        }
        d->editItem = -1;
        d->restartEdit = -1;
        return CWnd::DefWindowProc(message, wParam, lParam);
    case WM_NCDESTROY: {
        const LRESULT r = CWnd::DefWindowProc(message, wParam, lParam);
        // The timer's handler reaches this object, which may go before the view does.
        delete d->editTimer;
        d->editTimer = nullptr;
        // The Qt view may be deleted later than this object, so the header, delegate, model and
        // view each lose their pointer to it here. They check for null and fall back to neutral
        // answers.
        static_cast<ListHeader*>(d->view->header())->Detach();
        if (auto* delegate = dynamic_cast<ListDelegate*>(d->view->itemDelegate())) delegate->Detach();
        d->model->Detach();
        d->view->Detach();
        d->view = nullptr;
        d->model = nullptr;
        d->rows.clear();
        d->odStates.clear();
        return r;
    }
    default: return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

DWORD CListCtrl::GetExtendedStyle() const { return m_pList->exStyle; }

// Takes the complete new set of bits, not a mask; the LVM_ message merges mask and value before it
// calls this. Answers the former set.
DWORD CListCtrl::SetExtendedStyle(DWORD dwNewStyle) {
    Impl* d = m_pList.get();
    const DWORD old = d->exStyle;
    d->exStyle = dwNewStyle;
    if (((old ^ dwNewStyle) & LVS_EX_CHECKBOXES) && !d->OwnerData()) {
        // Check boxes start unticked; without them the state image goes.
        const UINT image = (dwNewStyle & LVS_EX_CHECKBOXES) ? INDEXTOSTATEIMAGEMASK(1) : 0;
        for (Row& r : d->rows) r.state = (r.state & ~LVIS_STATEIMAGEMASK) | image;
    }
    d->RowsChanged();
    return old;
}

CHeaderCtrl* CListCtrl::GetHeaderCtrl() const { return m_pList->header.get(); }

CImageList* CListCtrl::GetImageList(int n) const {
    return n == LVSIL_SMALL ? m_pList->small : n == LVSIL_NORMAL ? m_pList->normal : n == LVSIL_STATE ? m_pList->stateList : nullptr;
}

// Swaps one image list and answers the former one. An unknown type changes nothing and gives null.
CImageList* CListCtrl::SetImageList(CImageList* pImageList, int nImageListType) {
    Impl* d = m_pList.get();
    CImageList* old = GetImageList(nImageListType);
    if (nImageListType == LVSIL_SMALL) d->small = pImageList;
    else if (nImageListType == LVSIL_NORMAL) d->normal = pImageList;
    else if (nImageListType == LVSIL_STATE) d->stateList = pImageList;
    else return nullptr;
    if (d->view != nullptr) {
        // A row must hold the font and the taller of the small and state images with one pixel to
        // spare. The normal list does not count, as only the icon view draws from it.
        int h = std::max(16, QFontMetrics(d->view->font()).height() + 2);
        h = std::max({h, itemview::ImageSize(d->small).height() + 1, itemview::ImageSize(d->stateList).height() + 1});
        d->rowHeight = h;
        d->view->doItemsLayout();
    }
    d->RowsChanged();
    // RowsChanged only schedules a layout; this one takes effect at once, so positions read right
    // after the call fit the new image size.
    if (d->view != nullptr && !d->Report()) d->view->Relayout();
    return old;
}

COLORREF CListCtrl::GetBkColor() const { return m_pList->Bk(); }
BOOL CListCtrl::SetBkColor(COLORREF cr) {
    m_pList->bk = cr;
    m_pList->RowsChanged();
    return TRUE;
}
COLORREF CListCtrl::GetTextColor() const { return m_pList->Fg(); }
BOOL CListCtrl::SetTextColor(COLORREF cr) {
    m_pList->fg = cr;
    m_pList->RowsChanged();
    return TRUE;
}
BOOL CListCtrl::SetTextBkColor(COLORREF cr) {
    m_pList->textBk = cr;
    m_pList->RowsChanged();
    return TRUE;
}

// ---------------------------------------------------------------- columns

int CListCtrl::InsertColumn(int nCol, const LVCOLUMN* p) {
    Impl* d = m_pList.get();
    if (d->view == nullptr || p == nullptr || nCol < 0) return -1;
    // A position past the end appends the column, and the answer is the index it really got.
    const int at = std::min(nCol, static_cast<int>(d->columns.size()));
    Column c;
    if ((p->mask & LVCF_TEXT) && p->pszText != nullptr) c.text = p->pszText;
    if (p->mask & LVCF_FMT) c.fmt = p->fmt;
    c.subItem = (p->mask & LVCF_SUBITEM) ? p->iSubItem : at;
    d->columns.insert(d->columns.begin() + at, c);
    // Rows whose texts reach this position get an empty one there, which moves the later texts
    // along with their columns. Shorter rows need nothing, since a missing text reads as empty.
    for (Row& r : d->rows)
        if (static_cast<int>(r.texts.size()) > at) r.texts.insert(r.texts.begin() + at, std::string());
    d->model->InsertColumn(at);
    const QFontMetrics fm(d->view->font());
    // Without a width, or with a negative one, the column is made as wide as its heading plus 12.
    // The model has been told first, because the header needs the new section before it can be
    // resized.
    const int width = (p->mask & LVCF_WIDTH) && p->cx >= 0 ? p->cx : fm.horizontalAdvance(ctrl::ToQ(c.text)) + 12;
    d->view->header()->resizeSection(at, width);
    return at;
}

int CListCtrl::InsertColumn(int nCol, LPCTSTR lpszColumnHeading, int nFormat, int nWidth, int nSubItem) {
    LVCOLUMN c{};
    c.mask = LVCF_TEXT | LVCF_FMT;
    c.pszText = const_cast<LPTSTR>(lpszColumnHeading);
    c.fmt = nFormat;
    // A negative width or sub-item leaves its mask bit out, so the method above chooses the
    // default.
    if (nWidth >= 0) {
        c.mask |= LVCF_WIDTH;
        c.cx = nWidth;
    }
    if (nSubItem >= 0) {
        c.mask |= LVCF_SUBITEM;
        c.iSubItem = nSubItem;
    }
    return InsertColumn(nCol, &c);
}

BOOL CListCtrl::DeleteColumn(int nCol) {
    Impl* d = m_pList.get();
    if (d->view == nullptr || nCol < 0 || nCol >= static_cast<int>(d->columns.size())) return FALSE;
    d->columns.erase(d->columns.begin() + nCol);
    for (Row& r : d->rows)
        if (static_cast<int>(r.texts.size()) > nCol) r.texts.erase(r.texts.begin() + nCol);
    d->model->RemoveColumn(nCol);
    return TRUE;
}

// Fills only the members named in the mask. The width is read from the Qt header, so it includes
// what the user has dragged.
BOOL CListCtrl::GetColumn(int nCol, LVCOLUMN* p) const {
    const Impl* d = m_pList.get();
    if (d->view == nullptr || p == nullptr || nCol < 0 || nCol >= static_cast<int>(d->columns.size())) return FALSE;
    const Column& c = d->columns[static_cast<std::size_t>(nCol)];
    if (p->mask & LVCF_TEXT) CopyOut(c.text, p->pszText, p->cchTextMax);
    if (p->mask & LVCF_FMT) p->fmt = c.fmt;
    if (p->mask & LVCF_WIDTH) p->cx = d->view->header()->sectionSize(nCol);
    if (p->mask & LVCF_SUBITEM) p->iSubItem = c.subItem;
    return TRUE;
}

BOOL CListCtrl::SetColumn(int nCol, const LVCOLUMN* p) {
    Impl* d = m_pList.get();
    if (d->view == nullptr || p == nullptr || nCol < 0 || nCol >= static_cast<int>(d->columns.size())) return FALSE;
    Column& c = d->columns[static_cast<std::size_t>(nCol)];
    if ((p->mask & LVCF_TEXT) && p->pszText != nullptr) c.text = p->pszText;
    if (p->mask & LVCF_FMT) c.fmt = p->fmt;
    if (p->mask & LVCF_SUBITEM) c.subItem = p->iSubItem;
    if ((p->mask & LVCF_WIDTH) && p->cx >= 0) d->view->header()->resizeSection(nCol, p->cx);
    d->model->HeaderChanged(nCol);
    d->RowsChanged();
    return TRUE;
}

int CListCtrl::GetColumnWidth(int nCol) const {
    Impl* d = m_pList.get();
    // All columns of the list view share the cell width, so only column 0 has an answer there and
    // the others give 0.
    if (d->view != nullptr && d->View() == static_cast<int>(LVS_LIST)) return nCol == 0 ? d->Cell().width() : 0;
    if (d->view == nullptr || nCol < 0 || nCol >= static_cast<int>(d->columns.size())) return 0;
    return d->view->header()->sectionSize(nCol);
}

BOOL CListCtrl::SetColumnWidth(int nCol, int cx) {
    Impl* d = m_pList.get();
    if (d->view != nullptr && d->View() == static_cast<int>(LVS_LIST)) {
        // The list view's one width, for all its columns; the autosize codes measure.
        if (nCol != 0 || (cx < 0 && cx != LVSCW_AUTOSIZE && cx != LVSCW_AUTOSIZE_USEHEADER)) return FALSE;
        // 0 means "measure the labels", so both autosize codes return the list view to its
        // computed width.
        d->listColumnWidth = cx < 0 ? 0 : cx;
        d->view->Relayout();
        return TRUE;
    }
    if (d->view == nullptr || nCol < 0 || nCol >= static_cast<int>(d->columns.size())) return FALSE;
    if (cx == LVSCW_AUTOSIZE || cx == LVSCW_AUTOSIZE_USEHEADER) {
        const QFontMetrics fm(d->view->font());
        int w = 0;
        // Measures every row of the column, and in an owner-data list asks the parent for each
        // text, which takes time in a long one.
        for (int r = 0; r < d->Count(); ++r) w = std::max(w, fm.horizontalAdvance(ctrl::ToQ(d->Text(r, nCol))));
        // Makes up for the 6 pixels that the delegate leaves free on each side of the text.
        w += 12;
        // Adds the room for pictures by asking Parts where the label starts in a cell at 0. With
        // check boxes and 16-pixel icons that is 36.
        if (nCol == 0) w += d->Parts(0, QRect(0, 0, 0, d->rowHeight)).label.left();
        if (cx == LVSCW_AUTOSIZE_USEHEADER) {
            w = std::max(w, fm.horizontalAdvance(ctrl::ToQ(d->columns[static_cast<std::size_t>(nCol)].text)) + 12);
            if (nCol + 1 == static_cast<int>(d->columns.size())) {
                // The last column takes what the others leave.
                const int used = d->view->header()->sectionViewportPosition(nCol) + d->view->header()->offset();
                w = std::max(w, d->view->viewport()->width() - used);
            }
        }
        cx = w;
    }
    if (cx < 0) return FALSE;
    d->view->header()->resizeSection(nCol, cx);
    return TRUE;
}

// ---------------------------------------------------------------- items

int CListCtrl::GetItemCount() const { return m_pList->view != nullptr ? m_pList->Count() : 0; }

// Adds an item to an ordinary list and answers its index, or -1. Owner-data lists take their rows
// from SetItemCountEx, and texts of further columns go through SetItem, so both are refused here.
int CListCtrl::InsertItem(const LVITEM* p) {
    Impl* d = m_pList.get();
    if (d->view == nullptr || p == nullptr || d->OwnerData()) return -1;
    if (p->iSubItem != 0) return -1;
    int at = std::clamp(p->iItem, 0, d->Count());
    Row r;
    r.texts.resize(std::max<std::size_t>(1, d->columns.size()));
    if ((p->mask & LVIF_TEXT) && p->pszText != nullptr) r.texts[0] = p->pszText;
    if (p->mask & LVIF_IMAGE) r.image = p->iImage;
    if (p->mask & LVIF_PARAM) r.lParam = p->lParam;
    // A new item gets an empty check box only when the list draws its own boxes. The caller's
    // state is laid over it next, so an explicit state image wins.
    if ((d->exStyle & LVS_EX_CHECKBOXES) && d->stateList == nullptr) r.state = INDEXTOSTATEIMAGEMASK(1);
    if (p->mask & LVIF_STATE) r.state = (r.state & ~p->stateMask) | (p->state & p->stateMask);
    const DWORD style = GetStyle();
    if (style & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) {
        const bool desc = (style & LVS_SORTDESCENDING) != 0;
        at = 0;
        // In a sorted list the requested position is ignored. The scan stops at the first item
        // that must come after the new one, so among equal texts the new item goes last: "b" into
        // "a", "b", "c" lands at 2.
        while (at < d->Count()) {
            const int c = gbk::CompareNoCase(d->rows[static_cast<std::size_t>(at)].texts[0], r.texts[0]);
            if (desc ? c < 0 : c > 0) break;
            ++at;
        }
    }
    d->rows.insert(d->rows.begin() + at, std::move(r));
    // Items at or after the new row move down by one, and the mark and the running edit move with
    // them.
    if (d->mark >= at) ++d->mark;
    if (d->editItem >= at) ++d->editItem;
    d->widest = -1;
    d->model->InsertRows(at, 1);
    NMLISTVIEW nm{};
    nm.iItem = at;
    nm.lParam = d->rows[static_cast<std::size_t>(at)].lParam;
    d->Notify(&nm.hdr, LVN_INSERTITEM);
    return at;
}

int CListCtrl::InsertItem(int nItem, LPCTSTR lpszItem) { return InsertItem(LVIF_TEXT, nItem, lpszItem, 0, 0, 0, 0); }

int CListCtrl::InsertItem(int nItem, LPCTSTR lpszItem, int nImage) {
    return InsertItem(LVIF_TEXT | LVIF_IMAGE, nItem, lpszItem, 0, 0, nImage, 0);
}

int CListCtrl::InsertItem(UINT nMask, int nItem, LPCTSTR lpszItem, UINT nState, UINT nStateMask, int nImage,
                          LPARAM lParam) {
    LVITEM it{};
    it.mask = nMask;
    it.iItem = nItem;
    it.pszText = const_cast<LPTSTR>(lpszItem);
    it.state = nState;
    it.stateMask = nStateMask;
    it.iImage = nImage;
    it.lParam = lParam;
    return InsertItem(&it);
}

// Deletes one item. Cancelling the edit and the delete notice both run the parent's code, so the
// index is checked after each.
BOOL CListCtrl::DeleteItem(int nItem) {
    Impl* d = m_pList.get();
    if (d->view == nullptr || nItem < 0 || nItem >= d->Count()) return FALSE;
    if (nItem == d->editItem) {
        d->EndEdit(true);  // the item being edited goes: its edit is cancelled
        if (d->view == nullptr || nItem >= d->Count()) return FALSE;
    }
    NMLISTVIEW nm{};
    nm.iItem = nItem;
    nm.lParam = d->ParamOf(nItem);
    // Sent while the item still exists, so the handler can read its data, for example to free what
    // lParam points to.
    d->Notify(&nm.hdr, LVN_DELETEITEM);
    if (d->view == nullptr || nItem >= d->Count()) return FALSE;
    if (d->OwnerData()) d->odStates.erase(d->odStates.begin() + nItem);
    else d->rows.erase(d->rows.begin() + nItem);
    // A mark on the deleted row is lost; one further down moves up with its item.
    if (d->mark == nItem) d->mark = -1;
    else if (d->mark > nItem) --d->mark;
    if (d->editItem > nItem) --d->editItem;
    d->widest = -1;
    d->model->RemoveRows(nItem, 1);
    return TRUE;
}

BOOL CListCtrl::DeleteAllItems() {
    Impl* d = m_pList.get();
    if (d->view == nullptr) return FALSE;
    if (d->edit) d->EndEdit(true);
    if (d->view == nullptr) return FALSE;
    NMLISTVIEW nm{};
    nm.iItem = -1;
    // A nonzero answer spares the per-item notices, as on the original.
    if (d->Notify(&nm.hdr, LVN_DELETEALLITEMS) == 0 && !d->OwnerData()) {
        // The rows stay in place until all notices are sent, so each handler call can still look
        // up the item named.
        for (int i = 0; i < d->Count(); ++i) {
            NMLISTVIEW one{};
            one.iItem = i;
            one.lParam = d->ParamOf(i);
            d->Notify(&one.hdr, LVN_DELETEITEM);
            if (d->view == nullptr) return FALSE;
        }
    }
    if (d->view == nullptr) return FALSE;
    d->rows.clear();
    d->odStates.clear();
    d->mark = -1;
    // The placed positions went with the rows, so the views return to the quicker grid
    // computation.
    d->anyPlaced = false;
    d->widest = -1;
    d->model->Reset();
    return TRUE;
}

// Fills only what the mask names. The sub-item matters for the text alone; state, image and data
// belong to the whole item.
BOOL CListCtrl::GetItem(LVITEM* p) const {
    Impl* d = m_pList.get();
    if (d->view == nullptr || p == nullptr || p->iItem < 0 || p->iItem >= d->Count()) return FALSE;
    if (p->mask & LVIF_TEXT) CopyOut(d->Text(p->iItem, p->iSubItem), p->pszText, p->cchTextMax);
    if (p->mask & LVIF_STATE) p->state = d->State(p->iItem) & p->stateMask;
    if (p->mask & LVIF_PARAM) p->lParam = d->ParamOf(p->iItem);
    if (p->mask & LVIF_IMAGE) p->iImage = d->ImageOfRow(p->iItem);
    return TRUE;
}

BOOL CListCtrl::SetItem(const LVITEM* p) {
    Impl* d = m_pList.get();
    if (d->view == nullptr || p == nullptr || p->iItem < 0 || p->iItem >= d->Count()) return FALSE;
    // The state goes first because the parent may refuse it, and then the other members stay
    // unchanged too.
    if (p->mask & LVIF_STATE) {
        if (!SetItemState(p->iItem, p->state, p->stateMask)) return FALSE;
    }
    // An owner-data list stores nothing but states, so texts, images and data are passed over and
    // the answer is still TRUE.
    if (d->OwnerData()) return TRUE;
    Row& r = d->rows[static_cast<std::size_t>(p->iItem)];
    if (p->mask & LVIF_TEXT) {
        if (p->iSubItem < 0 || p->iSubItem >= std::max<int>(1, static_cast<int>(d->columns.size()))) return FALSE;
        // Grows the row's texts up to this column; the ones in between stay empty.
        if (static_cast<int>(r.texts.size()) <= p->iSubItem) r.texts.resize(static_cast<std::size_t>(p->iSubItem) + 1);
        r.texts[static_cast<std::size_t>(p->iSubItem)] = p->pszText != nullptr ? p->pszText : "";
    }
    if (p->mask & LVIF_IMAGE) r.image = p->iImage;
    if (p->mask & LVIF_PARAM) r.lParam = p->lParam;
    d->RowsChanged();
    return TRUE;
}

BOOL CListCtrl::SetItem(int nItem, int nSubItem, UINT nMask, LPCTSTR lpszItem, int nImage, UINT nState,
                        UINT nStateMask, LPARAM lParam) {
    LVITEM it{};
    it.mask = nMask;
    it.iItem = nItem;
    it.iSubItem = nSubItem;
    it.pszText = const_cast<LPTSTR>(lpszItem);
    it.iImage = nImage;
    it.state = nState;
    it.stateMask = nStateMask;
    it.lParam = lParam;
    return SetItem(&it);
}

std::string CListCtrl::GetItemText(int nItem, int nSubItem) const { return m_pList->Text(nItem, nSubItem); }

// Answers the length of the cut text without its terminator, at most nLen - 1, even when the
// buffer is null.
int CListCtrl::GetItemText(int nItem, int nSubItem, LPTSTR lpszText, int nLen) const {
    const std::string s = GetItemText(nItem, nSubItem);
    CopyOut(s, lpszText, nLen);
    return nLen > 0 ? static_cast<int>(gbk::CutLength(s, static_cast<std::size_t>(nLen - 1))) : 0;
}

BOOL CListCtrl::SetItemText(int nItem, int nSubItem, LPCTSTR lpszText) {
    return SetItem(nItem, nSubItem, LVIF_TEXT, lpszText, 0, 0, 0, 0);
}

DWORD_PTR CListCtrl::GetItemData(int nItem) const {
    const Impl* d = m_pList.get();
    if (d->view == nullptr || nItem < 0 || nItem >= d->Count()) return 0;
    return static_cast<DWORD_PTR>(d->ParamOf(nItem));
}

// Has no effect in an owner-data list, for which GetItemData answers 0.
BOOL CListCtrl::SetItemData(int nItem, DWORD_PTR dwData) {
    return SetItem(nItem, 0, LVIF_PARAM, nullptr, 0, 0, 0, static_cast<LPARAM>(dwData));
}

UINT CListCtrl::GetItemState(int nItem, UINT nMask) const {
    Impl* d = m_pList.get();
    if (d->view == nullptr || nItem < 0 || nItem >= d->Count()) return 0;
    return d->State(nItem) & nMask;
}

// Changes the state of one item, or of all for index -1, which answers TRUE even if the parent
// refused some. For one item the answer is that of ChangeState.
BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nMask) {
    Impl* d = m_pList.get();
    if (d->view == nullptr) return FALSE;
    const HWND self = GetSafeHwnd();
    if (nItem == -1) {
        for (int i = 0; i < d->Count() && IsWindow(self); ++i) d->ChangeState(i, nState, nMask);
        return TRUE;
    }
    if (nItem < 0 || nItem >= d->Count()) return FALSE;
    // Selecting an item in a single-selection list clears the others first, so the parent hears of
    // the losses before the gain. The focus below is moved in the same order.
    if ((nMask & LVIS_SELECTED) && (nState & LVIS_SELECTED) && (GetStyle() & LVS_SINGLESEL)) {
        for (int i = 0; i < d->Count() && IsWindow(self); ++i)
            if (i != nItem) d->ChangeState(i, 0, LVIS_SELECTED);
    }
    if ((nMask & LVIS_FOCUSED) && (nState & LVIS_FOCUSED)) {
        for (int i = 0; i < d->Count() && IsWindow(self); ++i)
            if (i != nItem) d->ChangeState(i, 0, LVIS_FOCUSED);
    }
    if (!IsWindow(self)) return FALSE;
    return d->ChangeState(nItem, nState, nMask);
}

// Turns the state image index into a check value: 2 gives 1, 1 gives 0, and an item without a
// state image gives -1.
BOOL CListCtrl::GetCheck(int nItem) const {
    return static_cast<BOOL>((GetItemState(nItem, LVIS_STATEIMAGEMASK) >> 12) - 1);
}

BOOL CListCtrl::SetCheck(int nItem, BOOL fCheck) {
    return SetItemState(nItem, INDEXTOSTATEIMAGEMASK(fCheck ? 2 : 1), LVIS_STATEIMAGEMASK);
}

BOOL CListCtrl::SetItemCount(int nItems) { return SetItemCountEx(nItems, LVSICF_NOINVALIDATEALL); }

// Sets the number of rows of an owner-data list. The flags are ignored. Rows that remain keep
// their states, and new ones start unselected, with an empty box if the list has check boxes.
BOOL CListCtrl::SetItemCountEx(int iCount, DWORD) {
    Impl* d = m_pList.get();
    if (d->view == nullptr || iCount < 0) return FALSE;
    if (!d->OwnerData()) {
        d->rows.reserve(static_cast<std::size_t>(iCount));  // only a hint for an ordinary list
        return TRUE;
    }
    const int old = d->Count();
    if (iCount == old) {
        // The same count still repaints, as the parent's data behind the rows may have changed.
        d->RowsChanged();
        return TRUE;
    }
    if (iCount > old) {
        d->odStates.resize(static_cast<std::size_t>(iCount), (d->exStyle & LVS_EX_CHECKBOXES) ? INDEXTOSTATEIMAGEMASK(1) : 0);
        d->model->InsertRows(old, iCount - old);
    } else {
        // An edit on a row about to vanish is cancelled while the row still exists, since EndEdit
        // names the item to the parent.
        if (d->editItem >= iCount) {
            d->EndEdit(true);
            if (d->view == nullptr) return FALSE;
        }
        d->odStates.resize(static_cast<std::size_t>(iCount));
        // Going from 10 rows to 7 removes 3 rows from 7 on.
        d->model->RemoveRows(iCount, old - iCount);
        if (d->mark >= iCount) d->mark = -1;
    }
    d->RowsChanged();
    return TRUE;
}

// ---------------------------------------------------------------- selection

UINT CListCtrl::GetSelectedCount() const {
    Impl* d = m_pList.get();
    UINT n = 0;
    // Counted anew on each call, so the time grows with the list.
    for (int i = 0; i < d->Count(); ++i) n += (d->State(i) & LVIS_SELECTED) ? 1 : 0;
    return n;
}

int CListCtrl::GetSelectionMark() const { return m_pList->mark; }

int CListCtrl::SetSelectionMark(int iIndex) {
    const int old = m_pList->mark;
    m_pList->mark = iIndex;
    return old;
}

// Finds the next item that has all the asked states. With no state bits every item matches, so the
// neighbouring row is the answer.
int CListCtrl::GetNextItem(int nItem, int nFlags) const {
    Impl* d = m_pList.get();
    const int count = d->Count();
    const UINT want = static_cast<UINT>(nFlags) & (LVNI_FOCUSED | LVNI_SELECTED | LVNI_CUT | LVNI_DROPHILITED);
    auto matches = [&](int i) { return (d->State(i) & want) == want; };
    const UINT dir = static_cast<UINT>(nFlags) & (LVNI_ABOVE | LVNI_BELOW | LVNI_TOLEFT | LVNI_TORIGHT);
    // Beside the report view the directions are the screen's.
    if (dir != 0 && d->view != nullptr && !d->Report() && nItem >= 0)
        return d->NextInDirection(nItem, dir & (0U - dir), want);
    // In report view "above" is the rows before, every other direction the rows after.
    const int step = (dir & LVNI_ABOVE) || (dir & LVNI_TOLEFT) ? -1 : 1;
    // The search leaves out nItem itself. With -1 it starts at the first row, or at the last one
    // when it runs upwards.
    int i = nItem < 0 ? (step > 0 ? 0 : count - 1) : nItem + step;
    if (nItem >= count) return -1;
    for (; i >= 0 && i < count; i += step)
        if (matches(i)) return i;
    return -1;
}

POSITION CListCtrl::GetFirstSelectedItemPosition() const {
    const int i = GetNextItem(-1, LVNI_SELECTED);
    // A position is the index plus one, so row 0 becomes 1 and a null position is left to mean
    // that nothing is selected.
    return reinterpret_cast<POSITION>(static_cast<std::intptr_t>(i + 1));
}

// Answers the item that pos stands for and moves pos to the next selected one. With rows 2 and 5
// selected pos goes 3, 6, null while the answers are 2 and 5, so the usual loop runs until pos is
// null.
int CListCtrl::GetNextSelectedItem(POSITION& pos) const {
    const int i = static_cast<int>(reinterpret_cast<std::intptr_t>(pos)) - 1;
    const int next = GetNextItem(i, LVNI_SELECTED);
    pos = reinterpret_cast<POSITION>(static_cast<std::intptr_t>(next + 1));
    return i;
}

int CListCtrl::FindItem(LVFINDINFO* p, int nStart) const {
    Impl* d = m_pList.get();
    if (p == nullptr || d->view == nullptr) return -1;
    const int count = d->Count();
    const std::string what = p->psz != nullptr ? p->psz : "";
    // Starts at the row after nStart, so -1 begins at the top. With LVFI_WRAP the count runs once
    // round and nStart itself comes last; without it the search ends at the last row.
    for (int k = 1; k <= count; ++k) {
        const int i = nStart + k;
        if (i >= count && !(p->flags & LVFI_WRAP)) break;
        // Brings the index back into the list: from row 8 of 10, step 3 gives 11 and so row 1.
        const int row = ((i % count) + count) % count;
        // A search by data value ignores the text, even when string flags are set as well.
        if (p->flags & LVFI_PARAM) {
            if (d->ParamOf(row) == p->lParam) return row;
        } else if (p->flags & (LVFI_STRING | LVFI_PARTIAL)) {
            const std::string t = d->Text(row, 0);
            // The size test keeps substr from comparing a shorter label with the whole prefix.
            // Both kinds of search ignore case.
            const bool hit = (p->flags & LVFI_PARTIAL)
                                 ? t.size() >= what.size() && gbk::CompareNoCase(t.substr(0, what.size()), what) == 0
                                 : gbk::CompareNoCase(t, what) == 0;
            if (hit) return row;
        }
    }
    return -1;
}

// ---------------------------------------------------------------- geometry

BOOL CListCtrl::GetItemRect(int nItem, LPRECT lpRect, UINT nCode) const {
    Impl* d = m_pList.get();
    if (d->view == nullptr || lpRect == nullptr || nItem < 0 || nItem >= d->Count()) return FALSE;
    // Without columns the report view has no cells, so there is no rectangle to answer.
    if (d->Report() && d->columns.empty()) return FALSE;
    const ItemBox b = d->BoxOf(nItem);
    QRect r;
    switch (nCode) {
    case LVIR_ICON: r = b.icon; break;
    case LVIR_LABEL: r = b.label; break;
    case LVIR_SELECTBOUNDS:
        // Beside the report view: what a selection covers, the picture and the label.
        r = d->Report() || !b.icon.isValid() ? (d->Report() ? b.bounds : b.label) : b.icon.united(b.label);
        break;
    default: r = b.bounds; break;
    }
    // A part that the item lacks, such as an icon without an image list, gives a rectangle of
    // width 0 at its left edge, and the call still succeeds.
    if (!r.isValid()) r = QRect(b.bounds.left(), b.bounds.top(), 0, b.bounds.height());
    *lpRect = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    return TRUE;
}

BOOL CListCtrl::GetSubItemRect(int iItem, int iSubItem, int nArea, CRect& ref) const {
    const Impl* d = m_pList.get();
    // Only the report view has sub-items on the screen; elsewhere index 0 stands for the item and
    // any other fails.
    if (d->view != nullptr && !d->Report()) return iSubItem == 0 && GetItemRect(iItem, &ref, static_cast<UINT>(nArea));
    if (d->view == nullptr || iItem < 0 || iItem >= d->Count() || iSubItem < 0 ||
        iSubItem >= static_cast<int>(d->columns.size()))
        return FALSE;
    if (iSubItem == 0) return GetItemRect(iItem, &ref, static_cast<UINT>(nArea));
    const QRect cell = d->view->visualRect(d->model->index(iItem, iSubItem));
    const int off = d->HeaderOffset();
    // Moved from viewport to client coordinates. For these columns the area code makes no
    // difference, as the whole cell is answered.
    ref = CRect(cell.left(), cell.top() + off, cell.right() + 1, cell.bottom() + 1 + off);
    return TRUE;
}

int CListCtrl::HitTest(CPoint pt, UINT* pFlags) const { return m_pList->HitTest(QPoint(pt.x, pt.y), pFlags, nullptr); }

int CListCtrl::HitTest(LVHITTESTINFO* p) const {
    if (p == nullptr) return -1;
    p->iItem = m_pList->HitTest(QPoint(p->pt.x, p->pt.y), &p->flags, nullptr);
    return p->iItem;
}

int CListCtrl::SubItemHitTest(LVHITTESTINFO* p) const {
    if (p == nullptr) return -1;
    int sub = -1;
    p->iItem = m_pList->HitTest(QPoint(p->pt.x, p->pt.y), &p->flags, &sub);
    if (p->iItem < 0 && m_pList->view != nullptr && m_pList->Report()) {
        // Without full-row selection a sub-item still names its row here.
        const QPoint v(p->pt.x, p->pt.y - m_pList->HeaderOffset());
        const QModelIndex idx = m_pList->view->indexAt(v);
        if (idx.isValid()) {
            p->iItem = idx.row();
            p->flags = LVHT_ONITEMLABEL;
            sub = idx.column();
        }
    }
    p->iSubItem = sub < 0 ? 0 : sub;
    return p->iItem;
}

BOOL CListCtrl::EnsureVisible(int nItem, BOOL) {
    Impl* d = m_pList.get();
    if (d->view == nullptr || nItem < 0 || nItem >= d->Count()) return FALSE;
    d->EnsureRowVisible(nItem);
    return TRUE;
}

int CListCtrl::GetTopIndex() const {
    Impl* d = m_pList.get();
    if (d->view == nullptr) return 0;
    if (!d->Report()) {
        // The list view's first column in sight; the icon views answer 0, as the original's.
        if (d->View() != static_cast<int>(LVS_LIST) || d->Count() == 0) return 0;
        // Whole columns scrolled out on the left times the rows per column: scrolled by 250 with
        // cells of 94 and 10 rows each, the first item in sight is 2 * 10 = 20.
        const int col = d->Scroll().x() / std::max(1, d->Cell().width());
        return std::min(d->Count() - 1, col * d->PerLine());
    }
    const QModelIndex idx = d->view->indexAt(QPoint(1, 1));
    return idx.isValid() ? idx.row() : 0;
}

int CListCtrl::GetCountPerPage() const {
    Impl* d = m_pList.get();
    if (d->view == nullptr || d->rowHeight <= 0) return 0;
    if (!d->Report()) {
        // Whole cells that fit in the client area.
        const QSize c = d->Cell();
        const QSize vp = d->view->viewport()->size();
        // Columns times rows: a viewport of 400 x 300 with cells of 75 x 75 gives 5 * 4 = 20. In
        // the report view below, a row that shows only in part does not count.
        return std::max(1, vp.width() / std::max(1, c.width())) * std::max(1, vp.height() / std::max(1, c.height()));
    }
    return d->view->viewport()->height() / d->rowHeight;
}

// Marks the rows for repainting and returns before they are drawn. Indexes outside the list are
// left out; only a first row after the last one fails.
BOOL CListCtrl::RedrawItems(int nFirst, int nLast) {
    Impl* d = m_pList.get();
    if (d->view == nullptr || nFirst > nLast) return FALSE;
    if (!d->Report()) {
        for (int i = std::max(0, nFirst); i <= nLast && i < d->Count(); ++i)
            d->view->viewport()->update(d->BoxOf(i).bounds);
        return TRUE;
    }
    for (int i = std::max(0, nFirst); i <= nLast && i < d->Count(); ++i) {
        const QRect r = d->view->visualRect(d->model->index(i, 0));
        // Covers the full width of the viewport, so further columns and a full-row highlight are
        // redrawn as well.
        d->view->viewport()->update(QRect(0, r.top(), d->view->viewport()->width(), r.height()));
    }
    return TRUE;
}

BOOL CListCtrl::Update(int nItem) { return RedrawItems(nItem, nItem); }

BOOL CListCtrl::SortItems(PFNLVCOMPARE pfnCompare, DWORD_PTR dwData) {
    Impl* d = m_pList.get();
    if (d->view == nullptr || pfnCompare == nullptr || d->OwnerData()) return FALSE;
    // The rows move under the edit: it ends first, as leaving it would.
    if (d->edit) d->EndEdit(false);
    if (d->view == nullptr) return FALSE;
    const LPARAM data = static_cast<LPARAM>(dwData);
    // The callback compares the items' lParam values, not their indexes. Items it calls equal keep
    // their order, so sorting by one column and then by another keeps the first order within equal
    // values. States move with their rows.
    std::stable_sort(d->rows.begin(), d->rows.end(),
                     [&](const Row& a, const Row& b) { return pfnCompare(a.lParam, b.lParam, data) < 0; });
    // The mark is an index and would now point to another item.
    d->mark = -1;
    d->RowsChanged();
    return TRUE;
}

// ---------------------------------------------------------------- views and label editing

DWORD CListCtrl::SetView(int iView) {
    DWORD type = 0;
    switch (iView) {
    case LV_VIEW_ICON: type = LVS_ICON; break;
    case LV_VIEW_DETAILS: type = LVS_REPORT; break;
    case LV_VIEW_SMALLICON: type = LVS_SMALLICON; break;
    case LV_VIEW_LIST: type = LVS_LIST; break;
    default: return static_cast<DWORD>(-1);  // tiles are not offered
    }
    if (m_pList->view == nullptr) return static_cast<DWORD>(-1);
    // The view is the style's type bits, so GetStyle tells it as SetView left it.
    ModifyStyle(LVS_TYPEMASK, type);
    // 1 reports success and -1 an unknown view or a list without a window. Laying out the new view
    // is the work of the WM_STYLECHANGED branch.
    return 1;
}

DWORD CListCtrl::GetView() const {
    switch (GetStyle() & LVS_TYPEMASK) {
    case LVS_REPORT: return LV_VIEW_DETAILS;
    case LVS_SMALLICON: return LV_VIEW_SMALLICON;
    case LVS_LIST: return LV_VIEW_LIST;
    default: return LV_VIEW_ICON;
    }
}

// Works in the icon and small-icon views only. Snapping keeps items placed but moves them onto
// grid corners; the other codes drop all placements and let the items flow by index again.
BOOL CListCtrl::Arrange(UINT nCode) {
    Impl* d = m_pList.get();
    if (d->view == nullptr) return FALSE;
    const int v = d->View();
    if (v != static_cast<int>(LVS_ICON) && v != static_cast<int>(LVS_SMALLICON)) return FALSE;
    if (d->edit) d->EndEdit(false);
    if (d->view == nullptr) return FALSE;
    if (nCode == LVA_SNAPTOGRID) {
        const QSize c = d->Cell();
        for (Row& r : d->rows) {
            if (!r.placed) continue;
            // Half a cell is added to round to the nearest corner: with cells of 75, x = 100 goes
            // to 75 and x = 120 to 150. Positions left of or above the content end at 0.
            const int cx = std::max(0, (r.pos.x() + c.width() / 2) / c.width());
            const int cy = std::max(0, (r.pos.y() + c.height() / 2) / c.height());
            r.pos = QPoint(cx * c.width(), cy * c.height());
        }
    } else if (nCode == LVA_DEFAULT || nCode == LVA_ALIGNLEFT || nCode == LVA_ALIGNTOP) {
        for (Row& r : d->rows) r.placed = false;
        d->anyPlaced = false;
        // LVA_DEFAULT leaves the side as it was chosen before.
        d->arrangement = nCode == LVA_ALIGNLEFT ? 1 : nCode == LVA_ALIGNTOP ? 0 : d->arrangement;
    } else {
        return FALSE;
    }
    d->view->Relayout();
    return TRUE;
}

BOOL CListCtrl::GetItemPosition(int nItem, LPPOINT lpPoint) const {
    RECT r{};
    if (lpPoint == nullptr || !GetItemRect(nItem, &r, LVIR_BOUNDS)) return FALSE;
    *lpPoint = POINT{r.left, r.top};
    return TRUE;
}

BOOL CListCtrl::SetItemPosition(int nItem, POINT pt) {
    Impl* d = m_pList.get();
    const int v = d->View();
    if (d->view == nullptr || nItem < 0 || nItem >= d->Count() || d->OwnerData() ||
        (v != static_cast<int>(LVS_ICON) && v != static_cast<int>(LVS_SMALLICON)))
        return FALSE;
    // An auto-arranged list puts the item back on the grid at once.
    if (GetStyle() & LVS_AUTOARRANGE) return TRUE;
    if (d->edit) d->EndEdit(false);
    if (d->view == nullptr || nItem >= d->Count()) return FALSE;
    Row& r = d->rows[static_cast<std::size_t>(nItem)];
    r.placed = true;
    // Stored in content coordinates, so the item moves with the others when the view scrolls: x =
    // 20 in a view scrolled by 100 is kept as 120.
    r.pos = QPoint(pt.x, pt.y) + d->Scroll();
    d->anyPlaced = true;
    d->view->Relayout();
    return TRUE;
}

// Opens the edit for a label; -1 cancels the running one instead. The answer is null when the edit
// was refused or only queued. The edit belongs to the list and the pointer is good only until that
// edit ends.
CEdit* CListCtrl::EditLabel(int nItem) {
    Impl* d = m_pList.get();
    if (d->view == nullptr) return nullptr;
    if (nItem == -1) {
        CancelEditLabel();
        return nullptr;
    }
    if (nItem < 0 || nItem >= d->Count()) return nullptr;
    // An edit asked for by the program replaces one still waiting for its click timer.
    d->StopEditTimer();
    if (d->ending) {
        // Asked from the end-of-edit handler: starts once that edit is gone.
        d->restartEdit = nItem;
        return nullptr;
    }
    return d->BeginEdit(nItem) ? d->edit.get() : nullptr;
}

CEdit* CListCtrl::GetEditControl() const { return m_pList->edit.get(); }

// Also stops a pending click edit, which has no edit window yet and so sends no end notice.
void CListCtrl::CancelEditLabel() {
    m_pList->StopEditTimer();
    if (m_pList->edit) m_pList->EndEdit(true);
}
