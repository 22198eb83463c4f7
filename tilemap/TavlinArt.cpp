/*
 * Draws the control's button faces, pins, cursors, marks and placeholder tile with GDI calls
 * instead of loading them as images. The first request for an id paints its picture on a ground of
 * the key colour and keeps it in m_pictures; later requests copy that picture. Drawing leaves out
 * the key colour, except for the placeholder, which is opaque.
 */
#include "TavlinArt.h"

#include "DC.h"
#include "GdiObjects.h"
#include "MemoryImage.h"

#include <cmath>

// Each picture is square, so one side gives both the bitmap's size and the extent that Draw
// copies.
struct CTavlinArt::Picture : CMemoryImage {
    explicit Picture(int side) : CMemoryImage(side, side), size(side) {}
    int size;
};

namespace {

constexpr COLORREF kInk = RGB(40, 40, 40);
constexpr COLORREF kBlue = RGB(30, 90, 200);
constexpr COLORREF kRed = RGB(210, 30, 30);

// A button face: a rounded light square with a dark frame, the glyph drawn over it.
void Face(CDC& dc) {
    // The box 1 to 31 leaves a one-pixel rim and the rounded corners in the key colour, so they
    // stay transparent.
    CPen pen(PS_SOLID, 1, RGB(90, 90, 90));
    CBrush brush(RGB(246, 246, 240));
    CPen* oldPen = dc.SelectObject(&pen);
    CBrush* oldBrush = dc.SelectObject(&brush);
    dc.RoundRect(1, 1, 31, 31, 6, 6);
    // The old objects go back before pen and brush are destroyed at the end of the scope; GDI does
    // not delete an object still selected into a DC. The helpers below do the same.
    dc.SelectObject(oldBrush);
    dc.SelectObject(oldPen);
}

void Line(CDC& dc, COLORREF colour, int width, std::initializer_list<POINT> points) {
    CPen pen(PS_SOLID, width, colour);
    CPen* old = dc.SelectObject(&pen);
    dc.Polyline(points.begin(), int(points.size()));
    dc.SelectObject(old);
}

// Polygon joins the last point to the first itself, so callers don't repeat the starting point;
// Line leaves its figure open.
void Shape(CDC& dc, COLORREF line, COLORREF fill, std::initializer_list<POINT> points) {
    CPen pen(PS_SOLID, 1, line);
    CBrush brush(fill);
    CPen* oldPen = dc.SelectObject(&pen);
    CBrush* oldBrush = dc.SelectObject(&brush);
    dc.Polygon(points.begin(), int(points.size()));
    dc.SelectObject(oldBrush);
    dc.SelectObject(oldPen);
}

// Ellipse leaves out the right and bottom edges of its box: 0, 0, 16, 16 covers pixels 0 to 15
// each way.
void Disc(CDC& dc, COLORREF line, COLORREF fill, int x1, int y1, int x2, int y2) {
    CPen pen(PS_SOLID, 1, line);
    CBrush brush(fill);
    CPen* oldPen = dc.SelectObject(&pen);
    CBrush* oldBrush = dc.SelectObject(&brush);
    dc.Ellipse(x1, y1, x2, y2);
    dc.SelectObject(oldBrush);
    dc.SelectObject(oldPen);
}

// A pin whose point is at (14, 28), where the drawing places it over the spot.
void PinGlyph(CDC& dc, COLORREF head) {
    Shape(dc, RGB(120, 20, 20), head, {{14, 28}, {7, 15}, {21, 15}});
    // The box 5 to 24 covers pixels 5 to 23, centred on x = 14 straight above the point. It is
    // painted after the triangle to hide its top edge, and the white hole, 11 to 17, shares that
    // centre.
    Disc(dc, RGB(120, 20, 20), head, 5, 2, 24, 21);
    Disc(dc, RGB(255, 255, 255), RGB(255, 255, 255), 11, 8, 18, 15);
}

// A pencil whose tip is at (14, 28), drawn for the cursor of a drawing tool.
void PencilGlyph(CDC& dc, COLORREF body) {
    Shape(dc, kInk, body, {{14, 28}, {13, 21}, {24, 6}, {28, 10}, {17, 25}});
    // Painted over the body's lower end, so the sharpened tip must come second; both shapes share
    // the point (14, 28).
    Shape(dc, kInk, RGB(250, 220, 160), {{14, 28}, {13, 22}, {16, 25}});
}

void DrawGlyph(CDC& dc, UINT id) {
    switch (id) {
        case CTavlinArt::kToolMove:  // four arrows
            Face(dc);
            Line(dc, kInk, 2, {{16, 6}, {16, 26}});
            Line(dc, kInk, 2, {{6, 16}, {26, 16}});
            Shape(dc, kInk, kInk, {{16, 4}, {12, 9}, {20, 9}});
            Shape(dc, kInk, kInk, {{16, 28}, {12, 23}, {20, 23}});
            Shape(dc, kInk, kInk, {{4, 16}, {9, 12}, {9, 20}});
            Shape(dc, kInk, kInk, {{28, 16}, {23, 12}, {23, 20}});
            break;
        case CTavlinArt::kToolMeasure:  // a ruler
            Face(dc);
            Shape(dc, kInk, RGB(250, 210, 90), {{4, 20}, {20, 4}, {28, 12}, {12, 28}});
            // Five tick marks, each starting on the ruler's upper left edge, where x + y = 24, and
            // running three pixels inwards: i = 0 goes from (8, 16) to (11, 19), i = 4 from (20,
            // 4) to (23, 7).
            for (int i = 0; i < 5; ++i) Line(dc, kInk, 1, {{8 + 3 * i, 16 - 3 * i}, {11 + 3 * i, 19 - 3 * i}});
            break;
        case CTavlinArt::kToolMark:
            Face(dc);
            PinGlyph(dc, kRed);
            break;
        case CTavlinArt::kToolLine:  // a polyline with its vertices
            Face(dc);
            Line(dc, kBlue, 2, {{5, 24}, {12, 10}, {20, 20}, {27, 7}});
            // The discs follow the line so that they cover its bends. The +3 offsets the excluded
            // edge: for x = 5 the box 3 to 8 covers pixels 3 to 7, centred on the vertex.
            for (POINT p : {POINT{5, 24}, POINT{12, 10}, POINT{20, 20}, POINT{27, 7}})
                Disc(dc, kBlue, RGB(255, 255, 255), p.x - 2, p.y - 2, p.x + 3, p.y + 3);
            break;
        case CTavlinArt::kToolArea:  // a filled polygon
            Face(dc);
            Shape(dc, kBlue, RGB(150, 190, 240), {{5, 12}, {15, 5}, {27, 11}, {24, 26}, {9, 25}});
            break;
        case CTavlinArt::kToolSnapshot:  // a camera
            Face(dc);
            Shape(dc, kInk, RGB(90, 90, 100), {{4, 10}, {11, 10}, {13, 6}, {20, 6}, {22, 10}, {28, 10}, {28, 25}, {4, 25}});
            Disc(dc, kInk, RGB(200, 220, 250), 10, 11, 23, 24);
            break;
        case CTavlinArt::kToolSave:  // a floppy disk
            Face(dc);
            // Painted from back to front: the two light panels must come after the body or it
            // would hide them.
            Shape(dc, kInk, RGB(60, 90, 160), {{5, 5}, {24, 5}, {27, 8}, {27, 27}, {5, 27}});
            Shape(dc, kInk, RGB(240, 240, 240), {{9, 5}, {22, 5}, {22, 13}, {9, 13}});
            Shape(dc, kInk, RGB(240, 240, 240), {{8, 18}, {24, 18}, {24, 27}, {8, 27}});
            break;
        case CTavlinArt::kToolLoad:  // an open folder
            Face(dc);
            Shape(dc, kInk, RGB(230, 190, 80), {{4, 8}, {12, 8}, {14, 11}, {26, 11}, {26, 25}, {4, 25}});
            Shape(dc, kInk, RGB(250, 215, 110), {{4, 25}, {8, 15}, {29, 15}, {26, 25}});
            break;
        case CTavlinArt::kToolClean:  // a red cross
            Face(dc);
            Line(dc, kRed, 4, {{8, 8}, {24, 24}});
            Line(dc, kRed, 4, {{24, 8}, {8, 24}});
            break;
        case CTavlinArt::kPin:
            // From here on no Face is drawn, so whatever the glyph leaves uncovered stays in the
            // key colour and the destination shows through.
            PinGlyph(dc, kRed);
            break;
        case CTavlinArt::kCursorMeasure:
            PencilGlyph(dc, RGB(250, 210, 90));
            break;
        case CTavlinArt::kCursorLine:
            PencilGlyph(dc, kBlue);
            break;
        case CTavlinArt::kCursorArea:
            PencilGlyph(dc, RGB(150, 190, 240));
            break;
        case CTavlinArt::kDelete: {  // 16 x 16: a white cross on red
            Disc(dc, RGB(140, 0, 0), kRed, 0, 0, 16, 16);
            Line(dc, RGB(255, 255, 255), 2, {{5, 5}, {11, 11}});
            Line(dc, RGB(255, 255, 255), 2, {{11, 5}, {5, 11}});
            break;
        }
        case CTavlinArt::kCentreMark:
        case CTavlinArt::kCentreMarkFirstEdition:  // 16 x 16 cross hairs
            // The wide white strokes come first and the thin red ones over them, which leaves a
            // white edge on both sides and keeps the cross visible on dark and red ground alike.
            Line(dc, RGB(255, 255, 255), 3, {{8, 1}, {8, 15}});
            Line(dc, RGB(255, 255, 255), 3, {{1, 7}, {15, 7}});
            Line(dc, kRed, 1, {{8, 1}, {8, 15}});
            Line(dc, kRed, 1, {{1, 7}, {15, 7}});
            break;
        case CTavlinArt::kPlaceholder: {  // light grey with a faint map sign in the middle
            dc.FillSolidRect(0, 0, 256, 256, RGB(224, 224, 224));
            // The sign spans 98 to 158 across and 96 to 160 down, so its middle is (128, 128), the
            // middle of the tile. The two lines after it are its folds, at the bends x = 118 and x
            // = 138.
            Shape(dc, RGB(205, 205, 205), RGB(214, 214, 214), {{98, 104}, {118, 96}, {138, 104}, {158, 96},
                                                               {158, 152}, {138, 160}, {118, 152}, {98, 160}});
            Line(dc, RGB(200, 200, 200), 1, {{118, 96}, {118, 152}});
            Line(dc, RGB(200, 200, 200), 1, {{138, 104}, {138, 160}});
            break;
        }
        default:
            break;
    }
}

}  // namespace

