#pragma once
// The widget side of CWnd. Included only by the layer's .cpp files.
#include "Wnd.h"
#include "qt/GdiPrivate.h"

#include <QObject>
#include <QMargins>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <chrono>
#include <map>
#include <string>

class QEventLoop;
class QPainter;
class QTimer;
class QScrollBar;

struct DrawnWindowPicture;

// Carries WM_TIMER for a window; kept apart from the widget so that windows on
// native widgets get their timers the same way.
class WndTimerHost : public QObject {
public:
    explicit WndTimerHost(CWnd* wnd) : m_wnd(wnd) {}
    CWnd* m_wnd;
    std::map<int, UINT_PTR> m_ids;  // Qt timer id -> window timer id

protected:
    void timerEvent(QTimerEvent* e) override;
};

struct CWnd::Impl {
    CWnd* wnd = nullptr;
    QPointer<QWidget> widget;
    bool ownWidget = false;  // a WndWidget made by Create, painted through the back buffer
    // The back buffer has an alpha channel and starts transparent, so the window
    // shows what lies under it where nothing is drawn (the web view's overlay).
    bool translucent = false;
    // Its own painting only clears it to see-through (a page's document window): while
    // no procedure is put in front of it and nothing was drawn into it outside
    // painting, it needs no picture and is not painted.
    bool clearsItself = false;
    std::string className;
    WNDCLASS cls{};
    DWORD style = 0;
    DWORD exStyle = 0;
    int id = 0;
    std::string text;
    HWND owner = nullptr;
    HFONT font = nullptr;
    std::map<std::string, std::intptr_t> props;
    std::map<UINT_PTR, int> timers;  // window timer id -> Qt timer id
    WndTimerHost* timerHost = nullptr;

    std::shared_ptr<Surface> back;  // the client area's back buffer
    // A picture drawn in place (ShowDrawnWindowPicture) that is the window's newest
    // and is not in the back buffer: each paint draws it, and it goes into the back
    // buffer as soon as anything else wants the buffer (EnsureBackBuffer).
    std::shared_ptr<DrawnWindowPicture> picture;
    QRegion invalid;                // client coordinates, waiting for WM_PAINT
    bool eraseNeeded = false;
    QRegion paintRegion;  // what the WM_PAINT being handled repaints
    bool inPaint = false;
    bool paintErase = false;
    bool redraw = true;
    // SetPaintPace: the shortest time between two repaints asked of the widget, when
    // the last was asked, what waits to be asked of it (client coordinates: a part
    // may be in the back buffer already, painted with an earlier request, and not
    // on the screen yet), and the timer that asks for it (made on demand).
    int paintPaceMs = 0;
    std::chrono::steady_clock::time_point lastPacedUpdate {};
    QRegion pacedPending;
    QTimer* paintPaceTimer = nullptr;
    // Asks the widget for what waits, now.
    void FlushPacedUpdate();
    // Asks the widget to repaint the invalid region, now or when the pace allows.
    void RequestUpdate(const QRect& rect);

    QEventLoop* modalLoop = nullptr;
    int modalResult = -1;
    bool modalEnded = false;

    QSize lastSize{-1, -1};
    QPoint lastPos{-100000, -100000};
    int dispatchDepth = 0;
    bool destroying = false;

    DWORD trackFlags = 0;  // TME_HOVER / TME_LEAVE asked for
    int hoverMs = 400;
    QTimer* hoverTimer = nullptr;
    QPoint lastMouse;

    // A frame's menu bar: a strip above the client area, outside it as on the original.
    int menuBarHeight = 0;

    // The procedure in front of the window object (null: the layer's own,
    // AfxWndProc), the program's GWLP_USERDATA, the icons and the window menu.
    WNDPROC wndProc = nullptr;
    LONG_PTR userData = 0;
    HICON iconBig = nullptr;
    HICON iconSmall = nullptr;
    HMENU sysMenu = nullptr;

