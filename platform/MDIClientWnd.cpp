/*
 * Runs the client area of an MDI frame on top of a QMdiArea, with each child frame's widget
 * wrapped in a QMdiSubWindow. Area holds the shared state: the child handles paired with their
 * sub-windows, the last active one and the menu that carries the window list. Activation arrives
 * from Qt's signal or from Activate, and both compare with lastActive, so that a change is told to
 * the children once. Adding, removing or activating a child sends WM_MDIREFRESHMENU, which
 * rebuilds the window list, and a command from that list leads back to Activate. Before Create has
 * succeeded there is no Area, and the operations on children do nothing.
 */
#include "MDIClientWnd.h"

#include "Log.h"
#include "Dialog.h"
#include "FrameWnd.h"
#include "ListBox.h"
#include "MDIChildWnd.h"
#include "Menu.h"
#include "ResourceData.h"
#include "qt/WndPrivate.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QStyle>

#include <algorithm>
#include <cmath>
#include <string>

IMPLEMENT_DYNAMIC(CMDIClientWnd, CWnd)

BEGIN_MESSAGE_MAP(CMDIClientWnd, CWnd)
    ON_WM_SIZE()
END_MESSAGE_MAP()

namespace {

// Keeps a child frame's sub-window in step with the child: the close box asks
// the child (WM_CLOSE) instead of closing, and ShowWindow on the child shows or
// hides the sub-window.
class SubWindowFilter : public QObject {
public:
    // The sub-window owns the filter as a child object, which is also where RemoveChild looks for
    // it. The child is kept as a handle and looked up at each event, so a child that has gone is
    // seen as null.
    SubWindowFilter(HWND child, QMdiSubWindow* sub) : QObject(sub), m_child(child), m_sub(sub) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        CWnd* child = CWnd::FromHandle(m_child);
        if (watched == m_sub && e->type() == QEvent::MouseButtonPress) {
            // The frame notes the box under the pointer at a move, but not while a
            // move over its title has set it to drag: the first move from the title
            // onto a box (X input may warp the pointer there at once) leaves the
            // title noted, and the click on the box is lost. A move at the press
            // notes the box first.
            const auto* press = static_cast<QMouseEvent*>(e);
            if (press->button() == Qt::LeftButton) {
                QMouseEvent move(QEvent::MouseMove, press->position(), press->scenePosition(), press->globalPosition(),
                                 Qt::NoButton, Qt::NoButton, press->modifiers());
                QCoreApplication::sendEvent(m_sub, &move);
            }
            return false;
        }
        if (watched == m_sub && e->type() == QEvent::Close) {
            if (child != nullptr) {
                e->ignore();
                // Posted rather than sent: the child may destroy itself in answer, and that must
                // not happen while the sub-window is still handling this event.
                child->PostMessage(WM_CLOSE);
                return true;
            }
            return false;
        }
        if (child == nullptr || watched != m_sub->widget()) return false;
        // The sub-window follows its widget's maximised and minimised state by itself.
        if (e->type() == QEvent::Show && (child->GetStyle() & WS_VISIBLE)) {
            if (!m_sub->isVisible()) m_sub->show();
        } else if (e->type() == QEvent::Hide && !(child->GetStyle() & WS_VISIBLE)) {
            // Only a hide the child asked for: minimising hides the inner widget too.
            m_sub->hide();
        }
        return false;
    }

private:
    HWND m_child;
    QMdiSubWindow* m_sub;
};

bool IsListId(UINT id) {
    // Both ends belong to the list, so the entry for more windows is removed along with the
    // numbered ones.
    return id >= CMDIClientWnd::AFX_IDM_FIRST_MDICHILD && id <= CMDIClientWnd::AFX_IDM_MORE_WINDOWS;
}

