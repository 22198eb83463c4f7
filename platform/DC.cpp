/*
 * Implements the device context on top of QPainter and direct pixel access. A DC draws on a shared
 * surface, which is a selected bitmap's picture or a window's back buffer; calls map logical
 * coordinates to device pixels themselves and then go either through the painter, opened on
 * demand, or straight to the image rows. Both ways respect the same clip, made of the surface, the
 * paint region and the selected clip. Text is shaped once and kept in per-thread caches, which are
 * trimmed at the start of a text call. Without a surface a DC can still measure text and keep its
 * state.
 */
#include "DC.h"

#include "DrawingStamp.h"
#include "GbkText.h"
#include "Log.h"
#include "SysColors.h"
#include "Wnd.h"
#include "qt/GdiPrivate.h"
#include "qt/UiThread.h"
#include "qt/WndPrivate.h"

#include <QPainter>
#include <QGlyphRun>
#include <QTextLayout>

#include <deque>
#include <span>
#include <string_view>
#include <unordered_map>

#include <cmath>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The drawing state a DC keeps; SaveDC copies it.
struct DCState {
    // Handle and data go in pairs: the handle is what SelectObject gives back later, the copy
    // beside it is what drawing reads. A change made to the object after it was selected is
    // therefore not seen until it is selected again.
    HPEN hPen = nullptr;
    PenData pen;
    HBRUSH hBrush = nullptr;
    BrushData brush;
    HFONT hFont = nullptr;
    FontData font;
    COLORREF textColor = 0;
    COLORREF bkColor = RGB(255, 255, 255);
    int bkMode = OPAQUE;
    int rop2 = R2_COPYPEN;
    int stretchMode = BLACKONWHITE;
    int polyFill = ALTERNATE;
    UINT textAlign = 0;
    int mapMode = MM_TEXT;
    // A logical x lands on viewportOrg + (x - windowOrg) * viewportExt / windowExt, and y
    // likewise. The origins apply in all map modes, the extents matter when they differ.
    QPoint viewportOrg;
    QPoint windowOrg;
    QPoint viewportExt{1, 1};
    QPoint windowExt{1, 1};
    QPoint brushOrg;
    // Kept in logical units and mapped when a line starts from it, so a change of mapping between
    // MoveTo and LineTo also moves the starting point.
    QPoint curPos;
    std::optional<QRegion> clip;  // device coordinates
    bool antialias = false;
};

// Combines source s, destination d and brush p bit by bit, then puts back the destination's top
// byte. The final mask is needed because the inverting codes, such as ~s, flip the alpha byte too.
// A code not listed acts as SRCCOPY.
QRgb Rop3(DWORD rop, QRgb s, QRgb d, QRgb p) {
    const QRgb alpha = d & 0xFF000000;
    QRgb r;
    switch (rop) {
    case SRCCOPY: r = s; break;
    case SRCPAINT: r = s | d; break;
    case SRCAND: r = s & d; break;
    case SRCINVERT: r = s ^ d; break;
    case SRCERASE: r = s & ~d; break;
    case NOTSRCCOPY: r = ~s; break;
    case MERGEPAINT: r = ~s | d; break;
    case PATCOPY: r = p; break;
    case PATINVERT: r = p ^ d; break;
    case DSTINVERT: r = ~d; break;
    case BLACKNESS: r = 0; break;
    case WHITENESS: r = 0xFFFFFF; break;
    default: r = s; break;
    }
    return (r & 0x00FFFFFF) | alpha;
}

// Must agree with Rop3: the codes named here are the ones whose result does not contain s.
// StretchBlt sends them to PatBlt, where no source DC is needed.
bool RopUsesSource(DWORD rop) {
    return rop != PATCOPY && rop != PATINVERT && rop != DSTINVERT && rop != BLACKNESS && rop != WHITENESS;
}

// The pen's counterpart of Rop3, with the destination's alpha kept in the same way. R2_XORPEN
// drawn twice restores the pixel, since (d ^ pen) ^ pen is d again.
QRgb Rop2(int rop2, QRgb pen, QRgb d) {
    const QRgb alpha = d & 0xFF000000;
    QRgb r;
    switch (rop2) {
    case R2_BLACK: r = 0; break;
    case R2_WHITE: r = 0xFFFFFF; break;
    case R2_NOP: r = d; break;
    case R2_NOT: r = ~d; break;
    case R2_XORPEN: r = pen ^ d; break;
    case R2_NOTXORPEN: r = ~(pen ^ d); break;
    default: r = pen; break;
    }
    return (r & 0x00FFFFFF) | alpha;
}

// a / b rounded to the nearest integer, halves upwards, as the mapping of
// logical units rounds (b != 0).
long long RoundDiv(long long a, long long b) {
    // Works out floor((2a + b) / 2b). For 5 / 2 that is 12 / 4 = 3, and for -5 / 2 it is -8 / 4 =
    // -2, so both halves go upwards. The divisor is made positive first so that the sign test
    // below has to look at n alone.
    if (b < 0) a = -a, b = -b;
    const long long n = 2 * a + b, d = 2 * b;
    long long q = n / d;
    // C++ division cuts towards zero, which for a negative n is one too high unless it divides
    // evenly: -7 / 4 gives n = -10 and d = 8, cut to -1 and corrected to -2.
    if (n % d != 0 && n < 0) --q;
    return q;
}

int Sign(int v) { return v < 0 ? -1 : 1; }

// Takes corners in either order, with the right and bottom edges outside the rectangle: (10, 2, 4,
// 8) becomes x 4, y 2, 6 wide and 6 high. Equal edges give an empty rectangle, which callers test
// for.
QRect LogicalRect(int l, int t, int r, int b) {
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
    return QRect(l, t, r - l, b - t);
}

QString ToQ(std::string_view gbkText) { return QString::fromUtf8(gbk::ToUtf8(gbkText)); }

// Laid-out texts by font and text. Grids draw the same few texts over and
// over; laying a text out costs far more than drawing it. One cache per thread,
// as laid-out text may not be shared between threads.
struct CachedText {
    QString text;
    int width = 0;
    // The text shaped once, when it is laid out: its width comes from the same
    // shaping, where measuring it and preparing its drawing shaped it once each
    // (ten thousand new plates at a map view's first redraw).
    QList<QGlyphRun> glyphs;
    // What an end ellipsis made of the text for the last room asked (the text
    // itself when it fits): a cell keeps its width from paint to paint, and
    // finding the cut measures the text once per character dropped.
    bool elidedKnown = false;
    int elidedRoom = 0;
    const CachedText* elided = nullptr;
    // Where the smoothed glyphs put ink, from the line's top-left corner: a part of
    // a pixel may lie past the advance, which a clip must then cut.
    bool inkKnown = false;
    QRect ink;
};

struct TextKey {
    std::uint64_t font;
    QString text;
    bool operator==(const TextKey& o) const { return font == o.font && text == o.text; }
};
struct TextKeyHash {
    std::size_t operator()(const TextKey& k) const { return qHash(k.text) ^ (k.font * 0x9E3779B97F4A7C15ull); }
};

// The same entries found by the GBK bytes callers pass, so that a text drawn
// again is not converted to UTF-16 again before it is looked up.
struct GbkKeyView {
    std::uint64_t font;
    std::string_view bytes;
};
struct GbkKey {
    std::uint64_t font;
    std::string bytes;
};
// Hashes the owning key through the view, so both forms of the same font and bytes give the same
// value. Together with is_transparent this lets find take a view, without building a std::string
// for each text drawn.
struct GbkKeyHash {
    using is_transparent = void;
    std::size_t operator()(const GbkKeyView& k) const {
        return std::hash<std::string_view>()(k.bytes) ^ (k.font * 0x9E3779B97F4A7C15ull);
    }
    std::size_t operator()(const GbkKey& k) const { return (*this)(GbkKeyView{k.font, k.bytes}); }
};
struct GbkKeyEqual {
    using is_transparent = void;
    static GbkKeyView View(const GbkKeyView& k) { return k; }
    static GbkKeyView View(const GbkKey& k) { return {k.font, k.bytes}; }
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
        const GbkKeyView x = View(a), y = View(b);
        return x.font == y.font && x.bytes == y.bytes;
    }
};

// Callers hold references and pointers to entries while more are added. That works because
// unordered_map does not move its elements when it grows and a deque does not move them on
// emplace_back; a vector here would leave those pointers dangling.
struct TextCaches {
    std::unordered_map<TextKey, CachedText, TextKeyHash> laid;
    std::unordered_map<GbkKey, const CachedText*, GbkKeyHash, GbkKeyEqual> byGbk;  // into laid
    // With reuse off: the entries of the current call, laid out afresh.
    std::deque<CachedText> fresh;
    bool reuse = true;
};
TextCaches& Caches() {
    thread_local TextCaches caches;
    return caches;
}

// Called when a text call starts, never during one: the entries a call holds
// stay valid. Entries point at each other, so the caches go together.
void TrimTextCache() {
    TextCaches& c = Caches();
    c.fresh.clear();
    // A full cache is emptied as a whole instead of losing its oldest entries. The byGbk map and
    // the elided fields point into laid, so dropping single entries would leave pointers to
    // nothing.
    if (c.laid.size() > 8192 || c.byGbk.size() > 8192) {
        c.byGbk.clear();
        c.laid.clear();
    }
}

// Shapes the text as one line and keeps its glyph runs and advance. The runs are read after the
// line has been moved, so their positions already include the baseline shift and drawing needs no
// further correction.
CachedText MakeLaidOut(const FontData& f, const QString& text) {
    CachedText entry;
    entry.text = text;
    QTextLayout layout(text, f.font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) {
        line.setLineWidth(1e7);  // one line, never broken
        line.setPosition(QPointF(0, 0));
    }
    layout.endLayout();
    if (line.isValid()) {
        // Every text sits on the font's own baseline. Chinese in a Latin face comes
        // from the CJK face, whose line is taller: laid out by that line, it sat
        // lower than the digits beside it and lost its lowest strokes in boxes as
        // high as the font (rows, fields), though its glyphs fit the font's cell.
        const int shift = qRound(f.ascent - line.ascent());
        // The line is raised, not lowered: with a font ascent of 12 and a line ascent of 15 the
        // shift is -3, which puts the baseline back at 12 pixels below the top.
        if (shift < 0) line.setPosition(QPointF(0, shift));
        // The advance of the same shaping as the font metrics' (rounded as they round).
        entry.width = qRound(line.horizontalAdvance());
        entry.glyphs = layout.glyphRuns();
    }
    return entry;
}

// The key pairs the font's serial with the text, so the same words in two fonts are two entries.
// The reference stays good until the caches are trimmed or, for a fresh entry, until the fresh
// list is cleared.
const CachedText& LaidOut(const FontData& f, const QString& text) {
    TextCaches& c = Caches();
    if (!c.reuse) return c.fresh.emplace_back(MakeLaidOut(f, text));
    TextKey key{f.serial, text};
    auto it = c.laid.find(key);
    if (it != c.laid.end()) return it->second;
    return c.laid.emplace(std::move(key), MakeLaidOut(f, text)).first->second;
}

}  // namespace

void gdi::SetTextReuse(bool on) {
    // What is kept stays: turned on again, the calls find what they left before.
    TextCaches& c = Caches();
    c.reuse = on;
    c.fresh.clear();
}

namespace {

const CachedText& LaidOut(const FontData& f, std::string_view gbkText) {
    TextCaches& c = Caches();
    // With reuse off the entry lives in the fresh list and is soon cleared, so no pointer to it
    // may be put into byGbk.
    if (!c.reuse) return LaidOut(f, ToQ(gbkText));
    auto it = c.byGbk.find(GbkKeyView{f.serial, gbkText});
    if (it != c.byGbk.end()) return *it->second;
    const CachedText& laid = LaidOut(f, ToQ(gbkText));
    c.byGbk.emplace(GbkKey{f.serial, std::string(gbkText)}, &laid);
    return laid;
}

// Measured on first demand and then remembered in the entry, hence the cast. The bounding
// rectangle is given relative to the baseline; adding the ascent makes it relative to the line's
// top-left corner, the point DrawLaidLines places.
QRect InkOf(const FontData& f, const CachedText& cached) {
    auto& c = const_cast<CachedText&>(cached);
    if (!c.inkKnown) {
        c.ink = c.text.isEmpty() ? QRect() : QFontMetrics(f.font).boundingRect(c.text).translated(0, f.ascent);
        c.inkKnown = true;
    }
    return c.ink;
}

// Draws a laid-out text with its top-left corner at pos.
void DrawLaidOut(QPainter* p, const FontData&, const CachedText& cached, QPoint topLeft) {
    // The origin is the line's top-left corner, not its baseline, because the glyph positions
    // taken from the layout already count from the top of the line.
    for (const QGlyphRun& run : cached.glyphs) p->drawGlyphRun(QPointF(topLeft), run);
}

// The on/off lengths of the original's one-pixel dashed pens.
std::vector<int> DashPattern(int style) {
    // The lengths alternate between drawn and left out, beginning with drawn. An empty list means
    // a solid line, so ThinLine and MakePen need no other test for dashes.
    switch (style) {
    case PS_DASH: return {18, 6};
    case PS_DOT: return {3, 3};
    case PS_DASHDOT: return {9, 6, 3, 6};
    case PS_DASHDOTDOT: return {9, 3, 3, 3, 3, 3};
    default: return {};
    }
}

}  // namespace

// Holds what a DC needs between calls. The part that SaveDC copies sits in st; the surface, the
// selected bitmap, the window and the painter lie outside it and are not touched by RestoreDC.
struct CDC::Impl : DCPainterOwner {
    CDC* owner = nullptr;
    // Shared with the window or bitmap it came from, so the picture lives on while a DC still
    // refers to it. Several DCs may hold one surface, which is why the surface records whose
    // painter is open on it.
    std::shared_ptr<Surface> surface;
    HBITMAP hBitmap = nullptr;
    HWND window = nullptr;
    bool windowDC = false;
    bool paintDC = false;
    std::optional<QRegion> base;  // a paint DC's update region, device coordinates
    DCState st;
    std::vector<DCState> saved;
    QPainter painter;
    // Set by whatever changes the clip, the brush origin or smoothing; P() then sets the painter
    // up again before the next use. A setter that forgets it would leave the open painter drawing
    // with the old values.
    bool painterDirty = true;
    // A printer page: its text goes to the page's sink instead, so that it stays
    // text on paper; and the resolution the page was made for.
    gdi::PrinterTextSink* textSink = nullptr;
    int logPixels = 96;
    // A printer's page, known from the DC's creation on.
    std::optional<gdi::PrinterPage> printerPage;
    // The selected font realised at its height in device pixels, for mappings
    // that scale; a few kept, as printing switches between two or three fonts.
    struct ScaledFont {
        std::uint64_t serial;
        QPoint windowExt, viewportExt;
        std::unique_ptr<FontData> font;
    };
    // Mutable because DevFont is const and fills the list while text is merely being measured. The
    // fonts sit behind unique_ptr, so a reference handed out survives when the vector grows or
    // shifts.
    mutable std::vector<ScaledFont> scaledFonts;

    // Hands text to the printer page; FALSE when this DC paints its own text.
    bool SinkText(QPainter* p, const FontData& f, const QString& text, QPoint topLeft) {
        if (textSink == nullptr) return false;
        gdi::PrinterTextItem item;
        item.transform = p->transform();
        // The sink gets the painter's own clip and transform with the text, so rotation by an
        // escapement and clipping to a box apply on paper as well.
        if (p->hasClipping()) item.clip = p->clipRegion();
        item.font = f.font;
        item.color = p->pen().color();
        item.baseline = QPointF(topLeft.x(), topLeft.y() + f.ascent);
        item.text = text;
        textSink->AddText(std::move(item));
        return true;
    }

    // The surface may outlive this DC, so its painterOwner must not keep pointing at an object
    // that is gone.
    ~Impl() { EndPainter(); }

