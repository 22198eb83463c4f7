// CWebGisView: what it draws into its overlay: the ticked areas, bus lines with
// stations and labels, the vehicles of those areas and lines, the tip and the pulse.
#include "WebGisView.h"

#include "AddressLookup.h"
#include "CarInfo.h"
#include "DC.h"
#include "DrawingStamp.h"
#include "GdiObjects.h"
#include "GisLayerData.h"
#include "GisTreeSelection.h"
#include "LabelStampCache.h"
#include "MapViewHost.h"
#include "OrvekApp.h"
#include "SocketManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr COLORREF kKeyColour = 0xEEEEEE;
// Both offsets are cut to whole pixels toward zero when added, so a point at (100, 100) gets its
// leader end at (121, 78), which is 21 across and 22 up.
constexpr double kLeader = 21.213203435596427;  // 30 / sqrt(2)

// The values are COLORREF, blue in the high byte and red in the low one: 0x9C5512 is red 0x12,
// green 0x55, blue 0x9C.
const COLORREF kLineColours[15] = {0x9C5512, 0x0D0CF8, 0x279CFF, 0x7E00C0, 0x5996A4, 0x0061C4, 0xC4AE00, 0x346800,
                                   0x00B2E5, 0xFFA800, 0x00AF30, 0x33CC67, 0x000394, 0x9C2562, 0x7D7D7D};

// The right and bottom edges are outside, as usual for a RECT: in a map 800 wide, x = 799 is
// inside and 800 is not.
bool InRect(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// The strict comparison lets rectangles share an edge without counting as overlapping, and an
// empty rectangle overlaps nothing.
bool Overlap(const RECT& a, const RECT& b) {
    return std::max(a.left, b.left) < std::min(a.right, b.right) && std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

// Even-odd membership, as a polygon region made with alternate filling holds it.
bool InPolygon(const std::vector<POINT>& poly, POINT p) {
    bool inside = false;
    // For an empty polygon size() - 1 wraps round, but the loop body then never runs and the
    // answer is false.
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const POINT a = poly[i], b = poly[j];
        // An edge counts only when its ends lie on different sides of the point's height, one end
        // exclusive. A vertex at that very height is thus not counted twice, and a horizontal edge
        // never reaches the division by b.y - a.y.
        if ((a.y > p.y) != (b.y > p.y)) {
            const double x = a.x + static_cast<double>(p.y - a.y) * (b.x - a.x) / static_cast<double>(b.y - a.y);
            // The ray runs to the right. In the square (0,0) to (10,10), the point (5,5) meets
            // only the edge at x = 10 and is inside; a point on the left edge counts as inside,
            // one on the right edge does not.
            if (p.x < x) inside = !inside;
        }
    }
    return inside;
}

struct CheckedLists {
    std::vector<std::string> areas, lines;
};

// Returns copies made under the selection's lock, so the drawing loops run without holding it and
// a tick changed meanwhile shows in the next redraw. Without a host or a tree both lists are empty
// and nothing of the layers is drawn.
CheckedLists Checked() {
    CheckedLists out;
    CMapViewHost* host = CMapViewHost::Get();
    CGisTreeSelection* tree = host ? host->GetGisSelection() : nullptr;
    if (!tree) return out;
    CAutoLock lock(tree->m_csCheck);
    out.areas = tree->m_arrCheckedAreas;
    out.lines = tree->m_arrCheckedLines;
    return out;
}

COLORREF LabelText() {
    COrvekApp* app = COrvekApp::GetApp();
    // A stored colour of 0 means that none was set, so the default is used then; the halo colour
    // follows the same rule.
    return app && app->m_crFont != 0 ? app->m_crFont : RGB(252, 11, 215);
}

COLORREF LabelHalo() {
    COrvekApp* app = COrvekApp::GetApp();
    return app && app->m_crFontBk != 0 ? app->m_crFontBk : RGB(255, 255, 255);
}

}  // namespace

// The second step brings a negative remainder back into range: k = -1 gives -1, then 14, the last
// colour, and k = 16 gives 1.
COLORREF CWebGisView::LineColor(int k) { return kLineColours[((k % 15) + 15) % 15]; }

// ---------------------------------------------------------------- text and labels

int CWebGisView::MeasureText(const std::string& text, int* pWidth, CDC*) {
    // An empty text has no lines and leaves *pWidth as the caller set it.
    if (text.empty()) return 0;
    m_bMeasuring = TRUE;
    // Byte by byte, as it runs for every label of a redraw: no GBK trail byte is a
    // carriage return.
    int lines = 1;
    std::size_t start = 0;
    const std::size_t size = text.size();
    // The loop goes on to i == size, so the last line is measured although no line break ends it.
    // For "ab\r\ncdef" the widths are 13 and 26, the result is 2 lines and the width 26.
    for (std::size_t i = 0;; ++i) {
        const bool crlf = i + 1 < size && text[i] == '\r' && text[i + 1] == '\n';
        if (!crlf && i < size) continue;
        // An estimate of 6.5 pixels a byte, without asking the DC: a plate of 8 GBK bytes gets 52.
        // The text is therefore drawn with DT_NOCLIP, as the real glyphs may be wider.
        const int width = static_cast<int>((i - start) * 6.5);
        // The width only grows from the caller's value, which must be initialised and serves as a
        // minimum; DrawStation passes 32 for that purpose.
        if (pWidth) *pWidth = std::max(*pWidth, width);
        if (!crlf) break;
        ++lines;
        start = i + 2;
        // Together with the loop's own step this passes both bytes of the line break.
        ++i;
    }
    m_bMeasuring = FALSE;
    return lines;
}

