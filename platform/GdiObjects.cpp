/*
 * Implements GDI pens, brushes, fonts, bitmaps, regions, icons and cursors on Qt values. A handle
 * is a pointer to a heap data object; a wrapper deletes the one it holds when it takes another or
 * dies, while objects flagged stock survive every delete. FromHandle returns a non-owning wrapper
 * from a mutex-guarded table, whose entry goes when the handle is destroyed. Bitmap pixels live in
 * a Surface, and Release must end its painter before they are read or written directly. Fonts are
 * resolved to a QFont with metrics when created, through a cache kept by the GUI thread.
 */
#include "GdiObjects.h"
#include "BitmapBits.h"

#include "GbkText.h"
#include "Log.h"
#include "Paths.h"
#include "SysColors.h"
#include "qt/GdiPrivate.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QPainterPath>
#include <QPixmap>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <tuple>
#include <vector>

#include <sys/mman.h>

namespace {

// A table that lives as long as the process: it owns its objects but is never
// torn down, since windows and DCs destroyed late in the exit may still hand
// its handles back (a stock object is selected out, a cursor set).
template <class T>
class ProcessLifetime {
public:
    // Placement new builds T in raw bytes, so no destructor of T runs when the static holder goes
    // at exit.
    ProcessLifetime() { new (m_storage) T(); }
    // std::launder is needed to reach an object that was created inside a byte array.
    T& operator*() { return *std::launder(reinterpret_cast<T*>(m_storage)); }
    T* operator->() { return &**this; }

private:
    alignas(T) unsigned char m_storage[sizeof(T)];
};

// Guards Temporaries(), which maps a handle to its one non-owning wrapper.
std::mutex g_tempMutex;
std::map<HGDIOBJ, std::unique_ptr<CGdiObject>>& Temporaries() {
    static std::map<HGDIOBJ, std::unique_ptr<CGdiObject>> m;
    return m;
}

void ForgetTemporary(HGDIOBJ h) {
    // Declared before the lock, so the wrapper is destroyed only after the mutex has been
    // released.
    std::unique_ptr<CGdiObject> gone;
    std::lock_guard<std::mutex> lock(g_tempMutex);
    auto it = Temporaries().find(h);
    if (it != Temporaries().end()) {
        gone = std::move(it->second);
        Temporaries().erase(it);
    }
}

// Deletes the object behind a handle; stock objects stay.
BOOL DestroyHandle(HGDIOBJ h) {
    if (h == nullptr || h->stock) return FALSE;
    // The wrapper has to go before the memory does: a later object may get the same address and
    // would otherwise find the old wrapper under its handle.
    ForgetTemporary(h);
    delete h;
    return TRUE;
}

struct FaceRule {
    const char* face;  // UTF-8, lower case
    const char* family;
};
constexpr const char* kCjk = "Noto Sans CJK SC";
constexpr const char* kSans = "DejaVu Sans";
constexpr const char* kSerif = "DejaVu Serif";
constexpr const char* kMono = "DejaVu Sans Mono";
// Chinese text in a Latin face, and any character a face lacks, is taken from
// these in this order, never from what fontconfig would pick among the fonts
// installed beside them: that pick changes from machine to machine, and some
// picks lose strokes at grid sizes. WenQuanYi Zen Hei stands in when Noto's files
// are missing.
constexpr const char* kCjkFallbacks[] = {kCjk, "WenQuanYi Zen Hei"};
// The one table from the faces the suite names to the fonts installed with it.
const FaceRule kFaces[] = {
    {"宋体", kCjk}, {"新宋体", kCjk}, {"simsun", kCjk}, {"nsimsun", kCjk}, {"黑体", kCjk}, {"simhei", kCjk},
    {"楷体", kCjk}, {"楷体_gb2312", kCjk}, {"kaiti", kCjk}, {"kaiti_gb2312", kCjk}, {"仿宋", kCjk},
    {"仿宋_gb2312", kCjk}, {"微软雅黑", kCjk}, {"microsoft yahei", kCjk}, {"system", kCjk},
    {"ms shell dlg", kSans}, {"ms shell dlg 2", kSans}, {"tahoma", kSans}, {"arial", kSans}, {"verdana", kSans},
    {"ms sans serif", kSans}, {"microsoft sans serif", kSans}, {"segoe ui", kSans}, {"helvetica", kSans},
    {"marlett", kSans}, {"times new roman", kSerif}, {"times", kSerif}, {"georgia", kSerif},
    {"courier new", kMono}, {"courier", kMono}, {"fixedsys", kMono}, {"terminal", kMono}, {"consolas", kMono},
    {"lucida console", kMono},
};

// The result is null for a null wrapper as well, so callers test it once instead of testing both.
BitmapData* BitmapOf(const CBitmap* b) { return b ? gdi::As<BitmapData>(b->m_hObject, GdiKind::Bitmap) : nullptr; }
RegionData* RegionOf(const CRgn* r) { return r ? gdi::As<RegionData>(r->m_hObject, GdiKind::Region) : nullptr; }

// The kind the region methods return: an L shape needs two rectangles and is therefore
// COMPLEXREGION.
int RegionKind(const QRegion& r) {
    if (r.isEmpty()) return NULLREGION;
    return r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Every picture ends in a 32-bit format, so its scan lines can be read as QRgb whatever the file
// held. A null picture is passed on for the caller to test.
QImage ReadImage(QImageReader& reader) {
    QImage img = reader.read();
    if (img.isNull()) return img;
    return img.convertToFormat(img.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
}

// A plain bitmap file (uncompressed, 24 bits a pixel, the common header), as the
// toolbar's buttons are: its rows go straight into the picture, where Qt's reader
// took some times longer (the first frame reads 21 of them). Anything else, or a
// file shorter than its header says, is left to Qt: a null picture then.
QImage ReadPlainBitmap(const QByteArray& bytes) {
    // File header plus info header. Every field read below lies inside these 54 bytes, so this one
    // size check covers them.
    constexpr qsizetype kHeaders = 14 + 40;
    if (bytes.size() < kHeaders) return {};
    const auto* b = reinterpret_cast<const uchar*>(bytes.constData());
    // Fields are put together byte by byte in little-endian order, which needs neither alignment
    // nor a particular host byte order.
    auto u16 = [b](int at) { return static_cast<quint32>(b[at] | b[at + 1] << 8); };
    auto u32 = [&u16](int at) { return u16(at) | u16(at + 2) << 16; };
    const quint32 offset = u32(10);
    const auto width = static_cast<qint32>(u32(18)), height = static_cast<qint32>(u32(22));
    // Limits each side to 16384, which keeps the size arithmetic below within range and a damaged
    // header from asking for a huge picture.
    constexpr qint32 kLargest = 1 << 14;
    if (u32(14) != 40 || u16(26) != 1 || u16(28) != 24 || u32(30) != 0 || offset < kHeaders || width <= 0 ||
        width > kLargest || height == 0 || height > kLargest || height < -kLargest)
        return {};
    // A negative height marks rows stored from the top down. The lower limit tested above makes
    // the negation free of overflow.
    const int rows = height < 0 ? -height : height;
    // Rows are padded to four bytes: a width of 5 takes 15 bytes of pixels and a stride of 16.
    const qsizetype stride = (static_cast<qsizetype>(width) * 3 + 3) & ~qsizetype {3};
    if (bytes.size() < static_cast<qsizetype>(offset) + stride * rows) return {};
    QImage img(width, rows, QImage::Format_RGB32);
    if (img.isNull()) return img;
    for (int y = 0; y < rows; ++y) {
        // With a positive height the file starts with the bottom row, so picture row 0 is read
        // from file row rows - 1.
        const uchar* src = b + offset + stride * (height < 0 ? y : rows - 1 - y);
        auto* dst = reinterpret_cast<QRgb*>(img.scanLine(y));
        // The file stores blue, green, red.
        for (int x = 0; x < width; ++x, src += 3) dst[x] = qRgb(src[2], src[1], src[0]);
    }
    return img;
}

// A picture from its bytes, whatever its name says. Bitmaps and PNG pictures,
// which Qt reads itself, are known by their first bytes and go straight to Qt's
// reader: asked to tell the format from the content, Qt first asks every image
// plugin whether it reads the picture. Other pictures are told by their content.
QImage ReadPicture(QIODevice& device) {
    // Peeking leaves the device position alone, so the reader made below still starts at the first
    // byte.
    const QByteArray head = device.peek(8);
    QByteArray format;
    if (head.startsWith("BM")) {
        // A null picture here is no error yet: the "bmp" reader then tries the same bytes.
        if (QImage plain = ReadPlainBitmap(device.peek(device.size())); !plain.isNull()) return plain;
        format = "bmp";
    } else if (head.startsWith("\x89PNG\r\n\x1a\n")) {
        format = "png";
    }
    QImageReader reader(&device, format);
    reader.setDecideFormatFromContent(format.isEmpty());
    return ReadImage(reader);
}

// The resource's file in the "res" folder: the first of the extensions a file of
// that number has there, its name matched without regard to ASCII case. A missing
// name is not looked for again in every folder of the path: where the first form
// is not there by its exact name, the folder is read once for all of them.
std::string ResourceFile(UINT id, std::initializer_list<const char*> exts) {
    const std::string folder = paths::Join(paths::ProgramFolder(), "res");
    const std::string stem = std::to_string(id);
    const std::filesystem::path dir = paths::ToFsPath(folder);
    std::error_code ec;
    if (exts.size() > 0 && std::filesystem::is_regular_file(dir / (stem + *exts.begin()), ec))
        return paths::Join(folder, stem + *exts.begin());
    std::vector<std::string> names;
    // An error, such as a missing folder, ends the loop through ec instead of throwing; the list
    // then holds what was read so far.
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kind;
        if (it->is_regular_file(kind)) names.push_back(it->path().filename().string());
    }
    // The order of exts decides, not that of the folder: with 5.PNG and 5.ico both there, ".ico"
    // wins if it is listed first.
    for (const char* ext : exts) {
        const std::string wanted = stem + ext;
        for (const std::string& name : names)
            if (gbk::EqualsNoCase(name, wanted)) return paths::Join(folder, wanted);
    }
    return std::string();
}

// Picks one picture of an icon file: an exact size match ends the search, otherwise the widest is
// taken and scaled. Asked for 24x24 from 16, 32 and 48, it scales the 48. Without a wanted size
// the widest is returned as it is.
QImage IconImage(const QString& file, int cx, int cy) {
    QImageReader reader(file);
    QImage best;
    // At least one read is tried even when the reader reports no count.
    const int count = std::max(1, reader.imageCount());
    for (int i = 0; i < count; ++i) {
        if (i > 0 && !reader.jumpToImage(i)) break;
        QImage img = reader.read();
        if (img.isNull()) continue;
        if (cx > 0 && img.width() == cx && img.height() == cy) {
            best = img;
            break;
        }
        if (best.isNull() || img.width() > best.width()) best = img;
    }
    if (best.isNull()) return best;
    best = best.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (cx > 0 && cy > 0 && best.size() != QSize(cx, cy))
        best = best.scaled(cx, cy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return best;
}

}  // namespace

// ---------------------------------------------------------------- private helpers

void Surface::Release() {
    // Ends a painter still open on the image, so the pixels can be used directly. Clearing the
    // pointer makes a second call do nothing.
    if (painterOwner) painterOwner->EndPainter();
    painterOwner = nullptr;
}

namespace gdi {

namespace {

// A picture of a window's size is mapped with its pages made at once: filling it
// page by page costs a fault for each of its thousands of pages, which at the start
// (every window's first picture) is a good part of the first paint.
constexpr std::size_t kMappedSurfaceBytes = 256u << 10;

// What munmap needs later; created by NewSurface and deleted by FreeMappedBlock.
struct MappedBlock {
    void* base;
    std::size_t size;
};

// Cleanup function given to QImage, called when the last image sharing the mapped pixels goes
// away.
void FreeMappedBlock(void* info) {
    auto* b = static_cast<MappedBlock*>(info);
    munmap(b->base, b->size);
    delete b;
}

}  // namespace

// Makes a filled 32-bit picture of at least 1x1. A large one sits on mapped pages, a small one, or
// one whose mapping failed, in Qt's own memory.
std::shared_ptr<Surface> NewSurface(int width, int height, QRgb fill) {
    auto s = std::make_shared<Surface>();
    width = std::max(1, width);
    height = std::max(1, height);
    const std::size_t bpl = static_cast<std::size_t>(width) * 4;
    const std::size_t bytes = bpl * static_cast<std::size_t>(height);
    // The limit is 262144 bytes: 256x256 pixels at 4 bytes reach it exactly, 255x256 do not.
    if (bytes >= kMappedSurfaceBytes) {
        void* raw = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (raw != MAP_FAILED) {
            // From here the image owns the mapping; Qt frees it through FreeMappedBlock, so
            // nothing else may unmap it.
            s->image = QImage(static_cast<uchar*>(raw), width, height, static_cast<qsizetype>(bpl), QImage::Format_RGB32,
                              FreeMappedBlock, new MappedBlock {raw, bytes});
            s->image.fill(fill);
            return s;
        }
    }
    // When this allocation fails the image is null, which CreateCompatibleBitmap tests for.
    s->image = QImage(width, height, QImage::Format_RGB32);
    s->image.fill(fill);
    return s;
}

// Accepts a real brush handle or a system colour index plus one, so 6 means colour 5. The small
// values must be sorted out first, because they are no pointers and cannot be read through.
BrushData* ResolveBrush(HBRUSH h) {
    const auto v = reinterpret_cast<std::uintptr_t>(h);
    if (v == 0) return nullptr;
    if (v <= 31) return As<BrushData>(GetSysColorBrush(static_cast<int>(v) - 1), GdiKind::Brush);
    return As<BrushData>(h, GdiKind::Brush);
}

// A standard cursor is known by its shape, a custom one by its picture and hot spot. Anything that
// is no cursor becomes the arrow.
QCursor ToQCursor(HCURSOR h) {
    auto* c = As<IconData>(h, GdiKind::Icon);
    if (c == nullptr) return QCursor(Qt::ArrowCursor);
    if (c->shape) return QCursor(*c->shape);
    return QCursor(QPixmap::fromImage(c->image), c->hotSpot.x(), c->hotSpot.y());
}

namespace {

// What of a LOGFONT the resolution reads: width, escapement and character set
// are not drawn, so descriptions that differ only there share one resolution.
struct FontKey {
    LONG height;
    LONG weight;
    BYTE italic;
    BYTE underline;
    BYTE strikeOut;
    bool unsmoothed;
    std::string face;
    // Makes the struct usable as a map key, comparing field by field. Whatever else ResolveFont
    // comes to read from the LOGFONT must be added above, or different fonts would share one
    // entry.
    auto operator<=>(const FontKey&) const = default;
};

// The result kept in the cache; Apply copies it into each FontData that asks for the same font.
struct ResolvedFont {
    QFont font;
    int ascent, descent, height, internalLeading, externalLeading, aveCharWidth, maxCharWidth;
};

// Each distinct font is resolved once per application object: the windows of a
// frame and every control of a dialog template ask for the same few, and each
// resolution walks the family list through the font database (the CJK
// fallbacks) and, for a cell height, measures probe sizes. Only the GUI thread
// keeps them, where the fonts are drawn; the table is emptied with the
// application object, whose font database its fonts belong to.
std::map<FontKey, ResolvedFont>* g_resolvedFonts = nullptr;
// Atomic because fonts may also be resolved, uncached, on other threads.
std::atomic<int> g_fontResolutions{0};

// Gives null outside the GUI thread, so the table needs no lock. An application object must exist,
// which RealizeFont checks before calling.
std::map<FontKey, ResolvedFont>* ResolvedFonts() {
    if (QThread::currentThread() != QCoreApplication::instance()->thread()) return nullptr;
    if (g_resolvedFonts == nullptr) {
        g_resolvedFonts = new std::map<FontKey, ResolvedFont>;
        // Runs when the application object is destroyed. Resetting the pointer lets a later
        // application object start a new table and register again.
        qAddPostRoutine([] {
            delete g_resolvedFonts;
            g_resolvedFonts = nullptr;
        });
    }
    return g_resolvedFonts;
}

ResolvedFont ResolveFont(const LOGFONT& lf, const std::string& face);

void Apply(FontData& f, const ResolvedFont& r) {
    f.font = r.font;
    f.ascent = r.ascent;
    f.descent = r.descent;
    f.height = r.height;
    f.internalLeading = r.internalLeading;
    f.externalLeading = r.externalLeading;
    f.aveCharWidth = r.aveCharWidth;
    f.maxCharWidth = r.maxCharWidth;
}

}  // namespace

// Counts real resolutions only: a font served from the cache does not raise it.
int FontResolutions() { return g_fontResolutions.load(); }

// Fills in the QFont and the metrics from f.lf. Each call hands out a new serial, even when the
// font itself comes from the cache, so two realizations never share a number.
void RealizeFont(FontData& f) {
    static std::atomic<std::uint64_t> serials{0};
    f.serial = ++serials;
    if (QGuiApplication::instance() == nullptr) {
        // Fonts need the application's font database: without AfxWinInit there
        // are only estimated metrics, and text is not drawn.
        CLog::LogString(0, "CFont::CreateFont no application object: text cannot be measured or drawn");
        // For a height of -12 this estimates ascent 10, descent 2, height 12 and average width 6.
        const int px = f.lf.lfHeight < 0 ? -f.lf.lfHeight : f.lf.lfHeight > 0 ? f.lf.lfHeight : 12;
        f.ascent = px * 4 / 5 + 1;
        f.descent = px / 5;
        f.height = f.ascent + f.descent;
        f.aveCharWidth = px / 2;
        f.maxCharWidth = px;
        return;
    }
    // The length is bounded because a face name may fill the whole field without a terminator.
    const std::string face(f.lf.lfFaceName, strnlen(f.lf.lfFaceName, LF_FACESIZE));
    const FontKey key{f.lf.lfHeight,    f.lf.lfWeight,   f.lf.lfItalic, f.lf.lfUnderline,
                      f.lf.lfStrikeOut, f.lf.lfQuality == NONANTIALIASED_QUALITY, face};
    auto* cache = ResolvedFonts();
    if (cache == nullptr) {
        // Off the GUI thread the font is resolved afresh each time and not kept.
        Apply(f, ResolveFont(f.lf, face));
        return;
    }
    auto it = cache->find(key);
    if (it == cache->end()) it = cache->emplace(key, ResolveFont(f.lf, face)).first;
    Apply(f, it->second);
}

namespace {

// Turns a LOGFONT into a QFont and measures it. A negative height is the character size in pixels,
// zero means 12 pixels, and a positive one is fitted by trial.
ResolvedFont ResolveFont(const LOGFONT& lf, const std::string& face) {
    ++g_fontResolutions;
    QFont font;
    font.setFamilies(FontFamilies(face));
    // Text is smoothed unless the font refuses it: outline CJK fonts drawn without
    // smoothing at grid sizes lose whole strokes ("开" becomes "J"), where the
    // original's Song face had hand-made bitmaps. Grey levels only, so a picture
    // does not depend on the screen's subpixel order. Shapes stay unsmoothed.
    font.setStyleStrategy(lf.lfQuality == NONANTIALIASED_QUALITY
                              ? QFont::NoAntialias
                              : static_cast<QFont::StyleStrategy>(QFont::PreferAntialias | QFont::NoSubpixelAntialias));
    font.setHintingPreference(QFont::PreferFullHinting);
    // A weight of zero or less counts as normal; others are held to 100..900.
    const int weight = lf.lfWeight <= 0 ? FW_NORMAL : std::clamp<int>(lf.lfWeight, 100, 900);
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setItalic(lf.lfItalic != 0);
    font.setUnderline(lf.lfUnderline != 0);
    font.setStrikeOut(lf.lfStrikeOut != 0);
    int pixels = 12;
    if (lf.lfHeight < 0) {
        pixels = -lf.lfHeight;
    } else if (lf.lfHeight > 0) {
        // A positive height is the cell (ascent + descent): find the character size
        // that gives it in this font.
        QFont probe(font);
        // Measures a large probe to get the ratio of cell to character size. If 100 pixels give a
        // cell of 117, a wanted cell of 16 gives 16 * 100 / 117 + 0.5, cut to 14 pixels.
        probe.setPixelSize(100);
        const QFontMetrics pm(probe);
        const double cellPer100 = std::max(1, pm.ascent() + pm.descent());
        pixels = std::max(1, static_cast<int>(lf.lfHeight * 100.0 / cellPer100 + 0.5));
        // Takes off one pixel at a time, three at most and never below 1, while the real cell is
        // still taller than asked.
        for (int i = 0; i < 3; ++i) {  // rounding in the font engine
            QFont t(font);
            t.setPixelSize(pixels);
            const QFontMetrics tm(t);
            if (tm.ascent() + tm.descent() > lf.lfHeight && pixels > 1) --pixels;
            else break;
        }
    }
    font.setPixelSize(std::max(1, pixels));
    const QFontMetrics fm(font);
    // The two zeros stand for height and internal leading, which are worked out just below.
    ResolvedFont r{font, fm.ascent(), fm.descent(), 0, 0, std::max(0, fm.leading()), fm.averageCharWidth(), fm.maxWidth()};
    r.height = r.ascent + r.descent;
    // The part of the cell beyond the character size: a cell of 16 at 14 pixels leaves 2.
    r.internalLeading = std::max(0, r.height - pixels);
    return r;
}

}  // namespace

FontData* DefaultFont() { return As<FontData>(GetStockObject(SYSTEM_FONT), GdiKind::Font); }

// The mapped family comes first, then the CJK fallbacks without repeats: "arial" gives three
// families, "simsun" only two, since it already maps to the first fallback.
QStringList FontFamilies(const std::string& face) {
    QStringList families{QString::fromUtf8(MapFontFace(face))};
    for (const char* fallback : kCjkFallbacks) {
        const QString f = QString::fromUtf8(fallback);
        if (!families.contains(f)) families << f;
    }
    return families;
}

}  // namespace gdi

// Takes a GBK face name and looks it up in kFaces by its lower-case UTF-8 form. A name not in the
// table gets the CJK family if it has a byte above ASCII, otherwise the sans family, which also
// serves an empty name.
std::string MapFontFace(const std::string& face) {
    const std::string utf8 = gbk::ToLower(gbk::ToUtf8(face));
    for (const FaceRule& r : kFaces) {
        if (utf8 == r.face) return r.family;
    }
    for (unsigned char c : utf8) {
        if (c >= 0x80) return kCjk;  // an unknown Chinese face
    }
    return kSans;
}

// ---------------------------------------------------------------- CGdiObject

CGdiObject::~CGdiObject() {
    // A temporary wrapper only borrows its handle, so it must leave the object alone.
    if (!m_temporary) DeleteObject();
}

// Takes over ownership and deletes the object held before. Null is refused and leaves that object
// in place.
BOOL CGdiObject::Attach(HGDIOBJ hObject) {
    if (hObject == nullptr) return FALSE;
    DeleteObject();
    m_hObject = hObject;
    return TRUE;
}

// Hands ownership to the caller; the wrapper is empty afterwards and its destructor deletes
// nothing.
HGDIOBJ CGdiObject::Detach() {
    HGDIOBJ h = m_hObject;
    m_hObject = nullptr;
    return h;
}

BOOL CGdiObject::DeleteObject() {
    if (m_hObject == nullptr) return FALSE;
    // Detached first because this wrapper may itself be the temporary one for the handle:
    // DestroyHandle then destroys it through ForgetTemporary, and from here on only the local h is
    // used.
    HGDIOBJ h = Detach();
    return DestroyHandle(h);
}

// The index is looked up before the old object is deleted, so an unknown one changes nothing. The
// stock flag keeps the shared object alive when this wrapper later deletes it.
BOOL CGdiObject::CreateStockObject(int nIndex) {
    HGDIOBJ h = GetStockObject(nIndex);
    if (h == nullptr) return FALSE;
    DeleteObject();
    m_hObject = h;
    return TRUE;
}

// Returns the table's wrapper for a handle, making it on first use. The caller must not delete it,
// and it lasts until the handle is destroyed or is asked for as another class.
template <class T>
T* CGdiObject::TemporaryFor(HGDIOBJ h) {
    if (h == nullptr) return nullptr;
    std::lock_guard<std::mutex> lock(g_tempMutex);
    auto& slot = Temporaries()[h];
    // An entry of another class is replaced, since the cast at the end would otherwise be wrong.
    if (!slot || dynamic_cast<T*>(slot.get()) == nullptr) {
        auto t = std::make_unique<T>();
        t->m_hObject = h;
        t->m_temporary = true;
        // This may destroy the old wrapper with the mutex held; as a temporary it deletes no
        // handle, so the mutex is not locked again.
        slot = std::move(t);
    }
    return static_cast<T*>(slot.get());
}

BOOL DeleteObject(HGDIOBJ hObject) { return DestroyHandle(hObject); }

// Builds all stock objects on the first call and hands out the same pointers from then on; an
// index not in the table gives null. Three fonts are realized in that call, so before the
// application object exists they get estimated metrics only.
HGDIOBJ GetStockObject(int nIndex) {
    static std::once_flag once;
    static ProcessLifetime<std::map<int, std::unique_ptr<GdiObjectData>>> stock;
    // Nothing in this block may call GetStockObject: call_once would wait for itself.
    std::call_once(once, [] {
        auto brush = [](UINT style, COLORREF c) {
            auto b = std::make_unique<BrushData>();
            b->stock = true;
            b->style = style;
            b->color = c;
            return b;
        };
        auto pen = [](int style, COLORREF c) {
            auto p = std::make_unique<PenData>();
            p->stock = true;
            p->style = style;
            p->width = 1;
            p->color = c;
            return p;
        };
        auto font = [](const char* face, int height, bool realize = true) {
            auto f = std::make_unique<FontData>();
            f->stock = true;
            f->lf.lfHeight = height;
            f->lf.lfWeight = FW_NORMAL;
            f->lf.lfCharSet = GB2312_CHARSET;
            std::strncpy(f->lf.lfFaceName, face, LF_FACESIZE - 1);
            if (realize) gdi::RealizeFont(*f);
            return f;
        };
        (*stock)[WHITE_BRUSH] = brush(BS_SOLID, RGB(255, 255, 255));
        (*stock)[LTGRAY_BRUSH] = brush(BS_SOLID, RGB(192, 192, 192));
        (*stock)[GRAY_BRUSH] = brush(BS_SOLID, RGB(128, 128, 128));
        (*stock)[DKGRAY_BRUSH] = brush(BS_SOLID, RGB(64, 64, 64));
        (*stock)[BLACK_BRUSH] = brush(BS_SOLID, RGB(0, 0, 0));
        (*stock)[NULL_BRUSH] = brush(BS_NULL, 0);
        (*stock)[WHITE_PEN] = pen(PS_SOLID, RGB(255, 255, 255));
        (*stock)[BLACK_PEN] = pen(PS_SOLID, RGB(0, 0, 0));
        (*stock)[NULL_PEN] = pen(PS_NULL, 0);
        (*stock)[SYSTEM_FONT] = font("宋体", -12);
        (*stock)[DEFAULT_GUI_FONT] = font("宋体", -12);
        (*stock)[ANSI_VAR_FONT] = font("宋体", -12);
        // The fixed face is a font file of its own that no window of the start
        // draws: it is resolved when first asked for.
        (*stock)[ANSI_FIXED_FONT] = font("Courier New", -13, false);
    });
    auto it = stock->find(nIndex);
    if (it == stock->end()) return nullptr;
    if (nIndex == ANSI_FIXED_FONT) {
        static std::once_flag fixed;
        // A second thread asking at the same moment waits here until the metrics are filled in.
        std::call_once(fixed, [&it] { gdi::RealizeFont(static_cast<FontData&>(*it->second)); });
    }
    return it->second.get();
}

// ---------------------------------------------------------------- CPen, CBrush

BOOL CPen::CreatePen(int nPenStyle, int nWidth, COLORREF crColor) {
    DeleteObject();
    auto* p = new PenData;
    // Keeps the line style and drops the flag bits above it.
    p->style = nPenStyle & 0x0F;
    p->width = std::max(0, nWidth);
    // Clears the top byte, leaving the three colour bytes; the brushes below do the same.
    p->color = crColor & 0x00FFFFFF;
    m_hObject = p;
    return TRUE;
}

CPen* CPen::FromHandle(HPEN hPen) { return TemporaryFor<CPen>(hPen); }

BOOL CBrush::CreateSolidBrush(COLORREF crColor) {
    DeleteObject();
    auto* b = new BrushData;
    b->style = BS_SOLID;
    b->color = crColor & 0x00FFFFFF;
    m_hObject = b;
    return TRUE;
}

BOOL CBrush::CreateHatchBrush(int nIndex, COLORREF crColor) {
    // Tested before DeleteObject, so a bad index leaves the current brush as it was.
    if (nIndex < HS_HORIZONTAL || nIndex > HS_DIAGCROSS) return FALSE;
    DeleteObject();
    auto* b = new BrushData;
    b->style = BS_HATCHED;
    b->hatch = nIndex;
    b->color = crColor & 0x00FFFFFF;
    m_hObject = b;
    return TRUE;
}

BOOL CBrush::CreatePatternBrush(CBitmap* pBitmap) {
    BitmapData* bd = BitmapOf(pBitmap);
    if (bd == nullptr) return FALSE;
    DeleteObject();
    auto* b = new BrushData;
    b->style = BS_PATTERN;
    // A painter still open on the bitmap is ended before its picture is taken.
    bd->surface->Release();
    // The brush keeps an image of its own, so the bitmap may be deleted while the brush lives on.
    b->pattern = bd->surface->image.convertToFormat(QImage::Format_RGB32);
    m_hObject = b;
    return TRUE;
}

// The colour is read once, at this call; the result is an ordinary solid brush owned by this
// object.
BOOL CBrush::CreateSysColorBrush(int nIndex) { return CreateSolidBrush(GetSysColor(nIndex)); }

// Returns the size of the structure, or 0 when there is no brush or nowhere to write.
int CBrush::GetLogBrush(LOGBRUSH* pLogBrush) const {
    auto* b = gdi::As<BrushData>(m_hObject, GdiKind::Brush);
    if (b == nullptr || pLogBrush == nullptr) return 0;
    *pLogBrush = LOGBRUSH{b->style, b->color, static_cast<DWORD_PTR>(b->hatch)};
    return sizeof(LOGBRUSH);
}

CBrush* CBrush::FromHandle(HBRUSH hBrush) {
    const auto v = reinterpret_cast<std::uintptr_t>(hBrush);
    // Small values are colour indexes plus one, as in ResolveBrush. They are exchanged for the
    // real brush before the table would store them as a handle.
    if (v > 0 && v <= 31) hBrush = GetSysColorBrush(static_cast<int>(v) - 1);
    return TemporaryFor<CBrush>(hBrush);
}

// ---------------------------------------------------------------- CFont

BOOL CFont::CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight, BYTE bItalic,
                       BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet, BYTE nOutPrecision, BYTE nClipPrecision,
                       BYTE nQuality, BYTE nPitchAndFamily, LPCTSTR lpszFacename) {
    LOGFONT lf{};
    lf.lfHeight = nHeight;
    lf.lfWidth = nWidth;
    lf.lfEscapement = nEscapement;
    lf.lfOrientation = nOrientation;
    lf.lfWeight = nWeight;
    lf.lfItalic = bItalic;
    lf.lfUnderline = bUnderline;
    lf.lfStrikeOut = cStrikeOut;
    lf.lfCharSet = nCharSet;
    lf.lfOutPrecision = nOutPrecision;
    lf.lfClipPrecision = nClipPrecision;
    lf.lfQuality = nQuality;
    lf.lfPitchAndFamily = nPitchAndFamily;
    if (lpszFacename) {
        // Cuts an overlong name on a character boundary, so no half of a double-byte character
        // remains. The zeroed structure supplies the terminator.
        const std::size_t n = gbk::CutLength(lpszFacename, LF_FACESIZE - 1);
        std::memcpy(lf.lfFaceName, lpszFacename, n);
    }
    return CreateFontIndirect(&lf);
}

BOOL CFont::CreateFontIndirect(const LOGFONT* lpLogFont) {
    if (lpLogFont == nullptr) return FALSE;
    DeleteObject();
    auto* f = new FontData;
    f->lf = *lpLogFont;
    // The caller's name may fill the whole field, so its last byte is forced to zero.
    f->lf.lfFaceName[LF_FACESIZE - 1] = '\0';
    gdi::RealizeFont(*f);
    m_hObject = f;
    return TRUE;
}

BOOL CFont::CreatePointFont(int nPointSize, LPCTSTR lpszFaceName, CDC*) {
    LOGFONT lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    // The size in tenths of a point travels in lfHeight, where CreatePointFontIndirect converts
    // it.
    lf.lfHeight = nPointSize;
    if (lpszFaceName) std::memcpy(lf.lfFaceName, lpszFaceName, gbk::CutLength(lpszFaceName, LF_FACESIZE - 1));
    return CreatePointFontIndirect(&lf);
}

BOOL CFont::CreatePointFontIndirect(const LOGFONT* lpLogFont, CDC*) {
    if (lpLogFont == nullptr) return FALSE;
    LOGFONT lf = *lpLogFont;
    // Tenths of a point to pixels at 96 per inch, rounded as MulDiv rounds.
    const int tenths = lf.lfHeight;
    // 105 (10.5 points) gives (10080 + 360) / 720 = 14 and so a height of -14. The minus sign asks
    // for a character size, not a cell height.
    lf.lfHeight = -((std::abs(tenths) * 96 + 360) / 720);
    return CreateFontIndirect(&lf);
}

int CFont::GetLogFont(LOGFONT* pLogFont) const {
    auto* f = gdi::As<FontData>(m_hObject, GdiKind::Font);
    if (f == nullptr || pLogFont == nullptr) return 0;
    *pLogFont = f->lf;
    return sizeof(LOGFONT);
}

CFont* CFont::FromHandle(HFONT hFont) { return TemporaryFor<CFont>(hFont); }

// ---------------------------------------------------------------- CBitmap

BOOL CBitmap::CreateCompatibleBitmap(CDC*, int nWidth, int nHeight) {
    // Checked before DeleteObject, so a bad size leaves the current bitmap in place.
    if (nWidth <= 0 || nHeight <= 0 || nWidth > 32767 || nHeight > 32767) {
        CLog::LogFormat(0, "CBitmap::CreateCompatibleBitmap bad size %dx%d", nWidth, nHeight);
        return FALSE;
    }
    DeleteObject();
    auto* b = new BitmapData;
    b->surface = gdi::NewSurface(nWidth, nHeight);
    // By now the old bitmap is gone, so after this failure the object holds none.
    if (b->surface->image.isNull()) {
        delete b;
        CLog::LogString(0, "CBitmap::CreateCompatibleBitmap out of memory");
        return FALSE;
    }
    m_hObject = b;
    return TRUE;
}

// Makes a picture and fills it from raw rows of 1 or 32 bits a pixel. The pixels are stored with
// 32 bits in either case.
BOOL CBitmap::CreateBitmap(int nWidth, int nHeight, UINT, UINT nBitcount, const void* lpBits) {
    if (!CreateCompatibleBitmap(nullptr, nWidth, nHeight)) return FALSE;
    auto* b = BitmapOf(this);
    // Only notes the depth asked for; the surface is the same for every depth.
    b->bitsPixel = static_cast<int>(nBitcount);
    // Without bits any depth is accepted, and the picture keeps the fill NewSurface gave it.
    if (lpBits == nullptr) return TRUE;
    QImage& img = b->surface->image;
    const auto* bytes = static_cast<const BYTE*>(lpBits);
    if (nBitcount == 1) {
        // Rows of one-bit data are padded to 16 bits: a width of 17 takes 4 bytes.
        const int stride = ((nWidth + 15) / 16) * 2;
        for (int y = 0; y < nHeight; ++y) {
            auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < nWidth; ++x) {
                // The leftmost pixel is the highest bit: x = 10 is in byte 1 under the mask 0x20.
                const bool on = bytes[y * stride + x / 8] & (0x80 >> (x % 8));
                row[x] = on ? 0xFFFFFFFF : 0xFF000000;
            }
        }
    } else if (nBitcount == 32) {
        for (int y = 0; y < nHeight; ++y) {
            auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
            const auto* src = reinterpret_cast<const std::uint32_t*>(bytes + static_cast<std::size_t>(y) * nWidth * 4);
            // Replaces the top byte by 0xFF, as the RGB32 format expects, whatever the source
            // holds there.
            for (int x = 0; x < nWidth; ++x) row[x] = 0xFF000000 | (src[x] & 0x00FFFFFF);
        }
    } else {
        CLog::LogFormat(0, "CBitmap::CreateBitmap %u bits per pixel not supported", nBitcount);
        // Takes back the picture made above, so a failed call leaves the object empty.
        DeleteObject();
        return FALSE;
    }
    return TRUE;
}

