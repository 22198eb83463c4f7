#pragma once
// The widget of a window made by CWnd::Create: its events become the window's
// messages, and it shows the window's back buffer.
#include <QWidget>

class CWnd;

class WndWidget : public QWidget {
public:
    WndWidget(CWnd* wnd, QWidget* parent);
    CWnd* m_wnd;  // null once the window is destroyed

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
};

// Whether the event is the user's input (mouse, wheel, keys) to a widget that takes
// none: disabled itself or inside a disabled window.
bool InputGoesNowhere(const QWidget* widget, const QEvent* e);
// Turns a widget's input event into window messages for wnd; true when the event
// was consumed. Shared with windows over native widgets.
bool TranslateInputEvent(CWnd* wnd, QWidget* widget, QEvent* e);
// Offers a key event to PreTranslateMessage as a key message of wnd (the
// application's, which walks wnd and its parents); true when it was taken there.
bool OfferKey(CWnd* wnd, const class QKeyEvent* ke);
// Sends WM_PAINT for what is invalid (erasing first when asked), into the back
// buffer. False when the window was destroyed meanwhile.
bool PaintInvalidRegion(CWnd* wnd);

// Watches a native widget that stands for a window: input is offered to
// PreTranslateMessage first (and eaten when taken), size, position and focus
// changes become messages; the widget handles the rest itself.
class NativeWidgetFilter : public QObject {
public:
    NativeWidgetFilter(CWnd* wnd, QObject* parent) : QObject(parent), m_wnd(wnd) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    CWnd* m_wnd;
};
