#include "OverSpeedAlarmGrid.h"

#include "CarInfo.h"
#include "GbkText.h"
#include "Messages.h"
#include "OrvekApp.h"
#include "SocketManager.h"
#include "TimeText.h"

#include <atomic>
#include <cmath>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <algorithm>
#include <mutex>
#include <thread>

namespace {

constexpr UINT WM_OVERSPEED_ADDRESS = WM_USER + 0x2A1;
constexpr COLORREF kHighlight = 0x808080;
constexpr COLORREF kCellBack = 0xEEF6F4;
constexpr int kColumns = 13;

// Makes room for the entry of a row in a list by row number. The list grows by an
// eighth at a time rather than doubling: it has an entry for every row of a list
// that may hold a whole fleet.
template <class T>
void GrowTo(std::vector<T>& list, int row) {
    const std::size_t want = static_cast<std::size_t>(row) + 1;
    if (want > list.capacity()) list.reserve(want + want / 8);
    list.resize(want);
}

struct AddressFound {
    int row = 0;
    unsigned clears = 0;
    std::string province, address, crossroad;
};

}  // namespace

// The rows still to be looked up: at most one entry a row, the latest position.
// The worker copies what it needs while it holds the lock and never touches a
// record, so nothing it reads can go away under it.
struct COverSpeedAlarmGrid::Queue {
    struct Entry {
        double lat = 0, lng = 0;
        unsigned generation = 0;
        bool queued = false;
    };
    // The entries by row number: a report of a listed vehicle renews its row's entry
    // in place. `queued` counts the rows waiting.
    struct Rows {
        std::vector<Entry> byRow;
        std::size_t queued = 0;
        bool empty() const { return queued == 0; }
        std::size_t size() const { return queued; }
        void Set(int row, double lat, double lng, unsigned generation) {
            if (row < 0) return;
            if (static_cast<std::size_t>(row) >= byRow.size()) GrowTo(byRow, row);
            Entry& e = byRow[static_cast<std::size_t>(row)];
            if (!e.queued) ++queued;
            e = {lat, lng, generation, true};
        }
        void Erase(int row) {
            Entry& e = byRow[static_cast<std::size_t>(row)];
            if (e.queued) --queued;
            e.queued = false;
        }
        const Entry* Find(int row) const {
            if (row < 0 || static_cast<std::size_t>(row) >= byRow.size()) return nullptr;
            const Entry& e = byRow[static_cast<std::size_t>(row)];
            return e.queued ? &e : nullptr;
        }
        // The first waiting row after `after`, from the lowest again past the highest; -1 when none.
        int NextAfter(int after) const {
            if (queued == 0) return -1;
            const int n = static_cast<int>(byRow.size());
            for (int r = std::max(after + 1, 0); r < n; ++r)
                if (byRow[static_cast<std::size_t>(r)].queued) return r;
            for (int r = 0; r < n; ++r)
                if (byRow[static_cast<std::size_t>(r)].queued) return r;
            return -1;
        }
        // Every row leaves the queue; the storage stays for the rows to come.
        void clear() {
            for (Entry& e : byRow) e.queued = false;
            queued = 0;
        }
    };
    std::mutex lock;
    std::condition_variable wake;
    Rows rows;
    int lastRow = 0;
    unsigned clears = 0;
    unsigned generations = 0;
    // No address service is set: rows wait unsignalled and the worker empties
    // them now and then, instead of waking for each row to find no service.
    bool noService = false;
    std::atomic<bool> run {false};
    std::thread thread;
    HWND window = nullptr;
};

BEGIN_MESSAGE_MAP(COverSpeedAlarmGrid, CListGrid)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_MESSAGE(WM_OVERSPEED_ADDRESS, OnAddressFound)
END_MESSAGE_MAP()

COverSpeedAlarmGrid::COverSpeedAlarmGrid() : m_pQueue(std::make_unique<Queue>()) {}

COverSpeedAlarmGrid::~COverSpeedAlarmGrid() {
    m_pQueue->run = false;
    m_pQueue->wake.notify_all();
    if (m_pQueue->thread.joinable()) m_pQueue->thread.join();
}

void COverSpeedAlarmGrid::DefineColumns() {
    static const ListGridColumn kColumnsSet[] = {
        {"索引", 40},      {"车辆分类", 120}, {"车辆牌号", 100}, {"速度(km/h)", 80}, {"地址", 120},
        {"路名", 120},     {"路口", 120},     {"开始时间", 120}, {"结束时间", 120},  {"超速时长(s)", 120},
        {"经度", 100},     {"纬度", 100},     {"备注", 150}};
    for (const auto& c : kColumnsSet) AddColumn(c.title, c.width);
}

