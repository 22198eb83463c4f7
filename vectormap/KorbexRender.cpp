// The map image: rebuilt when the view changed, painted in the order areas, roads
// (two passes), road labels per road cell, then the signs and the shown bus lines,
// then the veil. Areas and roads go to the canvas (a store per pixel); text, icons
// and callouts go through the drawing context once the canvas is in the bitmap.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "ImageList.h"
#include "KorbexCtrl.h"
#include "Log.h"
#include "MapDrawSet.h"
#include "TimeText.h"

namespace {

// Callouts sit 30 / sqrt(2) pixels off their point in x and in y.
constexpr int kCalloutOffset = 21;

// Counts characters, not bytes: a byte of 0x80 or more takes the next byte with it as one
// character. One Latin letter followed by two double-byte characters is 5 bytes and gives 3. A
// high byte that ends the string counts as one character by itself. LabelSegment cuts the name by
// the same rule, so the two must change together.
int CharCount(const std::string& s) {
    int n = 0;
    for (std::size_t i = 0; i < s.size(); ++i, ++n)
        if (static_cast<unsigned char>(s[i]) >= 0x80 && i + 1 < s.size()) ++i;
    return n;
}

// Looks at the first byte alone. A name that starts with a digit or a double-byte character is not
// Latin here and can be set character by character along its road.
bool StartsLatin(const std::string& s) {
    if (s.empty()) return false;
    unsigned char c = static_cast<unsigned char>(s[0]);
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Indexed by sign category. SignIcon reads entries 1 to 17 and uses another character outside that
// range, so entry 0 is just a place holder that keeps the index equal to the category.
const char* const kCategoryGlyph[18] = {"",   "大", "餐", "企", "旅", "地", "道", "政", "交",
                                        "科", "休", "服", "医", "事", "加", "高", "生", "路"};

}  // namespace

// ---------------------------------------------------------------------------------
int CKorbexCtrl::RoadWidth() const {
    // The width depends on the level and on both half extents of the view, and the two must fall
    // in matching bands. The lower bound of a band is excluded and the upper one included: at
    // level 5 a half width of 32000 gives 0, while 32001 to 64000 gives 5 if the half height is
    // within 24001 to 48000.
    const int w = m_nHalfWidth, h = m_nHalfHeight;
    auto in = [](int v, int a, int b) { return v > a && v <= b; };
    switch (m_nLevel) {
        case 1:
        case 2: return 3;
        case 3:
            if (in(w, 128000, 256000) && in(h, 96000, 192000)) return 4;
            if (in(w, 256000, 512000) && in(h, 192000, 384000)) return 4;
            return 0;
        case 4: return in(w, 64000, 128000) && in(h, 48000, 96000) ? 4 : 0;
        case 5: return in(w, 32000, 64000) && in(h, 24000, 48000) ? 5 : 0;
        default:
            // Levels above 5 (and below 1) get wider roads as the view narrows: a half width of
            // 20000 with a half height of 15000 gives 3, 10000 with 7500 gives 4, 5000 with 3750
            // gives 5. A pair that fits no band gives 6.
            if (in(w, 16000, 32000) && in(h, 12000, 24000)) return 3;
            if (in(w, 8000, 16000) && in(h, 6000, 12000)) return 4;
            if (in(w, 4000, 8000) && in(h, 3000, 6000)) return 5;
            return 6;
    }
}

// Turns the type of an electronic eye into its warning. Rows with the speed flag get the number
// and its unit appended. An unknown type gives an empty string, for which Callout draws nothing,
// so such an eye shows as a bare dot.
std::string CKorbexCtrl::EyeText(int type, int value) {
    struct Row {
        int type;
        const char* text;
        bool speed;
    };
    static const Row rows[] = {
        {24, "电子眼", false},
        {46, "前方红绿灯固定照相", false},
        {47, "前有红绿灯固定照相,限速", true},
        {48, "前方实线监控路段,请不要变线", false},
        {49, "前有固定测速照相,限速", true},
        {50, "高架实线监控路段,请不要变线", false},
        {51, "高架路段,固定测速照相,限速", true},
        {52, "平面路段,红绿灯固定照相", false},
        {53, "平面车道监控路段,请按规定车道行驶", false},
        {54, "前方车道监控路段,请按规定车道行驶", false},
        {55, "前方隧道路段,请开大灯", false},
        {56, "前方隧道监控测速,限速", true},
        {57, "前方快速出口", false},
        {58, "前方收费站", false},
        {59, "前方隧道路段,实线监控路段,请不要变线", false},
        {60, "平面路段,红绿灯固定照相,限速", true},
        {61, "高架路段,请按规定行车", false},
        {62, "进入测试点路段,请小心驾驶", false},
        {63, "前方监控测速路段,限速", false},
        {65, "平面实线监控路段,请不要变线", false},
        {66, "前方分道测速路段,请按规定车道行驶", false},
        {67, "前有固定照相,禁止左转，请按规定行车", false},
        {68, "前方公交专线车道监控,请按规定车道行驶", false},
        {69, "前方直行,转向分道监控,请按规定车道行驶", false},
        {70, "前方监控路段,请按规定行车", false},
        {71, "前有红绿灯固定照相,禁止左转,请按规定车道行驶", false},
        {72, "前方服务区", false},
        {73, "前有固定照相,禁止右转，请按规定行车", false},
    };
    // The low 16 bits of the value are the speed; higher bits are dropped before the number is
    // written.
    const int speed = static_cast<WORD>(value);
    // Type 64 stands outside the table because its number goes in the middle of the sentence,
    // while the rows can only append it at the end.
    if (type == 64) return std::string("前方流动测速区,限速") + std::to_string(speed) + "公里,请不要超速";
    for (const auto& r : rows)
        if (r.type == type) return r.speed ? std::string(r.text) + std::to_string(speed) + "公里" : r.text;
    return "";
}

// ---------------------------------------------------------------------------------
LRESULT CKorbexCtrl::RebuildMap() {
    // Returns 1 when the rebuild was carried through and 0 when it was skipped. A call that
    // arrives while RenderMap is painting is turned away here, so the canvas and the map bitmap
    // are not used by two paints at once.
    if (m_bRendering) return 0;
    // An unchanged client rectangle is no reason to paint. A change that leaves the size alone,
    // such as another centre or level, must set m_bRebuild to get past this test.
    if (m_rcClient == m_rcDrawn && !m_bRebuild) return 0;
    // Nothing to draw before the host gave a size and a centring gave a view.
    if (m_rcClient.right <= m_rcClient.left || m_rcClient.bottom <= m_rcClient.top || m_rcView.left == m_rcView.right ||
        m_rcView.top == m_rcView.bottom)
        return 0;
    // RenderMap takes its size from m_rcDrawn, so it is set first. The transform must then be
    // ready before ProjectAll and LoadRoadCells, as both produce the screen positions that the
    // paint reads from sx and sy.
    m_rcDrawn = m_rcClient;
    SetupTransform();
    ProjectAll();
    m_bDrawnReady = 1;
    m_bRebuild = 0;
    LoadRoadCells();
    RenderMap();
    IMapDraw();
    return 1;
}

// Refreshes the stored screen position of the listed points from their map position. Drawing code
// reads sx and sy without converting again, so a new list of points that is to be painted must be
// projected here too, or it stays where the previous view had it.
void CKorbexCtrl::ProjectAll() {
    auto point = [&](CMapPoint& p) { MapToScreen(p.x, p.y, &p.sx, &p.sy); };
    m_MapFile.ProjectPointList(m_lstViewSigns);
    m_MapFile.ProjectPointList(m_lstBlockBusLines);
    for (auto& zone : m_listAlertZones)
        for (auto& p : zone.points) point(p);
    m_MapFile.ProjectPointList(m_listUserSigns);
    m_MapFile.ProjectPointList(m_listUserRoads);
    m_MapFile.ProjectPointList(m_road.points);
    m_MapFile.ProjectPointList(m_lstZoneVertices);
    for (auto& slot : m_slots)
        for (auto& p : slot.points) point(p);
    for (auto& car : m_lstCars) point(car);
    for (auto& line : m_lstLines) {
        point(line.start);
        point(line.end);
    }
    point(m_markedSign);
    m_MapFile.ProjectPointList(m_MapFile.m_vecBusLines);
    // The road cells are projected by LoadRoadCells, which follows.
}

// Makes a memory context with a bitmap of the wanted size, or keeps the present pair if the size
// is unchanged. On false the stored size is zero, so the next call with a real size tries again.
bool CKorbexCtrl::EnsureSurface(CDC& dc, CBitmap& bmp, int width, int height, CSize& size) {
    if (dc.GetSafeHdc() && size.cx == width && size.cy == height) return true;
    // The context goes first, because GDI does not delete a bitmap that is still selected into
    // one.
    dc.DeleteDC();
    bmp.DeleteObject();
    size = CSize(0, 0);
    if (!dc.CreateCompatibleDC(nullptr) || !bmp.CreateCompatibleBitmap(nullptr, width, height)) return false;
    dc.SelectObject(&bmp);
    size = CSize(width, height);
    return true;
}

// Paints the whole image from m_rcDrawn and the projected lists. If the size is empty or a surface
// can't be made, m_bMapImage turns false and MapPixel answers CLR_INVALID; m_bRendering is not yet
// set at that point, so a later rebuild is not blocked.
bool CKorbexCtrl::RenderMap() {
    const int width = m_rcDrawn.right - m_rcDrawn.left, height = m_rcDrawn.bottom - m_rcDrawn.top;
    if (width <= 0 || height <= 0 || !m_canvas.Create(width, height) ||
        !EnsureSurface(m_dcMap, m_bmpMap, width, height, m_sizeMap)) {
        m_bMapImage = false;
        return false;
    }
    m_bRendering = true;
    m_canvas.Fill(m_rgbBackground);
    if (!m_bBusSchematic) {
        for (const auto& cell : m_lstRoadCells) {
            DrawAreas(*cell);
            // Pass 0 lays down the wide line in the colour of the road level, and pass 1 a line
            // two pixels narrower on top of it, which leaves the first colour as an edge.
            // Finishing pass 0 for the whole cell first keeps the edges of one road from cutting
            // through the inner line of a crossing one.
            DrawRoads(cell->roads, 0, false);
            DrawRoads(cell->roads, 1, false);
        }
    }
    // Copies the canvas over the whole bitmap, so it has to come before any text or icon is drawn
    // through the context.
    m_bmpMap.SetBits(32, false, m_canvas.Data(), m_canvas.Bytes());

    CDC* dc = &m_dcMap;
    dc->SelectObject(m_pMapFont ? m_pMapFont.get() : static_cast<CFont*>(nullptr));
    if (!m_pMapFont) dc->SelectStockObject(SYSTEM_FONT);
    dc->SetTextColor(m_pMapFont ? m_rgbMapText : RGB(0, 0, 0));
    dc->SetBkMode(TRANSPARENT);
    // The placer starts empty for each paint. Rectangles kept from the previous view would turn
    // signs away for no visible reason.
    m_placer.Reset(width, height);
    if (m_bBusSchematic) {
        DrawBusSchematic(dc);
    } else {
        // Labels after the roads of every cell: a neighbour's areas no longer cover a
        // label near the common edge.
        for (const auto& cell : m_lstRoadCells) {
            DrawRoads(cell->roads, -1, false, dc);  // the marks of electronic eyes
            DrawRoadLabels(dc, cell->roads);
        }
        DrawSignLayer(dc);
        DrawShownBusLines(dc);
    }
    // Labels and signs exist in the bitmap alone, not on the canvas. The pixels are therefore read
    // back before the veil is blended in; veiling the canvas as it stood would wipe them out when
    // it is copied.
    if (m_nVeilAlpha > 0) {
        m_canvas.Load(m_bmpMap.GetBits(32, false), width, height);
        m_canvas.Veil(m_rgbVeil, m_nVeilAlpha);
        m_bmpMap.SetBits(32, false, m_canvas.Data(), m_canvas.Bytes());
    }
    m_bMapImage = true;
    m_bRendering = false;
    return true;
}

// CLR_INVALID tells the caller that there is no image, and is also what GDI returns for a point
// outside the bitmap.
COLORREF CKorbexCtrl::MapPixel(int x, int y) { return m_bMapImage ? m_dcMap.GetPixel(x, y) : CLR_INVALID; }
COLORREF CKorbexCtrl::HostPixel(int x, int y) { return m_bHostPicture ? m_dcHost.GetPixel(x, y) : CLR_INVALID; }

// Areas ------------------------------------------------------------------------------
void CKorbexCtrl::DrawAreas(const CRoadCell& cell) {
    // Fills outlines strip by strip. The distinct x values of the points cut an area into vertical
    // strips, and as no vertex lies inside a strip, an edge either crosses it fully or not at all.
    // The crossing edges are sorted by height and filled in pairs, so holes and concave outlines
    // come out by the even-odd rule.
    const int right = m_canvas.Width() - 1, bottom = m_canvas.Height() - 1;
    for (const auto& area : cell.areas) {
        const auto& pts = area.points;
        if (pts.size() >= 4000) {
            LogOnce(0, "an area outline of 4000 points or more is left out");
            continue;
        }
        if (pts.size() < 3) continue;
        // Classes above 13 share the last colour, which also keeps the index inside the table.
        const COLORREF colour = m_rgbArea[std::min<int>(area.areaClass, 13)];
        std::vector<int> xs;
        xs.reserve(pts.size());
        for (const auto& p : pts)
            if (p.sx > -3000) xs.push_back(p.sx);
        std::sort(xs.begin(), xs.end());
        xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
        struct Edge {
            int y1, y2;
        };
        std::vector<Edge> edges;
        bool stopped = false;
        for (std::size_t s = 0; s + 1 < xs.size() && !stopped; ++s) {
            const int a = xs[s], b = xs[s + 1];
            // The x values are sorted, so once a strip starts beyond the right border the later
            // ones do too. Strips ending left of the image are passed over one by one.
            if (a > right) break;
            if (b < 0) continue;
            // The strip is cut to the image, but the edge test below uses the uncut borders a and
            // b, since those are the ones that match vertices.
            const int xa = std::max(a, 0), xb = std::min(b, right);
            edges.clear();
            // Edges run between neighbouring points in the list. None is made from the last point
            // back to the first, so an outline is closed when its last point repeats its first.
            for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
                int x1 = pts[i].sx, y1 = pts[i].sy, x2 = pts[i + 1].sx, y2 = pts[i + 1].sy;
                if (x1 > x2) {
                    std::swap(x1, x2);
                    std::swap(y1, y2);
                }
                // Keeps edges that span the strip from side to side. Vertical ones are dropped:
                // they bound no height within a strip and would make the division below divide by
                // zero.
                if (x1 > a || x2 < b || x1 == x2) continue;
                if (edges.size() >= 800) {
                    LogOnce(1, "a strip crossed by 800 edges: the rest of its outline is left out");
                    // Ends the whole area and not just this strip. Strips painted before this one
                    // stay in the image.
                    stopped = true;
                    break;
                }
                // The height of the edge at both sides of the cut strip, with the product in 64
                // bits because points far off screen can make it large. An edge from (0, 10) to
                // (100, 60) in a strip from 20 to 40 gives 10 + 50 * 20 / 100 = 20 and 10 + 50 *
                // 40 / 100 = 30.
                const long long span = x2 - x1;
                edges.push_back({static_cast<int>(y1 + (static_cast<long long>(y2 - y1) * (xa - x1)) / span),
                                 static_cast<int>(y1 + (static_cast<long long>(y2 - y1) * (xb - x1)) / span)});
            }
            if (stopped) break;
            std::sort(edges.begin(), edges.end(), [](const Edge& l, const Edge& r) { return l.y1 < r.y1; });
            // Edges 0 and 1 bound the first filled part, 2 and 3 the next, and the gap between 1
            // and 2 stays open. A last edge without a partner is ignored.
            for (std::size_t e = 0; e + 1 < edges.size(); e += 2) {
                const Edge& top = edges[e];
                const Edge& low = edges[e + 1];
                // A strip cut to a single column, as when it ends exactly at x = 0, has xb equal
                // to xa. The floor of 1 avoids a division by zero there.
                const int span = std::max(xb - xa, 1);
                for (int x = xa; x <= xb; ++x) {
                    int ya = top.y1 + (top.y2 - top.y1) * (x - xa) / span;
                    int yb = low.y1 + (low.y2 - low.y1) * (x - xa) / span;
                    ya = std::clamp(ya, 0, bottom);
                    yb = std::clamp(yb, 0, bottom);
                    m_canvas.ThinLine(x, ya, x, yb, 1, colour);
                }
            }
        }
    }
}

