#include "WindowPicture.h"

#include "Log.h"
#include "Messages.h"
#include "qt/WndPrivate.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPointer>

#include <atomic>
#include <cstring>
#include <memory>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <mutex>
#include <unordered_map>

struct DrawnWindowPicture {
    int width = 0;
    int height = 0;
    WindowPictureDraw draw;
};

namespace {

// What workers may know about a window, recorded by the UI thread, and the picture
// waiting to be shown in it.
struct PictureWindow {
    bool watched = false;    // the UI thread records the state below
    bool watchAsked = false;  // a request to start recording is on its way
    int width = 0;
    int height = 0;
    bool visible = false;
    QImage pending;
    std::shared_ptr<DrawnWindowPicture> pendingDrawn;  // pending, to be drawn by the UI thread
    // A picture's buffer that is done with (shown, or replaced before it was),
    // for the next picture's copy: a video window takes one picture after another
    // of one size, and a fresh buffer each time would be paged in afresh.
    QImage spare;
    bool showScheduled = false;
    long long handed = 0;  // statistics: pictures handed over, pictures drawn, pictures
    long long shown = 0;   // drawn straight to the screen
    long long inPlace = 0;
};

std::mutex g_mutex;  // g_windows
std::unordered_map<HWND, PictureWindow> g_windows;

void Record(HWND h) {
    CWnd* wnd = CWnd::FromHandle(h);
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_windows.find(h);
    if (it == g_windows.end()) return;
    if (wnd == nullptr) {
        g_windows.erase(it);
        return;
    }
    RECT rc{};
    wnd->GetClientRect(&rc);
    it->second.width = rc.right - rc.left;
    it->second.height = rc.bottom - rc.top;
    it->second.visible = wnd->IsWindowVisible() != FALSE;
}

// Keeps a window's record current: its widget's size and visibility changes, and
// its end. Lives as the widget's child, so it goes with it.
class PictureWatcher : public QObject {
public:
    PictureWatcher(HWND h, QWidget* widget) : QObject(widget), m_hWnd(h) { widget->installEventFilter(this); }
    ~PictureWatcher() override {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_windows.erase(m_hWnd);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        switch (e->type()) {
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            Record(m_hWnd);
            break;
        default:
            break;
        }
        return false;
    }

private:
    HWND m_hWnd;
};

// UI thread: starts recording a window's state. FALSE for a window that is gone.
bool Watch(HWND h) {
    CWnd* wnd = CWnd::FromHandle(h);
    QWidget* widget = WidgetOf(wnd);
    if (widget == nullptr) {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_windows.erase(h);
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        PictureWindow& pw = g_windows[h];
        if (pw.watched) return true;
        pw.watched = true;
    }
    new PictureWatcher(h, widget);
    Record(h);
    return true;
}

// UI thread: a picture of the window's becomes its back buffer (one of the client's
// size and the buffer's format) or is drawn into it, scaled to the client area, and
// is shown when show.
void PutInBackBuffer(HWND h, CWnd::Impl* d, QImage& picture, bool show) {
    d->back->Release();  // a DC's painter may still hold the buffer
    const QRect client(QPoint(0, 0), d->ClientRectInWidget().size());
    if (client.isEmpty()) return;
    QImage& back = d->back->image;
    // The buffer of a window painted straight is the backing store's: never handed on.
    if (!d->paintingStraight && picture.size() == back.size() && picture.format() == back.format()) {
        // Of the client's size already: the picture becomes the back buffer, and the
        // buffer it replaces takes the next picture.
        back.swap(picture);
        std::lock_guard<std::mutex> lock(g_mutex);
        auto it = g_windows.find(h);
        if (it != g_windows.end()) it->second.spare.swap(picture);
    } else {
        QPainter painter(&back);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(client, picture);
    }
    if (show) d->widget->update(d->ClientRectInWidget());
}

// UI thread: the newest picture handed over for the window goes into its back
// buffer and on screen; a drawn one is drawn when the window paints.
void ShowPending(HWND h) {
    QImage picture;
    std::shared_ptr<DrawnWindowPicture> drawn;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        auto it = g_windows.find(h);
        if (it == g_windows.end()) return;
        picture.swap(it->second.pending);
        drawn.swap(it->second.pendingDrawn);
        it->second.showScheduled = false;
        if (!picture.isNull() || drawn) ++it->second.shown;
    }
    CWnd* wnd = CWnd::FromHandle(h);
    CWnd::Impl* d = wnd ? wnd->LayerImpl() : nullptr;
    if (d == nullptr || d->widget == nullptr) {
        // The window went before its picture: forget it (a watched one is forgotten
        // by its watcher, which goes with the widget).
        std::lock_guard<std::mutex> lock(g_mutex);
        auto it = g_windows.find(h);
        if (it != g_windows.end() && !it->second.watched) g_windows.erase(it);
        return;
    }
    if (drawn) {
        // Painted now rather than at the loop's next turn: the turn would be a second
        // wake-up of the thread for each picture. Not inside the window's own
        // painting (a loop turned by its handler), which Qt does not paint into.
        d->picture = std::move(drawn);
        if (d->inPaint || d->widget->testAttribute(Qt::WA_WState_InPaintEvent))
            d->widget->update(d->ClientRectInWidget());
        else
            d->widget->repaint(d->ClientRectInWidget());
        return;
    }
    if (picture.isNull()) return;
    d->picture.reset();  // covered by the new picture, wholly
    d->EnsureBackBuffer();
    PutInBackBuffer(h, d, picture, true);
}

