// COrvekView: the replay on the page overlay. The played track in one of three
// styles (direction icons, dots, speed-coloured arrows), the stop tips, the photo
// markers, and the vehicle with its tip at the replayed point.
#include "OrvekView.h"

#include "CarInfo.h"
#include "CmdUI.h"
#include "DC.h"
#include "GdiObjects.h"
#include "Log.h"
#include "MapViewHost.h"
#include "OrvekApp.h"
#include "SpeedColorTable.h"
#include "WinApp.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Draws a replay step onto the overlay bitmap. DrawPlaybackCar is the entry: it recentres the map
// if needed, clears the overlay, and stacks track, photo markers, vehicle and hover tip in that
// order, later ones on top. The track is not redrawn at each step; DrawPlayedTrack keeps it in a
// layer and has DrawTrackRange add the new points, with TrackDrawState joining the pieces.
// StopTipScan likewise resumes where it stopped. Both depend on m_nTrackGeneration changing with
// the track, and on TrackDrawEnd for how far to draw.
constexpr double kPi = 3.14159265358979323846;

// Reads at most len digits from pos and stops at the first other character. "20240305" with pos 4
// and len 2 gives 3; no digit there, or a pos past the end, gives 0.
int LeadingNumber(const std::string& text, std::size_t pos, std::size_t len) {
    int v = 0;
    for (std::size_t i = pos; i < text.size() && i < pos + len; ++i) {
        if (text[i] < '0' || text[i] > '9') break;
        v = v * 10 + (text[i] - '0');
    }
    return v;
}

std::string DashedDate(const std::string& date) {
    // The length test also protects the calls below: substr throws when its start lies past the
    // end.
    if (date.size() < 8) return date;
    return date.substr(0, 4) + "-" + date.substr(4, 2) + "-" + date.substr(6, 2);
}

// Shared by the replayed vehicle and the hover tip. snprintf cuts the text at 511 bytes and still
// terminates it.
std::string PointTip(const TrackPoint& p) {
    char text[512];
    std::snprintf(text, sizeof text, "车牌:%s\r\n速度:%d km/h\r\n状态:%s\r\n日期:%s\r\n时间:%s\r\n分公司:%s",
                  p.strPlate.c_str(), static_cast<int>(p.nSpeed), p.strState.c_str(), DashedDate(p.strGpsDate).c_str(),
                  p.strGpsTime.c_str(), p.strCompany.c_str());
    return text;
}

// Right and bottom are exclusive, as usual for a RECT: with edges 0 and 100 and a margin of 8, x
// passes from -8 to 107.
bool Inside(const RECT& rc, POINT pt, int margin) {
    return pt.x >= rc.left - margin && pt.x < rc.right + margin && pt.y >= rc.top - margin &&
           pt.y < rc.bottom + margin;
}

// A segment whose bounding box misses the rectangle draws nothing there.
bool SegmentMayShow(const RECT& rc, POINT a, POINT b) {
    // A diagonal can pass this test and still miss the rectangle, which costs one clipped line and
    // nothing else. The 8 pixels leave room for the pen's width.
    return std::max(a.x, b.x) >= rc.left - 8 && std::min(a.x, b.x) < rc.right + 8 &&
           std::max(a.y, b.y) >= rc.top - 8 && std::min(a.y, b.y) < rc.bottom + 8;
}

}  // namespace

// Switches the markers of styles 0 and 1 on and enables the direction command. It is part of the
// layer key, so a change redraws the kept track.
BOOL g_bTrackDirectionIcons = FALSE;