// Roads -------------------------------------------------------------------------------
// pass 0 and 1 paint the lines on the canvas; pass -1 paints the marks of electronic
// eyes with their texts on the drawing context, after the canvas is in the bitmap.
void CKorbexCtrl::DrawRoads(const std::list<CRoad>& roads, int pass, bool dots, CDC* dotDC) {
    // With a RoadWidth of 6, pass 0 draws 6 wide and pass 1 draws 4 wide.
    const int W = pass == 1 ? RoadWidth() - 2 : RoadWidth();
    const int right = m_canvas.Width(), bottom = m_canvas.Height();
    auto inside = [&](int x, int y) { return x >= 0 && y >= 0 && x < right && y < bottom; };
    for (const auto& road : roads) {
        for (const auto& seg : road.segments) {
            if (seg.vertices.empty()) continue;
            int width = W;
            // Types 1 to 9 are one pixel thinner in both passes, so the edge keeps its width: 5
            // and 3 instead of 6 and 4. A width of 1 is left alone so that it does not fall to 0.
            if (road.roadType >= 1 && road.roadType <= 9 && W > 1) --width;
            const COLORREF colour = pass == 1 ? m_rgbRoad[0] : m_rgbRoad[std::min<int>(seg.roadLevel, 6)];
            const CRoadVertex* prev = nullptr;
            for (const auto& v : seg.vertices) {
                // Such a vertex is neither drawn nor remembered in prev, so the line runs straight
                // from the vertex before it to the one after it.
                if (v.attr1 == 100 || v.attr1 == 101) continue;
                if (pass < 0) {
                    // Modes above 10 show the dot and mode 12 adds the text. The range is wider
                    // than the table of EyeText, so types such as 45 or 74 get a dot without a
                    // callout.
                    if (m_nSignLabelMode > 10 && (v.attr2 == 24 || (v.attr2 >= 45 && v.attr2 <= 98)) && dotDC) {
                        if (m_nSignLabelMode == 12) Callout(dotDC, v.sx, v.sy, EyeText(v.attr2, v.value), CalloutGeneral);
                        CBrush brush(mapdrawset::kEyeBrush);
                        CPen pen(PS_SOLID, 1, mapdrawset::kEyeBrush);
                        CBrush* oldBrush = dotDC->SelectObject(&brush);
                        CPen* oldPen = dotDC->SelectObject(&pen);
                        dotDC->Ellipse(v.sx - 6, v.sy - 6, v.sx + 6, v.sy + 6);
                        // The brush and pen are locals. The old ones go back into the context
                        // before these are destroyed, since an object should not be deleted while
                        // selected.
                        dotDC->SelectObject(oldPen);
                        dotDC->SelectObject(oldBrush);
                    }
                    continue;
                }
                if (dots) m_canvas.FillDisc(v.sx, v.sy, 5, colour);
                if (prev && (inside(prev->sx, prev->sy) || inside(v.sx, v.sy)))
                    m_canvas.ThickLine(prev->sx, prev->sy, v.sx, v.sy, width, colour);
                prev = &v;
            }
        }
    }
}

