#include "FatigueAlarmGrid.h"

#include "CarInfo.h"
#include "ClientMessages.h"
#include "GbkText.h"
#include "OrvekApp.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <unordered_set>

BEGIN_MESSAGE_MAP(CFatigueAlarmGrid, CListGrid)
    ON_MESSAGE(WM_CAR_UPLOAD, OnCarUpload)
END_MESSAGE_MAP()

void CFatigueAlarmGrid::DefineColumns() {
    static const ListGridColumn kColumns[] = {{"索引", 40},      {"车辆分类", 120}, {"车辆牌号", 80}, {"速度(km/h)", 65},
                                              {"经度", 100},     {"纬度", 100},     {"备注", 150}};
    for (const auto& c : kColumns) AddColumn(c.title, c.width);
}

// The vehicles whose last report handed on was flagged, by ID, under a lock; and
// beside them, for the reports asked about without the lock, a table of slots by a
// hash of the ID: how many of those vehicles fall on each slot and, where one
// does, its ID. A report of a vehicle that is that one ID, or of a vehicle
// without the flag on a slot that holds none of them or another one, is answered
// from its slot; the others (slots shared by several IDs, longer IDs) under the
// lock. The slots are written under the lock, each inside a sequence count that
// is odd while it changes: a reader that sees it change asks under the lock. A
// bit a slot, set while any vehicle falls on it, answers most reports (of
// vehicles without the flag on empty slots) from a few kilobytes.
struct CFatigueAlarmGrid::Gate {
    static constexpr std::size_t kSlots = 1 << 15;
    static constexpr std::size_t kWords = 3;  // IDs of up to 24 bytes are kept in a slot
    struct Id {
        std::uint64_t words[kWords] = {};
        std::uint8_t length = 0;  // 0: not kept (an empty or longer ID)
        bool operator==(const Id&) const = default;
    };
    struct Slot {
        std::atomic<std::uint32_t> sequence {0};
        std::atomic<std::uint16_t> count {0};
        std::atomic<std::uint8_t> length {0};  // of the ID kept; 0: none kept
        std::atomic<std::uint64_t> words[kWords];
    };
    struct Seen {
        std::uint16_t count = 0;
        Id id;
    };

    static Id Pack(const std::string& carId) {
        Id id;
        if (carId.empty() || carId.size() > sizeof id.words) return id;
        std::memcpy(id.words, carId.data(), carId.size());
        id.length = static_cast<std::uint8_t>(carId.size());
        return id;
    }
    static std::size_t SlotOf(const std::string& carId) {
        std::uint64_t h = 14695981039346656037ull;
        for (unsigned char c : carId) h = (h ^ c) * 1099511628211ull;
        return (h ^ (h >> 29)) & (kSlots - 1);
    }
    bool Occupied(std::size_t at) const { return (occupied[at / 64].load(std::memory_order_relaxed) >> (at % 64)) & 1; }
    // The slot as it stood at one moment; false when it was being changed.
    static bool Read(const Slot& slot, Seen& seen) {
        const std::uint32_t before = slot.sequence.load(std::memory_order_acquire);
        if (before & 1) return false;
        seen.count = slot.count.load(std::memory_order_relaxed);
        seen.id.length = slot.length.load(std::memory_order_relaxed);
        for (std::size_t i = 0; i < kWords; ++i) seen.id.words[i] = slot.words[i].load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        return slot.sequence.load(std::memory_order_relaxed) == before;
    }
    // Under the lock.
    void Write(std::size_t at, std::uint16_t count, const Id& id) {
        Slot& slot = slots[at];
        const std::uint64_t bit = std::uint64_t {1} << (at % 64);
        if (count > 0) occupied[at / 64].fetch_or(bit, std::memory_order_relaxed);
        else occupied[at / 64].fetch_and(~bit, std::memory_order_relaxed);
        const std::uint32_t before = slot.sequence.load(std::memory_order_relaxed);
        slot.sequence.store(before + 1, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_release);
        slot.count.store(count, std::memory_order_relaxed);
        slot.length.store(id.length, std::memory_order_relaxed);
        for (std::size_t i = 0; i < kWords; ++i) slot.words[i].store(id.words[i], std::memory_order_relaxed);
        slot.sequence.store(before + 2, std::memory_order_release);
    }