    // Ends the painter and gives up the surface, but leaves the surface attached; the next P()
    // opens the painter again and, because of the dirty flag, sets it up afresh. The owner is
    // cleared only if it is this DC, as another one may have taken the surface since.
    void EndPainter() override {
        if (painter.isActive()) painter.end();
        if (surface && surface->painterOwner == this) surface->painterOwner = nullptr;
        painterDirty = true;
    }

    // The mapping is a plain shift in MM_TEXT and wherever the extents are
    // equal; that case keeps to integer additions.
    bool Shift() const { return st.windowExt == st.viewportExt; }
    // With a window extent of 254 and a viewport extent of 96, as in the metric modes at 96 pixels
    // an inch, x = 127 becomes 127 * 96 / 254 = 48. The product is taken in 64 bits so that large
    // coordinates do not overflow, and RoundDiv rounds to the nearest pixel.
    int DX(int x) const {
        if (Shift()) return x + st.viewportOrg.x() - st.windowOrg.x();
        return st.viewportOrg.x() + static_cast<int>(RoundDiv(static_cast<long long>(x - st.windowOrg.x()) *
                                                                  st.viewportExt.x(), st.windowExt.x()));
    }
    int DY(int y) const {
        if (Shift()) return y + st.viewportOrg.y() - st.windowOrg.y();
        return st.viewportOrg.y() + static_cast<int>(RoundDiv(static_cast<long long>(y - st.windowOrg.y()) *
                                                                  st.viewportExt.y(), st.windowExt.y()));
    }
    // The reverse of DX, with the two extents changing places. After scaling the round trip need
    // not give the same number back, since several logical units may fall on one pixel.
    int LX(int x) const {
        if (Shift()) return x - st.viewportOrg.x() + st.windowOrg.x();
        return st.windowOrg.x() + static_cast<int>(RoundDiv(static_cast<long long>(x - st.viewportOrg.x()) *
                                                                st.windowExt.x(), st.viewportExt.x()));
    }
    int LY(int y) const {
        if (Shift()) return y - st.viewportOrg.y() + st.windowOrg.y();
        return st.windowOrg.y() + static_cast<int>(RoundDiv(static_cast<long long>(y - st.viewportOrg.y()) *
                                                                st.windowExt.y(), st.viewportExt.y()));
    }
    QPoint ToDev(int x, int y) const { return QPoint(DX(x), DY(y)); }
    QPoint ToDev(QPoint p) const { return ToDev(p.x(), p.y()); }
    // A logical rectangle's corners mapped, then put in order: a flipped axis
    // turns it over.
    QRect DevRect(int l, int t, int r, int b) const { return LogicalRect(DX(l), DY(t), DX(r), DY(b)); }
    QRect DevRect(const RECT& r) const { return DevRect(r.left, r.top, r.right, r.bottom); }
    // Lengths, signs dropped.
    int DevW(int n) const {
        // A length has no origin and no direction, so only the ratio of the extents counts, and
        // both are taken without sign. In the modes whose y axis points up a height therefore
        // still comes out positive.
        return Shift() ? n : static_cast<int>(RoundDiv(static_cast<long long>(n) * std::abs(st.viewportExt.x()), std::abs(st.windowExt.x())));
    }
    int DevH(int n) const {
        return Shift() ? n : static_cast<int>(RoundDiv(static_cast<long long>(n) * std::abs(st.viewportExt.y()), std::abs(st.windowExt.y())));
    }
    int LogW(int n) const {
        return Shift() ? n : static_cast<int>(RoundDiv(static_cast<long long>(n) * std::abs(st.windowExt.x()), std::abs(st.viewportExt.x())));
    }
    int LogH(int n) const {
        return Shift() ? n : static_cast<int>(RoundDiv(static_cast<long long>(n) * std::abs(st.windowExt.y()), std::abs(st.viewportExt.y())));
    }
    // A pen's width in pixels: the stock pens and width 0 are one pixel whatever
    // the mapping, other widths are logical units.
    int PenWidth() const {
        if (st.pen.stock || st.pen.width <= 0) return 1;
        // A thin logical width may round to nothing under a shrinking map; at least one pixel is
        // kept so that the line does not vanish.
        return std::max(1, DevW(st.pen.width));
    }

    // The result lies inside the picture, which the pixel loops rely on: a point this region
    // contains can be written through scanLine without a further range check. Without a surface it
    // is empty.
    QRegion Clip() const {
        if (!surface) return QRegion();
        QRegion r(surface->image.rect());
        if (base) r &= *base;
        if (st.clip) r &= *st.clip;
        return r;
    }

    // The painter on this DC's surface, set to its clip and origin.
    QPainter* P() {
        if (!surface) return nullptr;
        // One picture can have one active painter, so another DC that has it open is made to let
        // go before this one begins. If the painter is still open from the last call it is simply
        // used again.
        if (surface->painterOwner != this || !painter.isActive()) {
            surface->Release();
            if (!painter.begin(&surface->image)) return nullptr;
            surface->painterOwner = this;
            painterDirty = true;
        }
        if (painterDirty) {
            // The painter works in device pixels: every call maps its own
            // coordinates, with the mapping's rounding.
            painter.resetTransform();
            painter.setClipRegion(Clip());
            painter.setRenderHint(QPainter::Antialiasing, st.antialias);
            painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
            painter.setBrushOrigin(st.brushOrg);
            painterDirty = false;
        }
        // Set on each call and not just when dirty, because the fills and shapes change the
        // composition mode of the open painter and do not put it back.
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        return &painter;
    }

    // For direct pixel work: no painter may be active on the surface.
    QImage* Pixels() {
        if (!surface) return nullptr;
        surface->Release();
        return &surface->image;
    }

    // Wide pens get round ends and joins and are drawn solid; the dash patterns apply to one-pixel
    // pens alone.
    QPen MakePen() const {
        if (st.pen.style == PS_NULL) return QPen(Qt::NoPen);
        QPen p(gdi::ToQColor(st.pen.color));
        const int w = PenWidth();
        p.setWidth(w);
        if (w > 1) {
            p.setCapStyle(Qt::RoundCap);
            p.setJoinStyle(Qt::RoundJoin);
        } else {
            p.setCapStyle(Qt::SquareCap);
            p.setJoinStyle(Qt::MiterJoin);
            const std::vector<int> dash = DashPattern(st.pen.style);
            if (!dash.empty()) {
                // Qt counts dash lengths in pen widths. The pen is one pixel wide here, so the
                // numbers of DashPattern are pixels.
                QList<qreal> q;
                for (int v : dash) q << v;
                p.setDashPattern(q);
            }
        }
        return p;
    }

    QBrush MakeBrush(const BrushData& b) const {
        switch (b.style) {
        case BS_NULL: return QBrush(Qt::NoBrush);
        case BS_HATCHED: {
            static const Qt::BrushStyle kHatch[] = {Qt::HorPattern, Qt::VerPattern, Qt::FDiagPattern,
                                                    Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
            return QBrush(gdi::ToQColor(b.color), kHatch[std::clamp(b.hatch, 0, 5)]);
        }
        case BS_PATTERN: return b.pattern.isNull() ? QBrush(Qt::NoBrush) : QBrush(b.pattern);
        default: return QBrush(gdi::ToQColor(b.color));
        }
    }

    // The brush colour at a device pixel, for PATCOPY / PATINVERT.
    QRgb BrushPixel(const BrushData& b, int x, int y) const {
        if (b.style == BS_PATTERN && !b.pattern.isNull()) {
            const int w = b.pattern.width(), h = b.pattern.height();
            // The remainder of a negative number is negative in C++, so the width is added and the
            // remainder taken again. For w = 8, x = 3 and an origin at 5, -2 becomes 6, a column
            // inside the pattern.
            const int px = ((x - st.brushOrg.x()) % w + w) % w, py = ((y - st.brushOrg.y()) % h + h) % h;
            return b.pattern.pixel(px, py);
        }
        return gdi::ToQRgb(b.color);
    }

    // Fills a device rectangle with a brush through the painter and the clip. Under an opaque
    // background mode the gaps of a hatch take the background colour, so that is laid down first;
    // in transparent mode what was there shows between the lines.
    void FillBrushRect(const QRect& device, const BrushData& b) {
        if (b.style == BS_NULL || device.isEmpty()) return;
        QPainter* p = P();
        if (!p) return;
        if (b.style == BS_HATCHED && st.bkMode == OPAQUE) p->fillRect(device, gdi::ToQColor(st.bkColor));
        if (b.style == BS_SOLID) {
            // Source mode replaces the pixels as they are instead of blending with them, so on a
            // picture with an alpha channel the filled area becomes opaque too.
            p->setCompositionMode(QPainter::CompositionMode_Source);
            p->fillRect(device, gdi::ToQColor(b.color));
        } else {
            p->fillRect(device, MakeBrush(b));
        }
    }

    // One pixel of a one-pixel pen, through the mix mode and the clip.
    void PenPixel(QImage& img, const QRegion& clip, int dx, int dy, QRgb color) {
        // This test also keeps the row access below inside the picture, as the region comes from
        // Clip().
        if (!clip.contains(QPoint(dx, dy))) return;
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(dy));
        row[dx] = Rop2(st.rop2, color, row[dx]);
    }

    // A one-pixel line from a to b (device), the end point left out, as the
    // original draws it.
    void ThinLine(QPoint a, QPoint b) {
        if (a == b || st.pen.style == PS_NULL || !surface) return;
        const std::vector<int> dash = DashPattern(st.pen.style);
        const bool straight = a.x() == b.x() || a.y() == b.y();
        // A plain solid line along an axis is a filled strip one pixel thick, which the painter
        // does quickly. Dashes, slopes and mix modes need the pixel loop further down.
        if (straight && dash.empty() && st.rop2 == R2_COPYPEN) {
            QRect r;
            // The end point is left out in both directions. From x = 2 to 6 the strip covers 2 to
            // 5; from 6 back to 2 it starts at 3 and covers 3 to 6, hence the + 1.
            if (a.y() == b.y()) r = a.x() < b.x() ? QRect(a.x(), a.y(), b.x() - a.x(), 1) : QRect(b.x() + 1, a.y(), a.x() - b.x(), 1);
            else r = a.y() < b.y() ? QRect(a.x(), a.y(), 1, b.y() - a.y()) : QRect(a.x(), b.y() + 1, 1, a.y() - b.y());
            QPainter* p = P();
            if (!p) return;
            p->setCompositionMode(QPainter::CompositionMode_Source);
            p->fillRect(r, gdi::ToQColor(st.pen.color));
            return;
        }
        // The clip is taken once for the whole line, and Pixels() closes the painter before the
        // rows are written directly.
        const QRegion clip = Clip();
        QImage* img = Pixels();
        int x0 = a.x(), y0 = a.y();
        const int x1 = b.x(), y1 = b.y();
        const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
        const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
        // Bresenham's method, with dy held negative. From (0,0) to (3,1) the error starts at 3 - 1
        // = 2; the loop sets (0,0), (1,0) and (2,1) and stops on reaching (3,1), so the end point
        // stays undrawn.
        int err = dx + dy;
        const QRgb color = gdi::ToQRgb(st.pen.color);
        int dashTotal = 0;
        for (int v : dash) dashTotal += v;
        for (int i = 0; !(x0 == x1 && y0 == y1); ++i) {
            bool on = true;
            if (dashTotal > 0) {
                // Finds which stretch of the pattern pixel i falls in; even ones are drawn. For
                // {9, 6, 3, 6}, i = 10 leaves 1 in stretch 1, a gap, and i = 16 leaves 1 in
                // stretch 2, the short dash. The count starts at 0 for each call, so the pattern
                // begins anew at every corner of a polyline.
                int pos = i % dashTotal, k = 0;
                while (pos >= dash[static_cast<std::size_t>(k)]) pos -= dash[static_cast<std::size_t>(k++)];
                on = (k % 2) == 0;
            }
            if (on) PenPixel(*img, clip, x0, y0, color);
            const int e2 = 2 * err;
            if (e2 >= dy) err += dy, x0 += sx;
            if (e2 <= dx) err += dx, y0 += sy;
        }
    }

    // Shapes through QPainter with the mix mode of the pen.
    QPainter* ShapePainter() {
        QPainter* p = P();
        if (!p) return nullptr;
        switch (st.rop2) {
        case R2_XORPEN: p->setCompositionMode(QPainter::RasterOp_SourceXorDestination); break;
        case R2_NOT: p->setCompositionMode(QPainter::RasterOp_NotDestination); break;
        case R2_NOTXORPEN: p->setCompositionMode(QPainter::RasterOp_NotSourceXorDestination); break;
        default: break;
        }
        return p;
    }
    // Raster operations also flip the alpha byte; a 32-bit bitmap of the original
    // has none, so it is put back.
    void FixAlpha(const QRect& device) {
        // A plain copy pen leaves the alpha byte in order, and formats other than RGB32 are left
        // alone, since there the byte may carry real transparency. The 64 pixels added around the
        // shape take in what a wide pen paints outside it.
        if (st.rop2 == R2_COPYPEN || !surface || surface->image.format() != QImage::Format_RGB32) return;
        // Only inside the clip: what lies outside it may be someone else's pixels.
        const QRegion area = Clip() & QRegion(device.adjusted(-64, -64, 64, 64));
        QImage* img = Pixels();
        for (const QRect& r : area) {
            for (int y = r.top(); y <= r.bottom(); ++y) {
                auto* row = reinterpret_cast<QRgb*>(img->scanLine(y));
                for (int x = r.left(); x <= r.right(); ++x) row[x] |= 0xFF000000;
            }
        }
    }

    const FontData& Font() const { return st.hFont ? st.font : *gdi::DefaultFont(); }

    // The font as drawn: its height and width are logical units.
    const FontData& DevFont() const {
        // Gives the font as it is when nothing scales or when it has neither height nor width set;
        // otherwise it looks for a realised copy made for the same font and the same extents. The
        // extents are part of the match because one font needs another pixel size under each
        // mapping.
        const FontData& f = Font();
        if (Shift() || (f.lf.lfHeight == 0 && f.lf.lfWidth == 0)) return f;
        for (const ScaledFont& s : scaledFonts) {
            if (s.serial == f.serial && s.windowExt == st.windowExt && s.viewportExt == st.viewportExt) return *s.font;
        }
        auto scaled = std::make_unique<FontData>(f);
        // The sign is kept because it tells cell height from character height, and zero is kept
        // because it asks for the default. Other sizes do not shrink below 1: -12 with extents 96
        // over 72 gives -16.
        auto scale = [](int v, int num, int den) {
            if (v == 0) return 0;
            const int n = static_cast<int>(RoundDiv(static_cast<long long>(std::abs(v)) * std::abs(num), std::abs(den)));
            return Sign(v) * std::max(1, n);
        };
        scaled->lf.lfHeight = scale(f.lf.lfHeight, st.viewportExt.y(), st.windowExt.y());
        scaled->lf.lfWidth = scale(f.lf.lfWidth, st.viewportExt.x(), st.windowExt.x());
        gdi::RealizeFont(*scaled);
        // The oldest copy makes room for the new one. A reference to a scaled font should
        // therefore not be kept across calls that change the mapping or the font.
        if (scaledFonts.size() >= 8) scaledFonts.erase(scaledFonts.begin());
        scaledFonts.push_back({f.serial, st.windowExt, st.viewportExt, std::move(scaled)});
        return *scaledFonts.back().font;
    }