void CKorbexCtrl::DrawRoadLabels(CDC* pDC, const std::list<CRoad>& roads) {
    // A name gets one try per cell, at the first segment that carries it, even if LabelSegment
    // then finds too little room. The set lives for one call, so the next cell may show the same
    // name again.
    std::set<std::string> labelled;
    for (const auto& road : roads) {
        if (road.roadType != 0 && road.roadType != 10) continue;
        if (road.letter >= 'A' && road.letter <= 'Z') continue;
        for (const auto& seg : road.segments) {
            if (seg.name.empty() || !labelled.insert(seg.name).second) continue;
            LabelSegment(pDC, seg, seg.name);
        }
    }
}

// Writes a name along the part of the segment that is in view, or as a callout for Latin names and
// in name mode 1. It draws nothing if the visible part is too short.
void CKorbexCtrl::LabelSegment(CDC* pDC, const CRoadSegment& segment, const std::string& name) {
    const int right = m_canvas.Width(), bottom = m_canvas.Height();
    std::vector<POINT> in;
    for (const auto& v : segment.vertices)
        if (v.sx >= 0 && v.sy >= 0 && v.sx < right && v.sy < bottom) in.push_back({v.sx, v.sy});
    double len = 0;
    for (std::size_t i = 1; i < in.size(); ++i) len += std::hypot(double(in[i].x - in[i - 1].x), double(in[i].y - in[i - 1].y));
    // Also covers fewer than two visible points and points that coincide, so the spacing below has
    // a real length to work with.
    if (len <= 0) return;
    const int n = CharCount(name);
    const CSize extent = pDC->GetTextExtent(name);
    const bool latin = StartsLatin(name);
    // The text needs its own width plus some air per character. Four double-byte characters that
    // measure 64 pixels need 64 + 10 * 4 = 104, so the visible length must be more than 104.
    if (!(extent.cx + (latin ? 5 : 10) * n < len)) return;
    if (latin || g_nNameMode == 1) {
        const auto& mid = segment.vertices[segment.vertices.size() / 2];
        Callout(pDC, mid.sx, mid.sy, name, CalloutRoad);
        return;
    }
    // Spreads the characters with about the same gap before, between and after them. A length of
    // 200 and 4 characters give 200 / 5 + 1 = 41, so they sit at 41, 82, 123 and 164 along the
    // line.
    const double step = static_cast<int>(len / (n + 1)) + 1;
    std::size_t at = 0;  // byte offset of the next character
    int placed = 0;
    double run = 0;
    for (std::size_t i = 1; i < in.size() && placed < n; ++i) {
        const double dx = in[i].x - in[i - 1].x, dy = in[i].y - in[i - 1].y;
        const double piece = std::hypot(dx, dy);
        // run is the length before this piece. The loop is a while because one long piece can hold
        // several characters; a piece too short for the next one just adds to run.
        while (placed < n && run + piece >= step * (placed + 1)) {
            const double t = piece > 0 ? (step * (placed + 1) - run) / piece : 0;
            int x = static_cast<int>(in[i - 1].x + dx * t), y = static_cast<int>(in[i - 1].y + dy * t);
            // Moves the text off the road by one text height: upwards where the piece is rather
            // flat, to the left where it is steep.
            if (std::abs(dy) < std::abs(dx))
                y -= extent.cy;
            else
                x -= extent.cy;
            // The same two-byte rule as CharCount. As placed stops at that count, the offset stays
            // inside the name.
            const std::size_t width = static_cast<unsigned char>(name[at]) >= 0x80 && at + 1 < name.size() ? 2 : 1;
            pDC->TextOut(x, y, name.substr(at, width));
            at += width;
            ++placed;
        }
        run += piece;
    }
}