// Takes the window list out of a menu, with the separator put before it.
void RemoveWindowList(CMenu* menu) {
    if (menu == nullptr) return;
    int first = -1;
    const UINT count = menu->GetMenuItemCount();
    // Going backwards keeps the positions still to be visited valid after a deletion, and leaves
    // the lowest deleted position in first. A count of -1 means the menu could not be read;
    // without that test the loop would run through some four billion positions.
    for (UINT i = count; i-- > 0 && count != static_cast<UINT>(-1);) {
        if (IsListId(menu->GetMenuItemID(static_cast<int>(i)))) {
            menu->DeleteMenu(i, MF_BYPOSITION);
            first = static_cast<int>(i);
        }
    }
    // The separator goes only if the list stood at the end of the menu. With a separator at 2 and
    // the list at 3 and 4, first is 3 and three items remain, so item 2 is removed; with an item
    // after the list the count would be 4 and the separator would stay.
    if (first > 0 && static_cast<UINT>(first) == menu->GetMenuItemCount() &&
        (menu->GetMenuState(static_cast<UINT>(first - 1), MF_BYPOSITION) & MF_SEPARATOR)) {
        menu->DeleteMenu(static_cast<UINT>(first - 1), MF_BYPOSITION);
    }
}

// The list of every child window behind "更多窗口...". Its template is the
// layer's own; a program's resource data may give one of its own under the id.
constexpr UINT IDD_MDI_MORE_WINDOWS = 0x7E10;
constexpr UINT IDC_WINDOW_LIST = 100;
// UTF-8, as resource scripts are read.
const char8_t kMoreWindowsTemplate[] = u8R"rc(
32272 DIALOG 0, 0, 200, 140
STYLE 0x80C800C0
CAPTION "选择窗口"
FONT 9, "宋体"
BEGIN
    CONTROL "确定", 1, "Button", 0x50010001, 84, 120, 50, 14
    CONTROL "取消", 2, "Button", 0x50010000, 142, 120, 50, 14
END
)rc";

// Lets the user pick one child from a list box built at run time. The entries carry window handles
// instead of pointers, so the caller can check after the dialog whether the chosen child still
// exists. m_hChosen stays null unless OnOK finds a selection.
class CMoreWindowsDlg : public CDialog {
public:
    CMoreWindowsDlg(CWnd* pParent, std::vector<CMDIChildWnd*> children, CMDIChildWnd* active)
        : CDialog(IDD_MDI_MORE_WINDOWS, pParent), m_children(std::move(children)), m_pActive(active) {}
    HWND m_hChosen = nullptr;
    CListBox m_list;

    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        CRect rect(8, 8, 192, 112);
        MapDialogRect(&rect);
        if (!m_list.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY, rect, this,
                           IDC_WINDOW_LIST)) {
            // Without the list the dialog still opens; OnOK then sees no list window and chooses
            // nothing.
            return TRUE;
        }
        for (CMDIChildWnd* c : m_children) {
            const int i = m_list.AddString(c->GetWindowText().c_str());
            if (i < 0) continue;
            m_list.SetItemData(i, reinterpret_cast<std::uintptr_t>(c->m_hWnd));
            if (c == m_pActive) m_list.SetCurSel(i);
        }
        if (m_list.GetCurSel() < 0 && m_list.GetCount() > 0) m_list.SetCurSel(0);
        m_list.SetFocus();
        // FALSE because the focus was set here by hand; TRUE would let the dialog move it to its
        // first control.
        return FALSE;
    }
    void OnOK() override {
        const int i = m_list.GetSafeHwnd() ? m_list.GetCurSel() : -1;
        m_hChosen = i >= 0 ? reinterpret_cast<HWND>(m_list.GetItemData(i)) : nullptr;
        EndDialog(IDOK);
    }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        // A double click on an entry counts as selecting it and pressing OK.
        if (LOWORD(wParam) == IDC_WINDOW_LIST && HIWORD(wParam) == LBN_DBLCLK) {
            OnOK();
            return TRUE;
        }
        return CDialog::OnCommand(wParam, lParam);
    }

private:
    std::vector<CMDIChildWnd*> m_children;
    CMDIChildWnd* m_pActive;
};

}  // namespace

// The toolkit side of the client window. The QMdiArea is a child of this window's widget and is
// not deleted with this record. lastActive keeps its value when the focus leaves the area, so
// there is still an active child while a dialog or tool bar has the focus.
struct CMDIClientWnd::Area {
    QMdiArea* area = nullptr;
    QMdiSubWindow* lastActive = nullptr;
    std::vector<std::pair<HWND, QMdiSubWindow*>> subs;  // creation order
    HMENU windowMenu = nullptr;  // the pop-up the window list goes into

