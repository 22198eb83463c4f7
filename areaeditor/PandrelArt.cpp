/*
 * Draws the tool bar strip and the start-up picture with GDI calls and builds the bytes of the
 * tool bar resource. MakeBitmap picks the drawing by number, and a Canvas ties the caller's bitmap
 * to a memory DC while the small shape helpers draw on it. The strip and the resource both follow
 * the order of ToolBarButtons, which keeps each picture with its button.
 */
#include "PandrelArt.h"

#include "DC.h"
#include "GdiObjects.h"
#include "PandrelIds.h"

#include <cmath>
#include <initializer_list>

namespace {

using namespace pandrel;

constexpr int kSide = 32;
// Background of the strip. No button picture uses this grey, so it can be told from the drawn
// pixels; a new picture must avoid it as well.
constexpr COLORREF kMask = RGB(192, 192, 192);
constexpr COLORREF kInk = RGB(40, 40, 40);
constexpr COLORREF kBlue = RGB(20, 80, 200);
constexpr COLORREF kRed = RGB(210, 30, 30);
constexpr COLORREF kGreen = RGB(20, 140, 60);

// Draws an open line through the points, moved right by dx. The points are copied first because
// the elements of an initializer_list are const. The old pen goes back before the local one is
// destroyed, as a GDI object must not be deleted while it is selected.
void Lines(CDC& dc, COLORREF colour, int width, std::initializer_list<POINT> points, int dx) {
    CPen pen(PS_SOLID, width, colour);
    CPen* old = dc.SelectObject(&pen);
    std::vector<POINT> moved(points);
    for (POINT& p : moved) p.x += dx;
    dc.Polyline(moved.data(), int(moved.size()));
    dc.SelectObject(old);
}

// Like Lines, but Polygon joins the last point to the first and fills the inside, so callers don't
// repeat the first point.
void Filled(CDC& dc, COLORREF line, COLORREF fill, std::initializer_list<POINT> points, int dx) {
    CPen pen(PS_SOLID, 1, line);
    CBrush brush(fill);
    CPen* oldPen = dc.SelectObject(&pen);
    CBrush* oldBrush = dc.SelectObject(&brush);
    std::vector<POINT> moved(points);
    for (POINT& p : moved) p.x += dx;
    dc.Polygon(moved.data(), int(moved.size()));
    dc.SelectObject(oldBrush);
    dc.SelectObject(oldPen);
}

// Takes a final x, unlike Lines and Filled, so callers add dx themselves. Ellipse leaves out the
// right and bottom edges of its box, hence the + 1: x = 5 with r = 2 covers columns 3 to 7, five
// pixels centred on 5.
void Disc(CDC& dc, COLORREF line, COLORREF fill, int x, int y, int r) {
    CPen pen(PS_SOLID, 1, line);
    CBrush brush(fill);
    CPen* oldPen = dc.SelectObject(&pen);
    CBrush* oldBrush = dc.SelectObject(&brush);
    dc.Ellipse(x - r, y - r, x + r + 1, y + r + 1);
    dc.SelectObject(oldBrush);
    dc.SelectObject(oldPen);
}

// A magnifier with a plus or a minus.
void Magnifier(CDC& dc, int dx, bool plus) {
    Disc(dc, kInk, RGB(230, 240, 255), dx + 13, 13, 9);
    Lines(dc, kInk, 4, {{19, 19}, {28, 28}}, dx);
    Lines(dc, kBlue, 2, {{9, 13}, {18, 13}}, dx);
    if (plus) Lines(dc, kBlue, 2, {{13, 9}, {13, 18}}, dx);
}

// Shapes are given in the coordinates of one 32 x 32 cell, and dx is the left edge of that cell in
// the strip. An id without a case leaves its cell in the background colour.
void DrawButton(CDC& dc, UINT id, int dx) {
    switch (id) {
    case ID_DOWNLOAD:  // a tray with an arrow coming down into it
        Filled(dc, kInk, RGB(250, 250, 235), {{4, 20}, {28, 20}, {28, 29}, {4, 29}}, dx);
        Filled(dc, kGreen, RGB(60, 180, 90), {{12, 3}, {20, 3}, {20, 12}, {25, 12}, {16, 22}, {7, 12}, {12, 12}}, dx);
        break;
    case ID_SAVE:  // a floppy disk
        Filled(dc, kInk, kBlue, {{4, 4}, {25, 4}, {28, 7}, {28, 28}, {4, 28}}, dx);
        Filled(dc, kInk, RGB(250, 250, 250), {{9, 4}, {23, 4}, {23, 13}, {9, 13}}, dx);
        Filled(dc, kInk, RGB(210, 210, 210), {{8, 19}, {24, 19}, {24, 28}, {8, 28}}, dx);
        break;
    case ID_ZOOM_IN: Magnifier(dc, dx, true); break;
    case ID_ZOOM_OUT: Magnifier(dc, dx, false); break;
    case ID_MOVE_MAP:  // four arrows
        Lines(dc, kInk, 2, {{16, 4}, {16, 28}}, dx);
        Lines(dc, kInk, 2, {{4, 16}, {28, 16}}, dx);
        Filled(dc, kInk, kInk, {{16, 2}, {11, 8}, {21, 8}}, dx);
        Filled(dc, kInk, kInk, {{16, 30}, {11, 24}, {21, 24}}, dx);
        Filled(dc, kInk, kInk, {{2, 16}, {8, 11}, {8, 21}}, dx);
        Filled(dc, kInk, kInk, {{30, 16}, {24, 11}, {24, 21}}, dx);
        break;
    case ID_SELECT:  // the arrow pointer
        Filled(dc, kInk, RGB(255, 255, 255), {{8, 3}, {8, 26}, {13, 21}, {18, 29}, {21, 27}, {17, 19}, {24, 19}}, dx);
        break;
    case ID_DRAW_RECT:
        Filled(dc, kBlue, RGB(200, 220, 255), {{5, 8}, {27, 8}, {27, 24}, {5, 24}}, dx);
        Disc(dc, kRed, kRed, dx + 5, 8, 2);
        Disc(dc, kRed, kRed, dx + 27, 24, 2);
        break;
    case ID_DRAW_POLYGON:
        Filled(dc, kBlue, RGB(200, 220, 255), {{6, 10}, {18, 4}, {28, 14}, {22, 28}, {8, 24}}, dx);
        // The corner marks repeat the polygon's points, so both lists have to change together.
        for (POINT p : {POINT{6, 10}, {18, 4}, {28, 14}, {22, 28}, {8, 24}}) Disc(dc, kRed, kRed, dx + p.x, p.y, 2);
        break;
    case ID_DRAW_LINE:
        Lines(dc, kBlue, 3, {{4, 26}, {12, 12}, {20, 20}, {28, 5}}, dx);
        for (POINT p : {POINT{4, 26}, {12, 12}, {20, 20}, {28, 5}}) Disc(dc, kRed, kRed, dx + p.x, p.y, 2);
        break;
    case ID_DRAW_POINT:
        Disc(dc, kBlue, kRed, dx + 16, 16, 6);
        Disc(dc, kBlue, RGB(255, 255, 255), dx + 16, 16, 2);
        break;
    default: break;
    }
}

// A 32-bit picture drawn through a memory DC.
class Canvas {
public:
    // The bitmap belongs to the caller and must outlive the canvas, which only holds a reference
    // to it.
    Canvas(CBitmap& bitmap, int width, int height) : m_bitmap(bitmap) {
        dc.CreateCompatibleDC(nullptr);
        m_bitmap.CreateCompatibleBitmap(&dc, width, height);
        m_old = dc.SelectObject(&m_bitmap);
    }
    // Frees the bitmap from the DC, which is destroyed right after this body, so that the caller
    // can select or use it elsewhere.
    ~Canvas() { dc.SelectObject(m_old); }
    CDC dc;

private:
    CBitmap& m_bitmap;
    CBitmap* m_old = nullptr;
};

void DrawToolBarStrip(CBitmap& bitmap) {
    std::vector<UINT> ids;
    // Separators have no picture: the twelve entries with two zeros leave ten images, a strip of
    // 320 x 32.
    for (UINT id : CPandrelArt::ToolBarButtons())
        if (id != 0) ids.push_back(id);
    Canvas canvas(bitmap, kSide * int(ids.size()), kSide);
    canvas.dc.FillSolidRect(0, 0, kSide * int(ids.size()), kSide, kMask);
    // The polygon button is image 7, so it is drawn from x = 224.
    for (std::size_t i = 0; i < ids.size(); ++i) DrawButton(canvas.dc, ids[i], int(i) * kSide);
}

// The start-up picture: a map sheet with an area drawn on it and the program's name.
void DrawSplash(CBitmap& bitmap) {
    constexpr int w = 402, h = 243;
    Canvas canvas(bitmap, w, h);
    CDC& dc = canvas.dc;
    // TRIVERTEX colours have 16 bits a channel with the usual 8-bit value in the high byte: the
    // top is RGB(32, 80, 152) and the bottom RGB(112, 176, 232).
    TRIVERTEX v[2] = {{0, 0, 0x2000, 0x5000, 0x9800, 0}, {w, h, 0x7000, 0xB000, 0xE800, 0}};
    GRADIENT_RECT r{0, 1};
    dc.GradientFill(v, 2, &r, 1, GRADIENT_FILL_RECT_V);
    // Streets of the sheet.
    for (int i = 0; i < 9; ++i) {
        // The slopes change from street to street: the first falls from 30 on the left to 10 on
        // the right, the last goes from 238 to 250, just past the lower edge.
        Lines(dc, RGB(235, 240, 250), 2, {{0, 30 + i * 26}, {w, 10 + i * 30}}, 0);
        Lines(dc, RGB(235, 240, 250), 1, {{40 + i * 45, 0}, {20 + i * 48, h}}, 0);
    }
    Filled(dc, RGB(255, 220, 60), RGB(255, 240, 170), {{230, 60}, {330, 40}, {370, 110}, {310, 170}, {240, 140}}, 0);
    for (POINT p : {POINT{230, 60}, {330, 40}, {370, 110}, {310, 170}, {240, 140}}) Disc(dc, kRed, kRed, p.x, p.y, 4);
    CFont title, sub;
    // A negative height asks for the character height without the internal leading, here 30 units.
    title.CreateFont(-30, 0, 0, 0, 700, 0, 0, 0, 0, 0, 0, 0, 0, "宋体");
    sub.CreateFont(-14, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "宋体");
    // Without this the text would stand on boxes of the background colour instead of the gradient.
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(255, 255, 255));
    CFont* old = dc.SelectObject(&title);
    dc.TextOut(24, 150, "区域规则设置");
    dc.SelectObject(&sub);
    dc.TextOut(26, 192, "Pandrel V1.0  区域、线路与车辆规则");
    // Both fonts are destroyed before the canvas, which was declared first, so neither may still
    // be selected by then.
    dc.SelectObject(old);
}

}  // namespace

