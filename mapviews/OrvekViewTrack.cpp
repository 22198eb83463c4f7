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

constexpr double kPi = 3.14159265358979323846;

int LeadingNumber(const std::string& text, std::size_t pos, std::size_t len) {
    int v = 0;
    for (std::size_t i = pos; i < text.size() && i < pos + len; ++i) {
        if (text[i] < '0' || text[i] > '9') break;
        v = v * 10 + (text[i] - '0');
    }
    return v;
}

std::string DashedDate(const std::string& date) {
    if (date.size() < 8) return date;
    return date.substr(0, 4) + "-" + date.substr(4, 2) + "-" + date.substr(6, 2);
}

std::string PointTip(const TrackPoint& p) {
    char text[512];
    std::snprintf(text, sizeof text, "车牌:%s\r\n速度:%d km/h\r\n状态:%s\r\n日期:%s\r\n时间:%s\r\n分公司:%s",
                  p.strPlate.c_str(), static_cast<int>(p.nSpeed), p.strState.c_str(), DashedDate(p.strGpsDate).c_str(),
                  p.strGpsTime.c_str(), p.strCompany.c_str());
    return text;
}

bool Inside(const RECT& rc, POINT pt, int margin) {
    return pt.x >= rc.left - margin && pt.x < rc.right + margin && pt.y >= rc.top - margin &&
           pt.y < rc.bottom + margin;
}

// A segment whose bounding box misses the rectangle draws nothing there.
bool SegmentMayShow(const RECT& rc, POINT a, POINT b) {
    return std::max(a.x, b.x) >= rc.left - 8 && std::min(a.x, b.x) < rc.right + 8 &&
           std::max(a.y, b.y) >= rc.top - 8 && std::min(a.y, b.y) < rc.bottom + 8;
}

}  // namespace

BOOL g_bTrackDirectionIcons = FALSE;