    // Also serves as the test of membership: null means that the child is not in this area.
    QMdiSubWindow* SubOf(const CMDIChildWnd* c) const {
        if (c == nullptr) return nullptr;
        for (auto& [h, s] : subs) {
            if (h == c->m_hWnd) return s;
        }
        return nullptr;
    }
    // Null too when the sub-window is listed but its handle no longer leads to a window.
    CMDIChildWnd* ChildOf(QMdiSubWindow* s) const {
        for (auto& [h, sub] : subs) {
            if (sub == s) return static_cast<CMDIChildWnd*>(CWnd::FromHandle(h));
        }
        return nullptr;
    }
};

CMDIClientWnd::CMDIClientWnd() = default;

CMDIClientWnd::~CMDIClientWnd() {
    // The window goes while m_pArea is still there, as handlers that run on the way read it.
    if (m_hWnd) DestroyWindow();
    delete m_pArea;
}

BOOL CMDIClientWnd::Create(CWnd* pParent, UINT nID) {
    const RECT r{0, 0, 0, 0};
    // Created empty; the area gets its real size in OnSize. Messages that arrive during this call
    // find m_pArea still null, which is why OnSize tests it.
    if (!CWnd::Create(nullptr, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, r, pParent, nID)) {
        CLog::LogString(0, "CMDIClientWnd::Create window creation failed");
        return FALSE;
    }
    m_pArea = new Area;
    // The area itself draws nothing: what this window paints shows behind the children.
    auto* area = new QMdiArea(WidgetOf(this));
    area->setBackground(QBrush(Qt::NoBrush));
    area->setFrameShape(QFrame::NoFrame);
    area->viewport()->setAutoFillBackground(false);
    area->setAutoFillBackground(false);
    area->setGeometry(LayerImpl()->ClientRectInWidget());
    area->show();
    m_pArea->area = area;
    // The slot captures the handle and not the object, so a signal that comes after the window has
    // gone finds nothing and returns.
    const HWND self = m_hWnd;
    QObject::connect(area, &QMdiArea::subWindowActivated, area, [self](QMdiSubWindow* sub) {
        auto* client = static_cast<CMDIClientWnd*>(CWnd::FromHandle(self));
        if (client == nullptr || client->m_pArea == nullptr) return;
        Area* a = client->m_pArea;
        QMdiSubWindow* old = a->lastActive;
        if (sub == nullptr || old == sub) return;  // focus left the area: the active child stays
        // Set before the children are told, so that a handler asking for the active child gets the
        // new one and a repeated signal for the same sub-window returns above.
        a->lastActive = sub;
        CMDIChildWnd* oldChild = a->ChildOf(old);
        CMDIChildWnd* newChild = a->ChildOf(sub);
        if (oldChild) oldChild->OnMDIActivate(FALSE, newChild, oldChild);
        // The handle is looked up again after each call, since a handler may have destroyed this
        // window.
        if (newChild && CWnd::FromHandle(self)) newChild->OnMDIActivate(TRUE, newChild, oldChild);
        if (CWnd::FromHandle(self)) client->RefreshWindowMenu();
    });
    return TRUE;
}

void CMDIClientWnd::OnSize(UINT nType, int cx, int cy) {
    CWnd::OnSize(nType, cx, cy);
    if (m_pArea && m_pArea->area) m_pArea->area->setGeometry(LayerImpl()->ClientRectInWidget());
}