// Callouts ------------------------------------------------------------------------------
RECT CKorbexCtrl::CalloutBox(CDC* pDC, int x, int y, const std::string& text, CalloutKind kind) const {
    // The box of a road callout follows from the byte count, so its text is not measured.
    return CalloutBoxFor(x, y, text, kind, kind == CalloutRoad ? CSize(0, 0) : pDC->GetTextExtent(text));
}

// Vehicles carry the same labels paint after paint; measuring each once saves most
// of the text layout. The font of the map's contexts changes only by SetMapFont.
CSize CKorbexCtrl::TextExtent(CDC* pDC, const std::string& text) {
    auto it = m_textExtents.find(text);
    if (it != m_textExtents.end()) return it->second;
    // Keeps the store from growing without limit. Dropping everything costs no more than measuring
    // the texts again as they turn up.
    if (m_textExtents.size() > 8192) m_textExtents.clear();
    const CSize extent = pDC->GetTextExtent(text);
    m_textExtents.emplace(text, extent);
    return extent;
}

RECT CKorbexCtrl::CalloutBoxFor(int x, int y, const std::string& text, CalloutKind kind, CSize extent) const {
    int w = 0, h = 0;
    if (kind == CalloutRoad) {
        // Eight pixels per byte, so a double-byte character gets 16. A name of 4 bytes gives 8 * 4
        // + 3 = 35.
        w = 8 * static_cast<int>(text.size()) + 3;
        h = 20;
    } else {
        w = extent.cx + 6;
        h = extent.cy + 4;
    }
    // The box goes up and to the right of the point by preference. For the point (100, 50) and a
    // text of 60 by 16 it is 66 by 20, from (121, 9) to (187, 29).
    int cx = x + kCalloutOffset, cy = y - kCalloutOffset;
    RECT box{cx, cy - h, cx + w, cy};
    // Without room above, it goes below: for y = 30 the top would be at -11, so the box runs from
    // 51 to 71 instead.
    if (box.top < 0) box = {cx, y + kCalloutOffset, cx + w, y + kCalloutOffset + h};
    const int right = m_rcDrawn.right > 0 ? m_rcDrawn.right : m_canvas.Width();
    if (box.right > right) {
        // Without room on the right, the box is mirrored to the left, with its right side 21
        // pixels before the point. For x = 100 the box from 121 to 187 moves by 187 - 79 = 108 and
        // ends up from 13 to 79.
        const LONG shift = box.right - (x - kCalloutOffset);
        box.left -= shift;
        box.right -= shift;
    }
    return box;
}

