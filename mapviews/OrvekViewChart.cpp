// COrvekView: the overlay (the vehicle, its track, its label), the travelled
// distance with the address lookup, and the speed chart.
#include "OrvekView.h"

#include "SpeedCurveWnd.h"

#include "AddressLookup.h"
#include "CarInfo.h"
#include "CmdUI.h"
#include "DC.h"
#include "GdiObjects.h"
#include "MapViewHost.h"
#include "OrvekApp.h"
#include "SocketManager.h"
#include "WinApp.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Seconds of a GPS date and time ("YYYYMMDD", "HH:MM:SS"); -1 when either is not
// 8 characters.
long long GpsSeconds(const std::string& date, const std::string& time) {
    if (date.size() != 8 || time.size() != 8) return -1;
    const int y = std::atoi(date.substr(0, 4).c_str()), m = std::atoi(date.substr(4, 2).c_str()),
              d = std::atoi(date.substr(6, 2).c_str());
    // Days from the civil date (proleptic Gregorian).
    const int yy = y - (m <= 2);
    // The year is counted from March, so January and February belong to the year before. Years
    // below 0 are shifted by 399 first because integer division rounds towards zero and the era
    // has to round down.
    const int era = (yy >= 0 ? yy : yy - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(yy - era * 400);
    // With March as month 0, the leap day falls at the end of the year and needs no case of its
    // own. (153 * month + 2) / 5 gives the days before the month: 0 for March, 155 / 5 = 31 for
    // April.
    const unsigned doy = static_cast<unsigned>((153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1);
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 years have 146097 days, and 719468 moves day 0 to 1970-01-01. For 20240301, era is 5,
    // yoe 24, doy 0 and doe 8766, so days is 730485 + 8766 - 719468 = 19783. No time zone is
    // applied, so the result serves for differences between records.
    const long long days = static_cast<long long>(era) * 146097 + static_cast<long long>(doe) - 719468;
    return days * 86400 + std::atoi(time.substr(0, 2).c_str()) * 3600 + std::atoi(time.substr(3, 2).c_str()) * 60 +
           std::atoi(time.substr(6, 2).c_str());
}

// Fills a small triangle whose tip is the end point, with the DC's current pen and brush; the
// shaft is left to the caller. The two back corners lie 5 pixels behind the tip, 0.3 radians to
// either side of the direction. For a line going right they are 5 pixels left of the tip and 1
// pixel above and below it.
void ArrowHead(CDC* dc, int fromX, int fromY, int toX, int toY) {
    const double a = std::atan2(static_cast<double>(toY - fromY), static_cast<double>(toX - fromX));
    POINT p[3] = {{toX, toY},
                  {toX - static_cast<int>(std::lround(5 * std::cos(a - 0.3))), toY - static_cast<int>(std::lround(5 * std::sin(a - 0.3)))},
                  {toX - static_cast<int>(std::lround(5 * std::cos(a + 0.3))), toY - static_cast<int>(std::lround(5 * std::sin(a + 0.3)))}};
    dc->Polygon(p, 3);
}

}  // namespace

double COrvekView::DegToRad(double degrees) { return degrees * kPi / 180.0; }

// Great-circle distance by the haversine formula, on a sphere with the equatorial radius of
// 6378.137 km. Arguments are in degrees; one degree of latitude comes to about 111.32 km.
double COrvekView::GetDistanceKm(double lng1, double lat1, double lng2, double lat2) {
    const double a = DegToRad(lat1), b = DegToRad(lat2);
    const double dLat = a - b, dLng = DegToRad(lng1) - DegToRad(lng2);
    const double s = std::sin(dLat / 2), t = std::sin(dLng / 2);
    return 2 * 6378.137 * std::asin(std::sqrt(s * s + std::cos(a) * std::cos(b) * t * t));
}

void COrvekView::SplitDegrees(double value, int* degrees, int* minutes, float* seconds) {
    // One degree is 360000 hundredths of an arc-second, one minute 6000. For 113.515625, v is
    // 40865625, which gives 113 degrees, 6810 % 60 = 30 minutes and a rest of 5625, that is 56.25
    // seconds. A negative value truncates towards zero and its nonzero parts all come out
    // negative. An output whose pointer is null is skipped.
    const int v = static_cast<int>(value * 360000);
    if (degrees) *degrees = v / 360000;
    if (minutes) *minutes = (v / 6000) % 60;
    if (seconds) *seconds = static_cast<float>((v % 6000) / 100 + ((v % 6000) % 100) * 0.01);
}

void COrvekView::ClearOverlay() {
    // Wipes the buffer and asks for a repaint, but keeps the track and vehicle data, so the next
    // RedrawMap paints them again.
    if (HasOverlay()) FillOverlayBackground();
    if (m_hMapWnd) ::InvalidateRect(m_hMapWnd, &m_rcMap, FALSE);
}

void COrvekView::DrawLabelBoxRed(CDC* pDC, int x, int y, const std::string& text, int) {
    PaintLabelBox(pDC, x, y, text, FALSE, 2, true);
}

std::string COrvekView::LabelText(const CCarInfo& car) {
    std::string text;
    car.BuildTipText(text);
    COrvekApp* app = COrvekApp::GetApp();
    // The distance is the one summed up in Redraw, which adds the newest step before it asks for
    // this text.
    if (app && app->m_strFunctionType == "DANGER") {
        char extra[64];
        std::snprintf(extra, sizeof extra, "\r\n行驶里程:%.2fkm", m_dMileage);
        text += extra;
    }
    return text;
}

void COrvekView::LookupAddress(const CCarInfo& car) {
    if (!m_hWnd) return;
    // Made on first use, because the worker needs an existing window to post its answers to.
    if (!m_pAddressLookup) m_pAddressLookup = std::make_unique<CAddressLookup>(m_hWnd, WM_MAP_ADDRESS_READY);
    // Redraw can ask again while an answer for this vehicle is still due; that request is dropped,
    // and a later move asks anew.
    if (m_pAddressLookup->IsBusy(car.m_strCarID)) return;
    CAddressLookup::Answer cached;
    if (m_pAddressLookup->Lookup(car.m_strCarID, car.m_dLng2, car.m_dLat2, &cached) && m_pCarInfo) {
        // Known already: the texts go in at once (the worker's answers come by message).
        CMapViewHost* host = CMapViewHost::Get();
        if (CSocketManager* link = host ? host->GetCarLink() : nullptr) {
            // The record is written under the car table's lock, the same one Redraw holds while it
            // copies the record. Without a link the cached answer is not stored.
            CCarTableLock lock(*link);
            m_pCarInfo->EditAddress() = CCarInfoAddress{cached.position, cached.road, cached.crossroad};
        }
    }
}

void COrvekView::RedrawMap() {
    CWnd* main = AfxGetMainWnd();
    // A call made while a redraw is running is dropped, not queued. The flag has to be cleared on
    // the way out, or the overlay would never be drawn again.
    if (m_bInRedraw || !main || !main->m_hWnd || !HasOverlay() || !m_bPageReady || !m_hWnd) return;
    m_bInRedraw = TRUE;
    // When the bounds cannot be had, the overlay stays as it was and nothing is invalidated.
    if (CurrentLngLatBounds()) {
        CreateOverlayBuffer(m_rcMap.right, m_rcMap.bottom);
        FillOverlayBackground();
        // Outside the detail zoom the buffer has still been cleared, so the repaint removes what
        // was drawn before.
        if (IsDetailZoom()) Redraw(m_dcOverlay.get());
        InvalidateMap();
    }
    m_bInRedraw = FALSE;
}

// Paints from back to front, since later drawing covers earlier: the map layer, then the replayed
// point or the live vehicle with its trail, chart, icon and label, then the other vehicles and the
// tip under the cursor. It also sums the distance for the live vehicle, so it changes state as
// well as pixels.
void COrvekView::Redraw(CDC* dc) {
    CFont* oldFont = dc->SelectObject(m_fontText.get());
    DrawTrackLayer();
    CMapViewHost* host = CMapViewHost::Get();
    CSocketManager* link = host ? host->GetCarLink() : nullptr;
    if (m_bHistoryMode) {
        if (m_pCurPoint) DrawPlaybackCar(m_pCurPoint, FALSE);
    } else if (m_pCarInfo) {
        DrawTrail(dc);
        // The chart goes on the map only while the frame's curve window is not in use.
        if (m_bUseSpeedWnd == 0) DrawSpeedChart();
        CCarInfo car;
        {
            // The record is copied under the lock so that the slower drawing below runs without
            // holding the table.
            CCarTableLock lock(*link);
            car.CopyFrom(*m_pCarInfo);
            car.m_strCarID = m_pCarInfo->m_strCarID;
            car.m_strPlate = m_pCarInfo->m_strPlate;
            car.EditAddress() = m_pCarInfo->Address();
            car.m_dLng2 = m_pCarInfo->m_dLng2;
            car.m_dLat2 = m_pCarInfo->m_dLat2;
            car.m_dWebLng = m_pCarInfo->m_dWebLng;
            car.m_dWebLat = m_pCarInfo->m_dWebLat;
        }
        CarToScreen(&car, &m_ptTip);
        const POINT pt = m_ptTip;
        // Icon, distance, address request and last position are handled only while the vehicle is
        // on the shown map. After a spell outside it, the next step is measured straight from the
        // last position drawn.
        if (pt.x >= m_rcMap.left && pt.x < m_rcMap.right && pt.y >= m_rcMap.top && pt.y < m_rcMap.bottom) {
            DrawCarIcon(dc, &car, pt.x, pt.y);
            // 0.00001 degrees is about 1.1 m of latitude; smaller changes on both axes count as
            // standing still. The comparison needs the old position, so m_dLastLng and m_dLastLat
            // are replaced only at the end of the block.
            if (std::fabs(car.m_dLat2 - m_dLastLat) > 0.00001 || std::fabs(car.m_dLng2 - m_dLastLng) > 0.00001) {
                // A last position of zero means none has been taken yet. Without this test the
                // first fix would add the distance from 0, 0.
                if (m_dLastLat > 0.00001 && m_dLastLng > 0.00001)
                    m_dMileage += GetDistanceKm(m_dLastLng, m_dLastLat, car.m_dLng2, car.m_dLat2);
                LookupAddress(car);
            }
            // With all vehicles shown, this box is left out and the loop below paints the plates.
            if (!m_bShowAllCars && m_bShowLabel) PaintLabelBox(dc, pt.x, pt.y, LabelText(car), FALSE, 2, false);
            m_dLastLng = car.m_dLng2;
            m_dLastLat = car.m_dLat2;
        }
    }
    if (m_bShowAllCars && link) {
        // The list of drawn vehicles is rebuilt on each pass, so it matches the icons now on the
        // map.
        ClearDrawnCars();
        std::vector<std::pair<CarPtr, POINT>> drawn;
        {
            // Only the visible vehicles and their points are collected under the lock; the
            // painting follows once it is released.
            CCarTableLock lock(*link);
            for (const auto& [id, car] : link->m_mapCarList) {
                (void)id;
                POINT pt;
                CarToScreen(car.get(), &pt);
                if (pt.x >= m_rcMap.left && pt.x < m_rcMap.right && pt.y >= m_rcMap.top && pt.y < m_rcMap.bottom)
                    drawn.emplace_back(car, pt);
            }
        }
        for (const auto& [car, pt] : drawn) {
            DrawCarIcon(dc, car.get(), pt.x, pt.y);
            if (m_bShowLabel) PaintLabelBox(dc, pt.x, pt.y, car->m_strPlate, FALSE, 2, false);
            AddDrawnCar(car, pt);
        }
        ShowCarTipAt(dc, m_ptHover.x, m_ptHover.y);
    }
    dc->SelectObject(oldFont);
}

void COrvekView::DrawTrackLayer() {
    // Drawn first by Redraw, so the trail, icons and labels lie over it.
    if (g_bBindGeoInfo) DrawMap(m_dcOverlay.get());
}

void COrvekView::DrawTrail(CDC* pDC) {
    if (m_vecTrail.size() < 2) return;
    CPen pen(PS_SOLID, 3, RGB(0, 90, 255));
    CPen* old = pDC->SelectObject(&pen);
    // A long track is mostly off the shown map or many points to a pixel: it is
    // drawn as polylines of the segments that can touch the map, each point that
    // lands on the pixel before it left out.
    const RECT edge{m_rcMap.left - 3, m_rcMap.top - 3, m_rcMap.right + 3, m_rcMap.bottom + 3};
    // True only when both ends lie beyond the same edge, so no segment that touches the map is
    // lost; a few that pass a corner are kept needlessly. The 3 pixels around the map leave room
    // for the width of the pen.
    auto outside = [&edge](POINT a, POINT b) {
        return (a.x < edge.left && b.x < edge.left) || (a.x > edge.right && b.x > edge.right) ||
               (a.y < edge.top && b.y < edge.top) || (a.y > edge.bottom && b.y > edge.bottom);
    };
    std::vector<POINT> run;
    // Draws the points gathered so far and starts afresh; a run of one point makes no line.
    auto flush = [&] {
        if (run.size() >= 2) pDC->Polyline(run.data(), static_cast<int>(run.size()));
        run.clear();
    };
    POINT prev, pt;
    TrailPointToScreen(&m_vecTrail.front(), &prev);
    for (std::size_t i = 1; i < m_vecTrail.size(); ++i) {
        TrailPointToScreen(&m_vecTrail[i], &pt);
        // Ending the run here keeps two visible stretches from being joined by a straight line
        // across the map.
        if (outside(prev, pt)) {
            flush();
        } else {
            // A new run begins with the start of its first segment, which may lie off the map, so
            // the line enters from the edge.
            if (run.empty()) run.push_back(prev);
            if (pt.x != run.back().x || pt.y != run.back().y) run.push_back(pt);
        }
        prev = pt;
    }
    // The last run has no off-map segment after it to draw it.
    flush();
    // The local pen must leave the DC before it is destroyed at the end of the method.
    pDC->SelectObject(old);
}

void COrvekView::DrawSpeedChart() {
    if (!m_bShowSpeedChart || !HasOverlay()) return;
    const RECT box{m_rcClient.right - 200, m_rcClient.top, m_rcClient.right, m_rcClient.top + 200};
    PaintSpeedChart(m_dcOverlay.get(), box, false);
}

void COrvekView::DrawSpeedCurve() {
    if (!CMapViewHost::Get()) return;
    const int w = m_rcChart.right - m_rcChart.left, h = m_rcChart.bottom - m_rcChart.top;
    if (w <= 0 || h <= 0) return;
    // The DC and bitmap are made once for the size of m_rcChart and then reused. A new rectangle
    // therefore needs ReleaseChartDC first, as SetSpeedChartMode does.
    if (!m_dcChart) {
        auto dc = std::make_unique<CDC>();
        auto bmp = std::make_unique<CBitmap>();
        // Both objects stay in locals until they are complete, so a failure leaves the members
        // empty and the next call tries again.
        if (!dc->CreateCompatibleDC(nullptr) || !bmp->CreateCompatibleBitmap(nullptr, w, h)) return;
        m_pOldChartBmp = dc->SelectObject(bmp.get());
        m_dcChart = std::move(dc);
        m_bmpChart = std::move(bmp);
    }
    PaintSpeedChart(m_dcChart.get(), m_rcChart, true);
}

// The order matters: the window lets go of the DC, the old bitmap goes back in, and only then are
// the DC and the bitmap destroyed. GDI does not delete a bitmap that is still selected into a DC.
// Calling it with no chart made is harmless.
void COrvekView::ReleaseChartDC() {
    CMapViewHost* host = CMapViewHost::Get();
    CSpeedCurveWnd* wnd = host ? host->GetSpeedCurveWnd() : nullptr;
    // The window would paint from a DC that is gone.
    if (wnd && m_dcChart && wnd->GetMemDC() == m_dcChart.get()) wnd->SetMemDC(nullptr);
    if (m_dcChart && m_pOldChartBmp) m_dcChart->SelectObject(m_pOldChartBmp);
    m_pOldChartBmp = nullptr;
    m_dcChart.reset();
    m_bmpChart.reset();
}

void COrvekView::RepaintSpeedCurve() {
    if (!m_bUseSpeedWnd || !m_dcChart) return;
    DrawSpeedCurve();
    CMapViewHost* host = CMapViewHost::Get();
    if (CSpeedCurveWnd* wnd = host ? host->GetSpeedCurveWnd() : nullptr) wnd->SetMemDC(m_dcChart.get());
}

void COrvekView::SetSpeedChartMode(const RECT& rc, BOOL useWindow) {
    m_nWindowSize = useWindow ? 60 : 33;
    m_rcChart = rc;
    ReleaseChartDC();
    CMapViewHost* host = CMapViewHost::Get();
    // The target is chosen by the host's setting, not by useWindow, which only sets m_nWindowSize.
    m_bUseSpeedWnd = host && host->IsSpeedCurveOn() ? 1 : 0;
    if (m_bUseSpeedWnd) DrawSpeedCurve();
    else DrawSpeedChart();
}

void COrvekView::PaintSpeedChart(CDC* dc, const RECT& box, bool curve) {
    const int left = box.left, top = box.top, width = box.right - box.left, height = box.bottom - box.top;
    // The margins hold the speed labels on the right and the captions below. In the 200-pixel map
    // box W is 160, room for 33 points 5 pixels apart.
    const int x0 = left + 6, y0 = top + 20, W = width - 40;
    // The map box, 200 high, gets H = 200 - 80 = 120, which at 10 pixels for 15 km/h reaches 180
    // km/h.
    const int H = curve ? (height > 200 ? height - 100 : height - 60) : (height > 200 ? height - 100 : height - 80);
    // The chart style of the frame's commands 33012 / 33013.
    COrvekApp* app = COrvekApp::GetApp();
    const bool transparent = app && app->m_nChartMode == 1;
    const COLORREF back = curve ? (transparent ? RGB(166, 148, 242) : RGB(0, 0, 0))
                                : (transparent ? RGB(0, 0, 0) : RGB(0, 0, 1));
    dc->FillSolidRect(left, top, width, height, back);
    CPen dark(PS_SOLID, 1, RGB(2, 101, 0)), light(PS_SOLID, 1, RGB(0, 255, 0));
    CBrush darkBrush(RGB(2, 101, 0)), lightBrush(RGB(0, 255, 0));
    // The DC outlives this call, so the first pen, brush, font, colour and mode are kept here and
    // put back at the end. Later pen changes need not save anything.
    CPen* oldPen = dc->SelectObject(transparent ? &dark : &light);
    CBrush* oldBrush = dc->SelectObject(transparent && !curve ? &darkBrush : &lightBrush);
    CFont* oldFont = dc->SelectObject(m_fontText.get());
    const COLORREF oldText = dc->SetTextColor(transparent ? RGB(138, 0, 0) : RGB(0, 255, 0));
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    char text[160];
    // Lines stand 10 pixels or 15 km/h apart and every second one is labelled: i = 2 is 30 km/h,
    // 20 pixels above the base. The base line bears the name of the time axis instead of a 0.
    for (int i = 0; i <= H / 10; ++i) {
        const int y = y0 + H - 10 * i;
        dc->MoveTo(x0, y);
        dc->LineTo(x0 + W, y);
        if (i % 2 == 0) {
            std::snprintf(text, sizeof text, "%d", 15 * i);
            if (i == 0) dc->TextOut(x0 + W + 2, curve ? y0 + H - 18 : y - 12, std::string(" t"));
            else dc->TextOut(x0 + W + 2, y - 12, std::string(text));
            dc->LineTo(x0 + W + 24, y);
            if (i == 0) ArrowHead(dc, x0 + W, y0 + H, x0 + W + 24, y0 + H);
        }
    }
    dc->MoveTo(x0, y0 - 10);
    dc->LineTo(x0, y0 + H);
    // The columns are 5 pixels apart, the same step as the points of the curve.
    if (!transparent || curve) {
        for (int j = 0; j <= W / 5; ++j) {
            dc->MoveTo(x0 + 5 * j, y0);
            dc->LineTo(x0 + 5 * j, y0 + H);
        }
    }
    ArrowHead(dc, x0, y0 + H, x0, y0 - 24);
    dc->TextOut(x0 + 2, y0 - 16, " v");
    // Without a vehicle record the limit is 0 and its line lies on the time axis. A limit of 80 is
    // drawn 53 pixels above it.
    const int limit = m_pCarInfo ? m_pCarInfo->m_bySpeedLimit : 0;
    CPen red(PS_SOLID, 1, RGB(255, 0, 0));
    dc->SelectObject(&red);
    dc->MoveTo(x0, y0 + H - ChartHeight(limit));
    dc->LineTo(x0 + W, y0 + H - ChartHeight(limit));
    dc->SetTextColor(RGB(255, 0, 0));
    std::snprintf(text, sizeof text, "超速报警值:%dKm/h", limit);
    dc->TextOut(x0 + 20, y0 - 18, text);

    CMapViewHost* host = CMapViewHost::Get();
    const int mode = host ? host->GetRights().SpeedCurveMode : 0;
    CPen line(PS_SOLID, curve ? 2 : 1, curve ? RGB(223, 202, 13) : RGB(137, 0, 0));
    int i = 0;
    const TrackPoint* prev = nullptr;
    const TrackPoint* remembered = nullptr;
    int rememberedIndex = -1;
    POINT last{x0, y0 + H};
    for (const auto& p : m_lstWindow) {
        const int x = x0 + 5 * i;
        const int y = y0 + H - ChartHeight(p->nSpeed);
        if (prev) {
            const long long a = GpsSeconds(prev->strGpsDate, prev->strGpsTime), b = GpsSeconds(p->strGpsDate, p->strGpsTime);
            // GpsSeconds gives -1 for a malformed date or time; such a pair gets no bar.
            if (a >= 0 && b >= 0) {
                const bool parked = (p->byStatus & 1) || (prev->byStatus & 1);
                // The longest silence in seconds before a gap is marked, longer when bit 0 of
                // either record's status is set. Two moving records 40 s apart are a gap in modes
                // 2 and 3 (over 35) but not in the others (120).
                const long long gap = (mode == 2 || mode == 3) ? (parked ? 1200 : 35) : (parked ? 3600 : 120);
                // The bar fills the space between the two points from the top of the chart down to
                // just above the previous speed, so the curve below it stays visible.
                const RECT bar{x - 4, y0 + 1, x, y0 + H - ChartHeight(prev->nSpeed) - 2};
                // The fills share one rectangle and the last one that applies wins: ignition off
                // (熄火) covers over-speed, which covers a gap.
                if (b - a > gap) dc->FillSolidRect(&bar, RGB(255, 138, 0));
                if (p->nSpeed >= limit) dc->FillSolidRect(&bar, RGB(255, 0, 0));
                if (p->strState == "熄火") dc->FillSolidRect(&bar, RGB(11, 147, 205));
            }
        }
        dc->SelectObject(&line);
        // The first point has no predecessor and starts at its own height, so no line rises from
        // the base.
        dc->MoveTo(i == 0 ? POINT{x0, y} : last);
        dc->LineTo(x, y);
        if (!curve) dc->FillSolidRect(x - 1, y - 1, 2, 2, RGB(255, 0, 0));
        if (m_bHistoryMode && p->nIndex == m_nCurIndex) {
            remembered = p.get();
            rememberedIndex = i;
        }
        last = POINT{x, y};
        prev = p.get();
        ++i;
    }
    // The window's curve always marks the newest point.
    const bool live = curve || !m_bHistoryMode;
    // On the map during a replay the current point is marked instead. If it is not among the
    // window's points, shown is null and both marker and captions are left out.
    const TrackPoint* shown = live ? (m_lstWindow.empty() ? nullptr : m_lstWindow.back().get()) : remembered;
    if (shown) {
        // In both cases x lies one step past the marked point, and the offsets below take that
        // back. With 10 points, i is 10 and x is x0 + 50; the newest point is at x0 + 45 and the
        // marker covers x0 + 44 to x0 + 46.
        const int x = live ? x0 + 5 * i : x0 + 5 * (rememberedIndex + 1);
        const int y = y0 + H - ChartHeight(shown->nSpeed);
        dc->FillSolidRect(x - 6, y - 2, 3, 4, curve ? RGB(223, 202, 13) : RGB(255, 0, 0));
        if (curve) dc->FillSolidRect(last.x - 2, last.y - 2, 4, 4, RGB(223, 202, 13));
        if (!curve && m_bHistoryMode) {
            CPen orange(PS_SOLID, 2, RGB(255, 125, 0));
            dc->SelectObject(&orange);
            dc->MoveTo(x - 5, y0 + 1);
            dc->LineTo(x - 5, y0 + H);
            // The orange pen ends with this block and must not stay selected.
            dc->SelectObject(&line);
        }
        dc->SetTextColor(transparent ? RGB(0, 29, 255) : RGB(255, 255, 128));
        const std::string& d = shown->strGpsDate;
        // The date is cut by position, so it is used only at full length: 20240305 becomes
        // 2024-03-05 in the window and 03/05 on the map. Otherwise that part of the caption is
        // empty.
        const bool hasDate = d.size() == 8;
        const std::string time = shown->strGpsTime.size() == 8 ? shown->strGpsTime : std::string();
        if (curve) {
            std::snprintf(text, sizeof text, "车牌:%s （%s）      速度:%dKm/h", shown->strPlate.c_str(),
                          shown->strState.c_str(), shown->nSpeed);
            dc->TextOut(x0, y0 + H + 8, text);
            const std::string date =
                hasDate ? d.substr(0, 4) + "-" + d.substr(4, 2) + "-" + d.substr(6, 2) + " " : std::string();
            std::snprintf(text, sizeof text, "时间:%s%s     里程:%.2fKm", date.c_str(), time.c_str(), shown->fMileage);
            dc->TextOut(x0, y0 + H + 25, text);
        } else {
            std::snprintf(text, sizeof text, "车牌:%s(%s)速度:%dKm/h", shown->strPlate.c_str(), shown->strState.c_str(),
                          shown->nSpeed);
            dc->TextOut(x0, y0 + H + 8, text);
            const std::string date = hasDate ? d.substr(4, 2) + "/" + d.substr(6, 2) + " " : std::string();
            std::snprintf(text, sizeof text, "时间:%s%s里程:%.2fKm", date.c_str(), time.c_str(), shown->fMileage);
            dc->TextOut(x0, y0 + H + 23, text);
        }
    }
    // The local pens and brushes are destroyed on return, so the DC must hold its former objects
    // again by then.
    dc->SetBkMode(oldMode);
    dc->SetTextColor(oldText);
    dc->SelectObject(oldFont);
    dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);
}