    // The source picture of a transfer (sr: device pixels of the source, in
    // order), scaled by nearest neighbour (or smoothly in HALFTONE mode) to the
    // destination size, and mirrored as asked.
    static QImage SourceBlock(Impl* s, const QRect& sr, int dw, int dh, bool mirrorX, bool mirrorY, bool smooth) {
        // Builds a picture of exactly the destination's size, so callers can index it by the
        // offset from the destination's corner. Places with no source pixel under them keep the
        // zero of the initial fill in the nearest-neighbour case.
        if (!s || !s->surface) return QImage();
        const QImage& simg = s->surface->image;
        QImage block(dw, dh, QImage::Format_ARGB32_Premultiplied);
        block.fill(0);
        if (sr.isEmpty() || dw <= 0 || dh <= 0) return block;
        if (smooth) {
            QImage part = simg.copy(sr).scaled(dw, dh, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            block = part.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        } else {
            for (int y = 0; y < dh; ++y) {
                // Maps a destination row back to a source row, rounding down. With 3 source rows
                // spread over 6, row 5 gives 5 * 3 / 6 = 2, the last one. The product is made in
                // 64 bits before the division.
                const int syy = sr.top() + static_cast<int>(static_cast<long long>(y) * sr.height() / dh);
                if (syy < 0 || syy >= simg.height()) continue;
                const auto* srow = reinterpret_cast<const QRgb*>(simg.constScanLine(syy));
                auto* drow = reinterpret_cast<QRgb*>(block.scanLine(y));
                for (int x = 0; x < dw; ++x) {
                    const int sxx = sr.left() + static_cast<int>(static_cast<long long>(x) * sr.width() / dw);
                    if (sxx < 0 || sxx >= simg.width()) continue;
                    drow[x] = srow[sxx];
                }
            }
        }
        if (mirrorX || mirrorY) block = block.mirrored(mirrorX, mirrorY);
        return block;
    }

    // Visits every pixel of a device rectangle inside the clip.
    template <class F>
    void ForEachPixel(const QRect& device, F f) {
        // Calls f with the device position, the offset from the rectangle's own corner, and the
        // old pixel, and stores what f returns. The offsets count from the unclipped rectangle, so
        // a partly hidden picture does not slide when its left edge is cut off.
        const QRegion area = Clip() & QRegion(device);
        if (area.isEmpty()) return;
        QImage* img = Pixels();
        const QPoint origin = device.topLeft();
        for (const QRect& r : area) {
            for (int y = r.top(); y <= r.bottom(); ++y) {
                auto* row = reinterpret_cast<QRgb*>(img->scanLine(y));
                for (int x = r.left(); x <= r.right(); ++x) row[x] = f(x, y, x - origin.x(), y - origin.y(), row[x]);
            }
        }
    }

    void AfterWindowDraw();
};

void CDC::Impl::AfterWindowDraw() {}

// ---------------------------------------------------------------- life

CDC::CDC() : m_pImpl(std::make_unique<Impl>()) {
    m_pImpl->owner = this;
    // A DC handle is the address of the object itself, which is why the handle functions at the
    // end can call members on it directly.
    m_hDC = this;
    // A new DC begins with a black pen and a white brush. It has no surface yet, so drawing has
    // nowhere to go until a bitmap is selected or a window attached.
    SelectObject(GetStockObject(BLACK_PEN));
    SelectObject(GetStockObject(WHITE_BRUSH));
}

CDC::~CDC() {
    Impl* d = m_pImpl.get();
    // The painter must be finished before the window is asked to show what it drew. Widgets may be
    // touched on the UI thread alone, so a DC deleted on another thread asks for no repaint here.
    d->EndPainter();
    if (d->windowDC && !d->paintDC && IsUiThread()) {
        // What a window DC drew shows at the next repaint.
        if (CWnd* w = CWnd::FromHandle(d->window)) {
            if (QWidget* widget = WidgetOf(w)) widget->update(w->LayerImpl()->ClientRectInWidget());
        }
    }
}

// Turns this into a memory DC without a picture; the DC passed in is not looked at. Clearing
// windowDC keeps the destructor from repainting a window this DC was attached to earlier. Pen,
// brush, font and the other state are kept.
BOOL CDC::CreateCompatibleDC(CDC*) {
    Impl* d = m_pImpl.get();
    d->EndPainter();
    d->surface.reset();
    d->hBitmap = nullptr;
    d->windowDC = false;
    return TRUE;
}

BOOL CDC::DeleteDC() {
    Impl* d = m_pImpl.get();
    d->EndPainter();
    d->surface.reset();
    d->hBitmap = nullptr;
    return TRUE;
}

void CDC::AttachToWindow(CWnd* pWnd, bool paint) {
    Impl* d = m_pImpl.get();
    if (pWnd == nullptr || pWnd->LayerImpl() == nullptr) return;
    CWnd::Impl* w = pWnd->LayerImpl();
    // Has to be read before EnsureBackBuffer, which leaves the window with a buffer and so hides
    // whether this is its first use.
    const bool fresh = !w->back;
    w->EnsureBackBuffer();
    // Drawn into outside painting while its children cover it: seen by nobody.
    if (fresh && !paint) w->CheckCoveredPicture();
    // The painter is still open on the old surface, and EndPainter clears that surface's owner, so
    // this must come before the surface is replaced.
    d->EndPainter();
    d->surface = w->back;
    d->window = pWnd->m_hWnd;
    d->windowDC = true;
    d->paintDC = paint;
    // During a paint event drawing is held to the region being painted. A paint DC made outside
    // one gets no such limit.
    if (paint && w->inPaint) d->base = w->paintRegion;
}

// ---------------------------------------------------------------- selection

HGDIOBJ CDC::SelectObject(HGDIOBJ h) {
    // Replaces the object of the same kind and returns the previous handle, so callers can put it
    // back. A null handle changes nothing and returns null.
    Impl* d = m_pImpl.get();
    if (h == nullptr) return nullptr;
    switch (h->kind) {
    case GdiKind::Pen: {
        HGDIOBJ old = d->st.hPen;
        d->st.hPen = h;
        d->st.pen = *static_cast<PenData*>(h);
        return old;
    }
    case GdiKind::Brush: {
        HGDIOBJ old = d->st.hBrush;
        d->st.hBrush = h;
        d->st.brush = *static_cast<BrushData*>(h);
        return old;
    }
    case GdiKind::Font: {
        // With no font selected the system font is reported as the old one, so a caller that puts
        // the old font back gets a valid handle and not null.
        HGDIOBJ old = d->st.hFont ? d->st.hFont : GetStockObject(SYSTEM_FONT);
        d->st.hFont = h;
        d->st.font = *static_cast<FontData*>(h);
        return old;
    }
    case GdiKind::Bitmap: {
        HGDIOBJ old = d->hBitmap;
        // Closing comes first, while surface still names the old picture: the painter is open on
        // that picture, and its owner mark has to be cleared there.
        d->EndPainter();
        d->hBitmap = h;
        d->surface = static_cast<BitmapData*>(h)->surface;
        d->painterDirty = true;
        return old;
    }
    case GdiKind::Region: {
        // A region is no lasting selection: its shape is copied into the clip and there is no
        // earlier handle to return.
        SelectClipRgn(CRgn::FromHandle(h));
        return nullptr;
    }
    default: return nullptr;
    }
}

CPen* CDC::SelectObject(CPen* p) { return p ? CPen::FromHandle(SelectObject(p->m_hObject)) : nullptr; }
CBrush* CDC::SelectObject(CBrush* b) { return b ? CBrush::FromHandle(SelectObject(b->m_hObject)) : nullptr; }
CFont* CDC::SelectObject(CFont* f) { return f ? CFont::FromHandle(SelectObject(f->m_hObject)) : nullptr; }
CBitmap* CDC::SelectObject(CBitmap* b) { return b ? CBitmap::FromHandle(SelectObject(b->m_hObject)) : nullptr; }
int CDC::SelectObject(CRgn* r) { return SelectClipRgn(r); }

CGdiObject* CDC::SelectStockObject(int nIndex) {
    HGDIOBJ h = GetStockObject(nIndex);
    if (!h) return nullptr;
    // The previous object is wrapped by the kind of the new one, which is the same kind, as
    // selection replaces like with like.
    HGDIOBJ old = SelectObject(h);
    switch (h->kind) {
    case GdiKind::Pen: return CPen::FromHandle(old);
    case GdiKind::Brush: return CBrush::FromHandle(old);
    case GdiKind::Font: return CFont::FromHandle(old);
    default: return nullptr;
    }
}

CPen* CDC::GetCurrentPen() const { return CPen::FromHandle(m_pImpl->st.hPen); }
CBrush* CDC::GetCurrentBrush() const { return CBrush::FromHandle(m_pImpl->st.hBrush); }
CFont* CDC::GetCurrentFont() const {
    return CFont::FromHandle(m_pImpl->st.hFont ? m_pImpl->st.hFont : GetStockObject(SYSTEM_FONT));
}
CBitmap* CDC::GetCurrentBitmap() const { return CBitmap::FromHandle(m_pImpl->hBitmap); }

// Returns the depth after saving, counted from 1, which RestoreDC takes as an absolute level. The
// selected bitmap is not part of what is saved.
int CDC::SaveDC() {
    m_pImpl->saved.push_back(m_pImpl->st);
    return static_cast<int>(m_pImpl->saved.size());
}

BOOL CDC::RestoreDC(int nSavedDC) {
    Impl* d = m_pImpl.get();
    const int n = static_cast<int>(d->saved.size());
    // A negative number counts back from the latest save, a positive one names a level. After
    // three saves, -1 gives index 2 and leaves two levels, while 1 gives index 0 and leaves none.
    // Zero gives -1 and is refused.
    const int index = nSavedDC < 0 ? n + nSavedDC : nSavedDC - 1;
    if (index < 0 || index >= n) return FALSE;
    d->st = d->saved[static_cast<std::size_t>(index)];
    d->saved.resize(static_cast<std::size_t>(index));
    // The restored state may have another clip, brush origin or smoothing than the open painter
    // was set up with.
    d->painterDirty = true;
    return TRUE;
}

// ---------------------------------------------------------------- attributes

COLORREF CDC::SetTextColor(COLORREF c) { return std::exchange(m_pImpl->st.textColor, c & 0x00FFFFFF); }
COLORREF CDC::GetTextColor() const { return m_pImpl->st.textColor; }
// The top byte is dropped from the colour, as in SetTextColor, so what the getters return is a
// plain 24-bit colour. Like the setters around it, this returns the previous value for putting
// back.
COLORREF CDC::SetBkColor(COLORREF c) { return std::exchange(m_pImpl->st.bkColor, c & 0x00FFFFFF); }
COLORREF CDC::GetBkColor() const { return m_pImpl->st.bkColor; }
int CDC::SetBkMode(int m) { return std::exchange(m_pImpl->st.bkMode, m); }
int CDC::GetBkMode() const { return m_pImpl->st.bkMode; }
int CDC::SetROP2(int m) { return std::exchange(m_pImpl->st.rop2, m); }
int CDC::GetROP2() const { return m_pImpl->st.rop2; }
int CDC::SetStretchBltMode(int m) { return std::exchange(m_pImpl->st.stretchMode, m); }
int CDC::GetStretchBltMode() const { return m_pImpl->st.stretchMode; }
int CDC::SetPolyFillMode(int m) { return std::exchange(m_pImpl->st.polyFill, m); }
UINT CDC::SetTextAlign(UINT f) { return std::exchange(m_pImpl->st.textAlign, f); }
UINT CDC::GetTextAlign() const { return m_pImpl->st.textAlign; }

namespace {
// Units per inch of the fixed map modes; y grows upwards in all of them.
int UnitsPerInch(int mode) {
    // The number becomes the window extent, set against the pixels of one inch. MM_LOMETRIC counts
    // tenths of a millimetre, and an inch of 25.4 mm has 254 of them. Zero stands for modes
    // without a fixed unit.
    switch (mode) {
    case MM_LOMETRIC: case MM_ISOTROPIC: return 254;
    case MM_HIMETRIC: return 2540;
    case MM_LOENGLISH: return 100;
    case MM_HIENGLISH: return 1000;
    case MM_TWIPS: return 1440;
    default: return 0;
    }
}
}  // namespace

// Sets both extents to suit the mode and returns the previous mode, or 0 for one out of range.
// MM_ANISOTROPIC keeps the extents left by the mode before it, so a caller may start from a metric
// mode and then change them.
int CDC::SetMapMode(int m) {
    Impl* d = m_pImpl.get();
    if (m < MM_TEXT || m > MM_ANISOTROPIC) {
        CLog::LogString(0, "CDC::SetMapMode unknown mode " + std::to_string(m));
        return 0;
    }
    const int old = d->st.mapMode;
    // Choosing a free mode again keeps the extents it has.
    if (m == old && (m == MM_ISOTROPIC || m == MM_ANISOTROPIC)) return old;
    d->st.mapMode = m;
    if (m == MM_TEXT) {
        d->st.windowExt = d->st.viewportExt = QPoint(1, 1);
    } else if (m != MM_ANISOTROPIC) {
        // The device's pixels are square: one inch is LOGPIXELS pixels both ways.
        const int units = UnitsPerInch(m);
        d->st.windowExt = QPoint(units, units);
        // The minus sign turns the y axis to point up. At 96 pixels an inch MM_LOMETRIC gets
        // window (254, 254) and viewport (96, -96), so logical y = 254 lies 96 pixels above the
        // origin.
        d->st.viewportExt = QPoint(GetDeviceCaps(LOGPIXELSX), -GetDeviceCaps(LOGPIXELSY));
    }
    d->painterDirty = true;
    return old;
}
int CDC::GetMapMode() const { return m_pImpl->st.mapMode; }

namespace {
// The isotropic mode's rule: the viewport extent that would make a unit longer
// on one axis than on the other is shrunk to match, keeping its sign.
void FixIsotropic(QPoint& windowExt, QPoint& viewportExt) {
    // Compares the scales vx / wx and vy / wy by cross products, without dividing. Window 100 x
    // 100 with viewport 200 x 100 gives 20000 against 10000, so the x extent is cut to 100 and a
    // unit is equally long both ways.
    const long long wx = std::abs(windowExt.x()), wy = std::abs(windowExt.y());
    const long long vx = std::abs(viewportExt.x()), vy = std::abs(viewportExt.y());
    if (vx * wy > vy * wx) {
        const int n = static_cast<int>(RoundDiv(vy * wx, wy));
        viewportExt.setX(Sign(viewportExt.x()) * std::max(1, n));
    } else if (vx * wy < vy * wx) {
        const int n = static_cast<int>(RoundDiv(vx * wy, wx));
        viewportExt.setY(Sign(viewportExt.y()) * std::max(1, n));
    }
}
}  // namespace

// The extents can be set in the two free modes; in the others the current value is returned and
// nothing changes. A zero extent would later be divided by, so it is refused with (0, 0). In
// isotropic mode the viewport may be shrunk as a result, so set the window extent before the
// viewport extent.
CSize CDC::SetWindowExt(int cx, int cy) {
    Impl* d = m_pImpl.get();
    const CSize old(d->st.windowExt.x(), d->st.windowExt.y());
    if (cx == 0 || cy == 0) return CSize(0, 0);
    if (d->st.mapMode != MM_ISOTROPIC && d->st.mapMode != MM_ANISOTROPIC) return old;
    d->st.windowExt = QPoint(cx, cy);
    if (d->st.mapMode == MM_ISOTROPIC) FixIsotropic(d->st.windowExt, d->st.viewportExt);
    d->painterDirty = true;
    return old;
}
CSize CDC::GetWindowExt() const { return CSize(m_pImpl->st.windowExt.x(), m_pImpl->st.windowExt.y()); }

CSize CDC::SetViewportExt(int cx, int cy) {
    Impl* d = m_pImpl.get();
    const CSize old(d->st.viewportExt.x(), d->st.viewportExt.y());
    if (cx == 0 || cy == 0) return CSize(0, 0);
    if (d->st.mapMode != MM_ISOTROPIC && d->st.mapMode != MM_ANISOTROPIC) return old;
    d->st.viewportExt = QPoint(cx, cy);
    if (d->st.mapMode == MM_ISOTROPIC) FixIsotropic(d->st.windowExt, d->st.viewportExt);
    d->painterDirty = true;
    return old;
}
CSize CDC::GetViewportExt() const { return CSize(m_pImpl->st.viewportExt.x(), m_pImpl->st.viewportExt.y()); }

// Multiplies before dividing, in 64 bits, and cuts the fraction off: 100 scaled by 1 / 3 gives 33.
// The result goes through SetWindowExt, so its rules on map modes and zero extents hold here too.
CSize CDC::ScaleWindowExt(int xNum, int xDenom, int yNum, int yDenom) {
    if (xDenom == 0 || yDenom == 0) return CSize(0, 0);
    const CSize e = GetWindowExt();
    return SetWindowExt(static_cast<int>(static_cast<long long>(e.cx) * xNum / xDenom),
                        static_cast<int>(static_cast<long long>(e.cy) * yNum / yDenom));
}

CSize CDC::ScaleViewportExt(int xNum, int xDenom, int yNum, int yDenom) {
    if (xDenom == 0 || yDenom == 0) return CSize(0, 0);
    const CSize e = GetViewportExt();
    return SetViewportExt(static_cast<int>(static_cast<long long>(e.cx) * xNum / xDenom),
                          static_cast<int>(static_cast<long long>(e.cy) * yNum / yDenom));
}

CPoint CDC::SetViewportOrg(int x, int y) {
    const QPoint old = std::exchange(m_pImpl->st.viewportOrg, QPoint(x, y));
    m_pImpl->painterDirty = true;
    return CPoint(old.x(), old.y());
}
CPoint CDC::GetViewportOrg() const { return CPoint(m_pImpl->st.viewportOrg.x(), m_pImpl->st.viewportOrg.y()); }
CPoint CDC::OffsetViewportOrg(int w, int h) {
    // The old origin is read first because it serves both as the base of the move and as the
    // return value.
    const CPoint old = GetViewportOrg();
    SetViewportOrg(old.x + w, old.y + h);
    return old;
}
CPoint CDC::SetWindowOrg(int x, int y) {
    const QPoint old = std::exchange(m_pImpl->st.windowOrg, QPoint(x, y));
    m_pImpl->painterDirty = true;
    return CPoint(old.x(), old.y());
}
CPoint CDC::GetWindowOrg() const { return CPoint(m_pImpl->st.windowOrg.x(), m_pImpl->st.windowOrg.y()); }
CPoint CDC::OffsetWindowOrg(int w, int h) {
    const CPoint old = GetWindowOrg();
    SetWindowOrg(old.x + w, old.y + h);
    return old;
}
CPoint CDC::SetBrushOrg(int x, int y) {
    const QPoint old = std::exchange(m_pImpl->st.brushOrg, QPoint(x, y));
    m_pImpl->painterDirty = true;
    return CPoint(old.x(), old.y());
}
void CDC::SetAntialias(bool on) {
    m_pImpl->st.antialias = on;
    m_pImpl->painterDirty = true;
}

// A printer page answers from the figures it was created with; other DCs answer from their surface
// or, lacking one, from the screen's size. SetMapMode reads the resolution here, so a page's own
// dots per inch decide how large its metric units come out.
int CDC::GetDeviceCaps(int nIndex) const {
    const Impl* d = m_pImpl.get();
    if (const auto& page = d->printerPage) {
        switch (nIndex) {
        case TECHNOLOGY: return DT_RASPRINTER;
        case LOGPIXELSX: case LOGPIXELSY: return page->logPixels;
        case HORZRES: return page->pixels.width();
        case VERTRES: return page->pixels.height();
        case HORZSIZE: return page->printableMM.width();
        case VERTSIZE: return page->printableMM.height();
        case PHYSICALWIDTH: return page->paper.width();
        case PHYSICALHEIGHT: return page->paper.height();
        case PHYSICALOFFSETX: return page->offset.x();
        case PHYSICALOFFSETY: return page->offset.y();
        case BITSPIXEL: return 32;
        case PLANES: return 1;
        default: return 0;
        }
    }
    switch (nIndex) {
    case TECHNOLOGY: return DT_RASDISPLAY;
    case LOGPIXELSX: case LOGPIXELSY: return d->logPixels;
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case HORZRES: return d->surface ? d->surface->image.width() : GetSystemMetrics(SM_CXSCREEN);
    case VERTRES: return d->surface ? d->surface->image.height() : GetSystemMetrics(SM_CYSCREEN);
    // Converts pixels to millimetres through 25.4 mm an inch, with both sides times ten to stay in
    // whole numbers: 1920 pixels at 96 an inch give 1920 * 254 / 960 = 508.
    case HORZSIZE: return MulDiv(GetDeviceCaps(HORZRES), 254, d->logPixels * 10);
    case VERTSIZE: return MulDiv(GetDeviceCaps(VERTRES), 254, d->logPixels * 10);
    default: return 0;  // a screen has no paper
    }
}

void CDC::LPtoDP(LPPOINT p, int n) const {
    if (!p) return;
    for (int i = 0; i < n; ++i) p[i] = POINT{m_pImpl->DX(p[i].x), m_pImpl->DY(p[i].y)};
}

void CDC::DPtoLP(LPPOINT p, int n) const {
    if (!p) return;
    for (int i = 0; i < n; ++i) p[i] = POINT{m_pImpl->LX(p[i].x), m_pImpl->LY(p[i].y)};
}

// Rectangles map corner by corner and are not put in order: a flipped axis
// shows as right < left or bottom < top, as the caller may want to know.
void CDC::LPtoDP(LPRECT r) const {
    // The four numbers of a RECT are read as two points, left-top and right-bottom.
    if (r) LPtoDP(reinterpret_cast<LPPOINT>(r), 2);
}
void CDC::DPtoLP(LPRECT r) const {
    if (r) DPtoLP(reinterpret_cast<LPPOINT>(r), 2);
}
void CDC::LPtoDP(LPSIZE s) const {
    if (s) *s = SIZE{m_pImpl->DevW(s->cx), m_pImpl->DevH(s->cy)};
}
void CDC::DPtoLP(LPSIZE s) const {
    if (s) *s = SIZE{m_pImpl->LogW(s->cx), m_pImpl->LogH(s->cy)};
}

// ---------------------------------------------------------------- clipping

namespace {
int KindOf(const QRegion& r) { return r.isEmpty() ? NULLREGION : r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION; }
}  // namespace

// The region is taken as device pixels and is not mapped, unlike the rectangles of
// IntersectClipRect. No region together with RGN_COPY removes the clip; with another mode there is
// nothing to combine and the call fails. The answer describes the effective clip, which also
// counts the surface and the paint region.
int CDC::SelectClipRgn(CRgn* pRgn, int nMode) {
    Impl* d = m_pImpl.get();
    d->painterDirty = true;
    auto* rd = pRgn ? gdi::As<RegionData>(pRgn->m_hObject, GdiKind::Region) : nullptr;
    if (rd == nullptr) {
        if (nMode != RGN_COPY) return RGN_ERROR;
        d->st.clip.reset();
        return KindOf(d->Clip());
    }
    // Having no clip means the whole picture is open, so the combining modes start from its full
    // rectangle.
    QRegion cur = d->st.clip ? *d->st.clip : QRegion(d->surface ? d->surface->image.rect() : QRect());
    switch (nMode) {
    case RGN_AND: cur &= rd->region; break;
    case RGN_OR: cur |= rd->region; break;
    case RGN_XOR: cur ^= rd->region; break;
    case RGN_DIFF: cur -= rd->region; break;
    default: cur = rd->region; break;
    }
    d->st.clip = cur;
    return KindOf(d->Clip());
}

int CDC::IntersectClipRect(int x1, int y1, int x2, int y2) {
    Impl* d = m_pImpl.get();
    const QRegion r(d->DevRect(x1, y1, x2, y2));
    // Without an earlier clip the rectangle alone is stored, even if it reaches past the picture;
    // Clip() cuts it to the surface when it is used.
    d->st.clip = d->st.clip ? (*d->st.clip & r) : r;
    d->painterDirty = true;
    return KindOf(d->Clip());
}
int CDC::IntersectClipRect(LPCRECT r) { return r ? IntersectClipRect(r->left, r->top, r->right, r->bottom) : RGN_ERROR; }

int CDC::ExcludeClipRect(int x1, int y1, int x2, int y2) {
    Impl* d = m_pImpl.get();
    const QRegion r(d->DevRect(x1, y1, x2, y2));
    // Taking something away needs a real region to take it from, so a missing clip is first
    // replaced by the whole surface.
    QRegion cur = d->st.clip ? *d->st.clip : QRegion(d->surface ? d->surface->image.rect() : QRect());
    d->st.clip = cur - r;
    d->painterDirty = true;
    return KindOf(d->Clip());
}
int CDC::ExcludeClipRect(LPCRECT r) { return r ? ExcludeClipRect(r->left, r->top, r->right, r->bottom) : RGN_ERROR; }

int CDC::GetClipBox(LPRECT lpRect) const {
    if (!lpRect) return RGN_ERROR;
    const Impl* d = m_pImpl.get();
    const QRegion c = d->Clip();
    const QRect b = c.boundingRect();
    if (c.isEmpty()) {
        *lpRect = RECT{0, 0, 0, 0};
    } else {
        // The far edges are computed as left + width, because QRect's right() and bottom() name
        // the last pixel inside and a RECT's edges lie one past it. The box goes back to the
        // caller in logical units, in order even on a flipped axis.
        const QRect l = LogicalRect(d->LX(b.left()), d->LY(b.top()), d->LX(b.left() + b.width()), d->LY(b.top() + b.height()));
        *lpRect = RECT{l.left(), l.top(), l.left() + l.width(), l.top() + l.height()};
    }
    return KindOf(c);
}

BOOL CDC::PtVisible(int x, int y) const { return m_pImpl->Clip().contains(m_pImpl->ToDev(x, y)); }

BOOL CDC::RectVisible(LPCRECT r) const { return r && m_pImpl->Clip().intersects(m_pImpl->DevRect(*r)); }

// ---------------------------------------------------------------- lines and shapes

CPoint CDC::MoveTo(int x, int y) {
    const QPoint old = std::exchange(m_pImpl->st.curPos, QPoint(x, y));
    return CPoint(old.x(), old.y());
}

CPoint CDC::GetCurrentPosition() const { return CPoint(m_pImpl->st.curPos.x(), m_pImpl->st.curPos.y()); }

BOOL CDC::LineTo(int x, int y) {
    Impl* d = m_pImpl.get();
    const QPoint from = d->ToDev(d->st.curPos), to = d->ToDev(x, y);
    // The position moves on before the checks below, so a line that is not drawn, for want of a
    // surface or a pen, still leaves the next one starting in the right place.
    d->st.curPos = QPoint(x, y);
    if (!d->surface || d->st.pen.style == PS_NULL) return TRUE;
    // One-pixel lines are set by ThinLine, which leaves out the end point; wider ones go through
    // the painter with round ends.
    if (d->PenWidth() <= 1) {
        d->ThinLine(from, to);
        return TRUE;
    }
    QPainter* p = d->ShapePainter();
    if (!p) return FALSE;
    p->setPen(d->MakePen());
    p->drawLine(from, to);
    d->FixAlpha(QRect(from, to).normalized());
    return TRUE;
}

namespace {
QPolygon DevPolygon(const CDC::Impl* d, const POINT* pts, int n) {
    QPolygon poly;
    poly.reserve(n);
    for (int i = 0; i < n; ++i) poly << d->ToDev(pts[i].x, pts[i].y);
    return poly;
}
}  // namespace

BOOL CDC::Polyline(const POINT* pts, int n) {
    Impl* d = m_pImpl.get();
    if (!pts || n < 2) return FALSE;
    const QPolygon poly = DevPolygon(d, pts, n);
    if (d->PenWidth() <= 1) {
        // Each segment omits its end, which the next one draws as its start. Joints are thus set
        // once, which matters in the XOR modes, and the last point of the line stays unset.
        for (int i = 1; i < n; ++i) d->ThinLine(poly[i - 1], poly[i]);
        return TRUE;
    }
    QPainter* p = d->ShapePainter();
    if (!p) return FALSE;
    p->setPen(d->MakePen());
    p->drawPolyline(poly);
    d->FixAlpha(poly.boundingRect());
    return TRUE;
}

// Closes the outline itself and fills it by the current fill mode: odd-even leaves holes where the
// outline overlaps itself, winding may fill them. Two points are accepted, fewer are refused. Even
// a one-pixel outline is drawn by the painter here and not by ThinLine.
BOOL CDC::Polygon(const POINT* pts, int n) {
    Impl* d = m_pImpl.get();
    if (!pts || n < 2) return FALSE;
    const QPolygon poly = DevPolygon(d, pts, n);
    QPainter* p = d->ShapePainter();
    if (!p) return FALSE;
    p->setPen(d->MakePen());
    p->setBrush(d->MakeBrush(d->st.brush));
    p->drawPolygon(poly, d->st.polyFill == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    d->FixAlpha(poly.boundingRect());
    return TRUE;
}

// The right and bottom edges lie outside the figure. Three ways lead through it: no pen, a
// one-pixel pen drawn exactly by pixel strips, and a wide pen left to the painter. A rectangle
// that maps to nothing is refused.
BOOL CDC::Rectangle(int x1, int y1, int x2, int y2) {
    Impl* d = m_pImpl.get();
    const QRect r = d->DevRect(x1, y1, x2, y2);
    if (r.isEmpty() || !d->surface) return FALSE;
    if (d->st.pen.style == PS_NULL) {
        // Without a pen the fill stops one pixel short on the right and bottom.
        d->FillBrushRect(r.adjusted(0, 0, -1, -1), d->st.brush);
        return TRUE;
    }
    const int w = d->PenWidth();
    if (w == 1) {
        // The fill stays one pixel inside, so brush and border do not touch the same pixels and a
        // mix mode meets the old picture under the border.
        d->FillBrushRect(r.adjusted(1, 1, -1, -1), d->st.brush);
        const int l = r.left(), t = r.top(), rr = r.left() + r.width() - 1, b = r.top() + r.height() - 1;
        // The border runs round clockwise, each side stopping short of its end, where the next one
        // begins. On a box more than one pixel wide and high each corner is set once, so an XOR
        // border drawn twice disappears completely.
        d->ThinLine(QPoint(l, t), QPoint(rr, t));
        d->ThinLine(QPoint(rr, t), QPoint(rr, b));
        d->ThinLine(QPoint(rr, b), QPoint(l, b));
        d->ThinLine(QPoint(l, b), QPoint(l, t));
        return TRUE;
    }
    QRect inner = r.adjusted(0, 0, -1, -1);
    // Moves the centre line of the pen inwards so that its whole width stays inside the box. With
    // w = 4 the near sides move in by 2 and the far sides by 1, as the far edge has already been
    // pulled in by one.
    if (d->st.pen.style == PS_INSIDEFRAME) inner = inner.adjusted(w / 2, w / 2, -(w - 1) / 2, -(w - 1) / 2);
    QPainter* p = d->ShapePainter();
    if (!p) return FALSE;
    QPen pen = d->MakePen();
    // MakePen joins wide lines with round corners; a rectangle needs square ones.
    pen.setJoinStyle(Qt::MiterJoin);
    p->setPen(pen);
    p->setBrush(d->MakeBrush(d->st.brush));
    p->drawRect(inner);
    d->FixAlpha(r);
    return TRUE;
}
BOOL CDC::Rectangle(LPCRECT r) { return r ? Rectangle(r->left, r->top, r->right, r->bottom) : FALSE; }

namespace {
// Small rounded rectangles in plain colours (the boxes of map labels, thousands a
// redraw) are laid out by the painter as a path with curved corners, which costs
// far more than their pixels. Each size and pair of colours is drawn once into a
// picture of its own, in the same way, and afterwards that picture is put down:
// with aliased drawing in opaque colours every pixel is either the shape's or left
// alone, and a whole-pixel move does not change which pixels a shape covers
// (checked only for shapes that lie wholly inside the surface: the painter's own
// clipping at its edges rasterises a cut shape a little differently).
struct RoundRectKey {
    // Size, corner radii, colours and the presence of pen and brush settle the picture completely
    // under the conditions checked in RoundRect. The position is left out, as a whole-pixel move
    // does not alter it.
    int w, h;
    double rx, ry;
    QRgb pen, brush;
    bool hasPen, hasBrush;
    bool operator==(const RoundRectKey&) const = default;
};
// Mixes the same fields that the comparison looks at, so equal keys hash alike. A field added to
// the key has to count in the comparison; leaving it out here would merely cause more collisions.
struct RoundRectKeyHash {
    std::size_t operator()(const RoundRectKey& k) const {
        std::size_t h = std::hash<int>()(k.w) * 31 + std::hash<int>()(k.h);
        h = h * 31 + std::hash<double>()(k.rx) * 7 + std::hash<double>()(k.ry);
        h = h * 31 + k.pen * 3 + k.brush + (k.hasPen ? 1 : 0) + (k.hasBrush ? 2 : 0);
        return h;
    }
};
constexpr int kRoundRectMargin = 2;  // the pen may reach a pixel past the rectangle
constexpr int kRoundRectLargest = 256;
constexpr std::size_t kRoundRectPictures = 512;

const QImage& RoundRectPicture(const RoundRectKey& k, const QPen& pen, const QBrush& brush) {
    // Per thread: painting works on worker threads too.
    thread_local std::unordered_map<RoundRectKey, QImage, RoundRectKeyHash> pictures;
    auto found = pictures.find(k);
    if (found != pictures.end()) return found->second;
    // Clearing happens before the new picture is made, so the reference returned is to an entry
    // that stays until a later call on this thread finds the store full.
    if (pictures.size() >= kRoundRectPictures) pictures.clear();
    QImage picture(k.w + 2 * kRoundRectMargin, k.h + 2 * kRoundRectMargin, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setPen(pen);
    painter.setBrush(brush);
    // The outline is drawn through pixel positions, so it spans one less than the size: a 40 x 20
    // box makes a 44 x 24 picture with the shape at (2, 2), running 39 across and 19 down.
    painter.drawRoundedRect(QRectF(kRoundRectMargin, kRoundRectMargin, k.w - 1, k.h - 1), k.rx, k.ry);
    painter.end();
    return pictures.emplace(k, std::move(picture)).first->second;
}
}  // namespace

BOOL CDC::RoundRect(int x1, int y1, int x2, int y2, int x3, int y3) {
    Impl* d = m_pImpl.get();
    const QRect r = d->DevRect(x1, y1, x2, y2);
    QPainter* p = d->ShapePainter();
    if (!p || r.isEmpty()) return FALSE;
    const QPen pen = d->MakePen();
    const QBrush brush = d->MakeBrush(d->st.brush);
    // x3 and y3 are the full width and height of the corner ellipse, while Qt wants radii, hence
    // the halves.
    const double rx = d->DevW(x3) / 2.0, ry = d->DevH(y3) / 2.0;
    const bool plainPen = pen.style() == Qt::NoPen || (pen.style() == Qt::SolidLine && pen.width() <= 1 &&
                                                       pen.color().alpha() == 255);
    const bool plainBrush = brush.style() == Qt::NoBrush || (brush.style() == Qt::SolidPattern && brush.color().alpha() == 255);
    // The stored picture may stand in only where it gives the same pixels as direct drawing: plain
    // copying, solid opaque colours, no smoothing, no transform, and a shape wholly inside the
    // surface with its margin. The size limit keeps large pictures out of the store. Whatever
    // fails a test is drawn directly.
    if (d->st.rop2 == R2_COPYPEN && plainPen && plainBrush && r.width() <= kRoundRectLargest &&
        r.height() <= kRoundRectLargest && p->device() != nullptr &&
        QRect(0, 0, p->device()->width(), p->device()->height())
            .contains(r.adjusted(-kRoundRectMargin, -kRoundRectMargin, kRoundRectMargin, kRoundRectMargin)) &&
        p->compositionMode() == QPainter::CompositionMode_SourceOver &&
        p->transform().type() == QTransform::TxNone && !p->testRenderHint(QPainter::Antialiasing)) {
        const RoundRectKey key{r.width(),
                               r.height(),
                               rx,
                               ry,
                               pen.color().rgba(),
                               brush.color().rgba(),
                               pen.style() != Qt::NoPen,
                               brush.style() != Qt::NoBrush};
        p->drawImage(QPoint(r.x() - kRoundRectMargin, r.y() - kRoundRectMargin), RoundRectPicture(key, pen, brush));
    } else {
        p->setPen(pen);
        p->setBrush(brush);
        p->drawRoundedRect(QRectF(r.adjusted(0, 0, -1, -1)), rx, ry);
    }
    d->FixAlpha(r);
    return TRUE;
}

BOOL CDC::Ellipse(int x1, int y1, int x2, int y2) {
    Impl* d = m_pImpl.get();
    const QRect r = d->DevRect(x1, y1, x2, y2);
    QPainter* p = d->ShapePainter();
    if (!p || r.isEmpty()) return FALSE;
    p->setPen(d->MakePen());
    p->setBrush(d->MakeBrush(d->st.brush));
    p->drawEllipse(r.adjusted(0, 0, -1, -1));
    d->FixAlpha(r);
    return TRUE;
}
BOOL CDC::Ellipse(LPCRECT r) { return r ? Ellipse(r->left, r->top, r->right, r->bottom) : FALSE; }

namespace {
// Angles of the radial points (device), counter-clockwise from three o'clock,
// in 1/16 degree.
std::pair<int, int> ArcAngles(const QRect& r, QPoint p3, QPoint p4) {
    // The y difference is negated because device y grows downwards and the angle is to grow
    // counter-clockwise. A start straight above the centre is 90 degrees and an end at three
    // o'clock is 0; the span of -90 becomes 270, returned as 1440 and 4320. Two points in the same
    // direction give a full turn.
    const QPointF c = QRectF(r).center();
    auto angle = [&](QPoint p) { return std::atan2(-(p.y() - c.y()), p.x() - c.x()) * 180.0 / M_PI; };
    const double a = angle(p3);
    double span = angle(p4) - a;
    if (span <= 0) span += 360.0;
    return {static_cast<int>(std::lround(a * 16)), static_cast<int>(std::lround(span * 16))};
}

// An arc runs counter-clockwise in logical space; one flipped axis makes that
// clockwise on the device, so the ends change places there.
std::pair<int, int> DevArcAngles(const CDC::Impl* d, const QRect& r, int x3, int y3, int x4, int y4,
                                 const CSize& windowExt, const CSize& viewportExt) {
    // An axis is flipped when its two extents differ in sign. Flips on both axes amount to a half
    // turn, which keeps the direction, so the ends change places only when exactly one is flipped.
    const bool flipX = (windowExt.cx < 0) != (viewportExt.cx < 0);
    const bool flipY = (windowExt.cy < 0) != (viewportExt.cy < 0);
    QPoint p3 = d->ToDev(x3, y3), p4 = d->ToDev(x4, y4);
    if (flipX != flipY) std::swap(p3, p4);
    return ArcAngles(r, p3, p4);
}
}  // namespace

BOOL CDC::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    Impl* d = m_pImpl.get();
    const QRect r = d->DevRect(x1, y1, x2, y2);
    QPainter* p = d->ShapePainter();
    if (!p || r.isEmpty()) return FALSE;
    const auto [a, span] = DevArcAngles(d, r, x3, y3, x4, y4, GetWindowExt(), GetViewportExt());
    p->setPen(d->MakePen());
    // Like the other curved shapes, the arc is drawn in a box one pixel smaller, because the
    // painter's outline reaches one pixel past the width it is given.
    p->drawArc(r.adjusted(0, 0, -1, -1), a, span);
    d->FixAlpha(r);
    return TRUE;
}

BOOL CDC::Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    Impl* d = m_pImpl.get();
    const QRect r = d->DevRect(x1, y1, x2, y2);
    QPainter* p = d->ShapePainter();
    if (!p || r.isEmpty()) return FALSE;
    const auto [a, span] = DevArcAngles(d, r, x3, y3, x4, y4, GetWindowExt(), GetViewportExt());
    p->setPen(d->MakePen());
    p->setBrush(d->MakeBrush(d->st.brush));
    // Uses the same angles as Arc and joins both ends to the centre, so the brush fills a wedge.
    // Chord joins the ends to each other instead.
    p->drawPie(r.adjusted(0, 0, -1, -1), a, span);
    d->FixAlpha(r);
    return TRUE;
}

BOOL CDC::Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    Impl* d = m_pImpl.get();
    const QRect r = d->DevRect(x1, y1, x2, y2);
    QPainter* p = d->ShapePainter();
    if (!p || r.isEmpty()) return FALSE;
    const auto [a, span] = DevArcAngles(d, r, x3, y3, x4, y4, GetWindowExt(), GetViewportExt());
    p->setPen(d->MakePen());
    p->setBrush(d->MakeBrush(d->st.brush));
    p->drawChord(r.adjusted(0, 0, -1, -1), a, span);
    d->FixAlpha(r);
    return TRUE;
}