BOOL CMDIClientWnd::AddChild(CMDIChildWnd* pChild, const RECT* pRect) {
    if (m_pArea == nullptr || pChild == nullptr || WidgetOf(pChild) == nullptr) return FALSE;
    QWidget* inner = WidgetOf(pChild);
    auto* sub = new QMdiSubWindow;
    // Closing must not delete the sub-window while the list still points to it; RemoveChild does
    // the deleting.
    sub->setAttribute(Qt::WA_DeleteOnClose, false);
    sub->setWidget(inner);
    sub->setWindowTitle(inner->windowTitle());
    m_pArea->area->addSubWindow(sub);
    // A child without icons of its own shows the main window's, not the toolkit's.
    if (!pChild->GetIcon(TRUE) && !pChild->GetIcon(FALSE)) sub->setWindowIcon(m_pArea->area->window()->windowIcon());
    // Both visibilities are settled before the filter is installed, so it does not react to them.
    sub->hide();
    inner->setVisible((pChild->GetStyle() & WS_VISIBLE) != 0);
    auto* filter = new SubWindowFilter(pChild->m_hWnd, sub);
    sub->installEventFilter(filter);
    inner->installEventFilter(filter);
    // Listed before the menu is refreshed and before the sub-window is shown: showing may activate
    // it at once, and the activation slot finds the child through this list.
    m_pArea->subs.emplace_back(pChild->m_hWnd, sub);
    RefreshWindowMenu();
    // A rectangle without width or height means a default size of two thirds of the area, at least
    // 200 by 150. An area of 900 by 600 gives 600 by 400.
    if (pRect && pRect->right > pRect->left && pRect->bottom > pRect->top)
        sub->setGeometry(QRect(pRect->left, pRect->top, pRect->right - pRect->left, pRect->bottom - pRect->top));
    else
        sub->resize(std::max(200, m_pArea->area->width() * 2 / 3), std::max(150, m_pArea->area->height() * 2 / 3));
    if (pChild->GetStyle() & WS_VISIBLE) sub->show();
    return TRUE;
}

void CMDIClientWnd::RemoveChild(CMDIChildWnd* pChild) {
    if (m_pArea == nullptr || pChild == nullptr) return;
    auto it = std::find_if(m_pArea->subs.begin(), m_pArea->subs.end(),
                           [&](auto& p) { return p.first == pChild->m_hWnd; });
    if (it == m_pArea->subs.end()) return;
    QMdiSubWindow* sub = it->second;
    // Taken off the list first, so that the activations below neither find the leaving child nor
    // call it.
    m_pArea->subs.erase(it);
    // The children are shown maximised while the active one is: the next one
    // comes up as this one was.
    const bool wasMaximized = m_pArea->lastActive == sub && sub->isMaximized();
    if (m_pArea->lastActive == sub) m_pArea->lastActive = nullptr;
    // The child's own widget leaves with the child; the frame around it goes now.
    if (QWidget* inner = sub->widget()) {
        // The filter class has no meta-object of its own, so findChild would take
        // any child object for it.
        for (QObject* o : sub->children()) {
            if (auto* filter = dynamic_cast<SubWindowFilter*>(o)) {
                // The widget lives on with the child while the filter dies with the sub-window, so
                // the two are parted before the widget is taken out.
                inner->removeEventFilter(filter);
                break;
            }
        }
        sub->setWidget(nullptr);
        (void)inner;
    }
    m_pArea->area->removeSubWindow(sub);
    // Deleted only when control is back in the event loop, since this call may have come from one
    // of the sub-window's own events.
    sub->deleteLater();
    // Another child becomes active, as when a window closes.
    if (m_pArea->lastActive == nullptr && !m_pArea->subs.empty()) {
        for (auto rit = m_pArea->subs.rbegin(); rit != m_pArea->subs.rend(); ++rit) {
            if (rit->second->isVisible()) {
                Activate(static_cast<CMDIChildWnd*>(CWnd::FromHandle(rit->first)));
                break;
            }
        }
    }
    if (wasMaximized && m_pArea->lastActive && !m_pArea->lastActive->isMaximized()) m_pArea->lastActive->showMaximized();
    RefreshWindowMenu();
}

std::vector<CMDIChildWnd*> CMDIClientWnd::GetChildren() const {
    std::vector<CMDIChildWnd*> out;
    if (m_pArea == nullptr) return out;
    for (auto& [h, s] : m_pArea->subs) {
        // Handles that no longer lead to a window are left out, so a position in this result need
        // not match one in subs.
        if (auto* c = static_cast<CMDIChildWnd*>(CWnd::FromHandle(h))) out.push_back(c);
    }
    return out;
}