    // A frame the layer draws itself (mini frames): no window-manager frame; the
    // sizing border and the caption lie in ncMargins around the client area, and
    // the layer moves and sizes the window by them.
    bool ownFrame = false;
    QMargins ncMargins;
    int ncTrack = 0;       // the hit code of a move (HTCAPTION) or size under way; 0 none
    QPoint ncTrackStart;   // screen point of the press
    QRect ncTrackGeometry; // the window's geometry at the press
    int ncPressed = 0;     // HTCLOSE while the close box is held

    QScrollBar* hbar = nullptr;
    QScrollBar* vbar = nullptr;
    SCROLLINFO hinfo{sizeof(SCROLLINFO), 0, 0, 100, 0, 0, 0};
    SCROLLINFO vinfo{sizeof(SCROLLINFO), 0, 0, 100, 0, 0, 0};

    // Widths of the borders the styles ask for, around the client area.
    int BorderWidth() const;
    // The client area inside the widget (borders and scroll bars taken off).
    QRect ClientRectInWidget() const;
    // Makes the back buffer match the client size, keeping what it held.
    void EnsureBackBuffer();
    void ResizeBackBuffer(const QSize& size);
    // What a new picture is filled with: the class background.
    QRgb BackgroundFill() const;
    // Brings a buffer the window already has to its client size; a window that was
    // never drawn gets none until it is (EnsureBackBuffer), so the many windows a
    // program makes hidden at its start cost no memory for pictures nobody sees.
    // A picture the screen never showed (drawn into outside painting before the
    // window was laid out: the bars' and grids' measuring DCs) is let go at a new size
    // instead, as the whole client is painted afresh then anyway.
    void FitBackBuffer();
    bool pictureShown = false;  // the back buffer was drawn for the screen
    // Lets the picture go (a window nobody sees); the whole client is painted afresh
    // into a new one when it is next drawn, as the system repaints a window shown again.
    void DropBackBuffer();
    // After a change of the child windows (placed, sized, shown) or a drawing outside
    // painting: a window whose opaque child windows lie over its whole client
    // shows nothing of its picture, so it lets it go (looked at once, in a later turn
    // of the loop). What comes uncovered later is painted afresh.
    void CheckCoveredPicture();
    // Whether opaque child windows and widgets lie over the whole of its client.
    bool CoveredByChildren() const;
    // After a WM_PAINT: a window painted while covered lets its picture go, unless it
    // was let go before and painted for the screen all the same (Qt shows it there).
    void AfterPaint(bool forScreen);
    bool paintWholeWhenDrawn = false;  // let go: the next picture is painted whole
    // Painted straight into the top-level window's backing store (PaintStraight): the
    // screen shows the window's whole client, which it keeps no picture of. Whoever
    // wants the buffer then (a DC outside painting, a partial repaint, a capture, a
    // picture from a worker) gets the whole client painted into a new one first.
    bool paintedStraight = false;
    bool paintingStraight = false;  // the buffer is the backing store's, in that WM_PAINT
    // PrepareScreenBuffer: the worker that makes the pages of the top-level window's
    // screen buffer; stopped and joined when it goes (with the window at the latest).
    std::shared_ptr<void> screenBufferPages;
    bool coverCheckPending = false;
    bool coverDropped = false;        // let go as covered, not uncovered since
    bool keepCoveredPicture = false;  // painted all the same while covered: Qt shows it
    void LayoutScrollBars();
};

