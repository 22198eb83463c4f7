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
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr UINT WM_OVERSPEED_ADDRESS = WM_USER + 0x2A1;
constexpr UINT WM_OVERSPEED_NO_ADDRESS = WM_USER + 0x2A2;
constexpr COLORREF kHighlight = 0x808080;
constexpr COLORREF kCellBack = 0xEEF6F4;
constexpr int kColumns = 13;

struct AddressFound {
    int row = 0;
    unsigned clears = 0;
    std::string province, address, crossroad;
};

// The rows emptied together for want of a service, in one message: a message for
// each would hold a block, its keeper and a queue entry for every row waiting.
struct AddressesNone {
    unsigned clears = 0;
    std::vector<int> rows;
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
        CPagedList<Entry> byRow;
        std::size_t queued = 0;
        bool empty() const { return queued == 0; }
        std::size_t size() const { return queued; }
        void Set(int row, double lat, double lng, unsigned generation) {
            if (row < 0) return;
            if (static_cast<std::size_t>(row) >= byRow.size()) byRow.GrowTo(static_cast<std::size_t>(row));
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
            byRow.ForEach([](Entry& e) { e.queued = false; });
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
    ON_MESSAGE(WM_OVERSPEED_NO_ADDRESS, OnAddressesNone)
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

std::uint64_t COverSpeedAlarmGrid::PackGpsTime(std::string_view gpsDate, std::string_view gpsTime) {
    if (gpsDate.size() != 8 || gpsTime.size() != 8) return 0;
    std::uint64_t date, time;
    std::memcpy(&date, gpsDate.data(), 8);
    std::memcpy(&time, gpsTime.data(), 8);
    // Bytes 0x30 .. 0x3F are told apart by their low halves alone: sixteen of them
    // fit in 64 bits. ':' (0x3A) is within, so a time packs whole, and no packed
    // pair is 0.
    constexpr std::uint64_t kHigh = 0xF0F0F0F0F0F0F0F0ull, kDigits = 0x3030303030303030ull;
    if ((date & kHigh) != kDigits || (time & kHigh) != kDigits) return 0;
    auto halves = [](std::uint64_t x) {
        x &= 0x0F0F0F0F0F0F0F0Full;
        x = (x | (x >> 4)) & 0x00FF00FF00FF00FFull;
        x = (x | (x >> 8)) & 0x0000FFFF0000FFFFull;
        return (x | (x >> 16)) & 0x00000000FFFFFFFFull;
    };
    return halves(date) << 32 | halves(time);
}

bool COverSpeedAlarmGrid::TimesShown(const RowTimes& t, const AlarmRecordFields& car) {
    return t.times != 0 && t.start == car.overSpeedStart && t.times == PackGpsTime(car.gpsDate, car.gpsTime);
}

bool COverSpeedAlarmGrid::WriteTimes(int n, RowTimes& t, const AlarmRecordFields& car) {
    const std::string start = FormatLocalTime(car.overSpeedStart, kTimeReadable);
    std::time_t end = -1;
    const std::string endText = EndTimeText(car.gpsDate, car.gpsTime, car.overSpeedStart, &end);
    bool changed = SetChangedText(n, 7, start);
    changed |= SetChangedText(n, 8, endText);
    changed |= SetChangedText(n, 9, endText == "-" ? std::string("-") : DurationText(car.overSpeedStart, end));
    // Each of those cells shows this report's text now (unless the grid has fewer
    // columns than the list writes).
    t.start = car.overSpeedStart;
    t.times = !m_bPlainRows && GetColumnCount() >= kColumns ? PackGpsTime(car.gpsDate, car.gpsTime) : 0;
    return changed;
}

void COverSpeedAlarmGrid::AddAlarm(const AlarmRecordFields& car, int* rowHint) {
    m_nSavedSortColumn = GetSortColumn();
    if (car.plate.empty()) return;
    CPagedList<RowTimes>& rows = m_rowTimes;
    // Rows that moved, or were written by others, show what the digests no longer know.
    if (m_nShownStamp != LayoutStamp() || GetRowCount() != m_nNextRow) {
        rows.ForEach([](RowTimes& t) { t.shown = t.times = 0; });
        m_nShownStamp = LayoutStamp();
    }
    const std::uint64_t digest = ShownDigest(car);
    bool isNew = false;
    int n = rowHint ? *rowHint : 0;
    // A row showing this plate is the plate's row; a filed row needs no new count.
    if (m_bPlainRows || n <= 0 || n >= m_nNextRow || static_cast<std::size_t>(n) >= rows.size() ||
        rows[static_cast<std::size_t>(n)].shown != digest) {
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
    if (static_cast<std::size_t>(n) >= rows.size()) rows.GrowTo(static_cast<std::size_t>(n));
    RowTimes& t = rows[static_cast<std::size_t>(n)];
    // Time cells known to show this report's times are left as they are, unless the
    // grid is sorted by one of them: an unchanged cell of the sort column still marks
    // it unsorted, so those are compared.
    const int sorted = GetSortColumn();
    const bool timesShown = !isNew && !m_bPlainRows && TimesShown(t, car) && (sorted < 7 || sorted > 9);
    // The row shows this report's texts already, but perhaps the speed and times:
    // only those cells can change. (An unchanged cell of the sort column would
    // still mark it unsorted, so a grid sorted by a written column compares all.)
    if (!isNew && !m_bPlainRows && t.shown == digest && (sorted < 0 || (sorted >= 4 && sorted <= 6))) {
        bool changed = false;
        if (car.speed != t.speed) {
            changed |= SetChangedNumber(n, 3, car.speed);
            t.speed = car.speed;
        }
        if (!timesShown) changed |= WriteTimes(n, t, car);
        EndKeyedRow(car.plate, n, false);
        Highlight(n, changed);
        return;
    }
    bool changed = SetChangedNumber(n, 0, n);
    changed |= SetChangedClass(n, 1, car.company, car.branch);
    changed |= SetChangedText(n, 2, car.plate);
    changed |= SetChangedNumber(n, 3, car.speed);
    changed |= SetChangedText(n, 12, car.tailText1);
    if (!timesShown) changed |= WriteTimes(n, t, car);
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
            auto none = std::make_unique<AddressesNone>();
            none->clears = clears;
            none->rows.reserve(q.rows.size());
            for (int waiting = 0; waiting < static_cast<int>(q.rows.byRow.size()); ++waiting)
                if (q.rows.byRow[static_cast<std::size_t>(waiting)].queued) none->rows.push_back(waiting);
            PostMessageOwned(q.window, WM_OVERSPEED_NO_ADDRESS, std::move(none));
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

bool COverSpeedAlarmGrid::ShowAddress(int row, const char* province, const char* address, const char* crossroad) {
    if (row <= 0 || row >= GetRowCount() || GetColumnCount() < kColumns) return false;
    SetItemText(row, 4, province);
    SetItemText(row, 5, address);
    SetItemText(row, 6, crossroad);
    return true;
}

LRESULT COverSpeedAlarmGrid::OnAddressFound(WPARAM wParam, LPARAM) {
    const auto* found = reinterpret_cast<const AddressFound*>(wParam);
    {
        std::lock_guard<std::mutex> g(m_pQueue->lock);
        if (found->clears != m_pQueue->clears) return 0;
    }
    if (ShowAddress(found->row, found->province.c_str(), found->address.c_str(), found->crossroad.c_str())) Invalidate(FALSE);
    return 0;
}

LRESULT COverSpeedAlarmGrid::OnAddressesNone(WPARAM wParam, LPARAM) {
    const auto* none = reinterpret_cast<const AddressesNone*>(wParam);
    {
        std::lock_guard<std::mutex> g(m_pQueue->lock);
        if (none->clears != m_pQueue->clears) return 0;
    }
    bool shown = false;
    for (int row : none->rows) shown |= ShowAddress(row, "", "", "");
    if (shown) Invalidate(FALSE);
    return 0;
}
