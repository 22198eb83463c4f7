#include "IllegalDrivingGrid.h"

#include "CarInfo.h"
#include "ClientMessages.h"
#include "GbkText.h"
#include "OrvekApp.h"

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
    std::lock_guard<std::mutex> g(m_gateLock);
    // The grid's own rule and linger (OnAlarmIllegalDrive), over the reports handed on.
    if (car.m_byLiveByte != 0 && m_strGateStart <= car.m_strGpsTime && car.m_strGpsTime <= m_strGateEnd &&
        car.m_nSpeed >= m_nGateMinSpeed) {
        m_mapGate[car.m_strCarID] = car.m_strGpsTime;
        return TRUE;
    }
    auto it = m_mapGate.find(car.m_strCarID);
    if (it == m_mapGate.end()) return FALSE;
    if (SecondsBetween(it->second, car.m_strGpsTime) >= m_nGateLinger) m_mapGate.erase(it);
    return TRUE;
}

BOOL CIllegalDrivingGrid::IsInWindow(const std::string& time) const {
    return m_strWindowStart <= time && time <= m_strWindowEnd;
}

BOOL CIllegalDrivingGrid::MeetsRule(const CCarInfo& car) const {
    return car.m_byLiveByte != 0 && IsInWindow(car.m_strGpsTime) && IsAboveMinSpeed(car.m_nSpeed);
}

int CIllegalDrivingGrid::TimeTextToSeconds(const std::string& t) {
    if (t.size() != 8) return -1;
    return std::atoi(t.substr(0, 2).c_str()) * 3600 + std::atoi(t.substr(3, 2).c_str()) * 60 +
           std::atoi(t.substr(6, 2).c_str());
}

int CIllegalDrivingGrid::SecondsBetween(const std::string& earlier, const std::string& later) {
    const int a = TimeTextToSeconds(earlier), b = TimeTextToSeconds(later);
    if (a == -1 || b == -1) return 0;
    return b - a;
}

BOOL CIllegalDrivingGrid::FindCar(const std::string& carId) {
    m_nFoundPos = -1;
    auto it = m_mapListed.find(carId);
    if (it == m_mapListed.end()) return FALSE;
    m_nFoundPos = static_cast<int>(it->second) + 1;
    return TRUE;
}

std::string CIllegalDrivingGrid::GetLastIllegalTime(const std::string& carId) const {
    auto it = m_mapListed.find(carId);
    return it == m_mapListed.end() ? std::string() : m_listCars[it->second].lastIllegal;
}

LRESULT CIllegalDrivingGrid::OnAlarmIllegalDrive(WPARAM wParam, LPARAM) {
    const auto* car = reinterpret_cast<const CCarInfo*>(wParam);
    if (!car) return 0;
    if (MeetsRule(*car)) {
        if (FindCar(car->m_strCarID)) {
            m_listCars[m_nFoundPos - 1].lastIllegal = car->m_strGpsTime;
            UpdateSpeed(*car);
        } else {
            m_mapListed[car->m_strCarID] = m_listCars.size();
            m_listCars.push_back({car->m_strCarID, car->m_strGpsTime});
            AddCarRow(*car, static_cast<int>(m_listCars.size()));
            COrvekApp* app = COrvekApp::GetApp();
            if (app && app->m_nAlarmBeepDriver == 1) m_sound.Play();
        }
    } else if (FindCar(car->m_strCarID)) {
        if (SecondsBetween(m_listCars[m_nFoundPos - 1].lastIllegal, car->m_strGpsTime) >= m_nLingerSeconds)
            RemoveCar(car->m_strCarID);
    }
    return 0;
}

void CIllegalDrivingGrid::UpdateSpeed(const CCarInfo& car) {
    if (m_nFoundPos <= 0 || m_nFoundPos >= GetRowCount()) return;
    SetItemText(m_nFoundPos, 3, StrFormat("%d", car.m_nSpeed).c_str());
    InvalidateRowStrip(m_nFoundPos);
}

void CIllegalDrivingGrid::AddCarRow(const CCarInfo& car, int n) {
    WriteListedRow(n, car);
    SetItemText(n, 4, car.m_strGpsTime.c_str());
    SetItemText(n, 5, car.GetDriverListText().c_str());
    UpdateTabTitle();
    if (GetSafeHwnd()) Invalidate(FALSE);
}

void CIllegalDrivingGrid::RemoveCar(const std::string& carId) {
    auto found = m_mapListed.find(carId);
    if (found == m_mapListed.end()) return;
    const std::size_t at = found->second;
    m_mapListed.erase(found);
    m_listCars.erase(m_listCars.begin() + static_cast<std::ptrdiff_t>(at));
    // The vehicles after it move up one place; their entries are adjusted in
    // place, without looking each one up again.
    for (auto& entry : m_mapListed)
        if (entry.second > at) --entry.second;
    const int pos = static_cast<int>(at) + 1;
    DeleteListedRow(pos);
    --m_nNextRow;
    UpdateTabTitle();
    if (GetSafeHwnd()) Invalidate(FALSE);
}