BOOL CBitmap::LoadFromFile(LPCTSTR lpszPath) {
    if (lpszPath == nullptr) return FALSE;
    const auto fs = paths::ToFsPath(lpszPath);
    QFile file(QString::fromStdString(fs.string()));
    QImage img;
    if (file.open(QIODevice::ReadOnly)) img = ReadPicture(file);
    if (img.isNull()) {
        CLog::LogString(0, std::string("CBitmap::LoadFromFile cannot read ") + lpszPath);
        return FALSE;
    }
    // Reached only with a picture in hand: a file that cannot be read leaves the current bitmap
    // untouched.
    DeleteObject();
    auto* b = new BitmapData;
    b->surface = std::make_shared<Surface>();
    b->surface->image = img;
    m_hObject = b;
    return TRUE;
}

BOOL CBitmap::LoadFromMemory(const void* data, std::size_t size) {
    if (data == nullptr || size == 0) return FALSE;
    // Copies the caller's bytes; the buffer below reads from this copy, which has to outlive it.
    QByteArray bytes(static_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImage img = ReadPicture(buffer);
    if (img.isNull()) {
        CLog::LogString(0, "CBitmap::LoadFromMemory not a picture");
        return FALSE;
    }
    DeleteObject();
    auto* b = new BitmapData;
    b->surface = std::make_shared<Surface>();
    b->surface->image = img;
    m_hObject = b;
    return TRUE;
}

BOOL CBitmap::LoadBitmap(UINT nIDResource) {
    // When several files have this number, the earlier extension in this list wins.
    const std::string file = ResourceFile(nIDResource, {".bmp", ".png", ".ico", ".gif", ".jpg"});
    if (file.empty()) {
        CLog::LogFormat(0, "CBitmap::LoadBitmap no picture %u in the res folder", nIDResource);
        return FALSE;
    }
    return LoadFromFile(file.c_str());
}

// Describes the pixels as they are stored, 32 bits each, whatever depth CreateBitmap was given.
// bmBits is null; GetBits delivers a copy of the pixels.
int CBitmap::GetBitmap(BITMAP* pBitMap) const {
    BitmapData* b = BitmapOf(this);
    if (b == nullptr || pBitMap == nullptr) return 0;
    pBitMap->bmType = 0;
    pBitMap->bmWidth = b->surface->image.width();
    pBitMap->bmHeight = b->surface->image.height();
    pBitMap->bmWidthBytes = pBitMap->bmWidth * 4;
    pBitMap->bmPlanes = 1;
    pBitMap->bmBitsPixel = 32;
    pBitMap->bmBits = nullptr;
    return sizeof(BITMAP);
}

CSize CBitmap::GetSize() const {
    BitmapData* b = BitmapOf(this);
    return b ? CSize(b->surface->image.width(), b->surface->image.height()) : CSize();
}

// Copies the pixels out in blue, green, red order with rows padded to four bytes. Without a
// bitmap, or for a depth other than 24 or 32, the result is empty.
std::vector<BYTE> CBitmap::GetBits(int bitCount, bool bottomUp) const {
    std::vector<BYTE> out;
    BitmapData* b = BitmapOf(this);
    if (b == nullptr || (bitCount != 24 && bitCount != 32)) return out;
    b->surface->Release();
    const QImage& img = b->surface->image;
    const int w = img.width(), h = img.height();
    // Three pixels at 24 bits take 9 bytes and are padded to 12.
    const int stride = ((w * bitCount / 8) + 3) & ~3;
    out.assign(static_cast<std::size_t>(stride) * h, 0);
    for (int y = 0; y < h; ++y) {
        // With bottomUp the first row written is the last row of the picture.
        const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(bottomUp ? h - 1 - y : y));
        BYTE* dst = out.data() + static_cast<std::size_t>(y) * stride;
        for (int x = 0; x < w; ++x) {
            *dst++ = static_cast<BYTE>(qBlue(row[x]));
            *dst++ = static_cast<BYTE>(qGreen(row[x]));
            *dst++ = static_cast<BYTE>(qRed(row[x]));
            // The fourth byte is written as 0, not as the picture's alpha.
            if (bitCount == 32) *dst++ = 0;
        }
    }
    return out;
}

