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

std::size_t CFatigueAlarmGrid::GateSlot(const std::string& carId) {
    std::uint32_t h = 2166136261u;
    for (unsigned char c : carId) h = (h ^ c) * 16777619u;
    return (h ^ (h >> 15)) & (kGateSlots - 1);
}

BOOL CFatigueAlarmGrid::WantsReport(const CCarInfo& car) {
    std::atomic<std::uint16_t>& count = m_gateCounts[GateSlot(car.m_strCarID)];
    if (car.m_nFatigueFlag != 1 && count.load(std::memory_order_acquire) == 0) return FALSE;
    std::lock_guard<std::mutex> g(m_gateLock);
    if (car.m_nFatigueFlag == 1) {
        if (m_setFlaggedLast.insert(car.m_strCarID).second) count.fetch_add(1, std::memory_order_release);
        return TRUE;
    }
    if (!m_setFlaggedLast.erase(car.m_strCarID)) return FALSE;
    count.fetch_sub(1, std::memory_order_release);
    return TRUE;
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
    if (listed < m_nNextRow && listed < GetRowCount() && CellIs(listed, 2, plate)) return listed;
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
    if (listed > 0 && listed < m_nNextRow && listed < GetRowCount() && CellIs(listed, 2, plate)) return listed;
    for (int r = 1; r < m_nNextRow && r < GetRowCount(); ++r)
        if (CellIs(r, 2, plate)) return r;
    return -1;
}

LRESULT CFatigueAlarmGrid::OnCarUpload(WPARAM wParam, LPARAM) {
    const auto* car = reinterpret_cast<const CCarInfo*>(wParam);
    if (!car) return 0;
    // Posted: the parse thread may be writing the record. Most reports are of
    // vehicles neither fatigued nor listed, and change nothing.
    // What decides is read first; the texts a new row shows only for a vehicle that
    // joins, and the decision is then made again on the whole of that reading.
    ReadFields(*car, m_fields, true);
    const bool listed = FindCar(m_fields.carId);
    if (m_fields.fatigueFlag != 1 && !listed) return 0;
    if (!listed && m_fields.state.compare(0, 4, "离线") != 0) ReadFields(*car, m_fields);
    OnReport(m_fields);
    return 0;
}

void CFatigueAlarmGrid::OnReport(const CCarInfo& car) {
    AlarmRecordFields fields;
    fields.Assign(car);
    OnReport(fields);
}

void CFatigueAlarmGrid::OnReport(const AlarmRecordFields& car) {
    if (car.fatigueFlag != 1) {
        if (FindCar(car.carId)) RemoveCar(car.carId);
        return;
    }
    const bool offline = car.state.compare(0, 4, "离线") == 0;
    if (FindCar(car.carId)) {
        if (offline) RemoveCar(car.carId);
        else UpdateSpeed(car);
        return;
    }
    if (offline) return;
    int n = 0;
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_mapListed.emplace(car.carId, ++m_nJoined);
        m_listCars.push_back({m_nJoined, car.carId, car.plate});
        n = static_cast<int>(m_listCars.size());
    }
    AddCarRow(car, n);
    COrvekApp* app = COrvekApp::GetApp();
    if (app && app->m_nAlarmBeepTireDrive == 1) m_sound.Play();
}

void CFatigueAlarmGrid::UpdateSpeed(const AlarmRecordFields& car) {
    const int r = FindRowOfCar(car.carId);
    if (r < 0) return;
    if (SetChangedNumber(r, 3, car.speed)) InvalidateRowStrip(r);
}

void CFatigueAlarmGrid::AddCarRow(const AlarmRecordFields& car, int n) {
    WriteListedRow(n, car);
    SetItemText(n, 4, car.lngText.c_str());
    SetItemText(n, 5, car.latText.c_str());
    SetItemText(n, 6, car.tailText1.c_str());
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
    DeleteListedRow(r);
    --m_nNextRow;
    Refresh();
}

void CFatigueAlarmGrid::ClearRows() {
    std::lock_guard<std::mutex> g(m_lock);
    for (std::size_t i = 0; i < m_listCars.size() && GetRowCount() > 1; ++i) DeleteRow(1);
    Refresh();
    m_listCars.clear();
    m_mapListed.clear();
}