QWidget* WidgetOf(const CWnd* wnd);
// A paint event of a window that keeps no picture and owes a whole paint (its first,
// or the first after its picture was let go), or of one painted so whose screen
// shows its painting still and that is asked for a part it invalidated (its
// repaints not paced): when painter paints on the top-level
// window's backing store, a 32-bit raster picture at whole pixels that nobody
// shares, the window is painted there through WM_PAINT, without a picture of its
// own: the part of its client area (at client, in the widget) in the paint's clip,
// the rest lying under its child windows or outside what Qt paints now. Answers FALSE, having done nothing, when it
// may not; else TRUE, with destroyed set when the window went while painting. The
// painter is not active on return.
bool PaintStraight(CWnd* wnd, QPainter& painter, const QRect& client, bool* destroyed);
// Whether windows are painted straight where they may (the default); off, every
// window paints through its picture (comparisons of the two ways).
void SetWindowsPaintedStraight(bool on);
// The window's drawn picture goes into its back buffer (which it has), as it would
// have gone had it been handed over as a copy; the window forgets it.
void PutDrawnPictureInBackBuffer(CWnd::Impl* d);
// Paints the window's drawn picture straight into the pixels painter paints on (the
// client area at client, in the widget) when it may: a picture of the client's
// size, a painter on a 32-bit raster picture at whole pixels, and all of the client
// area to be painted. Answers whether it did; the picture stays the window's.
bool PaintDrawnPictureInPlace(CWnd::Impl* d, QPainter& painter, const QRect& client);
// The pixels of the client area (at client, in the widget) in the picture painter
// paints on, rows pitch bytes apart, when they may be written straight: a 32-bit
// raster picture (RGB32 or premultiplied ARGB32) that nobody shares, at whole pixels,
// the client inside it and all of it in the paint's clip, or, when visible is given,
// some of it: visible is then set to that part (client coordinates). Null otherwise.
uchar* ClientPixelsInPlace(QPainter& painter, const QRect& client, int* pitch, QRegion* visible);
// The object that takes the window's messages first: the last one that took the
// window over by SubclassWindow and still holds it, else the window's own object.
CWnd* AfxChainHead(HWND hWnd);
// Alt+F4 pressed (WM_SYSKEYDOWN, not repeated) in the window or one of its children
// closes the top-level window (WM_SYSCOMMAND SC_CLOSE, posted); true when it did.
bool CloseOnAltF4(CWnd* wnd, UINT message, WPARAM vk, LPARAM lParam);
// Keeps the owner of a modal window disabled while the modal window runs, as the
// original does for dialogs, message boxes and the common dialogs: none of the
// user's input reaches the owner or its child windows meanwhile. An owner that was
// disabled already is left as it is; one that was enabled is enabled again at the
// end, if it still exists.
class ModalOwnerLock {
public:
    explicit ModalOwnerLock(CWnd* owner);
    ~ModalOwnerLock();
    ModalOwnerLock(const ModalOwnerLock&) = delete;
    ModalOwnerLock& operator=(const ModalOwnerLock&) = delete;
    // A Qt dialog made as a window over the owner's widget would be disabled with
    // it; the modal window itself takes input, and the keyboard when it shows.
    static void Admit(QWidget* modal);

private:
    HWND m_hOwner = nullptr;  // set only when this lock disabled it
    // The control of the owner that had the keyboard: disabling the owner takes the
    // focus from it, and Qt would give it to the first control at the end.
    QPointer<QWidget> m_focus;
};
// A press on a window that takes no input brings the modal window that keeps it
// so forward, as the original does: the user's next keys go there.
void ActivateModalWindow();
// The top-level window becomes the active window, with the keyboard, whenever it
// is shown (unless shown without activation), as a window manager would make it.
void ActivateWhenShown(QWidget* window);
// Makes a top-level window one whose frame and caption the layer draws (before it
// is first shown).
void AfxUseOwnFrame(CWnd* wnd);
// The hit code of a point of an own frame, in widget coordinates.
int OwnFrameHitTest(const CWnd::Impl* d, QPoint local);
// The close box of an own frame's caption, in widget coordinates (empty without WS_SYSMENU).
QRect OwnFrameCloseBox(const CWnd::Impl* d);
// Paints an own frame's border and caption around the client area.
void PaintOwnFrame(QPainter& painter, const CWnd::Impl* d);
// Moves or sizes the window being tracked for the pointer at this screen point.
void OwnFrameTrack(CWnd* wnd, QPoint global);
// The mouse buttons down (MK_LBUTTON ...), as the layer saw the presses.
void NoteMouseButtons(UINT mk);
// The window object of a widget or of its nearest ancestor that has one.
CWnd* WndFromWidget(QWidget* widget);
