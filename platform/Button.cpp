#include "Button.h"

#include "DC.h"
#include "GdiObjects.h"
#include "Log.h"
#include "SysColors.h"
#include "qt/CtrlSupport.h"
#include "qt/GdiPrivate.h"
#include "qt/WndPrivate.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QGroupBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

IMPLEMENT_DYNAMIC(CButton, CWnd)

namespace {

// A click with the left button is the button's own, as a window's mouse messages
// are its own. Qt hands a mouse event that a button leaves unused to the widget
// under it, and a button leaves its release unused when it is no longer down: when
// what the press or the release started (a message box from the window watching
// the release before dispatch) took the focus meanwhile. The window under the
// button would then see the release a second time and act on it again.
template <class Base>
class OwnClicks : public Base {
public:
    using Base::Base;

protected:
    void mousePressEvent(QMouseEvent* e) override {
        Base::mousePressEvent(e);
        if (e->button() == Qt::LeftButton) e->accept();
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        Base::mouseReleaseEvent(e);
        if (e->button() == Qt::LeftButton) e->accept();
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        Base::mouseDoubleClickEvent(e);
        if (e->button() == Qt::LeftButton) e->accept();
    }
};

// An owner-drawn button: the picture comes from WM_DRAWITEM through a memory DC.
class OwnerDrawButton : public OwnClicks<QPushButton> {
public:
    explicit OwnerDrawButton(CButton* owner) : m_owner(owner) {}

protected:
    void paintEvent(QPaintEvent*) override {
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        CBitmap bmp;
        bmp.CreateBitmap(width(), height(), 1, 32, nullptr);
        CBitmap* old = dc.SelectObject(&bmp);
        UINT state = 0;
        if (isDown()) state |= ODS_SELECTED;
        if (hasFocus()) state |= ODS_FOCUS;
        if (!isEnabled()) state |= ODS_DISABLED;
        if (isDefault()) state |= ODS_DEFAULT;
        DRAWITEMSTRUCT dis{ODT_BUTTON, static_cast<UINT>(m_owner->GetDlgCtrlID()), 0, ODA_DRAWENTIRE, state,
                           m_owner->GetSafeHwnd(), &dc, RECT{0, 0, width(), height()}, 0};
        CWnd* parent = m_owner->GetParent();
        const LRESULT handled =
            parent != nullptr ? ::SendMessage(parent->GetSafeHwnd(), WM_DRAWITEM,
                                              static_cast<WPARAM>(dis.CtlID), reinterpret_cast<LPARAM>(&dis))
                              : 0;
        // A class that took the dialog's button over by SubclassWindow draws it.
        if (handled == 0) {
            auto* drawer = dynamic_cast<CButton*>(AfxChainHead(m_owner->GetSafeHwnd()));
            (drawer != nullptr ? drawer : m_owner)->DrawItem(&dis);
        }
        dc.SelectObject(old);
        // The fourth byte of each pixel is unused in a device bitmap and comes back as 0;
        // the picture is opaque whatever it holds, so it is set before Qt reads it.
        std::vector<BYTE> bits = bmp.GetBits(32, false);
        if (bits.size() < static_cast<std::size_t>(width()) * height() * 4) return;
        for (std::size_t i = 3; i < bits.size(); i += 4) bits[i] = 0xFF;
        const QImage img(bits.data(), width(), height(), width() * 4, QImage::Format_ARGB32);
        QPainter p(this);
        p.drawImage(0, 0, img);
    }

    // The left button goes to a class that took the button over and handles it
    // (a colour swatch opens its palette on the press), as the window's own
    // procedure sees it first on the original; otherwise the button clicks.
    void mousePressEvent(QMouseEvent* e) override {
        if (!ToTakeOver(e, WM_LBUTTONDOWN)) OwnClicks::mousePressEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (!ToTakeOver(e, WM_LBUTTONUP)) OwnClicks::mouseReleaseEvent(e);
    }

private:
    bool ToTakeOver(QMouseEvent* e, UINT message) {
        if (e->button() != Qt::LeftButton) return false;
        const HWND self = m_owner->GetSafeHwnd();
        CWnd* head = AfxChainHead(self);
        if (head == nullptr || head == m_owner || head->FindMessageEntry(message) == nullptr) return false;
        e->accept();
        const QPoint p = e->position().toPoint();
        // What the press opened may have taken the mouse (a palette): the release is
        // its, as the window system gives it to the capture.
        CWnd* capture = message == WM_LBUTTONUP ? CWnd::GetCapture() : nullptr;
        if (capture != nullptr && capture->GetSafeHwnd() != self) {
            CPoint at(e->globalPosition().toPoint().x(), e->globalPosition().toPoint().y());
            capture->ScreenToClient(&at);
            ::SendMessage(capture->GetSafeHwnd(), message, 0, MAKELPARAM(at.x, at.y));
            return true;
        }
        ::SendMessage(self, message, message == WM_LBUTTONDOWN ? MK_LBUTTON : 0, MAKELPARAM(p.x(), p.y()));
        return true;
    }