COLORREF CDC::SetPixel(int x, int y, COLORREF c) {
    Impl* d = m_pImpl.get();
    const QPoint dp = d->ToDev(x, y);
    if (!d->surface || !d->Clip().contains(dp)) return CLR_INVALID;
    QImage* img = d->Pixels();
    auto* row = reinterpret_cast<QRgb*>(img->scanLine(dp.y()));
    // The top byte of the old pixel is kept, so setting a colour does not change how opaque the
    // pixel was.
    row[dp.x()] = (row[dp.x()] & 0xFF000000) | (gdi::ToQRgb(c) & 0x00FFFFFF);
    return c & 0x00FFFFFF;
}

// Reads the row without closing the painter, as the raster painter keeps no pixels back. Points
// outside the clip answer CLR_INVALID even where the picture has a pixel.
COLORREF CDC::GetPixel(int x, int y) const {
    Impl* d = m_pImpl.get();
    const QPoint dp = d->ToDev(x, y);
    if (!d->surface || !d->Clip().contains(dp)) return CLR_INVALID;
    const auto* row = reinterpret_cast<const QRgb*>(d->surface->image.constScanLine(dp.y()));
    return gdi::FromQRgb(row[dp.x()]);
}

// ---------------------------------------------------------------- fills

void CDC::FillRect(LPCRECT r, CBrush* pBrush) {
    if (!r || !pBrush) return;
    // The handle is resolved into brush data that goes straight to the fill; the brush selected in
    // the DC is neither used nor changed.
    BrushData* b = gdi::ResolveBrush(pBrush->m_hObject);
    if (b) m_pImpl->FillBrushRect(m_pImpl->DevRect(*r), *b);
}