// The fourth byte is unused in the pictures handed over; Qt's 32-bit RGB wants it
// opaque. One pass does both.
void CopyOpaqueRow(uchar* __restrict dst, const uchar* __restrict src, int width) {
    int x = 0;
#ifdef __SSE2__
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    for (; x + 4 <= width; x += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x * 4),
                         _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x * 4)), opaque));
#endif
    for (; x < width; ++x) {
        quint32 px;
        std::memcpy(&px, src + x * 4, 4);
        px |= 0xFF000000u;
        std::memcpy(dst + x * 4, &px, 4);
    }
}

// Copies the picture into image, reusing image's buffer when it is of the same
// size and format and nobody else holds it. FALSE for a size or format that
// cannot be shown.
bool CopyPicture(QImage& image, const void* bits, int width, int height, int pitch, int bitCount) {
    QImage::Format format;
    int rowBytes;
    switch (bitCount) {
    case 32: format = QImage::Format_RGB32, rowBytes = width * 4; break;
    case 24: format = QImage::Format_BGR888, rowBytes = width * 3; break;
    case 16: format = QImage::Format_RGB16, rowBytes = width * 2; break;
    case 15: format = QImage::Format_RGB555, rowBytes = width * 2; break;
    default: return false;
    }
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384 || pitch < rowBytes) return false;
    if (image.width() != width || image.height() != height || image.format() != format || !image.isDetached())
        image = QImage(width, height, format);
    if (image.isNull()) return false;
    const auto* src = static_cast<const uchar*>(bits);
    for (int y = 0; y < height; ++y) {
        uchar* dst = image.scanLine(y);
        const uchar* row = src + static_cast<std::size_t>(y) * pitch;
        if (bitCount == 32) CopyOpaqueRow(dst, row, width);
        else std::memcpy(dst, row, static_cast<std::size_t>(rowBytes));
    }
    return true;
}

}  // namespace