void CKorbexCtrl::Callout(CDC* pDC, int x, int y, const std::string& text, CalloutKind kind) {
    if (text.empty()) return;
    const CSize extent = kind == CalloutRoad ? CSize(0, 0) : TextExtent(pDC, text);
    const RECT box = CalloutBoxFor(x, y, text, kind, extent);
    // Reads back from the box which side CalloutBoxFor chose. Two lines from the point, to the
    // nearest corner and to the middle of the facing side, then form the pointer.
    const bool above = box.bottom <= y;
    const bool left = box.right <= x;
    const POINT corner{left ? box.right : box.left, above ? box.bottom : box.top};
    // The four drawing objects are made together at the first callout and kept. The handle of the
    // first stands for the whole group.
    if (!m_penCallout.GetSafeHandle()) {
        m_penCallout.CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
        m_penSignFrame.CreatePen(PS_SOLID, 1, RGB(39, 129, 106));
        m_brushCallout.CreateSolidBrush(RGB(0, 255, 255));
        m_brushSignFrame.CreateSolidBrush(RGB(39, 129, 106));
    }
    CPen* oldPen = pDC->SelectObject(kind == CalloutSign ? &m_penSignFrame : &m_penCallout);
    pDC->MoveTo(x, y);
    pDC->LineTo(corner.x, corner.y);
    pDC->MoveTo(x, y);
    pDC->LineTo((box.left + box.right) / 2, above ? box.bottom : box.top);
    const int oldMode = pDC->SetBkMode(TRANSPARENT);
    if (kind == CalloutSign) {
        // A sign gets a frame without filling, so the map shows through behind its name. The other
        // kinds get a filled box with round corners.
        pDC->FrameRect(&box, &m_brushSignFrame);
    } else {
        CBrush* oldBrush = pDC->SelectObject(&m_brushCallout);
        pDC->RoundRect(box.left, box.top, box.right, box.bottom, 6, 6);
        pDC->SelectObject(oldBrush);
    }
    if (kind == CalloutRoad)
        pDC->TextOut(box.left + 2, box.top + 2, text);
    else
        pDC->TextOut(box.left + 3, box.top + 2, text);
    pDC->SetBkMode(oldMode);
    pDC->SelectObject(oldPen);
}

