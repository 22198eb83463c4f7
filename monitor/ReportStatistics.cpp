/*
 * Turns a list of track points into header texts and fills in the place names of each point.
 * Compute keeps the pointers, then builds the header, the speeds and the addresses from them;
 * these steps read m_points, so it must be set first. The wording comes from the derived
 * HeaderText, and the places from the stored lookup, which writes straight into the caller's
 * points.
 */
#include "ReportStatistics.h"

#include "GbkText.h"
#include "OrvekApp.h"
#include "TrackPoint.h"

CReportStatistics::CReportStatistics() {
    m_lookup = [](double lng, double lat, std::string& province, std::string& address, std::string& crossroad) {
        std::string unused;
        if (COrvekApp* app = COrvekApp::GetApp()) app->GetAddress(lng, lat, province, address, crossroad, unused);
    };
}

CReportStatistics::~CReportStatistics() = default;

BOOL CReportStatistics::Compute(const PointList& points) {
    if (points.empty()) return FALSE;
    m_points = points;
    FormatHeader();
    FormatSpeeds();
    ResolveAddresses();
    return TRUE;
}

std::string CReportStatistics::FormatTimeSpan() {
    if (m_points.empty()) return "";
    const TrackPoint& first = *m_points.front();
    const TrackPoint& last = *m_points.back();
    return first.strGpsDate + " " + first.strGpsTime + "-" + last.strGpsDate + " " + last.strGpsTime;
}

void CReportStatistics::FormatHeader() {
    if (m_points.empty()) return;
    const TrackPoint& first = *m_points.front();
    m_strCompany = HeaderText("公司", first.strCompany);
    m_strLine = HeaderText("线路", first.strBranch);
    m_strPlate = HeaderText("车牌", first.strPlate);
    // The last point's reading as it stands, not a difference or a sum.
    m_strMileage = HeaderText("里程", StrFormat("%.1f km", static_cast<double>(m_points.back()->fMileage)));
}

void CReportStatistics::FormatSpeeds() {
    long long sum = 0;
    int highest = 0;
    for (const TrackPoint* p : m_points) {
        sum += p->nSpeed;
        if (p->nSpeed > highest) highest = p->nSpeed;
    }
    m_nMaxSpeed = highest;
    // The fraction is cut off: speeds 50 and 61 give 111 / 2 = 55.
    m_nAvgSpeed = m_points.empty() ? 0 : static_cast<int>(sum / static_cast<long long>(m_points.size()));
    m_strMaxSpeed = HeaderText("最高时速", StrFormat("%d km/h", m_nMaxSpeed));
    m_strAvgSpeed = HeaderText("平均时速", StrFormat("%d km/h", m_nAvgSpeed));
}

void CReportStatistics::ResolveAddresses() {
    if (!m_lookup) return;
    for (TrackPoint* p : m_points) {
        // Each coordinate falls back on its own: a zero in the second pair takes the value of the
        // first.
        const double lng = p->dLng2 != 0 ? p->dLng2 : p->dLng1;
        const double lat = p->dLat2 != 0 ? p->dLat2 : p->dLat1;
        m_lookup(lng, lat, p->strRegion, p->strRoad, p->strCrossing);
        // Set for every point, whether or not the lookup found anything.
        p->byFlag = 1;
    }
}