BOOL GetWindowPictureArea(HWND hWnd, int* width, int* height, BOOL* visible) {
    if (!IsWindow(hWnd)) return FALSE;
    if (IsUiThread()) {
        CWnd* wnd = CWnd::FromHandle(hWnd);
        if (wnd == nullptr) return FALSE;
        Watch(hWnd);
        RECT rc{};
        wnd->GetClientRect(&rc);
        if (width) *width = rc.right - rc.left;
        if (height) *height = rc.bottom - rc.top;
        if (visible) *visible = wnd->IsWindowVisible();
        return TRUE;
    }
    bool ask = false;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        PictureWindow& pw = g_windows[hWnd];
        if (pw.watched) {
            if (width) *width = pw.width;
            if (height) *height = pw.height;
            if (visible) *visible = pw.visible ? TRUE : FALSE;
            return TRUE;
        }
        ask = !pw.watchAsked;
        pw.watchAsked = true;
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (ask && app != nullptr) QMetaObject::invokeMethod(app, [hWnd] { Watch(hWnd); }, Qt::QueuedConnection);
    return FALSE;
}

namespace {

// The window's spare picture buffer, taken out for the next picture (null when it
// has none).
QImage TakeSpare(HWND hWnd) {
    QImage spare;
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_windows.find(hWnd);
    if (it != g_windows.end()) spare.swap(it->second.spare);
    return spare;
}

// Makes a picture the window's pending one (a copy, or one to draw) and has the UI
// thread show it.
BOOL HandOver(HWND hWnd, QImage* copy, std::shared_ptr<DrawnWindowPicture> drawn) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) return FALSE;
    bool schedule = false;
    QImage replaced;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        PictureWindow& pw = g_windows[hWnd];
        replaced.swap(pw.pending);
        if (copy) pw.pending.swap(*copy);
        // A picture not yet shown is replaced: its buffer takes the next one. A drawn
        // one is let go of outside the lock.
        if (!replaced.isNull()) pw.spare.swap(replaced);
        pw.pendingDrawn.swap(drawn);
        ++pw.handed;
        schedule = !pw.showScheduled;
        pw.showScheduled = true;
    }
    if (schedule) QMetaObject::invokeMethod(app, [hWnd] { ShowPending(hWnd); }, Qt::QueuedConnection);
    return TRUE;
}

std::atomic<bool> g_drawnInPlace {true};

}  // namespace

BOOL ShowWindowPicture(HWND hWnd, const void* bits, int width, int height, int pitch, int bitCount) {
    if (bits == nullptr || !IsWindow(hWnd)) return FALSE;
    QImage copy = TakeSpare(hWnd);
    if (!CopyPicture(copy, bits, width, height, pitch, bitCount)) {
        CLog::LogString(0, "ShowWindowPicture the picture's size or format cannot be shown");
        return FALSE;
    }
    return HandOver(hWnd, &copy, nullptr);
}

BOOL BorrowWindowPicture(HWND hWnd, int width, int height, void** bits, int* pitch, void** loan) {
    if (bits == nullptr || pitch == nullptr || loan == nullptr || !IsWindow(hWnd)) return FALSE;
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return FALSE;
    auto image = std::make_unique<QImage>(TakeSpare(hWnd));
    // Someone else may still hold the spare (a painter of the window's DC): then
    // the picture takes a buffer of its own.
    if (image->width() != width || image->height() != height || image->format() != QImage::Format_RGB32 ||
        !image->isDetached())
        *image = QImage(width, height, QImage::Format_RGB32);
    if (image->isNull()) return FALSE;
    *bits = image->bits();
    *pitch = static_cast<int>(image->bytesPerLine());
    *loan = image.release();
    return TRUE;
}

BOOL ShowBorrowedWindowPicture(HWND hWnd, void* loan) {
    std::unique_ptr<QImage> image(static_cast<QImage*>(loan));
    if (image == nullptr || !IsWindow(hWnd)) return FALSE;
    return HandOver(hWnd, image.get(), nullptr);
}

void ReturnWindowPicture(void* loan) { delete static_cast<QImage*>(loan); }

BOOL ShowDrawnWindowPicture(HWND hWnd, int width, int height, WindowPictureDraw draw) {
    if (!draw || !g_drawnInPlace || !IsWindow(hWnd)) return FALSE;
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return FALSE;
    auto drawn = std::make_shared<DrawnWindowPicture>();
    drawn->width = width;
    drawn->height = height;
    drawn->draw = std::move(draw);
    return HandOver(hWnd, nullptr, std::move(drawn));
}