// Defined here because destroying the owned pictures needs the complete Picture type, which only
// this file has.
CTavlinArt::CTavlinArt() = default;
CTavlinArt::~CTavlinArt() = default;

// The side in pixels, or 0 for an unknown id. A new id needs an entry here as well as a case in
// DrawGlyph: without this one Get returns null, and without the other its picture is all key
// colour and draws nothing.
int CTavlinArt::SizeOf(UINT id) {
    switch (id) {
        case kPlaceholder: return 256;
        case kDelete:
        case kCentreMark:
        case kCentreMarkFirstEdition: return 16;
        case kToolMove: case kToolMeasure: case kToolClean: case kToolLoad: case kToolArea: case kToolSave:
        case kToolMark: case kToolLine: case kToolSnapshot: case kPin: case kCursorLine: case kCursorArea:
        case kCursorMeasure: return 32;
        default: return 0;
    }
}

// The returned pointer still belongs to m_pictures; callers must not delete it. Null means an id
// without a size, and nothing is stored for it.
CTavlinArt::Picture* CTavlinArt::Get(UINT id) {
    auto it = m_pictures.find(id);
    if (it != m_pictures.end()) return it->second.get();
    const int size = SizeOf(id);
    if (size == 0) return nullptr;
    auto picture = std::make_unique<Picture>(size);
    // The ground must be laid before the glyph. A glyph must not use kKey as a colour of its own,
    // since those pixels would be left out when drawn.
    picture->dc.FillSolidRect(0, 0, size, size, kKey);
    DrawGlyph(picture->dc, id);
    return m_pictures.emplace(id, std::move(picture)).first->second.get();
}

BOOL CTavlinArt::Draw(CDC& dc, UINT id, int x, int y) {
    Picture* p = Get(id);
    if (p == nullptr) return FALSE;
    // The placeholder fills its whole square, so a plain copy does and no pixel needs comparing
    // with the key.
    if (id == kPlaceholder) return dc.BitBlt(x, y, p->size, p->size, &p->dc, 0, 0, SRCCOPY);
    return dc.TransparentBlt(x, y, p->size, p->size, &p->dc, 0, 0, p->size, p->size, kKey);
}

void CTavlinArt::TilePlaceholder(CDC& dc, int width, int height) {
    // The step equals the placeholder's side, so copies meet without gaps and the last ones may
    // run past the area: 600 x 300 takes columns at 0, 256 and 512 and rows at 0 and 256, six
    // copies. A width or height of 0 draws nothing.
    for (int y = 0; y < height; y += 256)
        for (int x = 0; x < width; x += 256) Draw(dc, kPlaceholder, x, y);
}