void CDC::FillSolidRect(LPCRECT r, COLORREF clr) {
    if (r) FillSolidRect(r->left, r->top, r->right - r->left, r->bottom - r->top, clr);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF clr) {
    Impl* d = m_pImpl.get();
    // The background colour is changed for good, and this happens even when nothing is filled.
    // Callers that want the old one, such as Draw3dRect and DrawEdge, save it and put it back.
    SetBkColor(clr);
    const QRect r = d->DevRect(x, y, x + cx, y + cy);
    QPainter* p = d->P();
    if (!p || r.isEmpty()) return;
    p->setCompositionMode(QPainter::CompositionMode_Source);
    p->fillRect(r, gdi::ToQColor(clr));
}

void CDC::FrameRect(LPCRECT r, CBrush* pBrush) {
    if (!r || !pBrush) return;
    BrushData* b = gdi::ResolveBrush(pBrush->m_hObject);
    if (!b) return;
    const QRect q = LogicalRect(r->left, r->top, r->right, r->bottom);
    if (q.isEmpty()) return;
    // The border is one logical unit wide.
    Impl* d = m_pImpl.get();
    // The edges are worked out in logical units and each strip is mapped on its own, so under a
    // scaling map the border grows with the drawing. Here rr and bb lie one past the rectangle.
    const int l = q.left(), t = q.top(), rr = q.left() + q.width(), bb = q.top() + q.height();
    d->FillBrushRect(d->DevRect(l, t, rr, t + 1), *b);
    d->FillBrushRect(d->DevRect(l, bb - 1, rr, bb), *b);
    d->FillBrushRect(d->DevRect(l, t, l + 1, bb), *b);
    d->FillBrushRect(d->DevRect(rr - 1, t, rr, bb), *b);
}

BOOL CDC::FillRgn(CRgn* pRgn, CBrush* pBrush) {
    auto* rd = pRgn ? gdi::As<RegionData>(pRgn->m_hObject, GdiKind::Region) : nullptr;
    BrushData* b = pBrush ? gdi::ResolveBrush(pBrush->m_hObject) : nullptr;
    if (!rd || !b) return FALSE;
    // The region is read in logical units, rectangle by rectangle, and mapped here, whereas
    // SelectClipRgn takes its region as device pixels.
    for (const QRect& r : rd->region)
        m_pImpl->FillBrushRect(m_pImpl->DevRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height()), *b);
    return TRUE;
}

BOOL CDC::FrameRgn(CRgn* pRgn, CBrush* pBrush, int nWidth, int nHeight) {
    auto* rd = pRgn ? gdi::As<RegionData>(pRgn->m_hObject, GdiKind::Region) : nullptr;
    BrushData* b = pBrush ? gdi::ResolveBrush(pBrush->m_hObject) : nullptr;
    if (!rd || !b) return FALSE;
    // A point is inside when the region shifted by the border width in each of the four directions
    // still covers it. For columns 0 to 9 and a width of 2, the shifted copies share columns 2 to
    // 7, so 0, 1, 8 and 9 make the border.
    QRegion inner = rd->region;
    inner &= rd->region.translated(nWidth, 0);
    inner &= rd->region.translated(-nWidth, 0);
    inner &= rd->region.translated(0, nHeight);
    inner &= rd->region.translated(0, -nHeight);
    for (const QRect& r : rd->region - inner)
        m_pImpl->FillBrushRect(m_pImpl->DevRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height()), *b);
    return TRUE;
}

void CDC::InvertRect(LPCRECT r) {
    if (!r) return;
    // The colour bits are flipped and the alpha byte kept, so a second call with the same clip
    // puts the picture back.
    m_pImpl->ForEachPixel(m_pImpl->DevRect(*r),
                          [](int, int, int, int, QRgb dst) { return (~dst & 0x00FFFFFF) | (dst & 0xFF000000); });
}

BOOL CDC::InvertRgn(CRgn* pRgn) {
    auto* rd = pRgn ? gdi::As<RegionData>(pRgn->m_hObject, GdiKind::Region) : nullptr;
    if (!rd) return FALSE;
    // The rectangles of a QRegion do not overlap, so no pixel is inverted twice and thereby left
    // unchanged.
    for (const QRect& r : rd->region) {
        const CRect rc(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
        InvertRect(&rc);
    }
    return TRUE;
}

void CDC::Draw3dRect(LPCRECT r, COLORREF tl, COLORREF br) {
    if (r) Draw3dRect(r->left, r->top, r->right - r->left, r->bottom - r->top, tl, br);
}

void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF tl, COLORREF br) {
    const COLORREF bk = GetBkColor();
    // The top and left lines stop one pixel short. The right and bottom lines run the full length
    // and so own the top-right and bottom-left corners as well as the bottom-right one.
    FillSolidRect(x, y, cx - 1, 1, tl);
    FillSolidRect(x, y, 1, cy - 1, tl);
    FillSolidRect(x + cx - 1, y, 1, cy, br);
    FillSolidRect(x, y + cy - 1, cx, 1, br);
    SetBkColor(bk);
}

