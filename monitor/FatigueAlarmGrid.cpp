#include "FatigueAlarmGrid.h"

#include "CarInfo.h"
#include "ClientMessages.h"
#include "GbkText.h"
#include "OrvekApp.h"

#include <algorithm>

BEGIN_MESSAGE_MAP(CFatigueAlarmGrid, CListGrid)
    ON_MESSAGE(WM_CAR_UPLOAD, OnCarUpload)
END_MESSAGE_MAP()

void CFatigueAlarmGrid::DefineColumns() {
    static const ListGridColumn kColumns[] = {{"索引", 40},      {"车辆分类", 120}, {"车辆牌号", 80}, {"速度(km/h)", 65},
                                              {"经度", 100},     {"纬度", 100},     {"备注", 150}};
    for (const auto& c : kColumns) AddColumn(c.title, c.width);
}

BOOL CFatigueAlarmGrid::FindCar(const std::string& carId) const {
    std::lock_guard<std::mutex> g(m_lock);
    return m_mapListed.count(carId) ? TRUE : FALSE;
}

BOOL CFatigueAlarmGrid::WantsReport(const CCarInfo& car) {
    std::lock_guard<std::mutex> g(m_gateLock);
    if (car.m_nFatigueFlag == 1) {
        m_setFlaggedLast.insert(car.m_strCarID);
        return TRUE;
    }
    return m_setFlaggedLast.erase(car.m_strCarID) ? TRUE : FALSE;
}

int CFatigueAlarmGrid::GetListedCount() const {
    std::lock_guard<std::mutex> g(m_lock);
    return static_cast<int>(m_listCars.size());
}

int CFatigueAlarmGrid::FindRowOfCar(const std::string& carId) const {
    int listed = -1;
    std::string plate;
    {
        std::lock_guard<std::mutex> g(m_lock);
        auto it = m_mapListed.find(carId);
        if (it == m_mapListed.end()) return -1;
        const std::size_t at = PlaceOf(it->second);
        listed = static_cast<int>(at) + 1;
        plate = m_listCars[at].plate;
    }
    if (listed < m_nNextRow && listed < GetRowCount() && GetItemText(listed, 2) == plate) return listed;
    return FindRowByPlate(plate);
}

std::size_t CFatigueAlarmGrid::PlaceOf(std::uint64_t joined) const {
    const auto it = std::lower_bound(m_listCars.begin(), m_listCars.end(), joined,
                                     [](const Listed& l, std::uint64_t n) { return l.joined < n; });
    return static_cast<std::size_t>(it - m_listCars.begin());
}

int CFatigueAlarmGrid::FindRowByPlate(const std::string& plate) const {
    // Rows follow the list unless a header click sorted them: the listed place is
    // tried first, so a report of a listed vehicle does not read every row.
    int listed = -1;
    {
        std::lock_guard<std::mutex> g(m_lock);
        for (std::size_t i = 0; i < m_listCars.size(); ++i)
            if (m_listCars[i].plate == plate) {
                listed = static_cast<int>(i) + 1;
                break;
            }
    }
    if (listed > 0 && listed < m_nNextRow && listed < GetRowCount() && GetItemText(listed, 2) == plate) return listed;
    for (int r = 1; r < m_nNextRow && r < GetRowCount(); ++r)
        if (GetItemText(r, 2) == plate) return r;
    return -1;
}

LRESULT CFatigueAlarmGrid::OnCarUpload(WPARAM wParam, LPARAM) {
    const auto* car = reinterpret_cast<const CCarInfo*>(wParam);
    if (!car) return 0;
    // Most reports are of vehicles neither fatigued nor listed, and change nothing:
    // those are not copied. Posted: the parse thread may be writing the record.
    const CCarInfo copy = CopyListFields(*car);
    if (copy.m_nFatigueFlag != 1 && !FindCar(copy.m_strCarID)) return 0;
    OnReport(copy);
    return 0;
}

void CFatigueAlarmGrid::OnReport(const CCarInfo& car) {
    if (car.m_nFatigueFlag != 1) {
        if (FindCar(car.m_strCarID)) RemoveCar(car.m_strCarID);
        return;
    }
    const bool offline = car.m_strStateText.compare(0, 4, "离线") == 0;
    if (FindCar(car.m_strCarID)) {
        if (offline) RemoveCar(car.m_strCarID);
        else UpdateSpeed(car);
        return;
    }
    if (offline) return;
    int n = 0;
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_mapListed.emplace(car.m_strCarID, ++m_nJoined);
        m_listCars.push_back({m_nJoined, car.m_strCarID, car.m_strPlate});
        n = static_cast<int>(m_listCars.size());
    }
    AddCarRow(car, n);
    COrvekApp* app = COrvekApp::GetApp();
    if (app && app->m_nAlarmBeepTireDrive == 1) m_sound.Play();
}

void CFatigueAlarmGrid::UpdateSpeed(const CCarInfo& car) {
    const int r = FindRowOfCar(car.m_strCarID);
    if (r < 0) return;
    SetItemText(r, 3, StrFormat("%d", car.m_nSpeed).c_str());
    InvalidateRowStrip(r);
}

void CFatigueAlarmGrid::AddCarRow(const CCarInfo& car, int n) {
    WriteListedRow(n, car);
    SetItemText(n, 4, car.m_strLngText.c_str());
    SetItemText(n, 5, car.m_strLatText.c_str());
    SetItemText(n, 6, car.m_strTailText1.c_str());
    if (GetSafeHwnd()) Invalidate(FALSE);
}

void CFatigueAlarmGrid::RemoveCar(const std::string& carId) {
    // Exactly this vehicle's row: a plate that is part of a longer one must not
    // take the other vehicle's row with it. Found while it is still listed.
    const int r = FindRowOfCar(carId);
    {
        std::lock_guard<std::mutex> g(m_lock);
        auto it = m_mapListed.find(carId);
        if (it == m_mapListed.end()) return;
        const std::size_t at = PlaceOf(it->second);
        m_mapListed.erase(it);
        m_listCars.erase(m_listCars.begin() + static_cast<std::ptrdiff_t>(at));
    }
    if (r < 0) return;
    DeleteRow(r);
    --m_nNextRow;
    RenumberFrom(r);
    Refresh();
}

void CFatigueAlarmGrid::ClearRows() {
    std::lock_guard<std::mutex> g(m_lock);
    for (std::size_t i = 0; i < m_listCars.size() && GetRowCount() > 1; ++i) DeleteRow(1);
    Refresh();
    m_listCars.clear();
    m_mapListed.clear();
}