    CButton* m_owner;
};

// A group box drawn the classic way: an etched frame whose top line runs through
// the middle of the caption and breaks around it. The interior is left alone, so
// the controls and the parent's background show through.
class GroupBox : public QGroupBox {
public:
    explicit GroupBox(const QString& title) : QGroupBox(title) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QFontMetrics fm(font());
        const QString text = title();
        const int top = text.isEmpty() ? 0 : fm.height() / 2;
        const QColor shadow = gdi::ToQColor(GetSysColor(COLOR_BTNSHADOW));
        const QColor light = gdi::ToQColor(GetSysColor(COLOR_BTNHIGHLIGHT));
        const int left = 8;
        const int textWidth =
            text.isEmpty() ? 0 : std::min(fm.horizontalAdvance(text), std::max(0, width() - 2 * left));
        // The top line stops a little before the caption and starts again after it;
        // nothing is filled, so whatever lies behind the box shows around the text.
        const int gapFrom = text.isEmpty() ? width() : left - 2, gapTo = left + textWidth + 2;
        // Shadow, then the highlight one pixel right and below: an etched line.
        auto etched = [&](int dx, const QColor& colour) {
            const int l = dx, t = top + dx, r = width() - 2 + dx, btm = height() - 2 + dx;
            p.fillRect(l, t, 1, btm - t + 1, colour);
            p.fillRect(r, t, 1, btm - t + 1, colour);
            p.fillRect(l, btm, r - l + 1, 1, colour);
            p.fillRect(l, t, std::max(0, std::min(gapFrom, r + 1) - l), 1, colour);
            if (gapTo <= r) p.fillRect(gapTo, t, r - gapTo + 1, 1, colour);
        };
        etched(0, shadow);
        etched(1, light);
        if (text.isEmpty()) return;
        const QRect caption(left, 0, textWidth, fm.height());
        p.setPen(gdi::ToQColor(GetSysColor(isEnabled() ? COLOR_BTNTEXT : COLOR_GRAYTEXT)));
        p.drawText(caption, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    }
};

}  // namespace

CButton::CButton() = default;
CButton::~CButton() = default;

BOOL CButton::Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    QWidget* w = nullptr;
    const QString text = ctrl::ToQ(lpszCaption);
    switch (dwStyle & BS_TYPEMASK) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE: {
        auto* b = new OwnClicks<QCheckBox>(text);
        const DWORD t = dwStyle & BS_TYPEMASK;
        b->setTristate(t == BS_3STATE || t == BS_AUTO3STATE);
        w = b;
        break;
    }
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: {
        auto* b = new OwnClicks<QRadioButton>(text);
        b->setAutoExclusive(false);  // groups are kept by WS_GROUP, as in dialogs
        w = b;
        break;
    }
    case BS_GROUPBOX: w = new GroupBox(text); break;
    case BS_OWNERDRAW: w = new OwnerDrawButton(this); break;
    default: {
        auto* b = new OwnClicks<QPushButton>(text);
        b->setDefault((dwStyle & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
        b->setAutoDefault(false);
        w = b;
        break;
    }
    }
    if (auto* ab = qobject_cast<QAbstractButton*>(w)) {
        const DWORD type = dwStyle & BS_TYPEMASK;
        (void)type;
        QObject::connect(ab, &QAbstractButton::clicked, ab, [this, ab] {
            const DWORD t = GetStyle() & BS_TYPEMASK;
            // Only the auto styles change their own check; the others wait for the program.
            if (t == BS_CHECKBOX || t == BS_3STATE || t == BS_RADIOBUTTON) ab->setChecked(!ab->isChecked());
            if ((GetStyle() & BS_TYPEMASK) == BS_AUTORADIOBUTTON && GetCheck() == BST_CHECKED) {
                // Clear the other auto radio buttons of this group.
                CWnd* parent = GetParent();
                for (CWnd* w2 = parent ? parent->GetWindow(GW_CHILD) : nullptr; w2; w2 = w2->GetWindow(GW_HWNDNEXT)) {
                    auto* b = dynamic_cast<CButton*>(w2);
                    if (b != nullptr && b != this && (b->GetStyle() & BS_TYPEMASK) == BS_AUTORADIOBUTTON &&
                        AreInSameGroup(b))
                        b->SetCheck(BST_UNCHECKED);
                }
            }
            ctrl::NotifyParent(this, BN_CLICKED);
        });
    }
    if (!CreateOverNativeWidget(w, 0, lpszCaption, dwStyle, rect, pParentWnd, nID)) return FALSE;
    return TRUE;
}