void COrvekView::OnSpeedChart() {
    m_bShowSpeedChart = !m_bShowSpeedChart;
    CMapViewHost* host = CMapViewHost::Get();
    CSpeedCurveWnd* wnd = host ? host->GetSpeedCurveWnd() : nullptr;
    if (m_bShowSpeedChart) {
        if (!host) return;
        if (host->IsSpeedCurveOn() && wnd && wnd->m_hWnd) {
            // The window's curve is always drawn opaque.
            if (COrvekApp* app = COrvekApp::GetApp()) app->m_nChartMode = 0;
            wnd->CenterWindow();
            // This rebuilds the chart DC for the window's rectangle; only then can the new DC be
            // handed over, and the window is shown last.
            SetSpeedChartMode(wnd->GetPictureRect(), TRUE);
            if (m_dcChart) wnd->SetMemDC(m_dcChart.get());
            wnd->ShowWindow(SW_SHOW);
        } else {
            SetSpeedChartMode(wnd ? wnd->GetPictureRect() : RECT{0, 0, 200, 200}, FALSE);
            // The map chart is part of the overlay, so a full redraw brings it to the screen.
            RedrawMap();
        }
        return;
    }
    if (wnd && wnd->m_hWnd) wnd->ShowWindow(SW_HIDE);
    if (m_bPageReady && m_hWnd) {
        GetClientRect(&m_rcClient);
        // The overlay is made again at the client area's size before the redraw that leaves the
        // chart out.
        CreateOverlayBuffer(m_rcClient.right, m_rcClient.bottom);
    }
    RedrawMap();
}