namespace {

// The year, month and day of a record's date text and the hour, minute and second
// of its time text, with the fallbacks of MakeRecordTime.
struct RecordFields {
    // These values stand when the date or time text is empty.
    int year = 2000, month = 1, day = 1;
    int hms[3] = {0, 0, 0};
};

// Expects the date as eight digits and the time as fields split by colons. Month and day are
// checked for range; hour, minute and second are taken as they come.
RecordFields ParseRecord(const std::string& date, const std::string& time) {
    RecordFields f;
    if (!date.empty()) {
        f.year = LeadingNumber(date, 0, 4);
        f.month = LeadingNumber(date, 4, 2);
        f.day = LeadingNumber(date, 6, 2);
        // "2024-03-05" has a dash where the month should start, so the month reads as 0 and the
        // whole date falls back to 2000-01-01.
        if (f.month < 1 || f.month > 12) f.year = 2000, f.month = 1, f.day = 1;
        // A bad day keeps the month: "20240500" becomes 2000-05-01.
        if (f.day < 1 || f.day > 31) f.year = 2000, f.day = 1;
    }
    std::size_t pos = 0;
    // "08:15:30" is read at positions 0, 3 and 6. A text that ends early, such as "08:15", leaves
    // the remaining fields at 0.
    for (int k = 0; k < 3 && !time.empty(); ++k) {
        f.hms[k] = std::atoi(time.c_str() + pos);
        const std::size_t colon = time.find(':', pos);
        if (colon == std::string::npos) break;
        pos = colon + 1;
    }
    return f;
}

}  // namespace