// Signs -----------------------------------------------------------------------------------
CBitmap* CKorbexCtrl::SignIcon(int category, int size) {
    // Returns the cached icon of a category and size, drawing it on first use. m_signIcons owns
    // the bitmap and the caller must not delete it; null means that the context or bitmap could
    // not be made.
    size = std::clamp(size, 4, 128);
    // The clamped size fits in the low 16 bits, so two pairs can't share a key. Category 3 at size
    // 16 gives 3 * 65536 + 16 = 196624.
    const long long key = static_cast<long long>(category) << 16 | size;
    auto it = m_signIcons.find(key);
    if (it != m_signIcons.end()) return it->second.get();
    auto bmp = std::make_unique<CBitmap>();
    CDC dc;
    if (!dc.CreateCompatibleDC(nullptr) || !bmp->CreateCompatibleBitmap(nullptr, size, size)) return nullptr;
    CBitmap* old = dc.SelectObject(bmp.get());
    // Magenta marks the transparent part. DrawSignMark passes the same colour to TransparentBlt,
    // so the two must stay equal.
    dc.FillSolidRect(0, 0, size, size, RGB(255, 0, 255));
    // A pin of the category's colour with the first character of its name.
    const COLORREF fill = category == 0 ? RGB(30, 80, 200) : mapdrawset::SignBrush(category);
    CBrush brush(fill);
    CPen pen(PS_SOLID, 1, RGB(60, 60, 60));
    dc.SelectObject(&brush);
    dc.SelectObject(&pen);
    dc.Ellipse(1, 1, size - 1, size - 1);
    CFont font;
    font.CreateFont(-std::max(6, size * 11 / 20), 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "宋体");
    dc.SelectObject(&font);
    // Black on a light fill and white on a dark one. The blue of category 0 sums to 30 + 80 + 200
    // = 310, which gives white.
    const bool light = GetRValue(fill) + GetGValue(fill) + GetBValue(fill) > 500;
    dc.SetTextColor(light ? RGB(0, 0, 0) : RGB(255, 255, 255));
    dc.SetBkMode(TRANSPARENT);
    RECT r{0, 0, size, size};
    dc.DrawText(category >= 1 && category <= 17 ? kCategoryGlyph[category] : "车", &r,
                DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    // A bitmap can be selected into one context at a time, so it is released here for DrawSignMark
    // to select it into its own.
    dc.SelectObject(old);
    CBitmap* raw = bmp.get();
    m_signIcons[key] = std::move(bmp);
    return raw;
}

// A folded map sheet with two roads and a red pin.
HICON CKorbexCtrl::DialogIcon() {
    // Drawn once and kept. After a failure the handle stays empty and the next call tries again.
    if (m_hDialogIcon) return m_hDialogIcon;
    constexpr int size = 32;
    CBitmap bmp;
    CDC dc;
    if (!dc.CreateCompatibleDC(nullptr) || !bmp.CreateCompatibleBitmap(nullptr, size, size)) return nullptr;
    CBitmap* old = dc.SelectObject(&bmp);
    dc.FillSolidRect(0, 0, size, size, RGB(255, 0, 255));
    CPen edge(PS_SOLID, 1, RGB(60, 90, 60));
    CBrush sheet(RGB(214, 236, 196));
    dc.SelectObject(&edge);
    dc.SelectObject(&sheet);
    dc.Rectangle(2, 4, 30, 30);
    CPen road(PS_SOLID, 3, RGB(255, 204, 80));
    dc.SelectObject(&road);
    dc.MoveTo(3, 20);
    dc.LineTo(29, 14);
    dc.MoveTo(12, 5);
    dc.LineTo(18, 29);
    CPen outline(PS_SOLID, 1, RGB(120, 0, 0));
    CBrush pin(RGB(255, 8, 0));
    dc.SelectObject(&outline);
    dc.SelectObject(&pin);
    dc.Ellipse(17, 1, 29, 13);
    dc.MoveTo(23, 13);
    dc.LineTo(23, 19);
    CBrush hole(RGB(255, 255, 255));
    dc.SelectObject(&hole);
    dc.Ellipse(21, 5, 25, 9);
    // The image list needs the bitmap free of any context before it is added. Its magenta pixels
    // become the transparent part of the icon.
    dc.SelectObject(old);
    CImageList images;
    if (!images.Create(size, size, ILC_COLOR32 | ILC_MASK, 1, 1)) return nullptr;
    const int image = images.Add(&bmp, RGB(255, 0, 255));
    m_hDialogIcon = images.ExtractIcon(image);
    return m_hDialogIcon;
}

// The mark of a sign: a circle or square of the category's colour, or its icon with
// the top-left corner at (x - size, y).
void CKorbexCtrl::DrawSignMark(CDC* pDC, const CMapSign& sign) {
    const int size = m_nIconSize;
    if (m_nSignMode == 1 || m_nSignMode == 2) {
        CBrush brush(mapdrawset::SignBrush(sign.category));
        CBrush* old = pDC->SelectObject(&brush);
        const int r = m_nSignRadius;
        if (m_nSignMode == 1)
            pDC->Ellipse(sign.sx - r, sign.sy - r, sign.sx + r, sign.sy + r);
        else
            pDC->Rectangle(sign.sx - r, sign.sy - r, sign.sx + r, sign.sy + r);
        pDC->SelectObject(old);
    } else if (CBitmap* icon = SignIcon(sign.category, size)) {
        CDC src;
        src.CreateCompatibleDC(nullptr);
        CBitmap* old = src.SelectObject(icon);
        const CSize s = icon->GetSize();
        // Scales from the bitmap's own size, which differs from m_nIconSize when SignIcon had to
        // clamp it to 4 to 128.
        pDC->TransparentBlt(sign.sx - size, sign.sy, size, size, &src, 0, 0, s.cx, s.cy, RGB(255, 0, 255));
        src.SelectObject(old);
    }
}

// Returns true if the sign was painted. The placer is asked before anything is drawn, so a sign
// that is turned away leaves neither a mark nor a line behind.
bool CKorbexCtrl::DrawSign(CDC* pDC, const CMapSign& sign) {
    if (!PtInView(sign.x, sign.y)) return false;
    if (sign.sx < 0 || sign.sy < 0 || sign.sx >= m_canvas.Width() || sign.sy >= m_canvas.Height()) return false;
    const int size = m_nIconSize;
    // Must be the same kind and text as in the Callout call below, so that the box tested by the
    // placer is the box that gets painted.
    const RECT label = CalloutBox(pDC, sign.sx, sign.sy, sign.name, CalloutSign);
    // The rectangle of the icon, down and to the left of the point. It is used in the circle and
    // square modes as well.
    const RECT mark{sign.sx - size, sign.sy, sign.sx, sign.sy + size};
    switch (m_placer.Place(label, mark)) {
        case CSignPlacer::Overlaps: return false;
        case CSignPlacer::Full: LogOnce(2, "more signs in one paint than can be placed: the rest are left out"); return false;
        case CSignPlacer::Placed: break;
    }
    DrawSignMark(pDC, sign);
    Callout(pDC, sign.sx, sign.sy, sign.name, CalloutSign);
    return true;
}

// The same steps as DrawSign for a numbered point, with a square of 10 by 10 pixels as its mark.
// It shares the placer with the signs, so numbers and names keep clear of each other.
bool CKorbexCtrl::DrawStationMark(CDC* pDC, const CRoadVertex& station) {
    if (station.sx < 0 || station.sy < 0 || station.sx >= m_canvas.Width() || station.sy >= m_canvas.Height())
        return false;
    const std::string text = std::to_string(station.stationValue);
    const RECT label = CalloutBox(pDC, station.sx, station.sy, text, CalloutSign);
    const RECT mark{station.sx - 5, station.sy - 5, station.sx + 5, station.sy + 5};
    switch (m_placer.Place(label, mark)) {
        case CSignPlacer::Overlaps: return false;
        case CSignPlacer::Full: LogOnce(2, "more signs in one paint than can be placed: the rest are left out"); return false;
        case CSignPlacer::Placed: break;
    }
    pDC->FillSolidRect(&mark, mapdrawset::kStationBrush);
    Callout(pDC, station.sx, station.sy, text, CalloutSign);
    return true;
}

// Does not ask the placer, so this sign is drawn even over others. It is tested against the client
// rectangle rather than the canvas.
void CKorbexCtrl::DrawMarkedSign(CDC* pDC) {
    const CMapSign& sign = m_markedSign;
    if (sign.name.empty() || !PtInView(sign.x, sign.y)) return;
    const int right = m_rcClient.right, bottom = m_rcClient.bottom;
    if (sign.sx < 0 || sign.sy < 0 || sign.sx >= right || sign.sy >= bottom) return;
    DrawSignMark(pDC, sign);
    Callout(pDC, sign.sx, sign.sy, sign.name, CalloutGeneral);
}

void CKorbexCtrl::DrawSignLayer(CDC* pDC) {
    if (m_bShowCategorySigns) {
        for (const auto& sign : m_lstViewSigns) {
            const int type = sign.category;
            // The range test comes first because it also guards the index into m_bCategoryShown.
            // Type 6 is left out whatever its switch says.
            if (type < 1 || type > 17 || type == 6 || !m_bCategoryShown[type]) continue;
            DrawSign(pDC, sign);
        }
        // The door plates of the view's roads (the sign block's numbered lists).
        if (m_bCategoryShown[18])
            for (const auto& road : m_lstBlockBusLines)
                for (const auto& plate : road.stations) DrawStationMark(pDC, plate);
    }
    // The user's signs depend neither on the general switch nor on their category.
    for (const auto& sign : m_listUserSigns) DrawSign(pDC, sign);
}
