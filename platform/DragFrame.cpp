/*
 * Draws a hollow rectangle over the screen by giving a top-level Qt widget the frame's outer size
 * and masking it down to a band along the edges. Show creates that widget on first use and reuses
 * it afterwards, while Hide only hides it. Both update the record in Impl, which the getters read
 * and Show compares with its arguments.
 */
#include "DragFrame.h"

#include <QPainter>
#include <QRegion>
#include <QWidget>

namespace {

// A frameless window over the screen that shows only the band of the frame, so
// the windows under it stay visible and take no input from it.
class DragFrameWidget : public QWidget {
public:
    DragFrameWidget() : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput) {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }
    bool m_halftone = false;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        // The pattern brush leaves gaps, which show the white laid down before it.
        p.fillRect(rect(), m_halftone ? QBrush(Qt::black, Qt::Dense4Pattern) : QBrush(Qt::black));
    }
};

}  // namespace

struct CDragFrame::Impl {
    std::unique_ptr<DragFrameWidget> widget;
    CRect rect{0, 0, 0, 0};
    int thickness = 0;
    bool halftone = false;
    bool shown = false;
};

CDragFrame::CDragFrame() : m_pImpl(std::make_unique<Impl>()) {}
CDragFrame::~CDragFrame() = default;

void CDragFrame::Show(const CRect& rect, int nThickness, BOOL bHalftone) {
    Impl& d = *m_pImpl;
    if (nThickness <= 0 || rect.IsRectEmpty()) {
        Hide();
        return;
    }
    // Hide clears shown, so the same frame can come back after it.
    if (d.shown && d.rect == rect && d.thickness == nThickness && d.halftone == (bHalftone != FALSE)) return;
    if (!d.widget) d.widget = std::make_unique<DragFrameWidget>();
    d.rect = rect;
    d.thickness = nThickness;
    d.halftone = bHalftone != FALSE;
    d.shown = true;
    DragFrameWidget* w = d.widget.get();
    w->m_halftone = d.halftone;
    const QRect r(rect.left, rect.top, rect.Width(), rect.Height());
    w->setGeometry(r);
    const QRect all(0, 0, r.width(), r.height());
    QRegion band(all);
    // A 100 by 40 frame of thickness 3 gets a 94 by 34 hole; once twice the thickness reaches
    // either side, the hole is empty and the frame is solid.
    band -= QRegion(all.adjusted(nThickness, nThickness, -nThickness, -nThickness));
    w->setMask(band);
    w->show();
    w->update();
}

void CDragFrame::Hide() {
    Impl& d = *m_pImpl;
    d.shown = false;
    d.rect.SetRectEmpty();
    d.thickness = 0;
    if (d.widget) d.widget->hide();
}

BOOL CDragFrame::IsShown() const { return m_pImpl->shown && m_pImpl->widget && m_pImpl->widget->isVisible(); }
CRect CDragFrame::GetRect() const { return m_pImpl->rect; }
int CDragFrame::GetThickness() const { return m_pImpl->thickness; }
BOOL CDragFrame::IsHalftone() const { return m_pImpl->halftone; }