void COverSpeedAlarmGrid::DefineAltColumns() {
    static const ListGridColumn kColumnsSet[] = {{"索引", 40},       {"车辆分类", 120}, {"车辆牌号", 100},
                                                 {"速度(km/h)", 80}, {"开始时间", 120}, {"结束时间", 120},
                                                 {"超速时长(s)", 120}};
    for (const auto& c : kColumnsSet) AddColumn(c.title, c.width);
}

std::string COverSpeedAlarmGrid::EndTimeText(const std::string& date, const std::string& time, std::time_t start,
                                             std::time_t* end) {
    std::string text;
    if (date.size() >= 8) text = date.substr(0, 4) + "-" + date.substr(4, 2) + "-" + date.substr(date.size() - 2);
    text += " " + time;
    const std::time_t t = ParseLocalTime(text);
    if (end) *end = t;
    // A report that is no time at all cannot end the period either.
    if (t == -1 || t == start) return "-";
    return FormatLocalTime(t, kTimeReadable);
}

std::string COverSpeedAlarmGrid::DurationText(std::time_t start, std::time_t end) {
    if (end == -1) return "-";
    const double seconds = std::trunc(static_cast<double>(end - start) + 5.787037037037037e-6);
    if (seconds == 0) return "-";
    return StrFormat("%4.0f", seconds);
}

void COverSpeedAlarmGrid::AddAlarm(const CCarInfo& car) {
    AlarmRecordFields fields;
    fields.Assign(car);
    AddAlarm(fields);
}