CMDIChildWnd* CMDIClientWnd::GetActive(BOOL* pbMaximized) const {
    CMDIChildWnd* c = m_pArea ? m_pArea->ChildOf(m_pArea->lastActive) : nullptr;
    // The flag is written even without an active child, as FALSE.
    if (pbMaximized) *pbMaximized = (c && m_pArea->lastActive->isMaximized()) ? TRUE : FALSE;
    return c;
}

void CMDIClientWnd::Activate(CMDIChildWnd* pChild) {
    QMdiSubWindow* sub = m_pArea ? m_pArea->SubOf(pChild) : nullptr;
    if (sub == nullptr) return;
    // A hidden child is shown first, so activating one also makes it visible.
    if (!sub->isVisible()) sub->show();
    m_pArea->area->setActiveSubWindow(sub);
    // Without a focused window Qt may not report the change: report it here.
    if (m_pArea->lastActive != sub) {
        QMdiSubWindow* old = m_pArea->lastActive;
        m_pArea->lastActive = sub;
        CMDIChildWnd* oldChild = m_pArea->ChildOf(old);
        if (oldChild) oldChild->OnMDIActivate(FALSE, pChild, oldChild);
        pChild->OnMDIActivate(TRUE, pChild, oldChild);
        RefreshWindowMenu();
    }
}

void CMDIClientWnd::Next(BOOL bPrevious) {
    if (m_pArea == nullptr || m_pArea->subs.empty()) return;
    const auto n = m_pArea->subs.size();
    // With no active child the count starts from the first one.
    size_t at = 0;
    for (size_t i = 0; i < n; ++i) {
        if (m_pArea->subs[i].second == m_pArea->lastActive) at = i;
    }
    // Steps through creation order and wraps round. Adding n before subtracting keeps the unsigned
    // value from passing below zero: of 3 children, the one before index 0 is (0 + 3 - 1) % 3 = 2.
    const size_t next = bPrevious ? (at + n - 1) % n : (at + 1) % n;
    Activate(static_cast<CMDIChildWnd*>(CWnd::FromHandle(m_pArea->subs[next].first)));
}

void CMDIClientWnd::Maximize(CMDIChildWnd* pChild) {
    // As in Minimize and Restore, a child that is not in this area is ignored.
    if (QMdiSubWindow* s = m_pArea ? m_pArea->SubOf(pChild) : nullptr) s->showMaximized();
}

void CMDIClientWnd::Minimize(CMDIChildWnd* pChild) {
    if (QMdiSubWindow* s = m_pArea ? m_pArea->SubOf(pChild) : nullptr) s->showMinimized();
}

void CMDIClientWnd::Restore(CMDIChildWnd* pChild) {
    if (QMdiSubWindow* s = m_pArea ? m_pArea->SubOf(pChild) : nullptr) s->showNormal();
}

BOOL CMDIClientWnd::IsChildMaximized(const CMDIChildWnd* pChild) const {
    QMdiSubWindow* s = m_pArea ? m_pArea->SubOf(pChild) : nullptr;
    return s && s->isMaximized();
}

BOOL CMDIClientWnd::IsChildMinimized(const CMDIChildWnd* pChild) const {
    QMdiSubWindow* s = m_pArea ? m_pArea->SubOf(pChild) : nullptr;
    return s && s->isMinimized();
}

void CMDIClientWnd::Cascade() {
    if (m_pArea == nullptr) return;
    std::vector<QMdiSubWindow*> subs;
    for (auto& [h, s] : m_pArea->subs) {
        if (s->isVisible() && !s->isMinimized()) subs.push_back(s);
    }
    if (subs.empty()) return;
    const QRect area = m_pArea->area->viewport()->rect();
    const int step = std::max(16, m_pArea->area->style()->pixelMetric(QStyle::PM_TitleBarHeight));
    const int n = static_cast<int>(subs.size());
    // Every window the same size; the last one's bottom right at the area's corner,
    // but never smaller than two thirds of the area.
    const int w = std::max(area.width() - step * (n - 1), area.width() * 2 / 3);
    const int h = std::max(area.height() - step * (n - 1), area.height() * 2 / 3);
    QMdiSubWindow* active = m_pArea->lastActive;
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow* s = subs[static_cast<size_t>(i)];
        // Setting the geometry alone would leave the window in its maximised state.
        if (s->isMaximized()) s->showNormal();
        // The offsets wrap separately in x and y, so that no window runs past the area. At a width
        // of 600 in 900 the divisor is 301, and window 11 at step 30 lands at 330 % 301 = 29.
        s->setGeometry((i * step) % std::max(1, area.width() - w + 1), (i * step) % std::max(1, area.height() - h + 1),
                       w, h);
        // Raised in turn, so each window covers the one before it and leaves that one's title
        // showing; the active one comes on top at the end.
        s->raise();
    }
    if (active) active->raise();
}