void SetWindowPicturesDrawnInPlace(bool on) { g_drawnInPlace = on; }

void PutDrawnPictureInBackBuffer(CWnd::Impl* d) {
    std::shared_ptr<DrawnWindowPicture> drawn = std::move(d->picture);
    if (!drawn || !d->back || d->wnd == nullptr || d->widget == nullptr) return;
    const HWND h = d->wnd->m_hWnd;
    QImage image = TakeSpare(h);
    if (image.width() != drawn->width || image.height() != drawn->height || image.format() != QImage::Format_RGB32 ||
        !image.isDetached())
        image = QImage(drawn->width, drawn->height, QImage::Format_RGB32);
    if (image.isNull()) return;
    drawn->draw(image.bits(), static_cast<int>(image.bytesPerLine()), drawn->width, drawn->height);
    // On the screen already: nothing to show anew.
    PutInBackBuffer(h, d, image, false);
}

uchar* ClientPixelsInPlace(QPainter& painter, const QRect& client, int* pitch, QRegion* visible) {
    QPaintEngine* engine = painter.paintEngine();
    if (engine == nullptr || engine->type() != QPaintEngine::Raster) return nullptr;
    QPaintDevice* device = engine->paintDevice();
    if (device == nullptr || device->devType() != QInternal::Image) return nullptr;
    auto* image = static_cast<QImage*>(device);
    // Opaque B, G, R, 255 is the same four bytes in either format. A picture shared
    // with someone else would be copied by writing to it, behind the painter's back.
    if ((image->format() != QImage::Format_RGB32 && image->format() != QImage::Format_ARGB32_Premultiplied) ||
        image->devicePixelRatio() != 1.0 || !image->isDetached())
        return nullptr;
    const QTransform& transform = painter.deviceTransform();
    if (transform.type() > QTransform::TxTranslate) return nullptr;
    const QPoint offset(qRound(transform.dx()), qRound(transform.dy()));
    if (offset.x() != transform.dx() || offset.y() != transform.dy()) return nullptr;
    const QRect target = client.translated(offset);
    if (target.isEmpty() || !image->rect().contains(target)) return nullptr;
    // The whole client area, or nothing (unless the caller takes the part in the
    // clip): a window partly covered by another, or partly exposed, is painted from
    // the back buffer, through the clip.
    const QRegion clip = engine->systemClip();
    if (clip.isEmpty()) return nullptr;
    if (visible != nullptr) {
        *visible = (clip & QRegion(target)).translated(-target.topLeft());
        if (visible->isEmpty()) return nullptr;
    } else if (!(QRegion(target) - clip).isEmpty()) {
        return nullptr;
    }
    *pitch = static_cast<int>(image->bytesPerLine());
    return image->bits() + static_cast<std::size_t>(target.y()) * static_cast<std::size_t>(*pitch) +
           static_cast<std::size_t>(target.x()) * 4;
}

bool PaintDrawnPictureInPlace(CWnd::Impl* d, QPainter& painter, const QRect& client) {
    const DrawnWindowPicture* drawn = d->picture.get();
    if (drawn == nullptr || d->translucent || drawn->width != client.width() || drawn->height != client.height())
        return false;
    int pitch = 0;
    uchar* bits = ClientPixelsInPlace(painter, client, &pitch, nullptr);
    if (bits == nullptr) return false;
    drawn->draw(bits, pitch, drawn->width, drawn->height);
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_windows.find(d->wnd->m_hWnd);
    if (it != g_windows.end()) ++it->second.inPlace;
    return true;
}

BOOL GetWindowPictureCounts(HWND hWnd, long long* handed, long long* shown, long long* inPlace) {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_windows.find(hWnd);
    if (it == g_windows.end()) return FALSE;
    if (handed) *handed = it->second.handed;
    if (shown) *shown = it->second.shown;
    if (inPlace) *inPlace = it->second.inPlace;
    return TRUE;
}

BOOL IsWindowSystemRunning() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }
