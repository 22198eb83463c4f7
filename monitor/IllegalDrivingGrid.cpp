/*
 * Keeps a list of vehicles whose position reports meet a time window and a minimum speed, one grid
 * row each. WantsReport can sort out reports beforehand, using its own copy of the rule under a
 * lock; OnAlarmIllegalDrive passes reports to Judge, which adds, refreshes or removes the row.
 * m_listed, m_listJoined and the rows have to change together, because a vehicle's row is its
 * place in m_listJoined plus one.
 */
#include "IllegalDrivingGrid.h"

#include "CarInfo.h"
#include "ClientMessages.h"
#include "GbkText.h"
#include "OrvekApp.h"
#include "ReportBatch.h"

#include <algorithm>
#include <cstdlib>

BEGIN_MESSAGE_MAP(CIllegalDrivingGrid, CListGrid)
    ON_MESSAGE(WM_ALARM_ILLEGALDRIVE, OnAlarmIllegalDrive)
END_MESSAGE_MAP()

CIllegalDrivingGrid::CIllegalDrivingGrid() {
    m_bHeaderSort = FALSE;
    m_strTitle = "非法驾驶报警";
    SetTimeWindow("02:00:00", "05:00:00");
    SetMinSpeed(10);
    SetLingerSeconds(300);
}

void CIllegalDrivingGrid::DefineColumns() {
    static const ListGridColumn kColumns[] = {{"索引", 40},       {"车辆分类", 200}, {"车辆牌号", 200},
                                              {"速度(km/h)", 100}, {"开始时间", 200}, {"驾驶员信息", 400}};
    for (const auto& c : kColumns) AddColumn(c.title, c.width);
}

// MeetsRule and Judge read the plain members without the lock; the gate copies are for
// WantsReport, which may run on another thread, and are touched only under m_gateLock.
void CIllegalDrivingGrid::SetTimeWindow(const std::string& start, const std::string& end) {
    m_strWindowStart = start;
    m_strWindowEnd = end;
    std::lock_guard<std::mutex> g(m_gateLock);
    m_strGateStart = start;
    m_strGateEnd = end;
}

void CIllegalDrivingGrid::SetMinSpeed(std::int16_t speed) {
    m_nMinSpeed = speed;
    std::lock_guard<std::mutex> g(m_gateLock);
    m_nGateMinSpeed = speed;
}

void CIllegalDrivingGrid::SetLingerSeconds(int seconds) {
    m_nLingerSeconds = seconds;
    std::lock_guard<std::mutex> g(m_gateLock);
    m_nGateLinger = seconds;
}

BOOL CIllegalDrivingGrid::WantsReport(const CCarInfo& car) {
    // The grid's own rule and linger (OnAlarmIllegalDrive), over the reports handed on.
    const std::string_view time = car.m_strGpsTime.view();
    std::lock_guard<std::mutex> g(m_gateLock);
    if (car.m_byLiveByte != 0 && std::string_view(m_strGateStart) <= time && time <= std::string_view(m_strGateEnd) &&
        car.m_nSpeed >= m_nGateMinSpeed) {
        m_gate.Set(car.m_strCarID, TimeTextToSeconds(time));
        return TRUE;
    }
    const int* last = m_gate.Find(car.m_strCarID);
    if (!last) return FALSE;
    const int now = TimeTextToSeconds(time);
    // A time that could not be read, on either side, counts as no time passed, just as
    // SecondsBetween gives 0 to Judge, so both sides keep the vehicle.
    if (*last == -1 || now == -1 || now - *last < m_nGateLinger) return FALSE;
    m_gate.Erase(car.m_strCarID);
    return TRUE;
}

// Comparing as text works because hh:mm:ss has fixed width and leading zeros. Both ends belong to
// the window, and the start must not be later than the end, or no time fits.
BOOL CIllegalDrivingGrid::IsInWindow(std::string_view time) const {
    return std::string_view(m_strWindowStart) <= time && time <= std::string_view(m_strWindowEnd);
}

BOOL CIllegalDrivingGrid::MeetsRule(const CCarInfo& car) const {
    return car.m_byLiveByte != 0 && IsInWindow(car.m_strGpsTime.view()) && IsAboveMinSpeed(car.m_nSpeed);
}

int CIllegalDrivingGrid::TimeTextToSeconds(std::string_view t) {
    if (t.size() != 8) return -1;
    // Each part read as atoi reads it; two digits, as nearly every time has, directly.
    auto part = [t](std::size_t at) {
        // A character below '0' wraps round to a huge unsigned value, so the one test against 10
        // rejects it as well.
        const unsigned hi = static_cast<unsigned char>(t[at]) - unsigned {'0'};
        const unsigned lo = static_cast<unsigned char>(t[at + 1]) - unsigned {'0'};
        if (hi < 10 && lo < 10) return static_cast<int>(hi * 10 + lo);
        return std::atoi(std::string(t.substr(at, 2)).c_str());
    };
    // For example 02:05:09 gives 2 * 3600 + 5 * 60 + 9 = 7509. The separators at 2 and 5 are not
    // looked at.
    return part(0) * 3600 + part(3) * 60 + part(6);
}