namespace {

// Copies the text into the buffer when it fits, with its end; whether it did.
template <std::size_t N>
bool Keep(char (&buffer)[N], const std::string& text) {
    if (text.size() >= N) return false;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

// A date or time text of exactly the buffer's length, kept without its end.
template <std::size_t N>
bool KeepFixed(char (&buffer)[N], const std::string& text) {
    if (text.size() != N) return false;
    std::memcpy(buffer, text.data(), N);
    return true;
}

template <std::size_t N>
bool SameFixed(const char (&buffer)[N], const std::string& text) {
    return text.size() == N && std::memcmp(buffer, text.data(), N) == 0;
}

// A 64-bit digest built in steps of eight bytes, each mixed in with its own
// multiplication, the texts' lengths with them, so that no two texts run together.
struct Digest {
    std::uint64_t h = 0x243F6A8885A308D3ull;
    void Mix(std::uint64_t word) {
        h ^= word;
        h *= 0x9E3779B97F4A7C15ull;
        h ^= h >> 29;
    }
    void Add(std::string_view text) {
        Mix(text.size());
        std::size_t i = 0;
        for (; i + 8 <= text.size(); i += 8) {
            std::uint64_t word;
            std::memcpy(&word, text.data() + i, 8);
            Mix(word);
        }
        if (i < text.size()) {
            std::uint64_t word = 0;
            std::memcpy(&word, text.data() + i, text.size() - i);
            Mix(word);
        }
    }
    std::uint64_t Final() const {
        std::uint64_t x = h;
        x ^= x >> 32;
        x *= 0xD6E8FEB86659FD93ull;
        x ^= x >> 32;
        return x == 0 ? 1 : x;  // 0 stands for none
    }
};

}  // namespace

std::uint64_t COverSpeedAlarmGrid::ShownDigest(const AlarmRecordFields& car) {
    Digest d;
    d.Add(car.company);
    d.Add(car.branch);
    d.Add(car.plate);
    d.Add(car.tailText1);
    d.Add(car.lngText);
    d.Add(car.latText);
    return d.Final();
}

bool COverSpeedAlarmGrid::TimesKept(const RowTimes& t, const AlarmRecordFields& car) {
    return t.startText[0] != 0 && t.start == car.overSpeedStart && SameFixed(t.gpsTime, car.gpsTime) &&
           SameFixed(t.gpsDate, car.gpsDate);
}

void COverSpeedAlarmGrid::TimesFor(RowTimes& t, const AlarmRecordFields& car, const char* texts[3], std::string made[3]) {
    if (TimesKept(t, car)) {
        texts[0] = t.startText;
        texts[1] = t.endText;
        texts[2] = t.durationText;
        return;
    }
    made[0] = FormatLocalTime(car.overSpeedStart, kTimeReadable);
    std::time_t end = -1;
    made[1] = EndTimeText(car.gpsDate, car.gpsTime, car.overSpeedStart, &end);
    made[2] = made[1] == "-" ? "-" : DurationText(car.overSpeedStart, end);
    for (int i = 0; i < 3; ++i) texts[i] = made[i].c_str();
    t.start = car.overSpeedStart;
    const bool kept = KeepFixed(t.gpsDate, car.gpsDate) && KeepFixed(t.gpsTime, car.gpsTime) &&
                      !made[0].empty() && Keep(t.startText, made[0]) && Keep(t.endText, made[1]) &&
                      Keep(t.durationText, made[2]);
    if (!kept) t.startText[0] = 0;
}

void COverSpeedAlarmGrid::AddAlarm(const AlarmRecordFields& car, int* rowHint) {
    m_nSavedSortColumn = GetSortColumn();
    if (car.plate.empty()) return;
    // Rows that moved, or were written by others, show what the digests no longer know.
    if (m_nShownStamp != LayoutStamp() || GetRowCount() != m_nNextRow) {
        for (RowTimes& t : m_rowTimes) t.shown = 0;
        m_nShownStamp = LayoutStamp();
    }
    const std::uint64_t digest = ShownDigest(car);
    bool isNew = false;
    int n = rowHint ? *rowHint : 0;
    // A row showing this plate is the plate's row; a filed row needs no new count.
    if (m_bPlainRows || n <= 0 || n >= m_nNextRow || static_cast<std::size_t>(n) >= m_rowTimes.size() ||
        m_rowTimes[static_cast<std::size_t>(n)].shown != digest) {
        COrvekApp* app = COrvekApp::GetApp();
        n = BeginKeyedRow(car.plate, app ? app->m_nAlarmBeep : 0, isNew);
    }
    if (rowHint) *rowHint = n;
    {
        std::lock_guard<std::mutex> g(m_pQueue->lock);
        // The worker sleeps only on an empty queue: a row added to others is
        // taken in turn without a wake-up.
        const bool wasEmpty = m_pQueue->rows.empty();
        m_pQueue->rows.Set(n, car.lat2, car.lng2, ++m_pQueue->generations);
        if (wasEmpty && !m_pQueue->noService) m_pQueue->wake.notify_one();
    }
    if (static_cast<std::size_t>(n) >= m_rowTimes.size()) GrowTo(m_rowTimes, n);
    RowTimes& t = m_rowTimes[static_cast<std::size_t>(n)];
    const char* times[3];
    std::string made[3];
    // The row shows this report's texts already, but perhaps the speed and times:
    // only those cells can change (times not kept, TimesKept, are compared). (An unchanged cell of the sort column would
    // still mark it unsorted, so a grid sorted by a written column compares all.)
    const int sorted = GetSortColumn();
    if (!isNew && !m_bPlainRows && t.shown == digest && (sorted < 0 || (sorted >= 4 && sorted <= 6))) {
        bool changed = false;
        if (car.speed != t.speed) {
            changed |= SetChangedNumber(n, 3, car.speed);
            t.speed = car.speed;
        }
        if (!TimesKept(t, car)) {
            TimesFor(t, car, times, made);
            changed |= SetChangedText(n, 7, times[0]);
            changed |= SetChangedText(n, 8, times[1]);
            changed |= SetChangedText(n, 9, times[2]);
        }
        EndKeyedRow(car.plate, n, false);
        Highlight(n, changed);
        return;
    }
    TimesFor(t, car, times, made);
    bool changed = SetChangedNumber(n, 0, n);
    changed |= SetChangedClass(n, 1, car.company, car.branch);
    changed |= SetChangedText(n, 2, car.plate);
    changed |= SetChangedNumber(n, 3, car.speed);
    changed |= SetChangedText(n, 12, car.tailText1);
    changed |= SetChangedText(n, 7, times[0]);
    changed |= SetChangedText(n, 8, times[1]);
    changed |= SetChangedText(n, 9, times[2]);
    changed |= SetChangedText(n, 10, car.lngText);
    changed |= SetChangedText(n, 11, car.latText);
    // Each of those cells shows this report's text now (unless the grid has fewer
    // columns than the list writes).
    t.speed = car.speed;
    t.shown = GetColumnCount() >= kColumns ? digest : 0;
    EndKeyedRow(car.plate, n, isNew);
    Highlight(n, changed || isNew);
}

void COverSpeedAlarmGrid::Highlight(int n, bool changed) {
    if (!GetSafeHwnd()) return;
    CRect client;
    GetClientRect(&client);
    const int top = GetTopleftNonFixedCell().row;
    if ((n - top) * GetFixedRowHeight() > client.Height()) return;
    if (m_nHighlightRow != n) {
        for (int c = 0; c < kColumns; ++c) {
            SetItemBkColour(n, c, kHighlight);
            if (m_nHighlightRow < GetRowCount()) SetItemBkColour(m_nHighlightRow, c, kCellBack);
        }
        m_nHighlightRow = n;
    } else if (!changed) {
        // The newest row again, showing what it showed: nothing to repaint.
        return;
    }
    Invalidate(FALSE);
}

void COverSpeedAlarmGrid::LoadCurrentOverSpeed(CSocketManager& link) {
    MarkLayoutChanged();
    SetRowCount(1);
    int b = 1;
    {
        CCarTableLock lock(link);
        for (const auto& [id, car] : link.m_mapOverSpeed) {
            if (!car) continue;
            SetRowCount(b + 1);
            SetItemText(b, 0, StrFormat("%d", b).c_str());
            SetItemText(b, 1, ClassText(*car).c_str());
            SetItemText(b, 2, car->m_strPlate.c_str());
            SetItemText(b, 3, StrFormat("%d", car->m_nSpeed).c_str());
            SetItemText(b, 4, FormatLocalTime(car->m_tmOverSpeedStart, kTimeReadable).c_str());
            SetItemText(b, 5, "-");
            SetItemText(b, 6, "-");
            ++b;
        }
    }
    if (GetSafeHwnd()) Invalidate(FALSE);
}

void COverSpeedAlarmGrid::ClearAll() {
    ClearRows();
    m_rowTimes.clear();
    std::lock_guard<std::mutex> g(m_pQueue->lock);
    m_pQueue->rows.clear();
    m_pQueue->lastRow = 0;
    ++m_pQueue->clears;
}

int COverSpeedAlarmGrid::GetQueuedCount() const {
    std::lock_guard<std::mutex> g(m_pQueue->lock);
    return static_cast<int>(m_pQueue->rows.size());
}

int COverSpeedAlarmGrid::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    if (CListGrid::OnCreate(lpCreateStruct) == -1) return -1;
    m_bRunWorker = 1;
    m_pQueue->window = m_hWnd;
    m_pQueue->run = true;
    m_pQueue->thread = std::thread([this] { AddressWorker(); });
    return 0;
}