BOOL CDC::DrawEdge(LPRECT lpRect, UINT nEdge, UINT nFlags) {
    if (!lpRect) return FALSE;
    CRect r(*lpRect);
    // Draws one frame of the edge and then shrinks r on the sides it drew, so the next frame lies
    // directly inside it. A side not asked for does not shrink, and the inner frame runs right up
    // to it.
    auto ring = [&](COLORREF tl, COLORREF br) {
        const COLORREF bk = GetBkColor();
        if (nFlags & BF_TOP) FillSolidRect(r.left, r.top, r.Width() - 1, 1, tl);
        if (nFlags & BF_LEFT) FillSolidRect(r.left, r.top, 1, r.Height() - 1, tl);
        if (nFlags & BF_RIGHT) FillSolidRect(r.right - 1, r.top, 1, r.Height(), br);
        if (nFlags & BF_BOTTOM) FillSolidRect(r.left, r.bottom - 1, r.Width(), 1, br);
        SetBkColor(bk);
        if (nFlags & BF_LEFT) ++r.left;
        if (nFlags & BF_TOP) ++r.top;
        if (nFlags & BF_RIGHT) --r.right;
        if (nFlags & BF_BOTTOM) --r.bottom;
    };
    const bool flat = nFlags & (BF_FLAT | BF_MONO);
    if (nEdge & (BDR_RAISEDOUTER | BDR_SUNKENOUTER)) {
        if (flat) ring(GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNSHADOW));
        else if (nEdge & BDR_RAISEDOUTER) ring(GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_3DDKSHADOW));
        else ring(GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
    }
    if (nEdge & (BDR_RAISEDINNER | BDR_SUNKENINNER)) {
        if (flat) ring(GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_BTNFACE));
        else if (nEdge & BDR_RAISEDINNER) ring(GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
        else ring(GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_3DLIGHT));
    }
    // By now r is what the frames have left: with both frames on four sides, a 20 x 20 box leaves
    // 16 x 16 to fill, and with BF_ADJUST the same rectangle goes back to the caller.
    if (nFlags & BF_MIDDLE) {
        const COLORREF bk = GetBkColor();
        FillSolidRect(&r, GetSysColor(COLOR_BTNFACE));
        SetBkColor(bk);
    }
    if (nFlags & BF_ADJUST) *lpRect = r;
    return TRUE;
}

void CDC::DrawFocusRect(LPCRECT r) {
    if (!r) return;
    const QRect q = m_pImpl->DevRect(*r);
    if (q.isEmpty()) return;
    // Every other pixel of the border inverted, so a second call puts it back.
    auto dotted = [](int x, int y, int, int, QRgb dst) {
        return ((x + y) & 1) ? dst : ((dst ^ 0x00FFFFFF) & 0x00FFFFFF) | (dst & 0xFF000000);
    };
    Impl* d = m_pImpl.get();
    // The side columns leave out the top and bottom rows, and the size tests drop sides that would
    // coincide on a box one pixel wide or high. A pixel inverted twice in one call would show no
    // dot.
    d->ForEachPixel(QRect(q.left(), q.top(), q.width(), 1), dotted);
    if (q.height() > 1) d->ForEachPixel(QRect(q.left(), q.bottom(), q.width(), 1), dotted);
    if (q.height() > 2) {
        d->ForEachPixel(QRect(q.left(), q.top() + 1, 1, q.height() - 2), dotted);
        if (q.width() > 1) d->ForEachPixel(QRect(q.right(), q.top() + 1, 1, q.height() - 2), dotted);
    }
}

BOOL CDC::GradientFill(const TRIVERTEX* v, DWORD nVertices, const void* pMesh, DWORD nMesh, DWORD dwMode) {
    if (!v || !pMesh || (dwMode != GRADIENT_FILL_RECT_H && dwMode != GRADIENT_FILL_RECT_V)) return FALSE;
    const auto* rects = static_cast<const GRADIENT_RECT*>(pMesh);
    for (DWORD i = 0; i < nMesh; ++i) {
        // The mesh indexes into the vertices, so both numbers are checked before use. A bad one
        // ends the call with FALSE, and rectangles before it have been drawn by then.
        if (rects[i].UpperLeft >= nVertices || rects[i].LowerRight >= nVertices) return FALSE;
        const TRIVERTEX& a = v[rects[i].UpperLeft];
        const TRIVERTEX& b = v[rects[i].LowerRight];
        const QRect r = m_pImpl->DevRect(a.x, a.y, b.x, b.y);
        const bool horizontal = dwMode == GRADIENT_FILL_RECT_H;
        const int steps = horizontal ? r.width() : r.height();
        const QPoint da = m_pImpl->ToDev(a.x, a.y), db = m_pImpl->ToDev(b.x, b.y);
        // Either vertex may lie first on the device, through the order given or a flipped axis.
        // The colours are swapped to match, so the blend runs from the left or top pixel onwards.
        const bool aFirst = horizontal ? da.x() <= db.x() : da.y() <= db.y();
        const TRIVERTEX& from = aFirst ? a : b;
        const TRIVERTEX& to = aFirst ? b : a;
        m_pImpl->ForEachPixel(r, [&](int, int, int lx, int ly, QRgb dst) {
            const int k = horizontal ? lx : ly;
            // Vertex colours have 16 bits a channel and the shift brings them to 8. From 0 to
            // 65280 over 256 steps, pixel 128 gets 32640, which is 127 after the shift. The max
            // guards the division against zero.
            auto mix = [&](int c0, int c1) { return (c0 + (c1 - c0) * k / std::max(1, steps)) >> 8; };
            return qRgb(mix(from.Red, to.Red), mix(from.Green, to.Green), mix(from.Blue, to.Blue)) |
                   (dst & 0xFF000000);
        });
    }
    return TRUE;
}

// ---------------------------------------------------------------- text

namespace {

struct TextLine {
    QString text;
    int underline = -1;  // index of the character after '&'
};

// Takes the '&' prefixes out: "&&" is one '&', "&x" underlines x.
TextLine StripPrefix(const QString& s) {
    TextLine line;
    for (int i = 0; i < s.size(); ++i) {
        // An '&' at the very end has nothing after it and stays as text. "S&ave && go" becomes
        // "Save & go" with underline 1; if several characters are marked, the last one wins.
        if (s[i] == QLatin1Char('&') && i + 1 < s.size()) {
            ++i;
            if (s[i] != QLatin1Char('&')) line.underline = static_cast<int>(line.text.size());
        }
        line.text += s[i];
    }
    return line;
}

bool BreaksAnywhere(QChar c) { return c.unicode() >= 0x2E80; }  // CJK: a line may break between characters

// Breaks a paragraph into lines no wider than width, at blanks or between CJK
// characters; a word wider than the line stays whole, as on the original.
std::vector<QString> WrapParagraph(const QString& para, int width, const QFontMetrics& fm) {
    std::vector<QString> lines;
    QString rest = para;
    while (!rest.isEmpty()) {
        if (fm.horizontalAdvance(rest) <= width) {
            lines.push_back(rest);
            break;
        }
        int lastBreak = -1;
        int fit = 0;
        // Tries longer and longer beginnings until one is too wide, noting the last position where
        // a break is allowed. If "ab cd" has room for four characters, the blank at 2 is noted and
        // the first line is "ab".
        for (int i = 1; i <= rest.size(); ++i) {
            if (fm.horizontalAdvance(rest.left(i)) > width) break;
            fit = i;
            if (i < rest.size() && (rest[i] == QLatin1Char(' ') || BreaksAnywhere(rest[i]) || BreaksAnywhere(rest[i - 1])))
                lastBreak = i;
        }
        // The break noted lies before the character at that index, so a blank there starts the
        // rest and is removed below. No line but the first of a paragraph can therefore begin with
        // a blank.
        int cut = lastBreak > 0 ? lastBreak : -1;
        if (cut < 0) {
            // No place to break inside the width: the word runs on to its end.
            cut = static_cast<int>(rest.indexOf(QLatin1Char(' '), std::max(1, fit)));
            if (cut < 0) {
                lines.push_back(rest);
                break;
            }
        }
        lines.push_back(rest.left(cut));
        rest = rest.mid(cut);
        while (rest.startsWith(QLatin1Char(' '))) rest.remove(0, 1);
    }
    // An empty paragraph still gives one empty line, so blank lines in a text keep their height.
    if (lines.empty()) lines.push_back(QString());
    return lines;
}

// Drops one character at a time from the end until the rest with the dots fits. If not even the
// dots fit, they are returned all the same and may stick out of the room.
QString Ellipsize(const QString& s, int width, const QFontMetrics& fm) {
    if (fm.horizontalAdvance(s) <= width) return s;
    const QString dots = QStringLiteral("...");
    for (int n = static_cast<int>(s.size()) - 1; n >= 0; --n) {
        const QString t = s.left(n) + dots;
        if (fm.horizontalAdvance(t) <= width) return t;
    }
    return dots;
}

// The line an end ellipsis leaves of a laid-out text in the room (the text
// itself when it fits), kept with the text for the next call with that room.
const CachedText& Elided(const FontData& f, const CachedText& laid, int room) {
    if (laid.width <= room) return laid;
    if (laid.elidedKnown && laid.elidedRoom == room) return *laid.elided;
    const QString e = Ellipsize(laid.text, room, QFontMetrics(f.font));
    const CachedText& shown = e == laid.text ? laid : LaidOut(f, e);
    // With reuse on, both entries live in the same store and go together, so one may point at the
    // other. Fresh entries are cleared at the next text call and get no such link. One width is
    // remembered, so another room replaces it.
    if (Caches().reuse) {
        auto& c = const_cast<CachedText&>(laid);
        c.elided = &shown;
        c.elidedRoom = room;
        c.elidedKnown = true;
    }
    return shown;
}

// Whether DrawText would take the text as one line as it stands: nothing to
// take out, expand or break. GBK trail bytes are never below 0x40, so these
// bytes are the characters themselves.
bool IsPlainLine(std::string_view text, UINT nFormat) {
    // A text that may wrap is refused even if it would fit, as that cannot be told before it is
    // measured.
    if ((nFormat & DT_WORDBREAK) && !(nFormat & DT_SINGLELINE)) return false;
    const bool prefixes = !(nFormat & DT_NOPREFIX);
    for (const char c : text)
        if (c == '\t' || c == '\r' || c == '\n' || (prefixes && c == '&')) return false;
    return true;
}

struct LaidLine {
    const CachedText* laid;
    int underline;  // index of the underlined character, -1 for none
};

}  // namespace

// Measures with the font at its device size and converts the result back, so the answer matches
// what drawing will cover. The height is the font's, whatever the text, and no surface is needed.
CSize CDC::GetTextExtent(std::string_view text) const {
    const Impl* d = m_pImpl.get();
    const FontData& f = d->DevFont();
    TrimTextCache();
    return CSize(d->LogW(LaidOut(f, text).width), d->LogH(f.height));
}

CSize CDC::GetTextExtent(LPCTSTR s, int n) const {
    // A negative count means the text ends at its zero byte; other counts are taken as given, in
    // bytes.
    return s ? GetTextExtent(std::string_view(s, n < 0 ? std::strlen(s) : static_cast<std::size_t>(n))) : CSize();
}

// The figures come from the font as realised for the device and go back to logical units, so
// rounding may make them differ slightly from the height asked for. Weight is no length and is not
// converted; an unset weight is reported as normal.
BOOL CDC::GetTextMetrics(TEXTMETRIC* tm) const {
    if (!tm) return FALSE;
    const Impl* d = m_pImpl.get();
    const FontData& f = d->DevFont();
    tm->tmHeight = d->LogH(f.height);
    tm->tmAscent = d->LogH(f.ascent);
    tm->tmDescent = d->LogH(f.descent);
    tm->tmInternalLeading = d->LogH(f.internalLeading);
    tm->tmExternalLeading = d->LogH(f.externalLeading);
    tm->tmAveCharWidth = d->LogW(f.aveCharWidth);
    tm->tmMaxCharWidth = d->LogW(f.maxCharWidth);
    tm->tmWeight = f.lf.lfWeight ? f.lf.lfWeight : FW_NORMAL;
    tm->tmOverhang = 0;
    return TRUE;
}

BOOL CDC::TextOut(int x, int y, std::string_view text) { return ExtTextOut(x, y, 0, nullptr, text); }

// Places one line by the alignment flags and draws, in order, the opaque rectangle, the text's own
// background and the glyphs. The font is fetched once and used for measuring, placing and drawing
// alike.
BOOL CDC::ExtTextOut(int x, int y, UINT nOptions, LPCRECT lpRect, std::string_view text) {
    Impl* d = m_pImpl.get();
    const FontData& f = d->DevFont();
    TrimTextCache();
    const CachedText& laid = LaidOut(f, text);
    const int w = laid.width;  // device pixels, as is all placing below
    const UINT align = d->st.textAlign;
    // In this mode the arguments are ignored and the text starts where the last one ended, so a
    // run of calls joins up without the caller measuring.
    if (align & TA_UPDATECP) x = d->st.curPos.x(), y = d->st.curPos.y();
    const QPoint at = d->ToDev(x, y);
    int left = at.x();
    // The alignments are values, not free bits: TA_CENTER contains the bit of TA_RIGHT and
    // TA_BASELINE that of TA_BOTTOM. The larger one must be compared in full and first, or centred
    // text would be taken as right-aligned.
    if ((align & TA_CENTER) == TA_CENTER) left = at.x() - w / 2;
    else if (align & TA_RIGHT) left = at.x() - w;
    int top = at.y();
    if ((align & TA_BASELINE) == TA_BASELINE) top = at.y() - f.ascent;
    else if (align & TA_BOTTOM) top = at.y() - f.height;
    // The position moves by the text's width before the painter is asked for, so it advances even
    // on a DC that cannot draw.
    if (align & TA_UPDATECP) d->st.curPos.setX((align & TA_RIGHT) ? x - d->LogW(w) : x + d->LogW(w));
    QPainter* p = d->P();
    if (!p) return FALSE;
    constexpr UINT ETO_OPAQUE = 2, ETO_CLIPPED = 4;
    if (lpRect && (nOptions & ETO_OPAQUE)) p->fillRect(d->DevRect(*lpRect), gdi::ToQColor(d->st.bkColor));
    if (lpRect && (nOptions & ETO_CLIPPED)) {
        // The painter stays open between calls, so its clip has to be restored afterwards;
        // otherwise the narrowed clip would hold for the next drawing. The matching restores run
        // in reverse order, rotation first.
        p->save();
        p->setClipRect(d->DevRect(*lpRect), Qt::IntersectClip);
    }
    const int escapement = f.lf.lfEscapement;
    if (escapement != 0) {
        p->save();
        p->translate(at.x(), at.y());
        // Escapement is in tenths of a degree counter-clockwise, and Qt turns clockwise, hence the
        // minus: 900 becomes -90. The moves before and after make the reference point the centre
        // of the turn.
        p->rotate(-escapement / 10.0);
        p->translate(-at.x(), -at.y());
    }
    if (d->st.bkMode == OPAQUE) p->fillRect(QRect(left, top, w, f.height), gdi::ToQColor(d->st.bkColor));
    p->setFont(f.font);
    p->setPen(gdi::ToQColor(d->st.textColor));
    if (!d->SinkText(p, f, laid.text, QPoint(left, top))) DrawLaidOut(p, f, laid, QPoint(left, top));
    if (escapement != 0) p->restore();
    if (lpRect && (nOptions & ETO_CLIPPED)) p->restore();
    return TRUE;
}