void CWebGisView::DrawLabelBox(CDC* pDC, int x, int y, const std::string& text, BOOL bHollow) {
    PaintLabelBox(pDC, x, y, text, bHollow, 0, false);
}

// Places the box up and to the right of the point, moves it below or to the left where it would
// leave the map, and then draws it from stamps if possible, otherwise through the DC.
void CWebGisView::PaintLabelBox(CDC* pDC, int x, int y, const std::string& text, BOOL bHollow, int bottomExtra,
                                bool redOnly) {
    if (pDC == nullptr) return;
    int ex = static_cast<int>(x + kLeader);
    int ey = static_cast<int>(y - kLeader);
    int w = 0;
    const int n = MeasureText(text, &w, pDC);
    // Twelve pixels a line plus a small margin. For the point (100, 100) and a text of 8 bytes on
    // one line, w is 52 and the box is (118, 76) to (176, 92).
    RECT box{ex - 3, ey - 2, ex + w + 3, ey + 12 * n + 2};
    // Above the top edge the box moves below the point with its height kept. With y = 10 the
    // one-line box would start at -13, so it goes to 31..47 and the leader points down.
    if (box.top < 0) {
        const int h = box.bottom - box.top;
        ey = static_cast<int>(y + kLeader);
        box.top = ey;
        box.bottom = ey + h;
    }
    // Past the right edge the box moves to the left of the point with its width kept, and its
    // right side then lies at the leader's end. This follows the vertical move, so a label in the
    // top right corner gets both.
    if (box.right > m_rcMap.right) {
        const int bw = box.right - box.left;
        ex = static_cast<int>(x - kLeader);
        box.right = ex;
        box.left = ex - bw;
    }
    const LabelPlace at{x, y, ex, ey, box, bottomExtra, bHollow};
    // StampLabel returns false only while nothing of the label has been drawn, so the second way
    // never paints over half a label. The red variant is not in the stamps' keys and must go
    // through the DC.
    if (redOnly || !StampLabel(pDC, at, text)) DrawLabelParts(pDC, at, text, redOnly);
}

// The order matters: the box covers what lies under it of the first leader, and the second leader
// goes over the box and text. StampLabel draws the same pieces in the same order, so a change here
// must be made there as well.
void CWebGisView::DrawLabelParts(CDC* pDC, const LabelPlace& at, const std::string& text, bool redOnly) {
    const RECT& box = at.box;
    CPen* oldPen = pDC->SelectObject(m_penLabel.get());
    pDC->MoveTo(at.x, at.y);
    pDC->LineTo(at.ex, at.ey);
    CBrush* oldBrush = pDC->GetCurrentBrush();
    // Without a fill the map and the layers under the box stay visible. The previous brush is put
    // back at the end only in this case, as otherwise it was never replaced.
    if (at.hollow) pDC->SelectStockObject(NULL_BRUSH);
    pDC->RoundRect(box.left - 2, box.top - 2, box.right + 2, box.bottom + at.bottomExtra, 4, 4);
    DrawLabelText(pDC, text, box, redOnly);
    pDC->MoveTo(at.x, at.y);
    // The second stroke ends 8 pixels lower than the first, so the two form a narrow wedge from
    // the point to the box.
    pDC->LineTo(at.ex, at.ey + 8);
    pDC->SelectObject(oldPen);
    if (at.hollow && oldBrush) pDC->SelectObject(oldBrush);
}

void CWebGisView::DrawLabelText(CDC* pDC, const std::string& text, const RECT& box, bool redOnly) {
    // The main text lies one pixel right of and below the halo text, which leaves the halo showing
    // at its upper left. The red variant uses this position too, but is drawn once and with the
    // DC's own background mode.
    RECT shifted{box.left + 1, box.top + 1, box.right + 1, box.bottom + 1};
    CFont* oldFont = pDC->SelectObject(m_fontText.get());
    const COLORREF oldColour = pDC->GetTextColor();
    if (redOnly) {
        pDC->SetTextColor(RGB(255, 0, 0));
        pDC->DrawText(text, &shifted, DT_NOCLIP);
    } else {
        const int oldMode = pDC->SetBkMode(TRANSPARENT);
        pDC->SetTextColor(LabelHalo());
        RECT r = box;
        pDC->DrawText(text, &r, DT_NOCLIP);
        pDC->SetTextColor(LabelText());
        pDC->DrawText(text, &shifted, DT_NOCLIP);
        pDC->SetBkMode(oldMode);
    }
    pDC->SetTextColor(oldColour);
    pDC->SelectObject(oldFont);
}