int CIllegalDrivingGrid::SecondsBetween(std::string_view earlier, std::string_view later) {
    const int a = TimeTextToSeconds(earlier), b = TimeTextToSeconds(later);
    if (a == -1 || b == -1) return 0;
    // No date is involved: the result is negative when the second time is earlier in the day.
    return b - a;
}

CIllegalDrivingGrid::Listed* CIllegalDrivingGrid::LookUp(std::string_view carId) {
    m_nFoundPos = -1;
    Listed* listed = m_listed.Find(carId);
    if (!listed) return nullptr;
    // Where it stood last time, or one up after a vehicle above it left; else searched.
    std::size_t at = listed->place;
    // Joining numbers only grow, so m_listJoined is sorted and can be searched by halving. With
    // {4, 7, 9} the vehicle numbered 9 has place 2; once 4 leaves, place 2 is past the end and
    // place 1 matches.
    if (at >= m_listJoined.size() || m_listJoined[at] != listed->joined) {
        if (at > 0 && at - 1 < m_listJoined.size() && m_listJoined[at - 1] == listed->joined) --at;
        else at = static_cast<std::size_t>(std::lower_bound(m_listJoined.begin(), m_listJoined.end(), listed->joined) -
                                           m_listJoined.begin());
        listed->place = static_cast<std::uint32_t>(at);
    }
    m_nFoundPos = static_cast<int>(at) + 1;
    return listed;
}

BOOL CIllegalDrivingGrid::FindCar(std::string_view carId) { return LookUp(carId) ? TRUE : FALSE; }

std::string CIllegalDrivingGrid::GetLastIllegalTime(std::string_view carId) const {
    const Listed* listed = m_listed.Find(carId);
    return listed ? listed->lastIllegal.str() : std::string();
}

LRESULT CIllegalDrivingGrid::OnAlarmIllegalDrive(WPARAM wParam, LPARAM lParam) {
    if (auto* batch = reinterpret_cast<CReportBatch*>(lParam)) {
        const std::size_t n = batch->Take();
        for (std::size_t i = 0; i < n; ++i) Judge(batch->At(i));
    } else if (const auto* car = reinterpret_cast<const CCarInfo*>(wParam)) {
        Judge(*car);
    }
    return 0;
}

void CIllegalDrivingGrid::Judge(const CCarInfo& car) {
    const std::string_view time = car.m_strGpsTime.view();
    // Must come first: it sets m_nFoundPos, which UpdateSpeed and the removal below rely on.
    Listed* listed = LookUp(car.m_strCarID);
    if (MeetsRule(car)) {
        if (listed) {
            listed->lastIllegal = time;
            UpdateSpeed(car);
        } else {
            // A new vehicle takes the highest number and so the last place, which keeps
            // m_listJoined sorted and makes its row the last one.
            m_listJoined.push_back(++m_nJoined);
            const std::size_t place = m_listJoined.size() - 1;
            m_listed.Set(car.m_strCarID, Listed {m_nJoined, static_cast<std::uint32_t>(place), CCompactText(time)});
            AddCarRow(car, static_cast<int>(place) + 1);
            COrvekApp* app = COrvekApp::GetApp();
            if (app && app->m_nAlarmBeepDriver == 1) m_sound.Play();
        }
    } else if (listed) {
        if (SecondsBetween(listed->lastIllegal.view(), time) >= m_nLingerSeconds)
            RemoveAt(car.m_strCarID, static_cast<std::size_t>(m_nFoundPos - 1));
    }
}

void CIllegalDrivingGrid::UpdateSpeed(const CCarInfo& car) {
    if (m_nFoundPos <= 0 || m_nFoundPos >= GetRowCount()) return;
    if (SetChangedNumber(m_nFoundPos, 3, car.m_nSpeed)) InvalidateRowStrip(m_nFoundPos);
}

void CIllegalDrivingGrid::AddCarRow(const CCarInfo& car, int n) {
    // Sizes the grid to n + 1 rows, so it has to precede the writes to row n; it also sets
    // m_nNextRow, from which the tab title takes its count.
    WriteListedRow(n, car);
    SetItemText(n, 4, car.m_strGpsTime.c_str());
    SetItemText(n, 5, car.GetDriverListText().c_str());
    UpdateTabTitle();
    if (GetSafeHwnd()) Invalidate(FALSE);
}

void CIllegalDrivingGrid::RemoveCar(std::string_view carId) {
    if (LookUp(carId)) RemoveAt(carId, static_cast<std::size_t>(m_nFoundPos - 1));
}

// Takes the place counted from 0, while the row is one higher. The places stored for vehicles
// further down go stale here, and LookUp corrects each when it is next asked for.
void CIllegalDrivingGrid::RemoveAt(std::string_view carId, std::size_t place) {
    m_listed.Erase(carId);
    m_listJoined.erase(m_listJoined.begin() + static_cast<std::ptrdiff_t>(place));
    const int pos = static_cast<int>(place) + 1;
    DeleteListedRow(pos);
    --m_nNextRow;
    UpdateTabTitle();
    if (GetSafeHwnd()) Invalidate(FALSE);
}