    BOOL Wants(const std::string& carId, bool flagged) {
        const std::size_t at = SlotOf(carId);
        if (!flagged && !Occupied(at)) return FALSE;
        Slot& slot = slots[at];
        const Id id = Pack(carId);
        Seen seen;
        if (Read(slot, seen)) {
            const bool kept = seen.count == 1 && id.length != 0 && seen.id == id;
            if (flagged && kept) return TRUE;  // listed as flagged already
            if (!flagged && (seen.count == 0 || (seen.count == 1 && seen.id.length != 0 && !kept))) return FALSE;
        }
        std::lock_guard<std::mutex> g(lock);
        const std::uint16_t count = slot.count.load(std::memory_order_relaxed);
        if (flagged) {
            if (flaggedLast.insert(carId).second)
                Write(at, static_cast<std::uint16_t>(count + 1), count == 0 ? id : Id {});
            else if (count == 1 && slot.length.load(std::memory_order_relaxed) == 0 && id.length != 0)
                Write(at, count, id);  // the slot's one vehicle is this one
            return TRUE;
        }
        if (!flaggedLast.erase(carId)) return FALSE;
        // With one left of two its ID is not known here: its next report finds out.
        Write(at, static_cast<std::uint16_t>(count - 1), Id {});
        return TRUE;
    }

    std::unique_ptr<Slot[]> slots {new Slot[kSlots]};
    std::unique_ptr<std::atomic<std::uint64_t>[]> occupied {new std::atomic<std::uint64_t>[kSlots / 64]()};
    std::mutex lock;
    std::unordered_set<std::string> flaggedLast;
};

CFatigueAlarmGrid::CFatigueAlarmGrid() = default;
CFatigueAlarmGrid::~CFatigueAlarmGrid() = default;

BOOL CFatigueAlarmGrid::WantsReport(const CCarInfo& car) {
    std::call_once(m_gateMade, [this] { m_gate = std::make_unique<Gate>(); });
    return m_gate->Wants(car.m_strCarID, car.m_nFatigueFlag == 1);
}

int CFatigueAlarmGrid::GetListedCount() const {
    std::lock_guard<std::mutex> g(m_lock);
    return static_cast<int>(m_listJoined.size());
}

BOOL CFatigueAlarmGrid::FindCar(const std::string& carId) const {
    std::lock_guard<std::mutex> g(m_lock);
    return m_mapListed.count(carId) ? TRUE : FALSE;
}

int CFatigueAlarmGrid::LookUp(const std::string& carId, std::string& plate, std::int16_t* shownSpeed) const {
    std::lock_guard<std::mutex> g(m_lock);
    auto it = m_mapListed.find(carId);
    if (it == m_mapListed.end()) return -1;
    plate.assign(it->second.plate);
    if (shownSpeed) *shownSpeed = static_cast<std::int16_t>(static_cast<std::uint16_t>(it->second.shownSpeed));
    return static_cast<int>(PlaceOf(it->second.joined));
}

void CFatigueAlarmGrid::RememberSpeed(const std::string& carId, std::int16_t speed) {
    std::lock_guard<std::mutex> g(m_lock);
    auto it = m_mapListed.find(carId);
    if (it != m_mapListed.end()) it->second.shownSpeed = static_cast<std::uint16_t>(speed);
}

std::size_t CFatigueAlarmGrid::PlaceOf(std::uint64_t joined) const {
    const auto it = std::lower_bound(m_listJoined.begin(), m_listJoined.end(), joined);
    return static_cast<std::size_t>(it - m_listJoined.begin());
}

bool CFatigueAlarmGrid::KnownRow(int place) const {
    return InListOrder() && !m_bPlainRows && place + 1 < m_nNextRow && place + 1 < GetRowCount();
}

int CFatigueAlarmGrid::RowOf(int place, const std::string& plate) const {
    const int listed = place + 1;
    if (listed < m_nNextRow && listed < GetRowCount() && CellIs(listed, 2, plate)) return listed;
    return FindRowByPlate(plate);
}