void CMDIClientWnd::Tile(UINT nType) {
    if (m_pArea == nullptr) return;
    std::vector<QMdiSubWindow*> subs;
    bool anyMinimized = false;
    for (auto& [h, s] : m_pArea->subs) {
        if (!s->isVisible()) continue;
        if (s->isMinimized()) anyMinimized = true;
        else subs.push_back(s);
    }
    if (subs.empty()) return;
    QRect area = m_pArea->area->viewport()->rect();
    // Minimised children keep a strip along the bottom.
    if (anyMinimized) area.setHeight(std::max(0, area.height() - m_pArea->area->style()->pixelMetric(QStyle::PM_TitleBarHeight) - 8));
    const int n = static_cast<int>(subs.size());
    int cols;
    int rows;
    // Up to three windows form a single column or row; more go into a grid that is close to
    // square. For 5 windows side is 3: horizontal tiling has 3 columns and 2 rows, vertical tiling
    // has 3 rows and 2 columns.
    if (n <= 3) {
        cols = (nType & MDITILE_HORIZONTAL) ? 1 : n;
        rows = (nType & MDITILE_HORIZONTAL) ? n : 1;
    } else {
        const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
        if (nType & MDITILE_HORIZONTAL) {
            cols = side;
            rows = (n + cols - 1) / cols;
        } else {
            rows = side;
            cols = (n + rows - 1) / rows;
        }
    }
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow* s = subs[static_cast<size_t>(i)];
        if (s->isMaximized()) s->showNormal();
        // Horizontal tiling fills row by row, vertical tiling column by column.
        const int c = (nType & MDITILE_HORIZONTAL) ? i % cols : i / rows;
        const int r = (nType & MDITILE_HORIZONTAL) ? i / cols : i % rows;
        // The last row (or column) may hold fewer windows; they share its length.
        int inLine = (nType & MDITILE_HORIZONTAL) ? std::min(cols, n - r * cols) : std::min(rows, n - c * rows);
        if (nType & MDITILE_HORIZONTAL) {
            // Each edge is computed from its index and not by adding up widths, so rounding leaves
            // neither gaps nor overlaps. A width of 100 shared by 3 has its edges at 0, 33, 66 and
            // 100.
            const int x0 = area.left() + area.width() * c / inLine;
            const int x1 = area.left() + area.width() * (c + 1) / inLine;
            const int y0 = area.top() + area.height() * r / rows;
            const int y1 = area.top() + area.height() * (r + 1) / rows;
            s->setGeometry(x0, y0, x1 - x0, y1 - y0);
        } else {
            const int x0 = area.left() + area.width() * c / cols;
            const int x1 = area.left() + area.width() * (c + 1) / cols;
            const int y0 = area.top() + area.height() * r / inLine;
            const int y1 = area.top() + area.height() * (r + 1) / inLine;
            s->setGeometry(x0, y0, x1 - x0, y1 - y0);
        }
    }
}

void CMDIClientWnd::ArrangeIcons() {
    if (m_pArea == nullptr) return;
    const QRect area = m_pArea->area->viewport()->rect();
    // Minimised children are lined up from the left in creation order, each with its own width and
    // its lower edge on the bottom of the viewport.
    int x = 0;
    for (auto& [h, s] : m_pArea->subs) {
        if (!s->isMinimized()) continue;
        const QSize sz = s->size();
        s->move(x, area.height() - sz.height());
        x += sz.width();
    }
}