// One list serves the strip and the resource. Inserting or moving an id shifts the images that
// follow, which is right only as long as both are made from it.
const std::vector<UINT>& CPandrelArt::ToolBarButtons() {
    static const std::vector<UINT> ids = {ID_DOWNLOAD, ID_SAVE,   0,            ID_ZOOM_IN,   ID_ZOOM_OUT,    ID_MOVE_MAP,
                                          0,           ID_SELECT, ID_DRAW_RECT, ID_DRAW_POLYGON, ID_DRAW_LINE, ID_DRAW_POINT};
    return ids;
}

BOOL CPandrelArt::MakeBitmap(UINT id, CBitmap& bitmap) {
    // An earlier picture is released first, so after FALSE the bitmap is empty and does not hold
    // an old image.
    bitmap.DeleteObject();
    switch (id) {
    case IDB_TOOLBAR: DrawToolBarStrip(bitmap); return TRUE;
    case IDB_SPLASH: DrawSplash(bitmap); return TRUE;
    default: return FALSE;
    }
}

std::vector<BYTE> CPandrelArt::ToolBarResource(UINT id) {
    std::vector<BYTE> data;
    if (id != IDR_MAINFRAME) return data;
    // Writes 16 bits, low byte first: 32964 (0x80C4) becomes C4 80. Larger ids would lose their
    // upper bits.
    auto word = [&](UINT value) {
        data.push_back(BYTE(value & 0xFF));
        data.push_back(BYTE((value >> 8) & 0xFF));
    };
    word(1);
    word(kSide);
    word(kSide);
    // The count includes the separators, so the reader finds twelve ids after the four header
    // words, 32 bytes in all.
    word(UINT(ToolBarButtons().size()));
    for (UINT button : ToolBarButtons()) word(button);
    return data;
}