int CFatigueAlarmGrid::FindRowByPlate(const std::string& plate) const {
    // Rows follow the list unless a header click sorted them: the listed place (of
    // the first listed vehicle with the plate) is tried first, so a report of a
    // listed vehicle does not read every row.
    int listed = -1;
    {
        std::lock_guard<std::mutex> g(m_lock);
        std::uint64_t first = 0;
        bool found = false;
        for (const auto& [id, entry] : m_mapListed)
            if (entry.plate == plate && (!found || entry.joined < first)) {
                first = entry.joined;
                found = true;
            }
        if (found) listed = static_cast<int>(PlaceOf(first)) + 1;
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
    const int place = LookUp(m_fields.carId, m_foundPlate, &m_foundSpeed);
    if (m_fields.fatigueFlag != 1 && place < 0) return 0;
    if (place < 0 && m_fields.state.compare(0, 4, "离线") != 0) ReadFields(*car, m_fields);
    Handle(m_fields, place);
    return 0;
}

void CFatigueAlarmGrid::OnReport(const CCarInfo& car) {
    AlarmRecordFields fields;
    fields.Assign(car);
    OnReport(fields);
}

void CFatigueAlarmGrid::OnReport(const AlarmRecordFields& car) {
    Handle(car, LookUp(car.carId, m_foundPlate, &m_foundSpeed));
}

void CFatigueAlarmGrid::Handle(const AlarmRecordFields& car, int place) {
    // place: where the vehicle stands in the list (found with its plate), -1 when
    // it is not listed. Only this thread changes the list.
    if (car.fatigueFlag != 1) {
        if (place >= 0) RemoveAt(car.carId, place, m_foundPlate);
        return;
    }
    const bool offline = car.state.compare(0, 4, "离线") == 0;
    if (place >= 0) {
        if (offline) {
            RemoveAt(car.carId, place, m_foundPlate);
        } else if (KnownRow(place) && car.speed == m_foundSpeed && GetSortColumn() != 3) {
            // Its own row shows this speed already: the cell would be left as it is.
        } else {
            const int r = KnownRow(place) ? place + 1 : RowOf(place, m_foundPlate);
            if (r >= 0 && SetChangedNumber(r, 3, car.speed)) InvalidateRowStrip(r);
            if (r == place + 1 && InListOrder()) RememberSpeed(car.carId, car.speed);
        }
        return;
    }
    if (offline) return;
    int n = 0;
    {
        std::lock_guard<std::mutex> g(m_lock);
        // Its row shows this speed once written (AddCarRow).
        m_mapListed.emplace(car.carId, ListedCar {++m_nJoined, static_cast<std::uint16_t>(car.speed), car.plate});
        m_listJoined.push_back(m_nJoined);
        n = static_cast<int>(m_listJoined.size());
    }
    // The first vehicle of an empty list is written into row 1 and the rows after it
    // go: the rows are in list order from here on.
    if (n == 1) m_nOrderedStamp = LayoutStamp();
    AddCarRow(car, n);
    COrvekApp* app = COrvekApp::GetApp();
    if (app && app->m_nAlarmBeepTireDrive == 1) m_sound.Play();
}

void CFatigueAlarmGrid::AddCarRow(const AlarmRecordFields& car, int n) {
    WriteListedRow(n, car);
    SetItemText(n, 4, car.lngText.c_str());
    SetItemText(n, 5, car.latText.c_str());
    SetItemText(n, 6, car.tailText1.c_str());
    if (GetSafeHwnd()) Invalidate(FALSE);
}

void CFatigueAlarmGrid::RemoveCar(const std::string& carId) {
    std::string plate;
    const int place = LookUp(carId, plate);
    if (place >= 0) RemoveAt(carId, place, plate);
}

void CFatigueAlarmGrid::RemoveAt(const std::string& carId, int place, const std::string& plate) {
    // Exactly this vehicle's row: a plate that is part of a longer one must not
    // take the other vehicle's row with it. Found while it is still listed.
    const int r = KnownRow(place) ? place + 1 : RowOf(place, plate);
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_mapListed.erase(carId);
        m_listJoined.erase(m_listJoined.begin() + place);
    }
    if (r < 0) return;
    DeleteListedRow(r);
    --m_nNextRow;
    Refresh();
}

void CFatigueAlarmGrid::ClearRows() {
    std::lock_guard<std::mutex> g(m_lock);
    for (std::size_t i = 0; i < m_listJoined.size() && GetRowCount() > 1; ++i) DeleteRow(1);
    Refresh();
    m_listJoined.clear();
    m_mapListed.clear();
}