long long COrvekView::RecordSeconds(const std::string& date, const std::string& time) {
    // Counted in plain days and seconds: the differences of two records need no
    // time zone.
    const RecordFields f = ParseRecord(date, time);
    // The year is counted from March, so January and February belong to the year before and the
    // leap day falls at the very end.
    const int yy = f.year - (f.month <= 2);
    // 400 years have 146097 days. The adjustment for negative years makes the division round down
    // instead of towards zero.
    const int era = (yy >= 0 ? yy : yy - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(yy - era * 400);
    // Day within the March-based year: 1 March gives 0, and 1 January gives (153 * 10 + 2) / 5 =
    // 306.
    const unsigned doy = static_cast<unsigned>((153 * (f.month + (f.month > 2 ? -3 : 9)) + 2) / 5 + f.day - 1);
    const long long days = static_cast<long long>(era) * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Day zero is not that of time_t, so the result is good for differences only. 2000-01-01 gives
    // day 730425 and 2000-03-01 gives 730485, the 60 days of a leap year's January and February.
    return days * 86400 + f.hms[0] * 3600 + f.hms[1] * 60 + f.hms[2];
}

// Reads the record as local time, which makes the result comparable with other time_t values,
// unlike that of RecordSeconds.
std::time_t COrvekView::MakeRecordTime(const std::string& date, const std::string& time) {
    const RecordFields f = ParseRecord(date, time);
    std::tm tm{};
    tm.tm_year = f.year - 1900;
    tm.tm_mon = f.month - 1;
    tm.tm_mday = f.day;
    tm.tm_hour = f.hms[0];
    tm.tm_min = f.hms[1];
    tm.tm_sec = f.hms[2];
    // Lets mktime work out whether daylight saving applied on that date.
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

// On failure m_bReloadSpeedColors is left alone, so a replay in the arrow style goes on trying at
// its next steps until a load succeeds.
BOOL COrvekView::LoadSpeedColorTable() {
    std::string error;
    if (!ReadSpeedColorTable(SpeedColorTablePath(), &error)) {
        // Reported once a window: the replay's steps keep asking while the file is missing.
        if (!m_bSpeedColorReported) {
            CLog::LogString(0, error);
            m_bSpeedColorReported = TRUE;
            // A running replay gets the text in the status bar, because a modal box would come up
            // in the middle of it.
            if (m_nPlayTimer) {
                if (CMapViewHost* host = CMapViewHost::Get()) host->SetStatusText(error);
            } else {
                ShowMessageBox(error);
            }
        }
        return FALSE;
    }
    m_bReloadSpeedColors = 0;
    m_bSpeedColorReported = FALSE;
    return TRUE;
}

// Puts three corners 120 degrees apart on a circle of radius 6, the first one pointing along the
// heading. Heading 0 is up and angles run clockwise: around (100, 100) a heading of 90 puts the
// tip at (106, 100). The tip is returned even when pDC is null, which DrawTrackRange uses for
// points off the map.
POINT COrvekView::DrawDirectionTriangle(POINT pt, CDC* pDC, CBrush* pBrush, std::int16_t heading) {
    POINT corner[3];
    for (int k = 0; k < 3; ++k) {
        const double a = (heading + 120.0 * k) * kPi / 180.0;
        corner[k].x = static_cast<int>(pt.x + 6 * std::sin(a));
        corner[k].y = static_cast<int>(pt.y - 6 * std::cos(a));
    }
    if (pDC) {
        CBrush* old = pBrush ? pDC->SelectObject(pBrush) : nullptr;
        pDC->Polygon(corner, 3);
        if (pBrush) pDC->SelectObject(old);
    }
    return corner[0];
}

// Scans from scratch on each call, unlike the scan kept in m_stopTips. A maxIndex of 0 or less
// takes in the whole track.
std::vector<std::pair<int, std::string>> COrvekView::StopTips(const std::vector<std::unique_ptr<TrackPoint>>& track,
                                                                int maxIndex) {
    // A point's index is its place in the track: the points up to maxIndex are a prefix.
    std::size_t end = 0;
    while (end < track.size() && !(maxIndex > 0 && track[end]->nIndex > maxIndex)) ++end;
    StopTipScan scan;
    scan.ScanTo(track, end);
    return scan.Tips();
}

// Carries on from m_scanned with the running stop kept in members, so each point is read once
// however many calls it takes. An end at or before m_scanned does nothing.
void COrvekView::StopTipScan::ScanTo(const std::vector<std::unique_ptr<TrackPoint>>& track, std::size_t end) {
    static const std::string moving = "正常";
    for (end = std::min(end, track.size()); m_scanned < end; ++m_scanned) {
        const TrackPoint& p = *track[m_scanned];
        const bool stopped = p.strState != moving;
        // Only the times of stopped points are ever compared.
        const long long seconds = stopped ? RecordSeconds(p.strGpsDate, p.strGpsTime) : 0;
        if (m_scanned > 0) {
            const TrackPoint& prev = *track[m_scanned - 1];
            if (m_prevStopped && stopped) {
                // Only gaps between two stopped points count. Stopped at 08:00, 08:06 and 08:11
                // and moving at 08:12 gives 360 + 300 = 660 seconds; the last minute is not
                // included.
                m_stopSeconds += seconds - m_prevSeconds;
                if (m_stopSeconds > 0) {
                    // Each state text is listed once, in the order of its first appearance during
                    // the stop.
                    if (std::find(m_states.begin(), m_states.end(), p.strState) == m_states.end())
                        m_states.push_back(p.strState);
                } else {
                    m_states.clear();
                    if (prev.strState == p.strState) {
                        m_states.push_back(prev.strState);
                        m_states.push_back(p.strState);
                    }
                }
            } else if (m_prevStopped && !stopped) {
                // The stop is over and is judged now. Exactly 600 seconds yields no tip; the 660
                // of the example above yields one that says 11 minutes.
                if (m_stopSeconds > 600) {
                    std::string joined;
                    for (std::size_t k = 0; k < m_states.size(); ++k) joined += (k ? "_" : "") + m_states[k];
                    char text[512];
                    std::snprintf(text, sizeof text,
                                  "车牌:%s\r\n状态:%s\r\n停留时间:%d分钟\r\n日期:%s\r\n时间:%s\r\n分公司:%s",
                                  p.strPlate.c_str(), joined.c_str(), static_cast<int>(m_stopSeconds / 60),
                                  DashedDate(p.strGpsDate).c_str(), p.strGpsTime.c_str(), p.strCompany.c_str());
                    // The tip hangs on the first moving point after the stop. Points are scanned
                    // in ascending order, so m_tips stays sorted, which CountBefore relies on.
                    m_tips.emplace_back(static_cast<int>(m_scanned), text);
                }
                m_stopSeconds = 0;
                m_states.clear();
            } else {
                // Covers a vehicle that keeps moving as well as one that has just stopped: a new
                // stop starts at zero.
                m_stopSeconds = 0;
                m_states.clear();
            }
        }
        // Saved for the first point too, so the second already has something to compare with.
        m_prevStopped = stopped;
        m_prevSeconds = seconds;
    }
}

// Counts the tips on points before end, by binary search. With tips at 5, 12 and 30, an end of 12
// gives 1. This is needed because the scan may have gone further than is drawn now.
std::size_t COrvekView::StopTipScan::CountBefore(std::size_t end) const {
    return static_cast<std::size_t>(
        std::lower_bound(m_tips.begin(), m_tips.end(), end,
                         [](const std::pair<int, std::string>& tip, std::size_t e) {
                             return static_cast<std::size_t>(tip.first) < e;
                         }) -
        m_tips.begin());
}

// Draws the points from up to but not including to. The state brings in the previous point and
// arrow tip, so a track drawn in several calls has no gaps at the joins; a fresh state starts a
// new line.
void COrvekView::DrawTrackRange(CDC* pDC, std::size_t from, std::size_t to, TrackDrawState& state) {
    CMapViewHost* host = CMapViewHost::Get();
    const bool markers = g_bTrackDirectionIcons != 0;
    CPen* oldPen = pDC->GetCurrentPen();
    CBrush* oldBrush = pDC->GetCurrentBrush();
    // One pen and brush per colour in use: consecutive points mostly share one.
    COLORREF current = 0xFFFFFFFF;
    std::unique_ptr<CPen> pen;
    std::unique_ptr<CBrush> brush;
    CPen dotPen(PS_SOLID, 1, RGB(0, 0, 255));
    CBrush white(RGB(255, 255, 255));
    const bool arrows = m_nTrackStyle == 2;
    for (std::size_t i = from; i < to && i < m_vecTrack.size(); ++i) {
        const TrackPoint& p = *m_vecTrack[i];
        // Outside the arrow style the point's own limit decides: at a limit of 80 a speed of 79 is
        // blue and 80 is green.
        const COLORREF color = arrows ? SpeedColor(p.nSpeed) : p.nSpeed < p.bySpeedLimit ? RGB(0, 0, 255) : RGB(0, 255, 0);
        if (color != current) {
            current = color;
            pen = std::make_unique<CPen>(PS_SOLID, arrows ? 2 : 3, color);
            brush = std::make_unique<CBrush>(color);
            pDC->SelectObject(pen.get());
        }
        POINT pt;
        TrackPointToScreen(&p, &pt);
        if (arrows) {
            if (state.first) {
                pDC->MoveTo(pt);
            } else if (SegmentMayShow(m_rcMap, state.tip, pt)) {
                pDC->MoveTo(state.tip);
                pDC->LineTo(pt);
            }
            // The tip is computed for arrows off the map as well, since the next segment may start
            // there and lead back into view.
            state.tip = DrawDirectionTriangle(pt, Inside(m_rcMap, pt, 8) ? pDC : nullptr, brush.get(), p.nDirection);
        } else if (state.first) {
            pDC->MoveTo(pt);
        } else {
            const POINT prev = state.prev;
            if (SegmentMayShow(m_rcMap, prev, pt)) {
                pDC->MoveTo(prev);
                pDC->LineTo(pt);
            }
            // The marker belongs to the previous point and is painted after the segment leaving
            // it, so it lies on top of the line. The newest point has none until the next one is
            // drawn.
            if (markers && Inside(m_rcMap, prev, 16)) {
                if (m_nTrackStyle == 0) {
                    // Points closer than this on both axes get no icon, which keeps a slow or
                    // standing vehicle from piling them up.
                    if (std::abs(pt.x - prev.x) > 6 || std::abs(pt.y - prev.y) > 6) {
                        const int h = p.nDirection;
                        const POINT at = h < 90    ? POINT{prev.x + 6, prev.y + 6}
                                         : h == 90 ? POINT{prev.x, prev.y + 12}
                                         : h < 180 ? POINT{prev.x - 6, prev.y + 6}
                                         : h == 180 ? POINT{prev.x - 12, prev.y}
                                         : h < 270  ? POINT{prev.x - 12, prev.y - 12}
                                         : h == 270 ? POINT{prev.x, prev.y - 12}
                                                    : POINT{prev.x + 6, prev.y - 12};
                        HICON icon = host ? host->GetDirectionIcon(p.nDirection) : nullptr;
                        // Without an icon a 4 pixel square is painted in the middle of the 8 pixel
                        // cell the icon would fill.
                        if (icon) pDC->DrawIconEx(at.x, at.y, icon, 8, 8);
                        else pDC->FillSolidRect(at.x + 2, at.y + 2, 4, 4, RGB(0, 0, 255));
                    }
                } else {
                    CPen* was = pDC->SelectObject(&dotPen);
                    CBrush* wasBrush = pDC->SelectObject(&white);
                    pDC->Ellipse(prev.x - 3, prev.y - 3, prev.x + 3, prev.y + 3);
                    // The line pen goes back in at once, because the next segment of the same
                    // colour does not select it again.
                    pDC->SelectObject(wasBrush);
                    pDC->SelectObject(was);
                }
            }
        }
        state.first = false;
        state.prev = pt;
    }
    // The colour pen is a local that is deleted on return, so the device context must be given its
    // former objects first.
    pDC->SelectObject(oldPen);
    pDC->SelectObject(oldBrush);
}

// The index just past the last point drawn: points whose index exceeds
// m_nMaxDrawIndex are not drawn while it is above 0 (a point's index is its place).
std::size_t COrvekView::TrackDrawEnd() const {
    if (m_nMaxDrawIndex <= 0) return m_vecTrack.size();
    // The index is inclusive, hence the + 1: a value of 4 draws five points, or three if the track
    // has no more.
    return std::min(m_vecTrack.size(), static_cast<std::size_t>(m_nMaxDrawIndex) + 1);
}

// Draws straight into pDC without the kept layer, starting again from the first point.
void COrvekView::DrawTrackLines(CDC* pDC) {
    if (!pDC || m_vecTrack.empty()) return;
    TrackDrawState state;
    DrawTrackRange(pDC, 0, TrackDrawEnd(), state);
}

// The arrows come from m_nTrackStyle, which DrawTrackRange reads; called in another style, this
// method draws that style, with the stop tips added.
void COrvekView::DrawTrackColorArrows(CDC* pDC) {
    if (!pDC || m_vecTrack.empty()) return;
    TrackDrawState state;
    DrawTrackRange(pDC, 0, TrackDrawEnd(), state);
    DrawTrackTips(pDC);
}

void COrvekView::DrawTrackTips(CDC* pDC) {
    // The stop tips go over the whole track drawn; each point is looked at once per
    // track, the first time a step reaches it.
    if (m_nStopTipGeneration != m_nTrackGeneration || m_stopTips.Scanned() > m_vecTrack.size()) {
        // Another generation means another track, and more points scanned than exist means it has
        // shrunk. Either way the remembered state and indexes no longer apply.
        m_stopTips = StopTipScan{};
        m_nStopTipGeneration = m_nTrackGeneration;
    }
    const std::size_t end = TrackDrawEnd();
    m_stopTips.ScanTo(m_vecTrack, end);
    const auto& tips = m_stopTips.Tips();
    // Bounded by end, not by all tips found: after a restart the scan can be ahead of the point
    // the drawing has reached.
    for (std::size_t k = 0, n = m_stopTips.CountBefore(end); k < n; ++k) {
        POINT pt;
        TrackPointToScreen(m_vecTrack[static_cast<std::size_t>(tips[k].first)].get(), &pt);
        if (Inside(m_rcMap, pt, 0)) DrawLabelBoxRed(pDC, pt.x, pt.y, tips[k].second, 0);
    }
}

void COrvekView::DrawHoverTip(CDC* pDC) {
    if (!m_bHover || !m_pHoverPoint) return;
    POINT pt;
    TrackPointToScreen(m_pHoverPoint, &pt);
    DrawLabelBox(pDC, pt.x, pt.y, PointTip(*m_pHoverPoint), FALSE);
}

// Goes through the whole track and converts every point with the current map position, so nothing
// has to be kept up to date when the map moves. The result points into m_vecTrack, which owns it,
// and is valid only as long as that point is.
TrackPoint* COrvekView::HoverPointAt(POINT at) {
    // The 12 x 12 square around the cursor, cut at the window's top and left edges.
    const RECT hit{at.x < 6 ? 0 : at.x - 6, at.y < 6 ? 0 : at.y - 6, at.x + 6, at.y + 6};
    TrackPoint* found = nullptr;
    for (const auto& p : m_vecTrack) {
        POINT pt;
        TrackPointToScreen(p.get(), &pt);
        // Of points on the same spot the last one's tip lies on top.
        if (pt.x >= hit.left && pt.x < hit.right && pt.y >= hit.top && pt.y < hit.bottom) found = p.get();
    }
    return found;
}

// A track point under the resting cursor shows its tip while the window replays;
// moving off it takes the tip away. Outside a replay a vehicle under the cursor
// redraws the map (with its tip) while all vehicles are shown.
LRESULT COrvekView::OnTrackHover(WPARAM, LPARAM lParam) {
    if (!m_bHistoryMode) {
        if (m_bShowAllCars) {
            // The words are read as signed, because client coordinates can be negative.
            m_ptHover = POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            if (HitTestCar(m_ptHover.x, m_ptHover.y)) RedrawMap();
        }
        return 0;
    }
    m_ptHover = POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    TrackPoint* hit = HoverPointAt(m_ptHover);
    if (hit) {
        // A cursor resting on the same point must not cause a redraw with each message.
        const bool changed = !m_bHover || m_pHoverPoint != hit;
        m_bHover = TRUE;
        m_pHoverPoint = hit;
        if (changed) RedrawMap();
        return 0;
    }
    // The tip is taken away once; further moves over empty map cost no redraw.
    if (m_bHover) {
        m_bHover = FALSE;
        m_pHoverPoint = nullptr;
        RedrawMap();
    }
    return 0;
}

// The played track is kept drawn in a layer of its own while the map, the style,
// the colours and the track stay the same: a step forward adds its new points to
// it, and the layer is copied over the overlay (key colour 0xEEEEEE).
void COrvekView::DrawPlayedTrack(CDC* pDC) {
    const int w = m_rcMap.right - m_rcMap.left, h = m_rcMap.bottom - m_rcMap.top;
    if (w <= 0 || h <= 0) return;
    // Holds what the layer's pixels depend on. Any new setting that changes how the track looks
    // has to join the key, or the old picture stays in use.
    TrackLayerKey key{m_dX0, m_dY0, m_dX1, m_dY1, m_bBaiduMap, m_bSatellite, m_nTrackStyle, g_nSpeedColorGeneration,
                      m_nTrackGeneration, w, h, g_bTrackDirectionIcons};
    const std::size_t end = TrackDrawEnd();
    // Points can be added to the layer but not taken off, so a smaller end also means starting
    // over.
    if (!m_pTrackLayer || !(key == m_trackLayerKey) || end < m_nTrackLayerEnd) {
        // The bitmap is replaced only for a new size; any other change just repaints the existing
        // one.
        if (!m_pTrackLayer || m_trackLayerKey.w != w || m_trackLayerKey.h != h) {
            m_pTrackLayer = std::make_unique<CDC>();
            m_pTrackLayer->CreateCompatibleDC(pDC);
            m_pTrackLayerBmp = std::make_unique<CBitmap>();
            // Made compatible with pDC and not with the new memory context, which starts out with
            // a monochrome bitmap and would give a layer without colours.
            m_pTrackLayerBmp->CreateCompatibleBitmap(pDC, w, h);
            m_pTrackLayer->SelectObject(m_pTrackLayerBmp.get());
        }
        // Fills the layer with the colour TransparentBlt leaves out below. The two values must
        // match, and nothing drawn in exactly this grey would show.
        m_pTrackLayer->FillSolidRect(0, 0, w, h, RGB(238, 238, 238));
        m_trackLayerKey = key;
        m_nTrackLayerEnd = 0;
        m_trackLayerState = TrackDrawState{};
    }
    if (end > m_nTrackLayerEnd) {
        // Going from an end of 10 to 11 draws point 10 alone, with its segment from point 9 taken
        // from the saved state.
        DrawTrackRange(m_pTrackLayer.get(), m_nTrackLayerEnd, end, m_trackLayerState);
        m_nTrackLayerEnd = end;
    }
    pDC->TransparentBlt(m_rcMap.left, m_rcMap.top, w, h, m_pTrackLayer.get(), 0, 0, w, h, RGB(238, 238, 238));
    // Tips go on the overlay after the copy and not into the layer, where track added later would
    // run across them.
    if (m_nTrackStyle == 2) DrawTrackTips(pDC);
}

// Shows the photos taken up to limit, so they appear as the replay reaches them.
void COrvekView::DrawPhotoMarkers(CDC* pDC, std::time_t limit) {
    if (!pDC || m_arrPhotos.empty()) return;
    CPen grey(PS_SOLID, 2, RGB(128, 128, 128));
    CPen* oldPen = pDC->SelectObject(&grey);
    const double d = 30 / std::sqrt(2.0);
    for (auto& photo : m_arrPhotos) {
        // Leaving the loop at the first later photo requires the list to be in order of time.
        if (MakeRecordTime(photo->strDate, photo->strTime) > limit) break;
        POINT pt;
        GeoToScreen(&photo->dLng, &photo->dLat, &pt);
        POINT e{static_cast<int>(pt.x + d), static_cast<int>(pt.y - d)};
        const int rightTest = e.x - 35 > 0 ? e.x + 3 : e.x + 35;
        // Too close to the top edge, the leader points down instead of up.
        if (e.y - 2 < 0) e.y = static_cast<int>(pt.y + d);
        bool left = false;
        if (rightTest > m_rcClient.right) {
            e.x = static_cast<int>(pt.x - d);
            left = true;
        }
        pDC->MoveTo(pt);
        pDC->LineTo(e);
        pDC->MoveTo(pt);
        pDC->LineTo(e.x + 8, e.y);
        const int ix = left ? e.x - 46 : e.x - 14;
        // The camera mark: a grey body with a lens.
        pDC->FillSolidRect(ix + 4, e.y - 18, 24, 16, RGB(90, 90, 90));
        pDC->FillSolidRect(ix + 12, e.y - 14, 8, 8, RGB(220, 220, 220));
        pDC->Ellipse(pt.x - 3, pt.y - 3, pt.x + 3, pt.y + 3);
        // Both cases equal ix + 16, the middle of the camera body across: for the leader ending at
        // 121, ix is 107 and this is 123.
        photo->nIconX = left ? e.x - 30 : e.x + 2;
        photo->nIconY = e.y - 8;
    }
    pDC->SelectObject(oldPen);
}

void COrvekView::DrawPlaybackCar(const TrackPoint* point, BOOL force) {
    CWnd* main = AfxGetMainWnd();
    if (!point || !main || !main->m_hWnd || !HasOverlay() || !m_bPageReady || !CurrentLngLatBounds()) return;
    m_bDrawing = TRUE;
    CDC* dc = m_dcOverlay.get();
    // Points below this bound are treated as having no usable position: the overlay keeps its last
    // picture for them.
    if (point->dLng2 >= m_dMinSpan && point->dLat2 >= m_dMinSpan) {
        // The third pair of coordinates is used on the Baidu map and the second on the others; the
        // bounds are compared in the same system.
        const double lng = m_bBaiduMap ? point->dLng3 : point->dLng2;
        const double lat = m_bBaiduMap ? point->dLat3 : point->dLat2;
        const double x = static_cast<double>(static_cast<long long>(lng * m_nScale));
        const double y = static_cast<double>(static_cast<long long>(lat * m_nScale));
        SetCenterFromTrackPoint(point);
        if (!m_bPaused || force) {
            // The map follows only when the vehicle comes within 100 units of an edge. With m_dX0
            // at 1000 and m_dX1 at 2000, x = 1150 leaves it alone and x = 1950 recentres. Y runs
            // the other way: m_dY0 is the larger bound.
            if (!(x - 100 >= m_dX0 && x + 100 <= m_dX1 && y + 100 <= m_dY0 && y - 100 >= m_dY1))
                CenterMapOn(m_dCenterLng, m_dCenterLat);
        }
        FillOverlayBackground();
        if (IsDetailZoom()) {
            CFont* oldFont = dc->SelectObject(m_fontText.get());
            if (m_pCarInfo) {
                DrawTrackLayer();
                if (!m_bUseSpeedWnd) DrawSpeedChart();
            }
            POINT pt;
            TrackPointToScreen(point, &pt);
            // Only ever raised here, so rewinding moves the vehicle back while the track already
            // played stays drawn.
            m_nMaxDrawIndex = std::max(m_nMaxDrawIndex, point->nIndex);
            // At the first point the value is still 0, which TrackDrawEnd takes as no limit;
            // without this test the whole track would show before it is played.
            if (m_nMaxDrawIndex > 0) {
                if (m_nTrackStyle == 2 && m_bReloadSpeedColors) LoadSpeedColorTable();
                DrawPlayedTrack(dc);
            }
            // The replayed point's own time is the limit, so a rewind hides the later photos
            // again.
            DrawPhotoMarkers(dc, MakeRecordTime(point->strGpsDate, point->strGpsTime));
            if (Inside(m_rcMap, pt, 0)) {
                CCarInfo car;
                car.m_strStateText = point->strState;
                car.m_byListByte1 = m_byIconKind;
                car.m_nDirection = point->nDirection;
                car.m_nSpeed = point->nSpeed;
                DrawCarIcon(dc, &car, pt.x, pt.y);
                std::string tip = PointTip(*point);
                COrvekApp* app = COrvekApp::GetApp();
                if (app && app->m_nShowRoad) tip += "\r\n位置:\r\n路名:\r\n路口:";
                DrawLabelBox(dc, pt.x, pt.y, tip, FALSE);
            }
            DrawHoverTip(dc);
            dc->SelectObject(oldFont);
            // Everything so far went into the overlay bitmap; this asks the map window to repaint
            // and show it.
            if (m_hMapWnd) ::InvalidateRect(m_hMapWnd, &m_rcMap, TRUE);
        }
    }
    m_bDrawing = FALSE;
}

// ---------------------------------------------------------------- style commands

void COrvekView::OnStyleDirection() { m_nTrackStyle = 0; }
// Setting the style is enough: it is part of the layer key, so the next drawing rebuilds the
// track.
void COrvekView::OnStyleDots() { m_nTrackStyle = 1; }

void COrvekView::OnStyleColorArrows() {
    m_bSpeedColorReported = FALSE;  // a command of the user's reports again
    // If the table cannot be read, the former style stays in force.
    if (LoadSpeedColorTable()) m_nTrackStyle = 2;
}

void COrvekView::OnUpdateStyleDirection(CCmdUI* pCmdUI) {
    // Without direction icons style 0 draws a bare line, so the command is greyed; the check mark
    // still shows the style in force.
    pCmdUI->Enable(g_bTrackDirectionIcons != 0);
    pCmdUI->SetCheck(m_nTrackStyle == 0);
}

void COrvekView::OnUpdateStyleDots(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_nTrackStyle == 1); }
void COrvekView::OnUpdateStyleColorArrows(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_nTrackStyle == 2); }