// The reverse of GetBits, with the same row order and padding, so what GetBits returned can be
// handed back with the same arguments.
BOOL CBitmap::SetBits(int bitCount, bool bottomUp, const void* bits, std::size_t size) {
    BitmapData* b = BitmapOf(this);
    if (b == nullptr || bits == nullptr || (bitCount != 24 && bitCount != 32)) return FALSE;
    b->surface->Release();
    QImage& img = b->surface->image;
    const int w = img.width(), h = img.height();
    const int stride = ((w * bitCount / 8) + 3) & ~3;
    // Too few bytes are refused before a pixel is changed; extra ones are ignored.
    if (size < static_cast<std::size_t>(stride) * h) return FALSE;
    const auto* src = static_cast<const BYTE*>(bits);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(bottomUp ? h - 1 - y : y));
        const BYTE* s = src + static_cast<std::size_t>(y) * stride;
        for (int x = 0; x < w; ++x) {
            // qRgb sets alpha to 255, so pixels written here are opaque.
            row[x] = qRgb(s[2], s[1], s[0]);
            s += bitCount / 8;
        }
    }
    return TRUE;
}

// Gives a pointer into the bitmap's own pixels, not a copy; it ends with the image it points into.
// pPitch, when given, receives the bytes from one row to the next and is set only on success.
BYTE* GetBitmapDirectBits(CBitmap* pBitmap, int* pPitch) {
    BitmapData* b = BitmapOf(pBitmap);
    if (b == nullptr || !b->surface) return nullptr;
    b->surface->Release();
    QImage& img = b->surface->image;
    // Only formats of four bytes a pixel are handed out, so callers can step through a row in a
    // fixed way.
    if (img.format() != QImage::Format_RGB32 && img.format() != QImage::Format_ARGB32 &&
        img.format() != QImage::Format_ARGB32_Premultiplied)
        return nullptr;
    if (pPitch) *pPitch = static_cast<int>(img.bytesPerLine());
    // bits() first parts the image from any copy that shares its pixels, so writes through the
    // pointer do not reach a pattern brush made from this bitmap.
    return img.bits();
}