void COverSpeedAlarmGrid::OnDestroy() {
    CListGrid::OnDestroy();
    m_bRunWorker = 0;
    m_pQueue->run = false;
    m_pQueue->wake.notify_all();
    // The lookup's own time-outs bound this wait.
    if (m_pQueue->thread.joinable()) m_pQueue->thread.join();
}

void COverSpeedAlarmGrid::AddressWorker() {
    Queue& q = *m_pQueue;
    std::unique_lock<std::mutex> g(q.lock);
    while (q.run) {
        if (q.noService) {
            // Looked at again a second later, in case a service was chosen.
            q.wake.wait_for(g, std::chrono::seconds(1));
            q.noService = false;
            continue;
        }
        if (q.rows.empty()) {
            q.wake.wait_for(g, std::chrono::milliseconds(100));
            continue;
        }
        const int row = q.rows.NextAfter(q.lastRow);
        const Queue::Entry entry = *q.rows.Find(row);
        const unsigned clears = q.clears;
        g.unlock();
        COrvekApp* app = COrvekApp::GetApp();
        const std::string location = StrFormat("%f,%f", entry.lng, entry.lat);
        if (!app || app->GetRegeoUrl(location).empty()) {
            // Without a service every row's address is empty: the rows waiting now
            // are emptied together.
            g.lock();
            if (clears != q.clears) continue;
            for (int waiting = 0; waiting < static_cast<int>(q.rows.byRow.size()); ++waiting) {
                if (!q.rows.byRow[static_cast<std::size_t>(waiting)].queued) continue;
                auto found = std::make_unique<AddressFound>();
                found->row = waiting;
                found->clears = clears;
                PostMessageOwned(q.window, WM_OVERSPEED_ADDRESS, std::move(found));
            }
            q.rows.clear();
            q.lastRow = 0;
            q.noService = true;
            continue;
        }
        auto found = std::make_unique<AddressFound>();
        std::string unused;
        app->GetAddress(entry.lng, entry.lat, found->province, found->address, found->crossroad, unused);
        g.lock();
        if (clears != q.clears) continue;
        const Queue::Entry* now = q.rows.Find(row);
        if (now && now->generation == entry.generation) {
            q.rows.Erase(row);
            q.lastRow = row;
        } else {
            // A newer position came for this row meanwhile: it is looked up next.
            q.lastRow = row - 1;
        }
        found->row = row;
        found->clears = clears;
        PostMessageOwned(q.window, WM_OVERSPEED_ADDRESS, std::move(found));
    }
}

LRESULT COverSpeedAlarmGrid::OnAddressFound(WPARAM wParam, LPARAM) {
    const auto* found = reinterpret_cast<const AddressFound*>(wParam);
    {
        std::lock_guard<std::mutex> g(m_pQueue->lock);
        if (found->clears != m_pQueue->clears) return 0;
    }
    if (found->row <= 0 || found->row >= GetRowCount() || GetColumnCount() < kColumns) return 0;
    SetItemText(found->row, 4, found->province.c_str());
    SetItemText(found->row, 5, found->address.c_str());
    SetItemText(found->row, 6, found->crossroad.c_str());
    Invalidate(FALSE);
    return 0;
}
