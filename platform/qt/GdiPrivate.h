#pragma once
// What stands behind the drawing handles. Included only by the layer's .cpp files.
#include "GdiTypes.h"

#include <QColor>
#include <QCursor>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QRegion>
#include <QTransform>

#include <memory>
#include <atomic>
#include <mutex>
#include <optional>

// A picture that DCs draw on: a window's back buffer or a bitmap. Only one QPainter
// may be active on an image, so the DC that paints owns it until another DC, a
// direct pixel operation or a read of the whole image takes it over.
struct Surface {
    QImage image;
    class DCPainterOwner* painterOwner = nullptr;
    // Ends the active painter, if any, so the image can be read or changed directly.
    void Release();
};

class DCPainterOwner {
public:
    virtual void EndPainter() = 0;

protected:
    ~DCPainterOwner() = default;
};

enum class GdiKind { Pen, Brush, Font, Bitmap, Region, Icon };

struct GdiObjectData {
    explicit GdiObjectData(GdiKind k) : kind(k) {}
    virtual ~GdiObjectData() = default;
    GdiKind kind;
    bool stock = false;  // stock objects are never deleted
};

struct PenData : GdiObjectData {
    PenData() : GdiObjectData(GdiKind::Pen) {}
    int style = 0;  // PS_*
    int width = 1;
    COLORREF color = 0;
};

struct BrushData : GdiObjectData {
    BrushData() : GdiObjectData(GdiKind::Brush) {}
    UINT style = 0;  // BS_*
    COLORREF color = 0;
    int hatch = 0;
    QImage pattern;  // BS_PATTERN, RGB32
};

struct FontData : GdiObjectData {
    FontData() : GdiObjectData(GdiKind::Font) {}
    LOGFONT lf{};
    QFont font;
    int ascent = 0;
    int descent = 0;
    int height = 0;  // ascent + descent: the cell height
    int internalLeading = 0;
    int externalLeading = 0;
    int aveCharWidth = 0;
    int maxCharWidth = 0;
    std::uint64_t serial = 0;  // names this realisation in the text cache of DCs
};

struct BitmapData : GdiObjectData {
    BitmapData() : GdiObjectData(GdiKind::Bitmap) {}
    std::shared_ptr<Surface> surface;
    int bitsPixel = 32;
};

struct RegionData : GdiObjectData {
    RegionData() : GdiObjectData(GdiKind::Region) {}
    QRegion region;
};

struct IconData : GdiObjectData {
    IconData() : GdiObjectData(GdiKind::Icon) { ++Live(); }
    ~IconData() override { --Live(); }
    // The icons and cursors in existence, for GetLiveIconCount.
    static std::atomic<long>& Live() {
        static std::atomic<long> count{0};
        return count;
    }
    QImage image;  // ARGB32 premultiplied
    // The last size drawn other than the icon's own, made once: a map draws
    // thousands of the same icon at 16 x 16 from a 32 x 32 file. Drawing may come
    // from a control's worker as well as the interface thread.
    std::mutex scaledLock;
    QImage scaled;
    bool isCursor = false;
    std::optional<Qt::CursorShape> shape;  // standard cursors
    QPoint hotSpot;
};

namespace gdi {

inline QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
inline COLORREF FromQRgb(QRgb c) { return RGB(qRed(c), qGreen(c), qBlue(c)); }
inline QRgb ToQRgb(COLORREF c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)); }

template <class T>
T* As(GdiObjectData* h, GdiKind k) {
    return h != nullptr && h->kind == k ? static_cast<T*>(h) : nullptr;
}

// Builds the Qt font of a description through the face table.
void RealizeFont(FontData& f);
// How many fonts have been resolved through the font database so far.
int FontResolutions();
// The font used when a DC has none selected: the stock SYSTEM_FONT.
FontData* DefaultFont();
// The installed families a face (GBK) is drawn with: the face table's one, then
// the fixed Chinese fallbacks.
QStringList FontFamilies(const std::string& face);
// A new 32-bit surface of the size, black as the original's new bitmaps unless
// another fill is given (a window's picture starts in its background).
std::shared_ptr<Surface> NewSurface(int width, int height, QRgb fill = 0xFF000000);
// Whether this thread's DCs answer text calls from texts measured and laid out
// before (on at the start). Off, every call measures and lays out afresh: the
// plain way, which what is kept must draw pixel for pixel. What is kept stays
// while it is off.
void SetTextReuse(bool on);

}  // namespace gdi

namespace gdi {
// A brush handle as the original allowed it: a real brush, or a system colour
// index plus one (COLOR_WINDOW + 1). Null for none.
BrushData* ResolveBrush(HBRUSH h);
// The Qt cursor of a cursor handle.
QCursor ToQCursor(HCURSOR h);
}  // namespace gdi

class CDC;
namespace gdi {
// A text a printer page keeps apart from its pixels: the painter's transform
// and clip (in the transform's coordinates) when it was drawn.
struct PrinterTextItem {
    QTransform transform;
    std::optional<QRegion> clip;
    QFont font;
    QColor color;
    QPointF baseline;
    QString text;
};
class PrinterTextSink {
public:
    virtual void AddText(PrinterTextItem&& item) = 0;

protected:
    ~PrinterTextSink() = default;
};
// Makes dc a printer page: text goes to sink (null: back to the page's pixels)
// and GetDeviceCaps(LOGPIXELSX/Y) answers logPixels.
void SetPrinterText(CDC* dc, PrinterTextSink* sink, int logPixels);
// What a printer DC answers GetDeviceCaps with, from its creation on: the
// printable area (pixels and millimetres), the whole sheet and where the
// printable area starts on it, in the DC's pixels.
struct PrinterPage {
    QSize pixels;
    QSize printableMM;
    QSize paper;
    QPoint offset;
    int logPixels = 96;
};
void SetPrinterPage(CDC* dc, const PrinterPage& page);
}  // namespace gdi