namespace {

// Appends the raw bytes of the value, so T has to be a plain type without padding; otherwise equal
// values could make different keys.
template <class T>
void AppendKey(std::string& key, T value) {
    key.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// Room round a text's cells for glyphs that reach past them.
constexpr int kTextPad = 4;
// Room round a box for the pen (the DC's rounded rectangles keep the same).
constexpr int kBoxPad = 2;
// The DC draws larger boxes as shapes, not from a picture of their size.
constexpr int kLargestBox = 256;

}  // namespace

// Draws the label as up to three ready pictures: leader, box with text, second leader. All stamps
// are found or made before the first one is drawn, so a failure leaves the buffer untouched and
// the caller can draw the label itself.
bool CWebGisView::StampLabel(CDC* pDC, const LabelPlace& at, const std::string& text) {
    // Only into the overlay buffer (the stamps belong to the window's thread), with
    // no mapping, no mix mode and a plain brush.
    if (pDC == nullptr || pDC != m_dcOverlay.get() || !HasOverlay() || pDC->GetMapMode() != MM_TEXT ||
        pDC->GetROP2() != R2_COPYPEN)
        return false;
    // The stamps are placed in the buffer's own pixels, so a shifted origin would put them
    // elsewhere than the DC's drawing.
    const CPoint vo = pDC->GetViewportOrg(), wo = pDC->GetWindowOrg();
    if (vo.x != 0 || vo.y != 0 || wo.x != 0 || wo.y != 0) return false;
    BITMAP bm{};
    if (!m_bmpOverlay->GetBitmap(&bm)) return false;
    // A hollow label keeps this null brush whatever the DC holds, just as DrawLabelParts selects
    // NULL_BRUSH for it.
    LOGBRUSH brush{BS_NULL, 0, 0};
    if (!at.hollow) {
        CBrush* current = pDC->GetCurrentBrush();
        if (current == nullptr || !current->GetLogBrush(&brush) || (brush.lbStyle != BS_SOLID && brush.lbStyle != BS_NULL))
            return false;
        // A null brush has no meaningful colour; fixing it at 0 gives such boxes one key instead
        // of one for each leftover value.
        if (brush.lbStyle == BS_NULL) brush.lbColor = 0;
    }
    if (!m_pLabelStamps) m_pLabelStamps = std::make_unique<CLabelStampCache>();
    CLabelStampCache& stamps = *m_pLabelStamps;
    // The font and text colours are the cache's, not part of every key.
    stamps.SetLook(m_fontText.get(), LabelHalo(), LabelText());
    std::string& key = m_strStampKey;

    // A leader from (x, y) to (x + dx, y + dy), the end point left out as LineTo leaves it.
    struct Leader {
        const CDrawingStamp* stamp;
        int left, top;
    };
    auto leader = [&](int dx, int dy) -> Leader {
        // The start point inside the stamp, chosen so that no coordinate is negative. For dx = 21
        // and dy = -22 it is (0, 22), the stamp is 22 by 23 and the line runs to (21, 0).
        const int ax = std::max(0, -dx), ay = std::max(0, -dy);
        // A handful of leaders (the box left or right, above or below), never let go.
        auto kept = std::find_if(m_labelLeaders.begin(), m_labelLeaders.end(),
                                 [&](const LeaderStamp& l) { return l.dx == dx && l.dy == dy; });
        if (kept == m_labelLeaders.end()) {
            LeaderStamp made{dx, dy, {}};
            const BOOL ok = made.stamp.Record(std::abs(dx) + 1, std::abs(dy) + 1, [&](CDC& dc) {
                dc.SelectObject(m_penLabel.get());
                dc.MoveTo(ax, ay);
                dc.LineTo(ax + dx, ay + dy);
            });
            // Nothing is kept after a failure, so the next label with this offset tries again.
            if (!ok) return Leader{nullptr, 0, 0};
            kept = m_labelLeaders.insert(m_labelLeaders.end(), std::move(made));
        }
        return Leader{&kept->stamp, at.x - ax, at.y - ay};
    };
    const Leader lead = leader(at.ex - at.x, at.ey - at.y);
    // The offset of the lower stroke is 8 more: with dy = -22 for the first leader this one has
    // -14 and is a stamp of its own.
    const Leader foot = leader(at.ex - at.x, at.ey + 8 - at.y);

    // The box and its text in one stamp, for each text and look of box: the text's
    // back colour is mostly the box's, so little of it is written twice. Only where
    // the DC draws the box from a picture of its size (wholly inside the buffer);
    // elsewhere the DC draws the box, and the text comes from a stamp of its own.
    const RECT& box = at.box;
    // The same rectangle as the RoundRect in DrawLabelParts; the two must agree, or a label would
    // change its shape with the way it is drawn.
    const RECT frame{box.left - 2, box.top - 2, box.right + 2, box.bottom + at.bottomExtra};
    const int fw = frame.right - frame.left, fh = frame.bottom - frame.top;
    const bool boxInside = fw > 0 && fh > 0 && fw <= kLargestBox && fh <= kLargestBox && frame.left >= kBoxPad &&
                           frame.top >= kBoxPad && frame.right + kBoxPad <= bm.bmWidth &&
                           frame.bottom + kBoxPad <= bm.bmHeight;
    // A plate and the box's look fit in the key's own storage. GBK text holds no NUL.
    key.assign(text);
    // The separator keeps the text apart from the bytes that follow it. A key that ends here
    // stands for the text without its box.
    key.push_back('\0');
    if (boxInside) {
        AppendKey(key, static_cast<std::uint8_t>(brush.lbStyle));
        AppendKey(key, brush.lbColor);
        AppendKey(key, static_cast<std::int8_t>(at.bottomExtra));
    }
    // Both have their top-left corner here, where the box's pen and the text's
    // glyphs may reach.
    const int left = box.left - kTextPad, top = box.top - kTextPad;
    const CDrawingStamp* stamp = stamps.Find(key);
    if (stamp == nullptr) {
        RECT size{0, 0, 0, 0};
        CFont* oldFont = pDC->SelectObject(m_fontText.get());
        // The stamp needs the real extent of the text in its font, since the width from
        // MeasureText is only an estimate and glyphs outside the stamp would be lost.
        pDC->DrawText(text, &size, DT_CALCRECT | DT_NOCLIP);
        pDC->SelectObject(oldFont);
        // The extra pixel is for the main text, which is drawn one pixel right of and below the
        // halo.
        int right = box.left + size.right + kTextPad + 1, bottom = box.top + size.bottom + kTextPad + 1;
        if (boxInside) {
            // For a short text the frame is the larger one: a box (118, 76) to (176, 92) has its
            // frame to 178, so the stamp reaches from 114 to at least 180.
            right = std::max<int>(right, frame.right + kBoxPad);
            bottom = std::max<int>(bottom, frame.bottom + kBoxPad);
        }
        stamp = stamps.Add(key, [&](CDrawingStamp& made) {
            // Inside the stamp all positions are taken relative to left and top, so the picture
            // does not depend on the vehicle's position and serves each label with the same key.
            return made.Record(right - left, bottom - top, [&](CDC& dc) {
                if (boxInside) {
                    CBrush fill;
                    dc.SelectObject(m_penLabel.get());
                    if (brush.lbStyle == BS_SOLID && fill.CreateSolidBrush(brush.lbColor)) dc.SelectObject(&fill);
                    else dc.SelectStockObject(NULL_BRUSH);
                    dc.RoundRect(frame.left - left, frame.top - top, frame.right - left, frame.bottom - top, 4, 4);
                }
                DrawLabelText(&dc, text, RECT{box.left - left, box.top - top, box.right - left, box.bottom - top}, false);
            });
        });
    }
    // The last check before drawing; one missing piece sends the whole label through the DC.
    if (lead.stamp == nullptr || foot.stamp == nullptr || stamp == nullptr) return false;
    stamp->Prefetch();

    // In the order the DC draws them: each piece covers what it sets of the one before.
    if (!pDC->DrawStamp(*lead.stamp, lead.left, lead.top)) return false;
    // Near the buffer's edge, or for a large box, the stamp holds the text only, so the box has to
    // be on the buffer before it.
    if (!boxInside) {
        CPen* oldPen = pDC->SelectObject(m_penLabel.get());
        CBrush* oldBrush = pDC->GetCurrentBrush();
        if (at.hollow) pDC->SelectStockObject(NULL_BRUSH);
        pDC->RoundRect(frame.left, frame.top, frame.right, frame.bottom, 4, 4);
        pDC->SelectObject(oldPen);
        if (at.hollow && oldBrush) pDC->SelectObject(oldBrush);
    }
    pDC->DrawStamp(*stamp, left, top);
    pDC->DrawStamp(*foot.stamp, foot.left, foot.top);
    return true;
}

// Foretells where the label of a bus line will lie, so that DrawLines can compare it with those
// already placed. The moves at the top and right edges follow PaintLabelBox. A null pointer leaves
// *rc unchanged.
void CWebGisView::CalcLabelRect(CDC* pDC, const std::string& text, const POINT* pt, RECT* rc) {
    if (pt == nullptr || rc == nullptr) return;
    int ex = static_cast<int>(pt->x + kLeader);
    int ey = static_cast<int>(pt->y - kLeader);
    int w = 0;
    MeasureText(text, &w, pDC);
    *rc = RECT{ex - 3, ey - 2, ex + w + 3, ey + 27};
    if (rc->top < 0) {
        ey = static_cast<int>(pt->y + kLeader);
        rc->top = ey;
        rc->bottom = ey + 29;
    }
    if (rc->right > m_rcMap.right) {
        const int bw = rc->right - rc->left;
        ex = static_cast<int>(pt->x - kLeader);
        rc->right = ex;
        rc->left = ex - bw;
    }
}

void CWebGisView::DrawStation(CDC* pDC, const POINT* pt, const std::string& name, int side) {
    if (pDC == nullptr || pt == nullptr) return;
    int w = 32;
    const int n = MeasureText(name, &w, pDC);
    const int x = pt->x, y = pt->y;
    // A side other than 0 puts the name up and to the left of the point, 0 down and to the right,
    // so the names of both directions at one place lie apart. For 6 bytes on one line w is 39 and
    // the rectangle is 47 by 20.
    RECT r = side != 0 ? RECT{x - w - 8, y - 12 * n - 8, x, y} : RECT{x, y, x + w + 8, y + 12 * n + 8};
    pDC->FillSolidRect(x - 4, y - 4, 8, 8, 0xFF0080);
    const int oldMode = pDC->SetBkMode(TRANSPARENT);
    const COLORREF old = pDC->SetTextColor(0xFFFFFF);
    pDC->DrawText(name, &r, DT_NOCLIP);
    pDC->SetTextColor(0x00008A);
    // White goes first and the dark red text over it, one pixel up and to the left, the reverse of
    // the shift used in the label boxes.
    RECT r2{r.left - 1, r.top - 1, r.right - 1, r.bottom - 1};
    pDC->DrawText(name, &r2, DT_NOCLIP);
    pDC->SetTextColor(old);
    pDC->SetBkMode(oldMode);
}

void CWebGisView::DrawPointMarker(CDC* pDC, const POINT* pt) {
    if (pDC == nullptr || pt == nullptr || !InRect(m_rcMap, *pt)) return;
    CPen pen(PS_SOLID, 1, RGB(255, 0, 0));
    CBrush brush(RGB(255, 0, 0));
    CPen* oldPen = pDC->SelectObject(&pen);
    CBrush* oldBrush = pDC->SelectObject(&brush);
    // A corner ellipse as large as the 4 by 4 square makes a dot of it.
    pDC->RoundRect(pt->x - 2, pt->y - 2, pt->x + 2, pt->y + 2, 4, 4);
    pDC->SelectObject(oldPen);
    pDC->SelectObject(oldBrush);
}

void CWebGisView::ClearLabelRects() { m_arrLabelRects.clear(); }

// The two lists belong together by index and must be cleared and filled together: HitTestCar and
// PulseCar take the position of vehicle i from entry i of the other list.
void CWebGisView::ClearDrawnCars() {
    m_vecCarPoints.clear();
    m_vecCars.clear();
}

// One entry for each time a vehicle is drawn, so a vehicle in two ticked areas is listed twice
// with the same position.
void CWebGisView::AddDrawnCar(const std::shared_ptr<CCarInfo>& car, POINT pt) {
    m_vecCars.push_back(car);
    m_vecCarPoints.push_back(pt);
}

// ---------------------------------------------------------------- layers

void CWebGisView::DrawAreas(CDC* pDC) {
    CMapViewHost* host = CMapViewHost::Get();
    const CGisLayerData* data = host ? host->GetGisLayerData() : nullptr;
    if (!host || !data || !pDC) return;
    CPen pen(PS_SOLID, 2, RGB(255, 0, 0));
    CPen* oldPen = pDC->SelectObject(&pen);
    std::vector<POINT> pts;
    // The range is a member of the temporary that Checked() returns; the loop's reference keeps
    // the whole temporary alive until the loop ends.
    for (const std::string& id : Checked().areas) {
        auto area = data->m_mapAreaInfo.find(id);
        if (area == data->m_mapAreaInfo.end()) continue;
        for (const GisPolygon& poly : area->second.polygons) {
            if (!s_bPageReady) break;
            pts.resize(poly.points.size());
            for (std::size_t i = 0; i < pts.size(); ++i) AreaPointToScreen(&poly.points[i], &pts[i]);
            // A polygon without points has to be left out here, as front() needs at least one.
            if (pts.empty()) continue;
            const int type = poly.PolygonType;
            if (type == 2) {
                DrawPointMarker(pDC, &pts.front());
            } else if (type == 1 || type == 0 || type == 3 || type == 4) {
                // Type 1 stays an open line; types 0, 3 and 4 are closed back to their first
                // point. Other types are passed over without a name.
                pDC->MoveTo(pts.front());
                for (std::size_t i = 1; i < pts.size(); ++i) pDC->LineTo(pts[i]);
                if (type != 1) pDC->LineTo(pts.front());
            } else {
                continue;
            }
            if (s_bShowAreaNames) DrawLabelBox(pDC, pts.front().x, pts.front().y, poly.Name, TRUE);
        }
    }
    pDC->SelectObject(oldPen);
}

// Works in two rounds: first all lines and stations, with the label places collected on the way,
// then the labels, so that no line or station drawn later covers one.
void CWebGisView::DrawLines(CDC* pDC) {
    CMapViewHost* host = CMapViewHost::Get();
    const CGisLayerData* data = host ? host->GetGisLayerData() : nullptr;
    if (!host || !data || !pDC) return;
    ClearLabelRects();
    std::vector<std::string> names, ids;
    std::vector<POINT> places;
    int k = 0;
    for (const std::string& id : Checked().lines) {
        auto found = data->m_mapBusLine.find(id);
        if (found == data->m_mapBusLine.end()) continue;
        const GisBusLine& line = found->second;
        // Only lines found in the layer data advance the colour, so it follows the place among the
        // drawn lines and may change when another line is ticked.
        CPen pen(PS_SOLID, 4, LineColor(k++));
        CPen* oldPen = pDC->SelectObject(&pen);
        bool labelled = false;
        // The points of both directions are in one list. The first pass takes those with UpDown 0,
        // the second the rest, and each starts with its own MoveTo so that no stroke joins the two
        // directions.
        for (int pass = 0; pass < 2; ++pass) {
            bool first = true;
            for (const GisLinePoint& p : line.points) {
                if ((pass == 0) != (p.UpDown == 0)) continue;
                if (!s_bPageReady) break;
                POINT pt;
                LinePointToScreen(&p, &pt);
                if (first) {
                    pDC->MoveTo(pt);
                    first = false;
                    continue;
                }
                pDC->LineTo(pt);
                // The label goes to the first point of the line, after a direction's starting
                // point, that is on the map and whose rectangle meets no label placed before. If
                // no point fits, the line has no label in this redraw.
                if (!s_bShowLineInfo || labelled || !InRect(m_rcMap, pt)) continue;
                RECT rc;
                CalcLabelRect(pDC, line.LineName, &pt, &rc);
                const bool clash = std::any_of(m_arrLabelRects.begin(), m_arrLabelRects.end(),
                                               [&](const RECT& r) { return Overlap(r, rc); });
                if (clash) continue;
                names.push_back(line.LineName);
                ids.push_back(line.LineId);
                places.push_back(pt);
                // The place is reserved for the lines that follow; the list was cleared at the
                // start of this redraw.
                m_arrLabelRects.push_back(rc);
                labelled = true;
            }
        }
        // The line's pen is about to be destroyed at the end of this round and must not stay
        // selected.
        pDC->SelectObject(oldPen);
        if (s_bShowStations) {
            for (const GisLineStation& st : line.stations) {
                auto pos = line.stationPositions.find(st.StationId);
                if (pos == line.stationPositions.end()) continue;
                POINT pt;
                StationToScreen(&pos->second, &pt);
                DrawStation(pDC, &pt, st.StationName, st.UpDown);
            }
        }
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto range = data->m_mapLineCars.equal_range(ids[i]);
        // Counts the vehicles assigned to the line in the layer data, which may be more than
        // DrawLineCars shows: that one leaves out vehicles missing from the vehicle table or
        // outside the map.
        const int cars = static_cast<int>(std::distance(range.first, range.second));
        char text[64];
        std::snprintf(text, sizeof text, "\r\n配车:%d 辆", cars);
        DrawLabelBox(pDC, places[i].x, places[i].y, names[i] + text, TRUE);
    }
}

void CWebGisView::DrawCar(CDC* pDC, const std::shared_ptr<CCarInfo>& car, POINT pt) {
    // The icon is looked up once for the drawing (the state table's lookup is not free
    // for ten thousand vehicles).
    CMapViewHost* host = CMapViewHost::Get();
    // The vehicle must not be null here. A null icon is allowed and leads to the disc in
    // DrawCarIcon.
    HICON icon = host ? host->GetCarIcon(*car) : nullptr;
    DrawCarIcon(pDC, car.get(), pt.x, pt.y, icon, IsLargeCarIcon(car->m_byListByte1));
    if (s_bShowPlates) DrawLabelBox(pDC, pt.x, pt.y, car->m_strPlate, FALSE);
    // Remembered for the mouse and the pulse, which find vehicles only through these lists.
    AddDrawnCar(car, pt);
}

// Projects the ticked areas, sorts them into a grid, collects the matching vehicles under the
// table's lock and draws them after releasing it.
void CWebGisView::DrawAreaCars(CDC* pDC) {
    CMapViewHost* host = CMapViewHost::Get();
    const CGisLayerData* data = host ? host->GetGisLayerData() : nullptr;
    CSocketManager* link = host ? host->GetCarLink() : nullptr;
    if (!host || !data || !link || !s_bPageReady || !pDC) return;
    // The checked areas' polygons, projected once for the whole table.
    struct Shape {
        std::vector<POINT> pts;
        RECT box;
    };
    std::vector<std::vector<Shape>> areas;
    for (const std::string& id : Checked().areas) {
        auto area = data->m_mapAreaInfo.find(id);
        if (area == data->m_mapAreaInfo.end()) continue;
        std::vector<Shape> shapes;
        for (const GisPolygon& poly : area->second.polygons) {
            Shape s;
            s.pts.resize(poly.points.size());
            for (std::size_t i = 0; i < s.pts.size(); ++i) AreaPointToScreen(&poly.points[i], &s.pts[i]);
            // Single points enclose nothing and are dropped, and an area that has only such shapes
            // does not count in withShapes.
            if (s.pts.size() < 2) continue;
            s.box = RECT{s.pts[0].x, s.pts[0].y, s.pts[0].x, s.pts[0].y};
            for (const POINT& p : s.pts) {
                s.box.left = std::min(s.box.left, p.x);
                s.box.top = std::min(s.box.top, p.y);
                s.box.right = std::max(s.box.right, p.x);
                s.box.bottom = std::max(s.box.bottom, p.y);
            }
            shapes.push_back(std::move(s));
        }
        areas.push_back(std::move(shapes));
    }
    // Without a ticked area known to the layer data no vehicle is drawn, whatever s_bAreaCarsOnly
    // says.
    if (areas.empty()) return;
    // Which areas reach each cell of a coarse grid over the map, in list order, so a
    // vehicle is tested only against the areas near it.
    constexpr int kCell = 64;
    // Rounded up so that the last partial cell is included: a width of 800 gives 863 / 64 = 13
    // columns. An empty map still gets one cell.
    const int cols = std::max(1, (static_cast<int>(m_rcMap.right) + kCell - 1) / kCell);
    const int rows = std::max(1, (static_cast<int>(m_rcMap.bottom) + kCell - 1) / kCell);
    std::vector<std::vector<int>> cells(static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows));
    int withShapes = 0;
    for (std::size_t a = 0; a < areas.size(); ++a) {
        if (!areas[a].empty()) ++withShapes;
        for (const Shape& s : areas[a]) {
            const int c0 = std::clamp(static_cast<int>(s.box.left) / kCell, 0, cols - 1);
            const int c1 = std::clamp(static_cast<int>(s.box.right) / kCell, 0, cols - 1);
            const int r0 = std::clamp(static_cast<int>(s.box.top) / kCell, 0, rows - 1);
            const int r1 = std::clamp(static_cast<int>(s.box.bottom) / kCell, 0, rows - 1);
            // Shapes wholly off the map have to be skipped, because the clamping above would
            // otherwise enter them in the cells along the edge.
            if (s.box.right < 0 || s.box.bottom < 0 || s.box.left >= m_rcMap.right || s.box.top >= m_rcMap.bottom)
                continue;
            for (int r = r0; r <= r1; ++r) {
                for (int c = c0; c <= c1; ++c) {
                    std::vector<int>& cell = cells[static_cast<std::size_t>(r * cols + c)];
                    // Areas are entered in rising order, so a second shape of the same area can
                    // only find its own number at the end; comparing with back() is enough to keep
                    // each area once in a cell.
                    if (cell.empty() || cell.back() != static_cast<int>(a)) cell.push_back(static_cast<int>(a));
                }
            }
        }
    }
    std::vector<std::pair<CarPtr, POINT>> drawn;
    {
        // The lock covers only the selection. The collected pointers share ownership, so a vehicle
        // removed from the table afterwards still exists when it is drawn.
        CCarTableLock lock(*link);
        drawn.reserve(link->m_mapCarList.size());
        for (const auto& [id, car] : link->m_mapCarList) {
            (void)id;
            POINT pt;
            CarToScreen(car.get(), &pt);
            if (!InRect(m_rcMap, pt)) continue;
            if (!s_bAreaCarsOnly) {
                // Every area with a shape lets it through.
                for (int k = 0; k < withShapes; ++k) drawn.emplace_back(car, pt);
                continue;
            }
            // Row times columns plus column: with 13 columns the point (130, 70) is in cell 1 * 13
            // + 2 = 15.
            const std::size_t c = static_cast<std::size_t>((pt.y / kCell) * cols + pt.x / kCell);
            if (c >= cells.size()) continue;
            for (int a : cells[c]) {
                for (const Shape& s : areas[static_cast<std::size_t>(a)]) {
                    // The bounding box is a cheap test before the walk over all edges; its right
                    // and bottom count as inside here because they are the largest vertex
                    // coordinates.
                    if (pt.x >= s.box.left && pt.x <= s.box.right && pt.y >= s.box.top && pt.y <= s.box.bottom &&
                        InPolygon(s.pts, pt)) {
                        drawn.emplace_back(car, pt);
                        // One hit is enough for an area, even if several of its polygons hold the
                        // point; the loop over the other areas goes on.
                        break;
                    }
                }
            }
        }
    }
    m_vecCars.reserve(m_vecCars.size() + drawn.size());
    m_vecCarPoints.reserve(m_vecCarPoints.size() + drawn.size());
    for (const auto& [car, pt] : drawn) DrawCar(pDC, car, pt);
}