namespace {

// Places and draws lines laid out for a box in device pixels (or answers their
// size for DT_CALCRECT), as DrawText does.
int DrawLaidLines(CDC::Impl* d, std::span<const LaidLine> lines, LPRECT lpRect, const CRect& box, UINT nFormat) {
    const FontData& f = d->DevFont();
    const bool single = nFormat & DT_SINGLELINE;
    const int width = box.Width();
    const int lineHeight = f.height + ((nFormat & DT_EXTERNALLEADING) ? f.externalLeading : 0);
    const int total = lineHeight * static_cast<int>(lines.size());
    // The widest line is needed for DT_CALCRECT alone; drawing places each line by its own width.
    int widest = 0;
    for (const LaidLine& l : lines) widest = std::max(widest, l.laid->width);

    // Measuring ends here, before a painter is asked for, so it works on a DC without a surface.
    // The left and top edges stay, and the other two are set from the text's size.
    if (nFormat & DT_CALCRECT) {
        lpRect->right = lpRect->left + d->LogW(widest);
        lpRect->bottom = lpRect->top + d->LogH(total);
        return d->LogH(total);
    }
    int top = box.top;
    // Vertical placing applies to single lines. In a box 20 high a line of 12 starts 4 below the
    // top; a line taller than the box starts above it and sticks out on both sides.
    if (single && (nFormat & DT_VCENTER)) top = box.top + (box.Height() - lineHeight) / 2;
    else if (single && (nFormat & DT_BOTTOM)) top = box.bottom - lineHeight;
    QPainter* p = d->P();
    if (!p) return 0;
    auto lineLeft = [&](const LaidLine& l) {
        if (nFormat & DT_CENTER) return box.left + (width - l.laid->width) / 2;
        if (nFormat & DT_RIGHT) return box.right - l.laid->width;
        return box.left;
    };
    // Only a clip needs to know where the glyphs put ink: finding it shapes the text
    // once more, which the labels (drawn unclipped, ten thousand new plates at a
    // view's first redraw) would pay for nothing.
    const bool mayClip = !(nFormat & DT_NOCLIP);
    // Clipping is decided from the cheap figures first: total height, then each line's place and
    // advance, and the ink that may reach past it. The loop ends at the first line that overflows,
    // since one is enough to need the clip.
    bool overflows = mayClip && (top < box.top || top + total > box.bottom);
    const QRect room(box.left, box.top, box.Width(), box.Height());
    for (std::size_t i = 0; mayClip && i < lines.size() && !overflows; ++i) {
        const int x = lineLeft(lines[i]);
        const QRect ink = InkOf(f, *lines[i].laid);
        overflows = x < box.left || x + lines[i].laid->width > box.right ||
                    (!ink.isEmpty() && !room.contains(ink.translated(x, top + static_cast<int>(i) * lineHeight)));
    }
    // Text that fits needs no clip; most cells of a grid fit.
    const bool clip = overflows;
    if (clip) {
        p->save();
        p->setClipRect(QRect(box.left, box.top, box.Width(), box.Height()), Qt::IntersectClip);
    }
    p->setFont(f.font);
    const QColor textColor = gdi::ToQColor(d->st.textColor);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const CachedText& laid = *lines[i].laid;
        const int x = lineLeft(lines[i]);
        const int y = top + static_cast<int>(i) * lineHeight;
        if (d->st.bkMode == OPAQUE) p->fillRect(QRect(x, y, laid.width, f.height), gdi::ToQColor(d->st.bkColor));
        p->setPen(textColor);
        if (!d->SinkText(p, f, laid.text, QPoint(x, y))) DrawLaidOut(p, f, laid, QPoint(x, y));
        const int underline = lines[i].underline;
        // The mark may point past the end of this line, as the paragraph was wrapped after the
        // mark was found; then nothing is underlined.
        if (underline >= 0 && underline < laid.text.size()) {
            const QFontMetrics fm(f.font);
            // The start of the underline is the width of the text before the marked character,
            // measured with the same font the glyphs use. It lies one pixel below the baseline
            // row.
            const int ux = x + fm.horizontalAdvance(laid.text.left(underline));
            const int uw = fm.horizontalAdvance(laid.text.mid(underline, 1));
            p->fillRect(QRect(ux, y + f.ascent + 1, uw, 1), textColor);
        }
    }
    if (clip) p->restore();
    // For text placed by DT_VCENTER or DT_BOTTOM the answer reaches from the top of the box to the
    // bottom of the line: 4 + 12 = 16 for a line of 12 centred in a box of 20.
    if (single && (nFormat & (DT_VCENTER | DT_BOTTOM))) return d->LogH(top - box.top + lineHeight);
    return d->LogH(total);
}

}  // namespace

int CDC::DrawText(std::string_view text, int nCount, LPRECT lpRect, UINT nFormat) {
    // A count beyond the end, or a negative one, takes the whole text. It counts bytes of the
    // encoded text, not characters.
    if (nCount >= 0 && static_cast<std::size_t>(nCount) < text.size()) text = text.substr(0, static_cast<std::size_t>(nCount));
    return DrawText(text, lpRect, nFormat);
}

int CDC::DrawText(std::string_view text, LPRECT lpRect, UINT nFormat) {
    if (!lpRect) return 0;
    Impl* d = m_pImpl.get();
    // Laid out in device pixels with the font at its device height; sizes
    // answered go back to logical units.
    const FontData& f = d->DevFont();
    // Trimming comes before the first lookup, because the lines built below hold pointers to
    // entries until the drawing is done.
    TrimTextCache();
    const QRect devBox = d->DevRect(*lpRect);
    const CRect box(devBox.left(), devBox.top(), devBox.left() + devBox.width(), devBox.top() + devBox.height());
    const int width = box.Width();
    constexpr UINT kEllipses = DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS;
    if (Caches().reuse && IsPlainLine(text, nFormat)) {
        // Most calls (every cell of a grid): the text is its own one line.
        const CachedText& whole = LaidOut(f, text);
        const CachedText& shown = (nFormat & kEllipses) ? Elided(f, whole, width) : whole;
        const LaidLine line{&shown, -1};
        return DrawLaidLines(d, std::span<const LaidLine>(&line, 1), lpRect, box, nFormat);
    }
    const QFontMetrics fm(f.font);
    QString all = ToQ(text);
    if (nFormat & DT_EXPANDTABS) {
        QString expanded;
        for (QChar c : all) {
            // Fills up to the next multiple of eight characters: after "ab" a tab becomes six
            // blanks, and after eight characters it becomes eight more.
            if (c == QLatin1Char('\t')) expanded += QString(8 - expanded.size() % 8, QLatin1Char(' '));
            else expanded += c;
        }
        all = expanded;
    }
    const bool single = nFormat & DT_SINGLELINE;
    std::vector<QString> paragraphs;
    if (single) {
        QString s = all;
        s.remove(QLatin1Char('\r'));
        s.remove(QLatin1Char('\n'));
        paragraphs.push_back(s);
    } else {
        // Pairs are replaced first; done the other way round, "\r\n" would turn into two breaks
        // and leave an empty line between.
        all.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        all.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        for (const QString& p : all.split(QLatin1Char('\n'))) paragraphs.push_back(p);
    }
    std::vector<LaidLine> lines;
    for (const QString& para : paragraphs) {
        // The prefixes come out before wrapping, so the '&' characters do not count towards a
        // line's width.
        TextLine stripped = (nFormat & DT_NOPREFIX) ? TextLine{para, -1} : StripPrefix(para);
        if ((nFormat & DT_WORDBREAK) && !single) {
            const auto wrapped = WrapParagraph(stripped.text, width, fm);
            for (std::size_t i = 0; i < wrapped.size(); ++i)
                lines.push_back({&LaidOut(f, wrapped[i]), i == 0 ? stripped.underline : -1});
        } else {
            lines.push_back({&LaidOut(f, stripped.text), stripped.underline});
        }
    }
    if (nFormat & kEllipses) {
        for (LaidLine& l : lines) {
            // A line that was cut is a different entry, and its underline is dropped, since the
            // marked character may be among those removed. A line that fits comes back as the same
            // entry and keeps its mark.
            const CachedText& shown = Elided(f, *l.laid, width);
            if (&shown != l.laid) l = {&shown, -1};
        }
    }
    return DrawLaidLines(d, lines, lpRect, box, nFormat);
}

// ---------------------------------------------------------------- transfers

BOOL CDC::BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, DWORD dwRop) {
    // A copy of equal sizes; StretchBlt then sees whether the two mappings leave it one to one.
    return StretchBlt(x, y, nWidth, nHeight, pSrcDC, xSrc, ySrc, nWidth, nHeight, dwRop);
}

namespace {
// Where a transfer goes and comes from, in device pixels of each DC: the
// rectangles in order, and whether the picture turns over on the way (signs
// of the sizes after mapping differ).
struct Transfer {
    QRect dst, src;
    bool mirrorX = false, mirrorY = false;
};
Transfer MapTransfer(const CDC::Impl* d, int x, int y, int w, int h, const CDC::Impl* s, int xs, int ys, int ws, int hs) {
    Transfer t;
    // Both corners are mapped before they are put in order, because the order they come out in
    // tells whether the axis is flipped.
    const int dx0 = d->DX(x), dx1 = d->DX(x + w), dy0 = d->DY(y), dy1 = d->DY(y + h);
    t.dst = LogicalRect(dx0, dy0, dx1, dy1);
    if (s != nullptr) {
        const int sx0 = s->DX(xs), sx1 = s->DX(xs + ws), sy0 = s->DY(ys), sy1 = s->DY(ys + hs);
        t.src = LogicalRect(sx0, sy0, sx1, sy1);
        // The picture turns over when one side runs backwards and the other does not. If both do,
        // the two flips cancel and a plain copy is right.
        t.mirrorX = (dx1 < dx0) != (sx1 < sx0);
        t.mirrorY = (dy1 < dy0) != (sy1 < sy0);
    }
    return t;
}
}  // namespace

BOOL CDC::StretchBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, int nSrcWidth,
                     int nSrcHeight, DWORD dwRop) {
    Impl* d = m_pImpl.get();
    if (!d->surface) return FALSE;
    // Codes that ignore the source are handled first, so they work with no source DC at all.
    if (!RopUsesSource(dwRop)) return PatBlt(x, y, nWidth, nHeight, dwRop);
    if (LogicalRect(x, y, x + nWidth, y + nHeight).isEmpty()) return TRUE;
    if (!pSrcDC || !pSrcDC->LayerImpl()->surface) return FALSE;
    Impl* s = pSrcDC->LayerImpl();
    const Transfer t = MapTransfer(d, x, y, nWidth, nHeight, s, xSrc, ySrc, nSrcWidth, nSrcHeight);
    if (t.dst.isEmpty()) return TRUE;
    // Sizes are compared after mapping, so two DCs with different scales take the scaled way even
    // if the caller gave equal sizes.
    const bool same = t.dst.size() == t.src.size() && !t.mirrorX && !t.mirrorY;
    if (dwRop == SRCCOPY && same) {
        // The common copy goes through the painter; a copy within one picture is
        // taken out first so overlapping moves come out right. Source pixels
        // outside the source picture leave the destination as it was.
        const QRect sr = t.src.intersected(s->surface->image.rect());
        if (sr.isEmpty()) return TRUE;
        const QImage block = s->surface->image.copy(sr);
        QPainter* p = d->P();
        if (!p) return FALSE;
        p->setCompositionMode(QPainter::CompositionMode_Source);
        // When the source rectangle begins outside its picture, the part that exists is drawn
        // further in by the same amount: starting at x = -3, the copy begins 3 pixels to the
        // right.
        p->drawImage(t.dst.topLeft() + (sr.topLeft() - t.src.topLeft()), block);
        return TRUE;
    }
    const QImage block = Impl::SourceBlock(s, t.src, t.dst.width(), t.dst.height(), t.mirrorX, t.mirrorY,
                                           d->st.stretchMode == HALFTONE);
    if (dwRop == SRCCOPY) {
        QPainter* p = d->P();
        if (!p) return FALSE;
        p->setCompositionMode(QPainter::CompositionMode_Source);
        p->drawImage(t.dst.topLeft(), block);
        return TRUE;
    }
    const BrushData brush = d->st.brush;
    // The remaining codes need the old pixel and the brush as well, so they run pixel by pixel.
    // The block is read by offset in the rectangle, the brush by device position, which keeps a
    // pattern aligned with its origin.
    d->ForEachPixel(t.dst, [&](int dx, int dy, int lx, int ly, QRgb dstPx) {
        const QRgb sp = block.pixel(lx, ly);
        return Rop3(dwRop, sp, dstPx, d->BrushPixel(brush, dx, dy));
    });
    return TRUE;
}

BOOL CDC::PatBlt(int x, int y, int nWidth, int nHeight, DWORD dwRop) {
    Impl* d = m_pImpl.get();
    if (!d->surface) return FALSE;
    const QRect dst = d->DevRect(x, y, x + nWidth, y + nHeight);
    // Copying a plain or hatched brush is an ordinary fill. A picture brush, or a code that looks
    // at the destination, goes through the pixel loop, where Rop3 gets 0 as a source it will not
    // use.
    if (dwRop == PATCOPY && d->st.brush.style != BS_PATTERN) {
        d->FillBrushRect(dst, d->st.brush);
        return TRUE;
    }
    const BrushData brush = d->st.brush;
    d->ForEachPixel(dst, [&](int dx, int dy, int, int, QRgb dstPx) {
        return Rop3(dwRop, 0, dstPx, d->BrushPixel(brush, dx, dy));
    });
    return TRUE;
}

namespace {
// The common transparent copy, one to one between two 32-bit pictures (an overlay
// onto a window every paint): straight from the source rows, without the scaled
// block. FALSE when it does not apply.
bool TransparentCopy(CDC::Impl* d, CDC::Impl* s, const Transfer& t, QRgb key) {
    // The two pictures have to be different, because source rows are read while destination rows
    // are written. Mirrored or scaled copies are refused, and the caller then takes the way
    // through SourceBlock.
    if (!s || !s->surface || s->surface == d->surface || t.mirrorX || t.mirrorY || t.src.size() != t.dst.size())
        return false;
    const QImage& simg = s->surface->image;
    const QImage::Format f = simg.format();
    if (f != QImage::Format_RGB32 && f != QImage::Format_ARGB32 && f != QImage::Format_ARGB32_Premultiplied)
        return false;
    const QRegion area = d->Clip() & QRegion(t.dst);
    // Nothing visible counts as done, so the caller does not go on to build a block for it.
    if (area.isEmpty()) return true;
    QImage* img = d->Pixels();
    // Added to a destination position these give the source position. A copy from x = 0 to x = 10
    // has ox = -10, so columns from 10 on have source pixels, and with a source 50 wide the last
    // one is 59.
    const int ox = t.src.left() - t.dst.left(), oy = t.src.top() - t.dst.top();
    const int sw = simg.width(), sh = simg.height();
    for (const QRect& r : area) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(img->scanLine(y));
            const int sy = y + oy;
            const QRgb* srow = sy >= 0 && sy < sh ? reinterpret_cast<const QRgb*>(simg.constScanLine(sy)) : nullptr;
            // Outside the source picture counts as black, as a copied block has it.
            int lo = std::max(r.left(), -ox), hi = std::min(r.right(), sw - 1 - ox);
            // With no source pixels in this row the range is made empty just past the right end.
            // The first loop then handles the whole row as outside, and the later loops do
            // nothing.
            if (srow == nullptr || lo > hi) lo = r.right() + 1, hi = r.right();
            // Pixels outside the source are black, so with a black key they are transparent and
            // the old pixel stays; with another key they are painted opaque black.
            for (int x = r.left(); x < lo; ++x) row[x] = key == 0 ? row[x] : 0xFF000000;
            const QRgb* from = srow != nullptr ? srow + ox : nullptr;  // unused when the row is outside
            int x = lo;
#if defined(__SSE2__)
            // Four pixels at a time; a run of key pixels (most of a track layer) is
            // only read.
            const __m128i rgb = _mm_set1_epi32(0x00FFFFFF), alpha = _mm_set1_epi32(static_cast<int>(0xFF000000)),
                          keys = _mm_set1_epi32(static_cast<int>(key));
            // Stops while fewer than four pixels are left; the plain loop below finishes the row
            // from the same x, and does the whole row where SSE2 is not available.
            for (; x + 3 <= hi; x += 4) {
                const __m128i sp = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x)), rgb);
                const __m128i same = _mm_cmpeq_epi32(sp, keys);
                // Sixteen set bits mean that all four pixels equal the key, so nothing needs
                // writing.
                if (_mm_movemask_epi8(same) == 0xFFFF) continue;
                auto* to = reinterpret_cast<__m128i*>(row + x);
                // The mask selects per pixel without branching: where it is set the old pixel is
                // kept, elsewhere the source colour goes in with full alpha. Loads and stores are
                // the unaligned kind, as a row may start anywhere in the clip.
                const __m128i kept = _mm_and_si128(same, _mm_loadu_si128(to));
                _mm_storeu_si128(to, _mm_or_si128(kept, _mm_andnot_si128(same, _mm_or_si128(sp, alpha))));
            }
#endif
            for (; x <= hi; ++x) {
                const QRgb sp = from[x] & 0x00FFFFFF;
                row[x] = sp == key ? row[x] : sp | 0xFF000000;
            }
            for (int x = hi + 1; x <= r.right(); ++x) row[x] = key == 0 ? row[x] : 0xFF000000;
        }
    }
    return true;
}
}  // namespace

