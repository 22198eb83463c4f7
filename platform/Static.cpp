/*
 * Puts a static control over a Qt label. Creation turns the style bits into the label's alignment
 * and text, and later text, bitmap and icon changes are pushed into that same label. Mouse events
 * travel the other way, from the label to the control's parent as notifications.
 */
#include "Static.h"

#include "qt/GdiPrivate.h"

#include "GdiObjects.h"
#include "qt/CtrlSupport.h"
#include "qt/WndPrivate.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>

IMPLEMENT_DYNAMIC(CStatic, CWnd)

namespace {

class StaticLabel : public QLabel {
public:
    explicit StaticLabel(CStatic* owner) : m_owner(owner) {}

protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        // The style is read at each release, so SS_NOTIFY can be switched on or off after
        // creation.
        if ((m_owner->GetStyle() & SS_NOTIFY) != 0 && e->button() == Qt::LeftButton)
            ctrl::NotifyParent(m_owner, STN_CLICKED);
        QLabel::mouseReleaseEvent(e);
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        if ((m_owner->GetStyle() & SS_NOTIFY) != 0) ctrl::NotifyParent(m_owner, STN_DBLCLK);
        QLabel::mouseDoubleClickEvent(e);
    }

private:
    CStatic* m_owner;
};

// Borrows the handle: the temporary CBitmap holds it only while size and bits are read, and Detach
// hands it back before the wrapper goes out of scope. A null or unreadable bitmap gives an empty
// pixmap.
QPixmap PixmapOfBitmap(HBITMAP h) {
    if (h == nullptr) return {};
    CBitmap bmp;
    if (!bmp.Attach(h)) return {};
    const CSize size = bmp.GetSize();
    const std::vector<BYTE> bits = bmp.GetBits(32, false);
    bmp.Detach();
    // Four bytes per pixel are needed: a 10 by 4 bitmap must supply at least 160.
    if (size.cx <= 0 || size.cy <= 0 || bits.size() < static_cast<std::size_t>(size.cx) * size.cy * 4) return {};
    // A QImage built over a buffer does not own it, and bits ends with this function, so copy()
    // takes the pixels first.
    return QPixmap::fromImage(QImage(bits.data(), size.cx, size.cy, size.cx * 4, QImage::Format_RGB32).copy());
}

}  // namespace

CStatic::CStatic() = default;
CStatic::~CStatic() = default;

BOOL CStatic::Create(LPCTSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    auto* label = new StaticLabel(this);
    const DWORD type = dwStyle & SS_TYPEMASK;
    Qt::Alignment align = type == SS_CENTER ? Qt::AlignHCenter : type == SS_RIGHT ? Qt::AlignRight : Qt::AlignLeft;
    align |= (dwStyle & SS_CENTERIMAGE) != 0 ? Qt::AlignVCenter : Qt::AlignTop;
    label->setAlignment(align);
    // Other types leave the label without text, though the window still receives lpszText below.
    if (type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT) {
        label->setWordWrap(true);
        label->setText(ctrl::ToQ(lpszText));
    }
    if (type == SS_GRAYRECT) label->setStyleSheet("background-color: rgb(128,128,128);");
    return CreateOverNativeWidget(label, 0, lpszText, dwStyle, rect, pParentWnd, nID);
}

HBITMAP CStatic::SetBitmap(HBITMAP hBitmap) {
    HBITMAP old = m_hBitmap;
    m_hBitmap = hBitmap;
    if (auto* label = qobject_cast<QLabel*>(WidgetOf(this))) label->setPixmap(PixmapOfBitmap(hBitmap));
    // The previous handle is not deleted here; it goes back to the caller.
    return old;
}

HICON CStatic::SetIcon(HICON hIcon) {
    HICON old = m_hIcon;
    m_hIcon = hIcon;
    // The label shows the icon's picture; the caller keeps the icon.
    if (auto* label = qobject_cast<QLabel*>(WidgetOf(this))) {
        auto* icon = gdi::As<IconData>(hIcon, GdiKind::Icon);
        label->setPixmap(icon != nullptr ? QPixmap::fromImage(icon->image) : QPixmap());
    }
    return old;
}

LRESULT CStatic::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SETTEXT) {
        // The base class handles the text first; the label is then brought into step.
        const LRESULT r = CWnd::DefWindowProc(message, wParam, lParam);
        const DWORD type = GetStyle() & SS_TYPEMASK;
        if (auto* label = qobject_cast<QLabel*>(WidgetOf(this));
            label != nullptr && (type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT))
            label->setText(ctrl::ToQ(reinterpret_cast<LPCTSTR>(lParam)));
        return r;
    }
    return CWnd::DefWindowProc(message, wParam, lParam);
}