bool CButton::AreInSameGroup(const CWnd* other) const {
    // The group of a control runs from the last WS_GROUP control before it (in
    // creation order) up to the next one.
    CWnd* parent = GetParent();
    if (parent == nullptr) return false;
    int group = 0, mine = -1, theirs = -1;
    for (CWnd* w = parent->GetWindow(GW_CHILD); w; w = w->GetWindow(GW_HWNDNEXT)) {
        if ((w->GetStyle() & WS_GROUP) != 0) ++group;
        if (w == this) mine = group;
        if (w == other) theirs = group;
    }
    return mine == theirs;
}

int CButton::GetCheck() const { return static_cast<int>(SendMessage(BM_GETCHECK)); }
void CButton::SetCheck(int nCheck) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(nCheck)); }
UINT CButton::GetState() const { return static_cast<UINT>(SendMessage(BM_GETSTATE)); }
void CButton::SetState(BOOL bHighlight) { SendMessage(BM_SETSTATE, static_cast<WPARAM>(bHighlight)); }
UINT CButton::GetButtonStyle() const { return GetStyle() & 0xFFFF; }
void CButton::SetButtonStyle(UINT nStyle, BOOL bRedraw) { SendMessage(BM_SETSTYLE, nStyle, bRedraw); }
void CButton::Click() { SendMessage(BM_CLICK); }
void CButton::DrawItem(LPDRAWITEMSTRUCT) {}

LRESULT CButton::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    QWidget* w = WidgetOf(this);
    auto* ab = qobject_cast<QAbstractButton*>(w);
    switch (message) {
    case WM_SETTEXT: {
        const LRESULT r = CWnd::DefWindowProc(message, wParam, lParam);
        const QString text = ctrl::ToQ(reinterpret_cast<LPCTSTR>(lParam));
        if (ab != nullptr) ab->setText(text);
        else if (auto* g = qobject_cast<QGroupBox*>(w)) g->setTitle(text);
        return r;
    }
    case BM_GETCHECK:
        if (auto* cb = qobject_cast<QCheckBox*>(w)) {
            const Qt::CheckState s = cb->checkState();
            return s == Qt::Checked ? BST_CHECKED : s == Qt::PartiallyChecked ? BST_INDETERMINATE : BST_UNCHECKED;
        }
        return ab != nullptr && ab->isChecked() ? BST_CHECKED : BST_UNCHECKED;
    case BM_SETCHECK:
        if (auto* cb = qobject_cast<QCheckBox*>(w)) {
            cb->setCheckState(wParam == BST_CHECKED         ? Qt::Checked
                              : wParam == BST_INDETERMINATE ? Qt::PartiallyChecked
                                                            : Qt::Unchecked);
            return 0;
        }
        if (ab != nullptr) {
            ab->setCheckable(true);
            ab->setChecked(wParam == BST_CHECKED);
        }
        return 0;
    case BM_GETSTATE: return ab != nullptr && ab->isDown() ? 0x0004 : 0;
    case BM_SETSTATE:
        if (ab != nullptr) ab->setDown(wParam != 0);
        return 0;
    case BM_SETSTYLE: {
        ModifyStyle(BS_TYPEMASK, static_cast<DWORD>(wParam) & BS_TYPEMASK);
        if (auto* pb = qobject_cast<QPushButton*>(w)) pb->setDefault((wParam & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
        return 0;
    }
    case BM_CLICK:
        if (ab != nullptr && ab->isEnabled()) ab->click();
        return 0;
    default: return CWnd::DefWindowProc(message, wParam, lParam);
    }
}