void CWebGisView::DrawLineCars(CDC* pDC) {
    CMapViewHost* host = CMapViewHost::Get();
    const CGisLayerData* data = host ? host->GetGisLayerData() : nullptr;
    CSocketManager* link = host ? host->GetCarLink() : nullptr;
    if (!host || !data || !link || !s_bPageReady || !pDC) return;
    std::vector<std::pair<CarPtr, POINT>> drawn;
    {
        CCarTableLock lock(*link);
        for (const std::string& id : Checked().lines) {
            if (data->m_mapBusLine.find(id) == data->m_mapBusLine.end()) continue;
            const auto range = data->m_mapLineCars.equal_range(id);
            for (auto it = range.first; it != range.second; ++it) {
                // The layer data names vehicles by id only; those without an entry in the live
                // table have no position and are left out.
                auto car = link->m_mapCarList.find(it->second);
                if (car == link->m_mapCarList.end()) continue;
                POINT pt;
                CarToScreen(car->second.get(), &pt);
                if (InRect(m_rcMap, pt)) drawn.emplace_back(car->second, pt);
            }
        }
    }
    for (const auto& [car, pt] : drawn) DrawCar(pDC, car, pt);
}

// ---------------------------------------------------------------- vehicles

BOOL CWebGisView::ResolveCarIcon(CCarInfo* car) {
    CMapViewHost* host = CMapViewHost::Get();
    return car && host && host->GetCarIcon(*car) != nullptr;
}

BOOL CWebGisView::IsLargeCarIcon(BYTE iconKind) {
    CMapViewHost* host = CMapViewHost::Get();
    return host ? host->IsLargeIcon(iconKind) : FALSE;
}

void CWebGisView::DrawCarIcon(CDC* pDC, const CCarInfo* car, int x, int y) {
    if (pDC == nullptr || car == nullptr) return;
    CMapViewHost* host = CMapViewHost::Get();
    DrawCarIcon(pDC, car, x, y, host ? host->GetCarIcon(*car) : nullptr, IsLargeCarIcon(car->m_byListByte1));
}

void CWebGisView::DrawCarIcon(CDC* pDC, const CCarInfo* car, int x, int y, HICON icon, BOOL large) {
    if (pDC == nullptr || car == nullptr) return;
    if (icon) {
        const int size = large ? 32 : 16;
        pDC->DrawIconEx(x - size / 2, y - size / 2, icon, size, size);
        return;
    }
    // Without the state table's icons: a disc in the motion state's colour with a
    // stroke towards the heading.
    const bool moving = car->m_nSpeed > 0;
    // The offline text wins over the speed, so a vehicle that was last seen moving is grey, not
    // green.
    const COLORREF fill = car->m_strStateText.find("离线") != std::string::npos ? RGB(128, 128, 128)
                          : moving                                               ? RGB(0, 160, 60)
                                                                                 : RGB(30, 90, 200);
    CPen pen(PS_SOLID, 1, RGB(255, 255, 255));
    CBrush brush(fill);
    CPen* oldPen = pDC->SelectObject(&pen);
    CBrush* oldBrush = pDC->SelectObject(&brush);
    // The right and bottom bounds are exclusive, hence 7 against 6: the disc is 13 pixels across
    // with the point in its middle.
    pDC->Ellipse(x - 6, y - 6, x + 7, y + 7);
    const double a = car->m_nDirection * 3.14159265358979 / 180.0;
    CPen dir(PS_SOLID, 2, RGB(255, 255, 255));
    pDC->SelectObject(&dir);
    pDC->MoveTo(x, y);
    // The heading is in degrees clockwise from north, and y grows downwards on the screen: 0 gives
    // a stroke to (x, y - 6), 90 one to (x + 6, y).
    pDC->LineTo(x + static_cast<int>(std::lround(std::sin(a) * 6)), y - static_cast<int>(std::lround(std::cos(a) * 6)));
    // The old pen is the one from before the first selection, so both local pens are out of the DC
    // before they are destroyed.
    pDC->SelectObject(oldPen);
    pDC->SelectObject(oldBrush);
}

std::shared_ptr<CCarInfo> CWebGisView::HitTestCar(int x, int y) {
    const RECT test{std::max(0, x - 4), std::max(0, y - 4), x + 4, y + 4};
    // The first entry within reach wins, not the nearest: for x = 100, positions 96 to 103 match.
    // With overlapping icons this is the one drawn earliest.
    for (std::size_t i = 0; i < m_vecCarPoints.size() && i < m_vecCars.size(); ++i) {
        const POINT p = m_vecCarPoints[i];
        if (p.x >= test.left && p.x < test.right && p.y >= test.top && p.y < test.bottom && m_vecCars[i]) {
            // The tip point is set here as a side effect, and ShowCarTip places its box by it, so
            // a caller that goes to ShowCarTip directly must have set it already.
            m_ptTip = p;
            return m_vecCars[i];
        }
    }
    return nullptr;
}

std::string CWebGisView::TipText(const std::shared_ptr<CCarInfo>& car) {
    std::string text;
    if (!car) return text;
    CMapViewHost* host = CMapViewHost::Get();
    CSocketManager* link = host ? host->GetCarLink() : nullptr;
    if (link) {
        // ShowCarTip writes the address into the record under this same lock, so the text is built
        // under it too.
        CCarTableLock lock(*link);
        car->BuildTipText(text);
    } else {
        car->BuildTipText(text);
    }
    return text;
}