void COrvekView::OnUpdateSpeedChart(CCmdUI* pCmdUI) {
    pCmdUI->Enable(m_bPageReady);
    pCmdUI->SetCheck(m_bShowSpeedChart ? 1 : 0);
}

void COrvekView::OnToggleAllCars() {
    m_bShowAllCars = !m_bShowAllCars;
    // Leaving the all-vehicles mode brings the vehicle's own label back, even if labels were
    // switched off meanwhile.
    if (!m_bShowAllCars) m_bShowLabel = TRUE;
    RedrawMap();
}

void COrvekView::OnToggleLabel() {
    m_bShowLabel = !m_bShowLabel;
    RedrawMap();
}

LRESULT COrvekView::OnMapViewActivate(WPARAM wParam, LPARAM) {
    m_bActive = static_cast<int>(wParam);
    CMapViewHost* host = CMapViewHost::Get();
    CSpeedCurveWnd* wnd = host ? host->GetSpeedCurveWnd() : nullptr;
    if (!wnd || !wnd->m_hWnd) return 0;
    const bool show = m_bActive && m_bShowSpeedChart && host->IsSpeedCurveOn();
    // Views reach the curve window through the same host, so the one becoming active puts its own
    // chart in before the window is shown. A view that turns inactive, or has its chart off, hides
    // the window.
    if (show && m_dcChart) wnd->SetMemDC(m_dcChart.get());
    wnd->ShowWindow(show ? SW_SHOW : SW_HIDE);
    return 0;
}