std::time_t COrvekView::MakeRecordTime(const std::string& date, const std::string& time) {
    int year = 2000, month = 1, day = 1;
    if (!date.empty()) {
        year = LeadingNumber(date, 0, 4);
        month = LeadingNumber(date, 4, 2);
        day = LeadingNumber(date, 6, 2);
        if (month < 1 || month > 12) year = 2000, month = 1, day = 1;
        if (day < 1 || day > 31) year = 2000, day = 1;
    }
    int hms[3] = {0, 0, 0};
    std::size_t pos = 0;
    for (int k = 0; k < 3 && pos <= time.size() && !time.empty(); ++k) {
        const std::size_t colon = time.find(':', pos);
        const std::string token = time.substr(pos, colon == std::string::npos ? std::string::npos : colon - pos);
        hms[k] = std::atoi(token.c_str());
        if (colon == std::string::npos) break;
        pos = colon + 1;
    }
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hms[0];
    tm.tm_min = hms[1];
    tm.tm_sec = hms[2];
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

BOOL COrvekView::LoadSpeedColorTable() {
    std::string error;
    if (!ReadSpeedColorTable(SpeedColorTablePath(), &error)) {
        CLog::LogString(0, error);
        // Reported once a window: the replay's steps keep asking while the file is missing.
        if (!m_bSpeedColorReported) {
            m_bSpeedColorReported = TRUE;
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

void COrvekView::DrawTrackLines(CDC* pDC) {
    if (!pDC || m_vecTrack.empty()) return;
    CMapViewHost* host = CMapViewHost::Get();
    const bool markers = g_bTrackDirectionIcons != 0;
    CPen blue(PS_SOLID, 3, RGB(0, 0, 255)), green(PS_SOLID, 3, RGB(0, 255, 0));
    CPen dotPen(PS_SOLID, 1, RGB(0, 0, 255));
    CBrush white(RGB(255, 255, 255));
    CPen* oldPen = pDC->SelectObject(&blue);
    CBrush* oldBrush = pDC->SelectObject(&white);
    POINT prev{0, 0};
    bool first = true;
    for (const auto& point : m_vecTrack) {
        const TrackPoint& p = *point;
        pDC->SelectObject(p.nSpeed < p.bySpeedLimit ? &blue : &green);
        if (m_nMaxDrawIndex > 0 && p.nIndex > m_nMaxDrawIndex) break;
        POINT pt;
        TrackPointToScreen(&p, &pt);
        if (first) {
            pDC->MoveTo(pt);
            first = false;
        } else {
            if (SegmentMayShow(m_rcMap, prev, pt)) {
                pDC->LineTo(pt);
            } else {
                pDC->MoveTo(pt);
            }
            if (markers && Inside(m_rcMap, prev, 16)) {
                if (m_nTrackStyle == 0) {
                    if (std::abs(pt.x - prev.x) > 6 || std::abs(pt.y - prev.y) > 6) {
                        const int h = p.nDirection;
                        POINT at = h < 90    ? POINT{prev.x + 6, prev.y + 6}
                                   : h == 90 ? POINT{prev.x, prev.y + 12}
                                   : h < 180 ? POINT{prev.x - 6, prev.y + 6}
                                   : h == 180 ? POINT{prev.x - 12, prev.y}
                                   : h < 270  ? POINT{prev.x - 12, prev.y - 12}
                                   : h == 270 ? POINT{prev.x, prev.y - 12}
                                              : POINT{prev.x + 6, prev.y - 12};
                        HICON icon = host ? host->GetDirectionIcon(p.nDirection) : nullptr;
                        if (icon) pDC->DrawIconEx(at.x, at.y, icon, 8, 8);
                        else pDC->FillSolidRect(at.x + 2, at.y + 2, 4, 4, RGB(0, 0, 255));
                    }
                } else {
                    CPen* was = pDC->SelectObject(&dotPen);
                    pDC->Ellipse(prev.x - 3, prev.y - 3, prev.x + 3, prev.y + 3);
                    pDC->SelectObject(was);
                    pDC->MoveTo(pt);
                }
            }
        }
        prev = pt;
    }
    pDC->SelectObject(oldPen);
    pDC->SelectObject(oldBrush);
}

std::vector<std::pair<int, std::string>> COrvekView::StopTips(const std::vector<std::unique_ptr<TrackPoint>>& track,
                                                                int maxIndex) {
    std::vector<std::pair<int, std::string>> tips;
    const TrackPoint* prev = nullptr;
    long long stopSeconds = 0;
    std::vector<std::string> states;
    for (std::size_t i = 0; i < track.size(); ++i) {
        const TrackPoint& p = *track[i];
        if (maxIndex > 0 && p.nIndex > maxIndex) break;
        if (prev) {
            const bool prevStopped = prev->strState != "正常", stopped = p.strState != "正常";
            if (prevStopped && stopped) {
                stopSeconds +=
                    MakeRecordTime(p.strGpsDate, p.strGpsTime) - MakeRecordTime(prev->strGpsDate, prev->strGpsTime);
                if (stopSeconds > 0) {
                    if (std::find(states.begin(), states.end(), p.strState) == states.end()) states.push_back(p.strState);
                } else {
                    states.clear();
                    if (prev->strState == p.strState) {
                        states.push_back(prev->strState);
                        states.push_back(p.strState);
                    }
                }
            } else if (prevStopped && !stopped) {
                if (stopSeconds > 600) {
                    std::string joined;
                    for (std::size_t k = 0; k < states.size(); ++k) joined += (k ? "_" : "") + states[k];
                    char text[512];
                    std::snprintf(text, sizeof text,
                                  "车牌:%s\r\n状态:%s\r\n停留时间:%d分钟\r\n日期:%s\r\n时间:%s\r\n分公司:%s",
                                  p.strPlate.c_str(), joined.c_str(), static_cast<int>(stopSeconds / 60),
                                  DashedDate(p.strGpsDate).c_str(), p.strGpsTime.c_str(), p.strCompany.c_str());
                    tips.emplace_back(static_cast<int>(i), text);
                }
                stopSeconds = 0;
                states.clear();
            } else {
                stopSeconds = 0;
                states.clear();
            }
        }
        prev = &p;
    }
    return tips;
}

void COrvekView::DrawTrackColorArrows(CDC* pDC) {
    if (!pDC || m_vecTrack.empty()) return;
    CPen* oldPen = pDC->GetCurrentPen();
    CBrush* oldBrush = pDC->GetCurrentBrush();
    // One pen and brush per colour in use: consecutive points mostly share a band.
    COLORREF current = 0xFFFFFFFF;
    std::unique_ptr<CPen> pen;
    std::unique_ptr<CBrush> brush;
    bool first = true;
    POINT tip{0, 0};
    for (const auto& point : m_vecTrack) {
        const TrackPoint& p = *point;
        if (m_nMaxDrawIndex > 0 && p.nIndex > m_nMaxDrawIndex) break;
        const COLORREF color = SpeedColor(p.nSpeed);
        if (color != current) {
            current = color;
            pen = std::make_unique<CPen>(PS_SOLID, 2, color);
            brush = std::make_unique<CBrush>(color);
            pDC->SelectObject(pen.get());
        }
        POINT pt;
        TrackPointToScreen(&p, &pt);
        if (first) {
            pDC->MoveTo(pt);
            first = false;
        } else if (SegmentMayShow(m_rcMap, tip, pt)) {
            pDC->MoveTo(tip);
            pDC->LineTo(pt);
        }
        tip = DrawDirectionTriangle(pt, Inside(m_rcMap, pt, 8) ? pDC : nullptr, brush.get(), p.nDirection);
    }
    pDC->SelectObject(oldPen);
    pDC->SelectObject(oldBrush);
    // The stop tips go over the whole track.
    for (const auto& [index, text] : StopTips(m_vecTrack, m_nMaxDrawIndex)) {
        POINT pt;
        TrackPointToScreen(m_vecTrack[static_cast<std::size_t>(index)].get(), &pt);
        if (Inside(m_rcMap, pt, 0)) DrawLabelBoxRed(pDC, pt.x, pt.y, text, 0);
    }
    if (m_bHover && m_pHoverPoint) {
        POINT pt;
        TrackPointToScreen(m_pHoverPoint, &pt);
        DrawLabelBox(pDC, pt.x, pt.y, PointTip(*m_pHoverPoint), FALSE);
    }
}

void COrvekView::DrawPhotoMarkers(CDC* pDC, std::time_t limit) {
    if (!pDC || m_arrPhotos.empty()) return;
    CPen grey(PS_SOLID, 2, RGB(128, 128, 128));
    CPen* oldPen = pDC->SelectObject(&grey);
    const double d = 30 / std::sqrt(2.0);
    for (auto& photo : m_arrPhotos) {
        if (MakeRecordTime(photo->strDate, photo->strTime) > limit) break;
        POINT pt;
        GeoToScreen(&photo->dLng, &photo->dLat, &pt);
        POINT e{static_cast<int>(pt.x + d), static_cast<int>(pt.y - d)};
        const int rightTest = e.x - 35 > 0 ? e.x + 3 : e.x + 35;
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
        photo->nIconX = left ? e.x - 30 : e.x + 2;
        photo->nIconY = e.y - 8;
    }
    pDC->SelectObject(oldPen);
}

void COrvekView::DrawPlaybackCar(const TrackPoint* point, BOOL force) {
    CWnd* main = AfxGetMainWnd();
    if (!point || !main || !main->m_hWnd || !HasOverlay() || !m_bPageReady || !GetLngLatBounds()) return;
    m_bDrawing = TRUE;
    CDC* dc = m_dcOverlay.get();
    if (point->dLng2 >= m_dMinSpan && point->dLat2 >= m_dMinSpan) {
        const double lng = m_bBaiduMap ? point->dLng3 : point->dLng2;
        const double lat = m_bBaiduMap ? point->dLat3 : point->dLat2;
        const double x = static_cast<double>(static_cast<long long>(lng * m_nScale));
        const double y = static_cast<double>(static_cast<long long>(lat * m_nScale));
        SetCenterFromTrackPoint(point);
        if (!m_bPaused || force) {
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
            m_nMaxDrawIndex = std::max(m_nMaxDrawIndex, point->nIndex);
            if (m_nMaxDrawIndex > 0) {
                if (m_nTrackStyle == 2) {
                    if (m_bReloadSpeedColors) LoadSpeedColorTable();
                    DrawTrackColorArrows(dc);
                } else {
                    DrawTrackLines(dc);
                }
            }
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
            dc->SelectObject(oldFont);
            if (m_hMapWnd) ::InvalidateRect(m_hMapWnd, &m_rcMap, TRUE);
        }
    }
    m_bDrawing = FALSE;
}

// ---------------------------------------------------------------- style commands

void COrvekView::OnStyleDirection() { m_nTrackStyle = 0; }
void COrvekView::OnStyleDots() { m_nTrackStyle = 1; }

void COrvekView::OnStyleColorArrows() {
    m_bSpeedColorReported = FALSE;  // a command of the user's reports again
    if (LoadSpeedColorTable()) m_nTrackStyle = 2;
}

void COrvekView::OnUpdateStyleDirection(CCmdUI* pCmdUI) {
    pCmdUI->Enable(g_bTrackDirectionIcons != 0);
    pCmdUI->SetCheck(m_nTrackStyle == 0);
}

void COrvekView::OnUpdateStyleDots(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_nTrackStyle == 1); }
void COrvekView::OnUpdateStyleColorArrows(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_nTrackStyle == 2); }