std::shared_ptr<CCarInfo> CWebGisView::ShowCarTipAt(CDC* pDC, int x, int y) {
    auto car = HitTestCar(x, y);
    if (!car) return nullptr;
    return ShowCarTip(pDC, car);
}

std::shared_ptr<CCarInfo> CWebGisView::ShowCarTip(CDC* pDC, const std::shared_ptr<CCarInfo>& car) {
    if (!car) return nullptr;
    // The address comes from a worker and is drawn when it arrives: the interface
    // never waits for the lookup.
    if (m_hWnd) {
        if (!m_pAddressLookup) m_pAddressLookup = std::make_unique<CAddressLookup>(m_hWnd, WM_MAP_ADDRESS_READY);
        CAddressLookup::Answer cached;
        // When no answer is at hand the tip is drawn at once with whatever address the record
        // holds.
        if (m_pAddressLookup->Lookup(car->m_strCarID, car->m_dLng2, car->m_dLat2, &cached)) {
            CMapViewHost* host = CMapViewHost::Get();
            if (CSocketManager* link = host ? host->GetCarLink() : nullptr) {
                CCarTableLock lock(*link);
                car->EditAddress() = CCarInfoAddress{cached.position, cached.road, cached.crossroad};
            }
        }
    }
    // TipText takes the table's lock itself, so the call stands after the block that held it for
    // the address.
    DrawLabelBox(pDC, m_ptTip.x, m_ptTip.y, TipText(car), FALSE);
    return car;
}