// Writes an uncompressed 24-bit file: 54 bytes of headers, then the rows exactly as GetBits lays
// them out. ReadPlainBitmap reads this same layout back.
BOOL CBitmap::SaveBmp(LPCTSTR lpszPath) const {
    if (lpszPath == nullptr || BitmapOf(this) == nullptr) return FALSE;
    const CSize sz = GetSize();
    const std::vector<BYTE> pixels = GetBits(24, true);
    const DWORD headerSize = 14 + 40;
    const DWORD fileSize = headerSize + static_cast<DWORD>(pixels.size());
    std::vector<BYTE> header(headerSize, 0);
    // Both helpers write the low byte first, as the file format requires on every host.
    auto put16 = [&](std::size_t at, unsigned v) { header[at] = v & 0xFF, header[at + 1] = (v >> 8) & 0xFF; };
    auto put32 = [&](std::size_t at, DWORD v) {
        for (int i = 0; i < 4; ++i) header[at + i] = static_cast<BYTE>((v >> (8 * i)) & 0xFF);
    };
    header[0] = 'B', header[1] = 'M';
    put32(2, fileSize);
    put32(10, headerSize);
    put32(14, 40);
    put32(18, static_cast<DWORD>(sz.cx));
    // A positive height announces rows from the bottom up, which must match the true passed to
    // GetBits above.
    put32(22, static_cast<DWORD>(sz.cy));
    put16(26, 1);
    put16(28, 24);
    put32(34, static_cast<DWORD>(pixels.size()));
    put32(38, 3780);  // 96 dots per inch
    put32(42, 3780);
    std::ofstream out(paths::ToFsPath(lpszPath), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
    out.write(reinterpret_cast<const char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
    // Closed before the test, because an error may show only when the last bytes are flushed. A
    // failed open leaves the stream in a failed state too and is reported here.
    out.close();
    if (!out) {
        CLog::LogString(0, std::string("CBitmap::SaveBmp cannot write ") + lpszPath);
        return FALSE;
    }
    return TRUE;
}

BOOL CBitmap::SaveJpeg(LPCTSTR lpszPath, int quality) const {
    BitmapData* b = BitmapOf(this);
    if (lpszPath == nullptr || b == nullptr) return FALSE;
    b->surface->Release();
    QImageWriter writer(QString::fromStdString(paths::ToFsPath(lpszPath).string()), "jpeg");
    // Quality is held to 1..100 instead of failing on other values.
    writer.setQuality(std::clamp(quality, 1, 100));
    // Converted to three bytes a pixel, as JPEG has no alpha channel.
    if (!writer.write(b->surface->image.convertToFormat(QImage::Format_RGB888))) {
        CLog::LogString(0, std::string("CBitmap::SaveJpeg cannot write ") + lpszPath);
        return FALSE;
    }
    return TRUE;
}

CBitmap* CBitmap::FromHandle(HBITMAP hBitmap) { return TemporaryFor<CBitmap>(hBitmap); }

// Reads each frame of a picture into a bitmap of its own, frames[i] belonging to delaysMs[i]. Both
// lists are emptied first, so after a failure they hold nothing from an earlier call.
BOOL LoadPictureFrames(LPCTSTR lpszPath, std::vector<std::unique_ptr<CBitmap>>& frames, std::vector<int>& delaysMs) {
    frames.clear();
    delaysMs.clear();
    if (lpszPath == nullptr) return FALSE;
    QImageReader reader(QString::fromStdString(paths::ToFsPath(lpszPath).string()));
    reader.setDecideFormatFromContent(true);
    while (reader.canRead()) {
        QImage img = ReadImage(reader);
        // A damaged frame ends the reading, but those before it are kept and still count as
        // success.
        if (img.isNull()) break;
        // Qt tells a frame's delay once the frame has been read.
        const int delay = reader.nextImageDelay();
        auto bitmap = std::make_unique<CBitmap>();
        auto* b = new BitmapData;
        b->surface = std::make_shared<Surface>();
        b->surface->image = img;
        bitmap->m_hObject = b;
        frames.push_back(std::move(bitmap));
        // A negative delay, which Qt may report, is stored as 0.
        delaysMs.push_back(std::max(0, delay));
        // A still picture is finished after one frame; asking canRead again is not relied on to
        // end the loop.
        if (reader.imageCount() <= 1 && frames.size() == 1 && !reader.supportsAnimation()) break;
    }
    if (frames.empty()) {
        CLog::LogString(0, std::string("LoadPictureFrames cannot read ") + lpszPath);
        return FALSE;
    }
    return TRUE;
}

// ---------------------------------------------------------------- CRgn

namespace {
// The old region is deleted before the new one is stored, so region must not refer into r's own
// data; the callers here pass temporaries.
BOOL NewRegion(CRgn* r, const QRegion& region) {
    r->DeleteObject();
    auto* d = new RegionData;
    d->region = region;
    r->m_hObject = d;
    return TRUE;
}
// GDI leaves the right and bottom edges out while QRect's corner points are included, hence the
// minus 1: (0, 0, 10, 5) becomes 10 wide and 5 high. Swapped corners are put in order.
QRect RectOf(int x1, int y1, int x2, int y2) { return QRect(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1)).normalized(); }
}  // namespace

BOOL CRgn::CreateRectRgn(int x1, int y1, int x2, int y2) {
    // A rectangle without area still succeeds and gives a valid, empty region.
    return NewRegion(this, x2 > x1 && y2 > y1 ? QRegion(RectOf(x1, y1, x2, y2)) : QRegion());
}

BOOL CRgn::CreateRectRgnIndirect(LPCRECT r) { return r ? CreateRectRgn(r->left, r->top, r->right, r->bottom) : FALSE; }

BOOL CRgn::CreateEllipticRgn(int x1, int y1, int x2, int y2) {
    return NewRegion(this, QRegion(RectOf(x1, y1, x2, y2), QRegion::Ellipse));
}

BOOL CRgn::CreateRoundRectRgn(int x1, int y1, int x2, int y2, int x3, int y3) {
    QPainterPath path;
    // x3 and y3 are the full width and height of the corner ellipse, while Qt takes radii: 10
    // becomes 5.
    path.addRoundedRect(QRectF(x1, y1, x2 - x1, y2 - y1), x3 / 2.0, y3 / 2.0);
    // The curve is turned into a polygon with whole-number points, so the corners are approximate.
    return NewRegion(this, QRegion(path.toFillPolygon().toPolygon()));
}

BOOL CRgn::CreatePolygonRgn(const POINT* lpPoints, int nCount, int nMode) {
    // Fewer than three points enclose no area; the current region is then kept.
    if (lpPoints == nullptr || nCount < 3) return FALSE;
    QPolygon poly;
    for (int i = 0; i < nCount; ++i) poly << QPoint(lpPoints[i].x, lpPoints[i].y);
    return NewRegion(this, QRegion(poly, nMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill));
}

void CRgn::SetRectRgn(int x1, int y1, int x2, int y2) {
    // Changes the region in place, so the handle stays the same. Without a region nothing happens.
    if (RegionData* d = RegionOf(this)) d->region = x2 > x1 && y2 > y1 ? QRegion(RectOf(x1, y1, x2, y2)) : QRegion();
}

// This object must already hold a region, which receives the result. It may also be one of the
// sources, since each operation builds a new value before assigning it.
int CRgn::CombineRgn(const CRgn* pRgn1, const CRgn* pRgn2, int nCombineMode) {
    RegionData* d = RegionOf(this);
    RegionData* a = RegionOf(pRgn1);
    RegionData* b = RegionOf(pRgn2);
    // Only RGN_COPY does without a second source, which is how CopyRgn can pass null.
    if (!d || !a || (nCombineMode != RGN_COPY && !b)) return RGN_ERROR;
    switch (nCombineMode) {
    case RGN_AND: d->region = a->region.intersected(b->region); break;
    case RGN_OR: d->region = a->region.united(b->region); break;
    case RGN_XOR: d->region = a->region.xored(b->region); break;
    case RGN_DIFF: d->region = a->region.subtracted(b->region); break;
    case RGN_COPY: d->region = a->region; break;
    default: return RGN_ERROR;
    }
    return RegionKind(d->region);
}

int CRgn::CopyRgn(const CRgn* pRgnSrc) { return CombineRgn(pRgnSrc, nullptr, RGN_COPY); }

int CRgn::OffsetRgn(int x, int y) {
    RegionData* d = RegionOf(this);
    if (!d) return RGN_ERROR;
    d->region.translate(x, y);
    return RegionKind(d->region);
}

int CRgn::GetRgnBox(LPRECT lpRect) const {
    RegionData* d = RegionOf(this);
    if (!d || !lpRect) return RGN_ERROR;
    // Right and bottom are worked out as left plus width and top plus height: a region 10 wide
    // from 0 reports 10, where QRect::right() would say 9.
    const QRect b = d->region.boundingRect();
    *lpRect = b.isEmpty() ? RECT{0, 0, 0, 0} : RECT{b.left(), b.top(), b.left() + b.width(), b.top() + b.height()};
    return RegionKind(d->region);
}

BOOL CRgn::PtInRegion(int x, int y) const {
    RegionData* d = RegionOf(this);
    return d && d->region.contains(QPoint(x, y));
}

BOOL CRgn::RectInRegion(LPCRECT r) const {
    RegionData* d = RegionOf(this);
    // True as soon as the region and the rectangle share a pixel; the rectangle need not lie
    // inside.
    return d && r && d->region.intersects(RectOf(r->left, r->top, r->right, r->bottom));
}

BOOL CRgn::EqualRgn(const CRgn* pRgn) const {
    RegionData* a = RegionOf(this);
    RegionData* b = RegionOf(pRgn);
    // A missing region equals nothing, not even another missing one.
    return a && b && a->region == b->region;
}

CRgn* CRgn::FromHandle(HRGN hRgn) { return TemporaryFor<CRgn>(hRgn); }

// ---------------------------------------------------------------- icons, cursors

HCURSOR LoadStandardCursor(LPCTSTR lpszCursorName) {
    static std::mutex m;
    static ProcessLifetime<std::map<std::uintptr_t, std::unique_ptr<IconData>>> cursors;
    // The name is really a number carried in a pointer; it is only compared and never read as
    // text.
    const auto id = reinterpret_cast<std::uintptr_t>(lpszCursorName);
    Qt::CursorShape shape;
    switch (id) {
    case 32512: shape = Qt::ArrowCursor; break;
    case 32513: shape = Qt::IBeamCursor; break;
    case 32514: shape = Qt::WaitCursor; break;
    case 32515: shape = Qt::CrossCursor; break;
    case 32644: shape = Qt::SizeHorCursor; break;
    case 32645: shape = Qt::SizeVerCursor; break;
    case 32646: shape = Qt::SizeAllCursor; break;
    case 32648: shape = Qt::ForbiddenCursor; break;
    case 32649: shape = Qt::PointingHandCursor; break;
    // Unknown numbers leave before the table is touched, so they add no entry.
    default: return nullptr;
    }
    std::lock_guard<std::mutex> lock(m);
    // One object per cursor for the whole process; a reference into the map stays valid when other
    // cursors are added.
    std::unique_ptr<IconData>& c = (*cursors)[id];
    if (c == nullptr) {
        c = std::make_unique<IconData>();
        // Makes DestroyCursor refuse it, since every window with this cursor uses the same object.
        c->stock = true;
        c->isCursor = true;
        c->shape = shape;
    }
    return c.get();
}

// Each call gives a new icon that belongs to the caller, who frees it with DestroyIcon.
// LoadIconResource instead keeps what it gets from here and shares it.
HICON LoadIconFromFile(LPCTSTR lpszPath, int cx, int cy) {
    if (lpszPath == nullptr) return nullptr;
    QImage img = IconImage(QString::fromStdString(paths::ToFsPath(lpszPath).string()), cx, cy);
    if (img.isNull()) {
        CLog::LogString(0, std::string("LoadIconFromFile cannot read ") + lpszPath);
        return nullptr;
    }
    auto* icon = new IconData;
    icon->image = img;
    return icon;
}

HICON LoadIconResource(UINT nID, int cx, int cy) {
    const std::string file = ResourceFile(nID, {".ico", ".png", ".bmp"});
    if (file.empty()) {
        CLog::LogFormat(0, "LoadIconResource no icon %u in the res folder", nID);
        return nullptr;
    }
    // Every window that shows the resource's icon shares one: a view opened a
    // hundred times loads it once, and no caller has to free it.
    static std::mutex m;
    static ProcessLifetime<std::map<std::tuple<std::string, int, int>, HICON>> shared;
    std::lock_guard<std::mutex> lock(m);
    // The wanted size is part of the key, so 16x16 and 32x32 of one file are separate icons. A
    // failed load leaves null here and is tried again at the next call.
    HICON& icon = (*shared)[{file, cx, cy}];
    if (icon == nullptr) {
        icon = LoadIconFromFile(file.c_str(), cx, cy);
        // Turns the caller-owned icon into a shared one: DestroyIcon then returns FALSE and leaves
        // it alone.
        if (icon != nullptr) icon->stock = true;
    }
    return icon;
}

long GetLiveIconCount() { return IconData::Live().load(); }

// Looks only for a file, without opening it, so a later load can still fail. The extensions must
// stay the same as in LoadIconResource, or the two would disagree.
BOOL HasIconResource(UINT nID) { return ResourceFile(nID, {".ico", ".png", ".bmp"}).empty() ? FALSE : TRUE; }

// Handles that are not icons are refused, and shared icons are turned down by DestroyHandle
// through their stock flag.
BOOL DestroyIcon(HICON hIcon) { return gdi::As<IconData>(hIcon, GdiKind::Icon) ? DestroyHandle(hIcon) : FALSE; }

CSize GetIconSize(HICON hIcon) {
    auto* i = gdi::As<IconData>(hIcon, GdiKind::Icon);
    return i ? CSize(i->image.width(), i->image.height()) : CSize();
}

// Builds a cursor from two one-bit masks of equal size. The caller owns the result and frees it
// with DestroyCursor.
HCURSOR CreateCursor(int xHotSpot, int yHotSpot, int nWidth, int nHeight, const void* pvANDPlane,
                     const void* pvXORPlane) {
    if (nWidth <= 0 || nHeight <= 0 || nWidth > 256 || nHeight > 256 || !pvANDPlane || !pvXORPlane) return nullptr;
    const auto* andBits = static_cast<const BYTE*>(pvANDPlane);
    const auto* xorBits = static_cast<const BYTE*>(pvXORPlane);
    // Mask rows are padded to 16 bits, as in CreateBitmap: a width of 20 takes 4 bytes.
    const int stride = ((nWidth + 15) / 16) * 2;
    QImage img(nWidth, nHeight, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < nHeight; ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < nWidth; ++x) {
            const int byte = y * stride + x / 8, bit = 0x80 >> (x % 8);
            const bool a = andBits[byte] & bit, xr = xorBits[byte] & bit;
            // AND 1 with XOR 0 is transparent, AND 0 with XOR 1 white, AND 0 with XOR 0 black.
            // Both bits set, which GDI shows as inverted screen, is drawn black, since a picture
            // with alpha cannot invert.
            row[x] = a && !xr ? 0 : (!a && xr ? 0xFFFFFFFF : 0xFF000000);
        }
    }
    auto* c = new IconData;
    c->isCursor = true;
    c->image = img;
    c->hotSpot = QPoint(xHotSpot, yHotSpot);
    return c;
}

// Cursors and icons share the IconData type, so one function frees both.
BOOL DestroyCursor(HCURSOR hCursor) { return DestroyIcon(hCursor); }