BOOL CDC::TransparentBlt(int xDest, int yDest, int nDestWidth, int nDestHeight, CDC* pSrcDC, int xSrc, int ySrc,
                         int nSrcWidth, int nSrcHeight, UINT clrTransparent) {
    Impl* d = m_pImpl.get();
    if (!d->surface || !pSrcDC || nDestWidth <= 0 || nDestHeight <= 0 || nSrcWidth <= 0 || nSrcHeight <= 0)
        return FALSE;
    const Transfer t = MapTransfer(d, xDest, yDest, nDestWidth, nDestHeight, pSrcDC->LayerImpl(), xSrc, ySrc,
                                   nSrcWidth, nSrcHeight);
    // The key and the pixels are compared on their 24 colour bits, so the alpha byte of a source
    // pixel cannot stop it from matching.
    const QRgb key = gdi::ToQRgb(clrTransparent) & 0x00FFFFFF;
    if (TransparentCopy(d, pSrcDC->LayerImpl(), t, key)) return TRUE;
    // Scaled without smoothing whatever the stretch mode says: blended edge pixels would no longer
    // equal the key and would show as a fringe.
    const QImage block = Impl::SourceBlock(pSrcDC->LayerImpl(), t.src, t.dst.width(), t.dst.height(), t.mirrorX,
                                           t.mirrorY, false);
    // Copied pixels are opaque, also on a see-through surface.
    const bool direct = block.format() == QImage::Format_RGB32 || block.format() == QImage::Format_ARGB32 ||
                        block.format() == QImage::Format_ARGB32_Premultiplied;
    d->ForEachPixel(t.dst, [&](int, int, int lx, int ly, QRgb dstPx) {
        const QRgb sp = direct ? reinterpret_cast<const QRgb*>(block.constScanLine(ly))[lx] : block.pixel(lx, ly);
        return (sp & 0x00FFFFFF) == key ? dstPx : ((sp & 0x00FFFFFF) | 0xFF000000);
    });
    return TRUE;
}

BOOL CDC::AlphaBlend(int xDest, int yDest, int nDestWidth, int nDestHeight, CDC* pSrcDC, int xSrc, int ySrc,
                     int nSrcWidth, int nSrcHeight, BLENDFUNCTION blend) {
    Impl* d = m_pImpl.get();
    if (!d->surface || !pSrcDC || nDestWidth <= 0 || nDestHeight <= 0 || nSrcWidth <= 0 || nSrcHeight <= 0)
        return FALSE;
    const Transfer t = MapTransfer(d, xDest, yDest, nDestWidth, nDestHeight, pSrcDC->LayerImpl(), xSrc, ySrc,
                                   nSrcWidth, nSrcHeight);
    const QImage block = Impl::SourceBlock(pSrcDC->LayerImpl(), t.src, t.dst.width(), t.dst.height(), t.mirrorX,
                                           t.mirrorY, d->st.stretchMode == HALFTONE);
    const int sca = blend.SourceConstantAlpha;
    // Without AC_SRC_ALPHA the source's own alpha is ignored and the constant alone sets the mix.
    const bool perPixel = blend.AlphaFormat & AC_SRC_ALPHA;
    d->ForEachPixel(t.dst, [&](int, int, int lx, int ly, QRgb dp) {
        const QRgb sp = block.pixel(lx, ly);
        auto ch = [&](int s, int dd) {
            // Adding 127 before dividing by 255 rounds to the nearest value: source 200 over 100
            // at a constant of 128 gives (25600 + 12700 + 127) / 255 = 150.
            if (!perPixel) return (s * sca + dd * (255 - sca) + 127) / 255;
            const int sa = (qAlpha(sp) * sca + 127) / 255;
            // Here the source colour is taken as already multiplied by its alpha, so just the
            // constant is applied to it, while the destination is weakened by both. The minimum
            // catches a colour larger than its alpha allows, which would otherwise run over into
            // the next channel.
            return std::min(255, (s * sca + 127) / 255 + (dd * (255 - sa) + 127) / 255);
        };
        return qRgb(ch(qRed(sp), qRed(dp)), ch(qGreen(sp), qGreen(dp)), ch(qBlue(sp), qBlue(dp))) | (dp & 0xFF000000);
    });
    return TRUE;
}

BOOL CDC::DrawIcon(int x, int y, HICON hIcon) { return DrawIconEx(x, y, hIcon, 0, 0); }

BOOL CDC::DrawIconEx(int x, int y, HICON hIcon, int cx, int cy) {
    auto* icon = gdi::As<IconData>(hIcon, GdiKind::Icon);
    Impl* d = m_pImpl.get();
    if (!icon || icon->image.isNull()) return FALSE;
    QPainter* p = d->P();
    if (!p) return FALSE;
    // Both sizes have to be positive to count; otherwise the icon's own size is used, read as
    // logical units like the others.
    const QSize size = cx > 0 && cy > 0 ? QSize(cx, cy) : icon->image.size();
    const QRect r = d->DevRect(x, y, x + size.width(), y + size.height());
    if (r.size() == icon->image.size()) {
        p->drawImage(r.topLeft(), icon->image);
        return TRUE;
    }
    QImage scaled;
    {
        std::lock_guard<std::mutex> lock(icon->scaledLock);
        // One scaled picture is kept for each icon, for the last size asked, so drawing at the
        // same size again skips the smoothing. The lock is needed because icons may be drawn from
        // several threads; the copy taken inside it can be drawn after it is released.
        if (icon->scaled.size() != r.size())
            icon->scaled = icon->image.scaled(r.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        scaled = icon->scaled;
    }
    p->drawImage(r.topLeft(), scaled);
    return TRUE;
}

BOOL CDC::DrawBitmap(int x, int y, CBitmap* pBitmap, int cx, int cy) {
    auto* b = pBitmap ? gdi::As<BitmapData>(pBitmap->m_hObject, GdiKind::Bitmap) : nullptr;
    Impl* d = m_pImpl.get();
    if (!b) return FALSE;
    // A painter open on the bitmap through another DC is closed before its picture is read. If the
    // bitmap is the one this DC draws on, its painter is left alone.
    if (b->surface != d->surface) b->surface->Release();
    const QImage img = b->surface->image;
    QPainter* p = d->P();
    if (!p) return FALSE;
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QSize size = cx > 0 && cy > 0 ? QSize(cx, cy) : img.size();
    const QRect r = d->DevRect(x, y, x + size.width(), y + size.height());
    // A one-to-one picture is placed by its corner; other sizes are stretched into the rectangle
    // by the painter, without smoothing, as P() sets it.
    if (r.size() == img.size()) p->drawImage(r.topLeft(), img);
    else p->drawImage(r, img);
    return TRUE;
}

BOOL CDC::DrawStamp(const CDrawingStamp& stamp, int x, int y) {
    Impl* d = m_pImpl.get();
    // Stamps are ready-made pixels and cannot be scaled, so a DC whose mapping does more than
    // shift refuses them, and the caller has to draw another way.
    if (!d->surface || !d->Shift()) return FALSE;
    QImage& img = d->surface->image;
    if (img.depth() != 32) return FALSE;
    // The raster painter draws straight into the picture's memory and keeps nothing
    // of it between calls, so the pixels are written without ending it (a label put
    // between two icons would otherwise start the painter again for each icon). A
    // picture being painted is never shared (Qt copies one taken meanwhile), so
    // writing does not move it away from under the painter.
    BYTE* bits = img.bits();
    const int pitch = static_cast<int>(img.bytesPerLine());
    const int dx = d->DX(x), dy = d->DY(y);
    // Without a paint region or a clip the whole picture is open, and one call does, with no
    // region to build.
    if (!d->base && !d->st.clip) {
        stamp.Put(bits, pitch, RECT{0, 0, img.width(), img.height()}, dx, dy);
        return TRUE;
    }
    // The painter's clip does not act on direct writes, so the stamp is put once for each
    // rectangle of the clip. The + 1 turns QRect's last pixel into a RECT's edge beyond it.
    for (const QRect& r : d->Clip()) stamp.Put(bits, pitch, RECT{r.left(), r.top(), r.right() + 1, r.bottom() + 1}, dx, dy);
    return TRUE;
}

// ---------------------------------------------------------------- dialog units

int MulDiv(int nNumber, int nNumerator, int nDenominator) {
    // Division by zero is answered with -1, which a valid result can be too, so callers that must
    // tell them apart check the divisor themselves.
    if (nDenominator == 0) return -1;
    const long long p = static_cast<long long>(nNumber) * nNumerator;
    // Half the divisor is added away from zero before the division cuts the fraction: 7 * 6 / 4 is
    // (42 + 2) / 4 = 11, and with -7 it is -11. The product is made in 64 bits, but the result is
    // narrowed to int unchecked.
    const long long half = std::llabs(static_cast<long long>(nDenominator)) / 2;
    const long long q = ((p < 0) != (nDenominator < 0)) ? (p - (p < 0 ? half : -half)) / nDenominator
                                                        : (p + (p < 0 ? -half : half)) / nDenominator;
    return static_cast<int>(q);
}

// Makes a temporary DC without a surface, which is enough for measuring. With no font given the
// default font is measured.
CSize GetDialogBaseUnits(CFont* pFont) {
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    if (pFont) dc.SelectObject(pFont);
    const CSize letters = dc.GetTextExtent("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    TEXTMETRIC tm{};
    dc.GetTextMetrics(&tm);
    // The string has 52 letters, so dividing by 26 gives twice the average width, and adding 1
    // before halving rounds it. A total of 338 gives 13 and then 7, where the true average is 6.5.
    return CSize((letters.cx / 26 + 1) / 2, tm.tmHeight);
}

// A horizontal dialog unit is a quarter of the base width, a vertical one an eighth of the base
// height. With a base width of 7, x = 10 becomes 17.5 and is rounded to 18. The edges are rounded
// separately, so controls that share an edge still meet.
void MapDialogRect(CSize base, LPRECT r) {
    if (!r) return;
    r->left = MulDiv(r->left, base.cx, 4);
    r->right = MulDiv(r->right, base.cx, 4);
    r->top = MulDiv(r->top, base.cy, 8);
    r->bottom = MulDiv(r->bottom, base.cy, 8);
}

// ---------------------------------------------------------------- window DCs

CPaintDC::CPaintDC(CWnd* pWnd) {
    // With no window the DC stays without a surface, and m_hWnd is not set here.
    if (pWnd == nullptr || !pWnd->m_hWnd) return;
    m_hWnd = pWnd->m_hWnd;
    CWnd::Impl* w = pWnd->LayerImpl();
    AttachToWindow(pWnd, true);
    m_ps.hdc = this;
    // In a paint event the rectangle bounds the region being painted; outside one it is the whole
    // client area, counted from its own corner.
    const QRect b = (w->inPaint ? w->paintRegion : QRegion(QRect(QPoint(0, 0), w->ClientRectInWidget().size()))).boundingRect();
    m_ps.rcPaint = RECT{b.left(), b.top(), b.left() + b.width(), b.top() + b.height()};
    m_ps.fErase = FALSE;
    const bool erase = w->inPaint ? w->paintErase : w->eraseNeeded;
    if (erase) {
        // Both marks are cleared before the message goes out, so a paint DC made inside the
        // handler does not ask for the background a second time.
        w->paintErase = false;
        w->eraseNeeded = false;
        // The handler draws on this very DC, so the DC must already be attached. An answer of 0
        // means that the background was not erased, and fErase then leaves that to the caller.
        m_ps.fErase = pWnd->SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(static_cast<CDC*>(this)), 0) ? FALSE : TRUE;
    }
    // Outside a paint event, making the DC is what marks the window as painted, so the pending
    // area is cleared here.
    if (!w->inPaint) w->invalid = QRegion();
}

CPaintDC::~CPaintDC() {
    CWnd* w = CWnd::FromHandle(m_hWnd);
    // Outside a paint event nothing else brings the buffer to the screen, so a repaint is asked
    // for. The base destructor skips paint DCs and leaves this case to this one.
    if (w && !w->LayerImpl()->inPaint && IsUiThread()) {
        if (QWidget* widget = WidgetOf(w)) widget->update(w->LayerImpl()->ClientRectInWidget());
    }
}

CClientDC::CClientDC(CWnd* pWnd) {
    if (pWnd == nullptr || !pWnd->m_hWnd) return;
    m_hWnd = pWnd->m_hWnd;
    // Draws into the window's buffer without a paint region; the base destructor then asks for the
    // repaint that makes it visible.
    AttachToWindow(pWnd, false);
}

CWindowDC::CWindowDC(CWnd* pWnd) {
    if (pWnd == nullptr || !pWnd->m_hWnd) return;
    m_hWnd = pWnd->m_hWnd;
    AttachToWindow(pWnd, false);
}

void gdi::SetPrinterText(CDC* dc, PrinterTextSink* sink, int logPixels) {
    if (dc == nullptr || dc->LayerImpl() == nullptr) return;
    // The sink is held as a bare pointer, so it has to outlive the DC's text calls or be taken off
    // by passing null, after which the DC paints its own text again.
    dc->LayerImpl()->textSink = sink;
    dc->LayerImpl()->logPixels = logPixels > 0 ? logPixels : 96;
}

void gdi::SetPrinterPage(CDC* dc, const PrinterPage& page) {
    if (dc == nullptr || dc->LayerImpl() == nullptr) return;
    // The page is copied into the DC. From then on GetDeviceCaps answers from it, so it should be
    // set before a map mode that depends on the resolution is chosen.
    dc->LayerImpl()->printerPage = page;
    dc->LayerImpl()->logPixels = page.logPixels > 0 ? page.logPixels : 96;
}

// ---------------------------------------------------------------- handle forms

int SetMapMode(HDC hDC, int nMapMode) { return hDC ? hDC->SetMapMode(nMapMode) : 0; }
int GetMapMode(HDC hDC) { return hDC ? hDC->GetMapMode() : 0; }

BOOL SetWindowExtEx(HDC hDC, int cx, int cy, LPSIZE lpOld) {
    // Zero extents are tested here because the member function reports them through its size
    // result, which this form turns into a plain FALSE. In a mode with fixed extents the call
    // still answers TRUE and leaves them as they were.
    if (!hDC || cx == 0 || cy == 0) return FALSE;
    const CSize old = hDC->SetWindowExt(cx, cy);
    if (lpOld) *lpOld = old;
    return TRUE;
}

BOOL SetViewportExtEx(HDC hDC, int cx, int cy, LPSIZE lpOld) {
    if (!hDC || cx == 0 || cy == 0) return FALSE;
    const CSize old = hDC->SetViewportExt(cx, cy);
    if (lpOld) *lpOld = old;
    return TRUE;
}

BOOL SetWindowOrgEx(HDC hDC, int x, int y, LPPOINT lpOld) {
    if (!hDC) return FALSE;
    // An origin can take any value, so a missing DC is the one way to fail, and the old origin is
    // handed out only if the caller gave a place for it.
    const CPoint old = hDC->SetWindowOrg(x, y);
    if (lpOld) *lpOld = old;
    return TRUE;
}

BOOL SetViewportOrgEx(HDC hDC, int x, int y, LPPOINT lpOld) {
    if (!hDC) return FALSE;
    const CPoint old = hDC->SetViewportOrg(x, y);
    if (lpOld) *lpOld = old;
    return TRUE;
}

BOOL GetWindowExtEx(HDC hDC, LPSIZE lpSize) {
    if (!hDC || !lpSize) return FALSE;
    *lpSize = hDC->GetWindowExt();
    return TRUE;
}

BOOL GetViewportExtEx(HDC hDC, LPSIZE lpSize) {
    if (!hDC || !lpSize) return FALSE;
    *lpSize = hDC->GetViewportExt();
    return TRUE;
}

BOOL LPtoDP(HDC hDC, LPPOINT lpPoints, int nCount) {
    // The count is passed on as it is: zero or less converts nothing and still answers TRUE.
    if (!hDC || !lpPoints) return FALSE;
    hDC->LPtoDP(lpPoints, nCount);
    return TRUE;
}

BOOL DPtoLP(HDC hDC, LPPOINT lpPoints, int nCount) {
    if (!hDC || !lpPoints) return FALSE;
    hDC->DPtoLP(lpPoints, nCount);
    return TRUE;
}