BOOL CMDIClientWnd::GetChildFrameRect(const CMDIChildWnd* pChild, LPRECT lpRect) const {
    QMdiSubWindow* s = m_pArea ? m_pArea->SubOf(pChild) : nullptr;
    if (s == nullptr || lpRect == nullptr) return FALSE;
    // QRect::right() is one less than left plus width, while a RECT's right and bottom lie just
    // outside, so those are built from the width and height.
    const QRect g = s->geometry();
    *lpRect = RECT{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
    return TRUE;
}

BOOL CMDIClientWnd::SetChildFrameRect(CMDIChildWnd* pChild, const RECT& rect) {
    QMdiSubWindow* s = m_pArea ? m_pArea->SubOf(pChild) : nullptr;
    if (s == nullptr) return FALSE;
    // Brought back to the normal state first, so that the rectangle applies to an ordinary window.
    if (s->isMaximized() || s->isMinimized()) s->showNormal();
    s->setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    return TRUE;
}

LRESULT CMDIClientWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // wParam names a child only for some messages: see what it is before taking it for one.
    auto* child = DYNAMIC_DOWNCAST(CMDIChildWnd, CWnd::FromHandle(reinterpret_cast<HWND>(wParam)));
    // A child that belongs to another client area is not acted on here.
    if (child != nullptr && m_pArea != nullptr && m_pArea->SubOf(child) == nullptr) child = nullptr;
    switch (message) {
    case WM_MDIACTIVATE: if (child) Activate(child); return 0;
    case WM_MDIDESTROY: if (child) child->DestroyWindow(); return 0;
    case WM_MDIMAXIMIZE: if (child) Maximize(child); return 0;
    case WM_MDIRESTORE: if (child) Restore(child); return 0;
    // Steps from the active child whatever wParam names; a nonzero lParam goes backwards.
    case WM_MDINEXT: Next(lParam != 0); return 0;
    case WM_MDICASCADE: Cascade(); return TRUE;
    case WM_MDITILE: Tile(static_cast<UINT>(wParam)); return TRUE;
    case WM_MDIICONARRANGE: ArrangeIcons(); return 0;
    case WM_MDIGETACTIVE: {
        CMDIChildWnd* a = GetActive(reinterpret_cast<BOOL*>(lParam));
        return reinterpret_cast<LRESULT>(a ? a->m_hWnd : nullptr);
    }
    case WM_MDISETMENU: {
        // wParam: the frame's new menu bar (0 keeps it); lParam: the new window
        // menu (0 keeps it). The answer is the bar there was.
        auto* frame = DYNAMIC_DOWNCAST(CFrameWnd, GetParent());
        CMenu* old = frame ? frame->GetMenu() : nullptr;
        // Taken before SetMenu below replaces the bar.
        const LRESULT previous = reinterpret_cast<LRESULT>(old ? old->m_hMenu : nullptr);
        const HMENU hWindow = reinterpret_cast<HMENU>(lParam);
        if (hWindow != nullptr && m_pArea != nullptr && hWindow != m_pArea->windowMenu) {
            // The list leaves the menu it was in before it goes to the new one.
            if (::IsMenu(m_pArea->windowMenu)) RemoveWindowList(CMenu::FromHandle(m_pArea->windowMenu));
            m_pArea->windowMenu = hWindow;
        }
        if (frame != nullptr && wParam != 0) {
            if (CMenu* bar = CMenu::FromHandle(reinterpret_cast<HMENU>(wParam))) frame->SetMenu(bar);
        }
        // Runs even if both parameters are 0, so the message can also serve to bring the list up
        // to date.
        RebuildWindowList();
        return previous;
    }
    case WM_MDIREFRESHMENU: {
        RebuildWindowList();
        auto* frame = DYNAMIC_DOWNCAST(CFrameWnd, GetParent());
        CMenu* bar = frame ? frame->GetMenu() : nullptr;
        return reinterpret_cast<LRESULT>(bar ? bar->m_hMenu : nullptr);
    }
    default: break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

HMENU CMDIClientWnd::GetMDIWindowMenu() const {
    // Checked at each call, so a window menu destroyed elsewhere counts as none.
    return m_pArea != nullptr && ::IsMenu(m_pArea->windowMenu) ? m_pArea->windowMenu : nullptr;
}

void CMDIClientWnd::RefreshWindowMenu() {
    if (m_hWnd != nullptr && GetMDIWindowMenu() != nullptr) SendMessage(WM_MDIREFRESHMENU, 0, 0);
}

void CMDIClientWnd::RebuildWindowList() {
    const HMENU hMenu = GetMDIWindowMenu();
    CMenu* menu = hMenu ? CMenu::FromHandle(hMenu) : nullptr;
    if (menu == nullptr) return;
    // Removing the old list first keeps repeated calls from piling up entries, and leaves no
    // separator behind when there are no children.
    RemoveWindowList(menu);
    const std::vector<CMDIChildWnd*> children = GetChildren();
    if (children.empty()) return;
    CMDIChildWnd* active = GetActive();
    menu->AppendMenu(MF_SEPARATOR);
    for (UINT i = 0; i < children.size() && i < kMaxListedChildren; ++i) {
        // The ampersand makes the digit the entry's access key: a third child titled "Map" is
        // listed as "&3 Map", with the ID AFX_IDM_FIRST_MDICHILD + 2.
        const std::string text = "&" + std::to_string(i + 1) + " " + children[i]->GetWindowText();
        menu->AppendMenu(MF_STRING | (children[i] == active ? MF_CHECKED : MF_UNCHECKED), AFX_IDM_FIRST_MDICHILD + i,
                         text.c_str());
    }
    if (children.size() > kMaxListedChildren) menu->AppendMenu(MF_STRING, AFX_IDM_MORE_WINDOWS, "更多窗口...");
}

CMDIChildWnd* CMDIClientWnd::GetListedChild(UINT nID) const {
    // The range is tested before the subtraction below, which is unsigned and would wrap for a
    // smaller ID.
    if (nID < AFX_IDM_FIRST_MDICHILD || nID >= AFX_IDM_FIRST_MDICHILD + kMaxListedChildren) return nullptr;
    const std::vector<CMDIChildWnd*> children = GetChildren();
    const size_t i = nID - AFX_IDM_FIRST_MDICHILD;
    // The ID counts in the same order as RebuildWindowList used, so the two must go on reading
    // GetChildren alike. Null if the list has become shorter since.
    return i < children.size() ? children[i] : nullptr;
}

void CMDIClientWnd::OnWindowListCommand(UINT nID) {
    CMDIChildWnd* child = nID == AFX_IDM_MORE_WINDOWS ? ChooseFromAllChildren() : GetListedChild(nID);
    // The dialog may have run while a child went away.
    if (child == nullptr || m_pArea == nullptr || m_pArea->SubOf(child) == nullptr) return;
    // Activate shows and activates a child but does not undo its minimised state, so that is done
    // first.
    if (IsChildMinimized(child)) Restore(child);
    SendMessage(WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child->m_hWnd), 0);
}

CMDIChildWnd* CMDIClientWnd::ChooseFromAllChildren() {
    CResourceData& res = CResourceData::Get();
    // The built-in template is loaded only when none is registered under the ID, so a program's
    // own one takes precedence and a second call finds the one already loaded.
    if (res.FindDialog(IDD_MDI_MORE_WINDOWS) == nullptr && !res.LoadText(reinterpret_cast<const char*>(kMoreWindowsTemplate), "CMDIClientWnd")) {
        CLog::LogString(0, "CMDIClientWnd::ChooseFromAllChildren no dialog template");
        return nullptr;
    }
    CMoreWindowsDlg dlg(GetParent(), GetChildren(), GetActive());
    if (dlg.DoModal() != IDOK || dlg.m_hChosen == nullptr) return nullptr;
    // Children may have gone while the dialog ran, so the handle is looked up afresh and must
    // still belong to this area.
    auto* chosen = static_cast<CMDIChildWnd*>(CWnd::FromHandle(dlg.m_hChosen));
    return chosen != nullptr && m_pArea != nullptr && m_pArea->SubOf(chosen) != nullptr ? chosen : nullptr;
}