// ---------------------------------------------------------------- pulse

void CWebGisView::NextPulse() {
    // The size runs 4, 8, 12, 16, 20, 24 and then starts again at 4, as 24 is past the limit.
    if (m_nPulseW >= 0 && m_nPulseW <= 23 && m_nPulseH >= 0 && m_nPulseH <= 23) {
        m_nPulseW += 4;
        m_nPulseH += 4;
    } else {
        m_nPulseW = 4;
        m_nPulseH = 4;
    }
    // PulseCars raises the index before each use, so -1 makes its first vehicle number 0.
    // NextPulse therefore has to run before each round.
    m_nPulseIndex = -1;
}

void CWebGisView::PulseCars() {
    // Works on a copy, so a change to the list during the round cannot invalidate the loop.
    const auto cars = m_vecCars;
    for (const auto& car : cars) {
        // Counted for vehicles that PulseCar passes over as well, or the positions would no longer
        // match.
        ++m_nPulseIndex;
        PulseCar(car.get());
    }
}

void CWebGisView::PulseCar(const CCarInfo* car) {
    // Only vehicles at or above their speed limit pulse; a speed equal to the limit counts.
    if (car == nullptr || car->m_nSpeed < static_cast<int>(car->m_bySpeedLimit) || !HasOverlay()) return;
    // With an index outside the list, such as the -1 after NextPulse, a single vehicle is pulsed
    // at the tip's position.
    const POINT pt = m_nPulseIndex >= 0 && static_cast<std::size_t>(m_nPulseIndex) < m_vecCarPoints.size()
                         ? m_vecCarPoints[static_cast<std::size_t>(m_nPulseIndex)]
                         : m_ptTip;
    const bool large = IsLargeCarIcon(car->m_byListByte1);
    const int size = large ? 32 : 16, divisor = large ? 2 : 4;
    CDC* dc = m_dcOverlay.get();
    DrawCarIcon(dc, car, pt.x, pt.y);
    // The ring is centred and scaled to the icon. At size 24 a large icon gets a ring 24 wide from
    // x - 12, a small one 12 wide from x - 6.
    const int rx = pt.x - m_nPulseW / divisor, ry = pt.y - m_nPulseH / divisor;
    const int rw = m_nPulseW / (divisor / 2), rh = m_nPulseH / (divisor / 2);
    if (m_hPulseIcon) {
        dc->DrawIconEx(rx, ry, m_hPulseIcon, rw, rh);
    } else {
        CPen ring(PS_SOLID, 2, RGB(255, 40, 40));
        CPen* oldPen = dc->SelectObject(&ring);
        CBrush* oldBrush = dc->GetCurrentBrush();
        // The ring is drawn without a fill so that the icon painted just before stays visible
        // inside it.
        dc->SelectStockObject(NULL_BRUSH);
        dc->Ellipse(rx, ry, rx + rw, ry + rh);
        dc->SelectObject(oldPen);
        if (oldBrush) dc->SelectObject(oldBrush);
    }
    // Only the icon's square goes to the screen.
    if (m_hOverlayWnd) {
        // This is enough because the largest ring, 24 or 12 pixels, stays within the icon's 32 or
        // 16.
        RECT square{pt.x - size / 2, pt.y - size / 2, pt.x + size / 2, pt.y + size / 2};
        ::InvalidateRect(m_hOverlayWnd, &square, FALSE);
    }
}
