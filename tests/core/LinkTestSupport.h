/*
 * Lets a server link run in a test without the real user interface. The link asks CTestHost for
 * window handles and gets those of CRecordWnd windows, whose WindowProc copies what a message
 * carries into a Seen while the handler runs. Tests then read the copies through Messages or
 * Count. Each window guards its own list with a mutex, the host guards its call lists with
 * another, and one counter common to the windows gives the order across them. Rec builds the bytes
 * that are fed to the link, and its Frame method adds the header.
 */
#pragma once
// What the server-link tests share: windows that record the messages reaching them,
// a main-frame stand-in that names them, record builders, and a log reader.
#include "CarInfo.h"
#include "CarStatusItem.h"
#include "ClientMessages.h"
#include "GbkText.h"
#include "Log.h"
#include "LogCapture.h"
#include "ReportBatch.h"
#include "ServerLinkHost.h"
#include "SocketManager.h"
#include "TempFolder.h"
#include "platform/UiTestSupport.h"

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// One message as a recording window saw it, with what the record held then.
struct Seen {
    UINT message = 0;
    // The raw parameters are kept for comparison. A pointer in them may be stale once the handler
    // has returned, so what a test needs from the record is copied into the fields below.
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    std::string plate;  // of a record in wParam
    std::string carId;
    int speed = 0;
    std::string text1;  // class ID / tree car / status car ID
    std::string text2;  // parent ID / tree state
    std::vector<std::string> path;
    long order = 0;  // when, among the messages of every recording window
};

// A window that stores each message from WM_USER upwards. The link pointer is needed just for the
// state tree messages, whose data lies in the link and not in the parameters.
class CRecordWnd : public CWnd {
public:
    explicit CRecordWnd(CSocketManager* link = nullptr) : m_link(link) {}
    BOOL CreateTop(const char* title = "rec") {
        return CreateEx(0, nullptr, title, WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0);
    }
    std::vector<Seen> Messages() {
        // Returns a copy made under the lock, so the caller can walk through it while more
        // messages arrive.
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_seen;
    }
    int Count(UINT message) {
        std::lock_guard<std::mutex> lock(m_mutex);
        int n = 0;
        for (const Seen& s : m_seen) n += s.message == message;
        return n;
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_seen.clear();
    }
    // A handler that takes this long, to catch a link stopped while it sends.
    std::atomic<int> m_delayMs {0};
    // Runs in the handler of every message (set before the messages come).
    std::function<void(UINT)> m_onMessage;
    // May be null; the state tree messages are then stored without texts.
    CSocketManager* m_link;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // Ordinary window messages go to the base class and are not recorded, so counts hold
        // application messages alone.
        if (message < WM_USER) return CWnd::WindowProc(message, wParam, lParam);
        Seen s;
        s.message = message;
        s.wParam = wParam;
        s.lParam = lParam;
        switch (message) {
        case WM_CAR_DATA_UPDATE: case WM_CAR_UPLOAD: case WM_ALARM_OVERSPEED: case WM_ALARM_STOP:
        case WM_ALARM_LAWUSE: case WM_ALARM_BUG: case WM_ALARM_TIMEAREA: case WM_ALARM_ILLEGALDRIVE:
        case WM_MONITOR_CAR_UPDATE: case WM_OVERSPEED_UPDATE: case WM_TIMETABLE_RECORD: case WM_HISTORY_POINT:
            // A null record is still counted as a message, with its vehicle fields left empty.
            if (wParam) {
                const CCarInfo* car = reinterpret_cast<const CCarInfo*>(wParam);
                s.plate = car->m_strPlate;
                s.carId = car->m_strCarID;
                s.speed = car->m_nSpeed;
            }
            break;
        case WM_CAR_STATUS:
            if (wParam) s.text1 = reinterpret_cast<const CCarStatusItem*>(wParam)->m_strCarID;
            break;
        case WM_ADD_CLASS_NODE: case WM_ADD_STATE_CLASS_NODE: case WM_ADD_CHECK_CLASS_NODE:
            // Both parameters are read without a null check, so the sender must pass two strings.
            s.text1 = *reinterpret_cast<const std::string*>(wParam);
            s.text2 = *reinterpret_cast<const std::string*>(lParam);
            break;
        case WM_TREE_ADD_CARS:
            // The batch's plates, and its marks as digits.
            for (const TreeCarFiling& car : *reinterpret_cast<const TreeCarBatch*>(lParam)) {
                s.path.push_back(car.plate);
                // Marks run together without a separator: marks 1, 0 and 2 give "102".
                s.text1 += std::to_string(car.mark);
            }
            break;
        case WM_TREE_CHANGE_CAR: {
            // "old -> new" labels, the class key, the new path and the mark.
            const auto* change = reinterpret_cast<const TreeCarChange*>(lParam);
            s.text1 = change->oldLabel + " -> " + change->label + " " + change->classKey;
            s.text2 = change->oldState + " -> " + change->state + " " + std::to_string(change->mark);
            s.path.assign(change->path.begin(), change->path.end());
            break;
        }
        case WM_STATETREE_SETCAR: case WM_STATETREE_RESETCAR:
            // The vehicle, state and path are members of the link, so they are copied now, before
            // the next record can change them.
            if (m_link) {
                s.text1 = m_link->m_strTreeCar;
                s.text2 = m_link->m_strTreeState;
                s.path.assign(m_link->m_listTreePath.begin(), m_link->m_listTreePath.end());
            }
            break;
        default: break;
        }
        // The delay and the callback come before the lock. Other threads can still read the list
        // meanwhile, and the callback may call Count or Messages itself, which would deadlock on
        // this mutex if it were held. The message shows up in the list after both have finished.
        if (m_delayMs > 0) ::Sleep(static_cast<DWORD>(m_delayMs.load()));
        if (m_onMessage) m_onMessage(message);
        // One counter for all windows of this class, so order values from different windows can be
        // compared.
        static std::atomic<long> s_order {0};
        std::lock_guard<std::mutex> lock(m_mutex);
        if (message == WM_ALARM_ILLEGALDRIVE && lParam) {
            // A batch of queued reports: seen as one message each, in order.
            auto* batch = reinterpret_cast<CReportBatch*>(lParam);
            // Each report gets its own entry and order number, and its vehicle fields overwrite
            // those of the one before. A batch with nothing to take leaves no entry.
            for (std::size_t i = 0, n = batch->Take(); i < n; ++i) {
                const CCarInfo& car = batch->At(i);
                s.plate = car.m_strPlate;
                s.carId = car.m_strCarID;
                s.speed = car.m_nSpeed;
                s.order = ++s_order;
                m_seen.push_back(s);
            }
            // Returns here so that the batch itself is not stored as one more message.
            return 0;
        }
        s.order = ++s_order;
        m_seen.push_back(s);
        return 0;
    }

private:
    std::mutex m_mutex;
    std::vector<Seen> m_seen;
};

// The main frame as the link sees it: every window is a recording window.
class CTestHost : public CServerLinkHost {
public:
    // The windows are constructed as plain objects first; their handles are created in the body,
    // after EnsureUi has prepared the user interface. Just the main window gets the link, so it
    // alone can record the state tree texts.
    explicit CTestHost(CSocketManager* link) : main(link) {
        EnsureUi();
        main.CreateTop("main");
        for (auto* w : {&idle, &illegalUse, &antiTheft, &timeArea, &illegalDrive, &fatigue, &fatigueDialog}) w->CreateTop();
    }
    ~CTestHost() override {
        // Handles are destroyed while the window objects are still whole, so messages sent during
        // destruction meet a working WindowProc.
        for (auto& v : views) v.second->DestroyWindow();
        for (auto* w : {&main, &idle, &illegalUse, &antiTheft, &timeArea, &illegalDrive, &fatigue, &fatigueDialog})
            w->DestroyWindow();
    }
    // Creates the view on first use and returns the same one afterwards. The map has no lock, so
    // create a view before the link can look for it from another thread.
    CRecordWnd& View(const std::string& title) {
        auto& slot = views[title];
        if (!slot) {
            slot = std::make_unique<CRecordWnd>();
            slot->CreateTop(title.c_str());
        }
        return *slot;
    }

    HWND GetMainWnd() override { return noMainWindow ? nullptr : main.m_hWnd; }
    HWND FindViewByTitle(const std::string& title) override {
        // The hook runs before the search, so a view that it adds is already found by this call.
        if (onFindView) onFindView(title);
        auto it = views.find(title);
        return it == views.end() ? nullptr : it->second->m_hWnd;
    }
    HWND FindVehicleView(const std::string& title, BOOL* playback) override {
        // The flag is filled in before the title is checked, so the caller gets it even when no
        // view is found.
        if (playback) *playback = vehiclePlayback;
        return title.empty() ? nullptr : FindViewByTitle(title);
    }
    HWND GetAlarmWindow(AlarmWindow which) override {
        // A value outside these cases falls through to the null handle below.
        switch (which) {
        case IdleGrid: return idle.m_hWnd;
        case IllegalUseGrid: return illegalUse.m_hWnd;
        case AntiTheftList: return antiTheft.m_hWnd;
        case TimeAreaGrid: return timeArea.m_hWnd;
        case IllegalDriveGrid: return illegalDrive.m_hWnd;
        case FatigueGrid: return fatigue.m_hWnd;
        case FatigueDialogGrid: return fatigueDialog.m_hWnd;
        }
        return nullptr;
    }
    void* InsertCarInStateTree(const std::string& label, const std::string& classKey) override {
        std::lock_guard<std::mutex> lock(mutex);
        treeCalls.push_back("insert " + label + " " + classKey);
        // The number of calls so far serves as the item handle. The text is added first, so the
        // handle is at least 1 and never looks like a failed insert.
        return reinterpret_cast<void*>(treeCalls.size());
    }
    void* UpdateCarInStateTree(const std::string& newLabel, const std::string& classKey,
                               const std::string& oldLabel) override {
        std::lock_guard<std::mutex> lock(mutex);
        // The text puts the old label first, although the parameters start with the new one.
        treeCalls.push_back("update " + oldLabel + " -> " + newLabel + " " + classKey);
        return reinterpret_cast<void*>(treeCalls.size());
    }
    bool TakesTreeBatches() override { return batches; }
    bool ViewWants(HWND view, const CCarInfo& car) override { return !viewWants || viewWants(view, car); }
    // The item is ignored, so a test ties a mark to its vehicle by its place in treeCalls.
    void SetTreeItemMark(void*, int mark) override {
        std::lock_guard<std::mutex> lock(mutex);
        treeCalls.push_back("mark " + std::to_string(mark));
    }
    void SetMsgAnswered(const std::string& time, const std::string& id) override {
        std::lock_guard<std::mutex> lock(mutex);
        answered.push_back(time + " " + id);
    }
    void AddDriverMessage(const std::string& plate, const std::string& date, const std::string& time, int kind,
                          const std::string& text) override {
        std::lock_guard<std::mutex> lock(mutex);
        driverTexts.push_back(plate + " " + date + " " + time + " " + std::to_string(kind) + " " + text);
    }
    int FatigueGridHasCar(const std::string&) override { return 0; }
    void ShowFatigueDialog() override { ++fatigueShown; }
    void ShowOverSpeedDialog() override { ++overSpeedShown; }
    CSocketManager* GetMainLink() override { return mainLink; }

    CRecordWnd main, idle, illegalUse, antiTheft, timeArea, illegalDrive, fatigue, fatigueDialog;
    std::map<std::string, std::unique_ptr<CRecordWnd>> views;
    // Guards treeCalls, answered and driverTexts. A test that reads them while the link is running
    // has to take it too.
    std::mutex mutex;
    std::vector<std::string> treeCalls;
    bool batches = false;              // new vehicles as batches
    std::function<bool(HWND, const CCarInfo&)> viewWants;  // the views' filters (none: all)
    std::vector<std::string> answered;
    std::vector<std::string> driverTexts;
    std::atomic<int> fatigueShown {0};
    std::atomic<int> overSpeedShown {0};
    CSocketManager* mainLink = nullptr;
    bool noMainWindow = false;
    BOOL vehiclePlayback = FALSE;
    // Runs in every look-up of a view by its title, on the thread that looks (a
    // record's look-ups fall between its table writes and its tree move).
    std::function<void(const std::string&)> onFindView;
};

// Builds record bytes field by field, as the layout tables list them.
class Rec {
public:
    // Text followed by its zero terminator, so an empty string still adds one byte.
    Rec& z(const std::string& text) {
        bytes.insert(bytes.end(), text.begin(), text.end());
        bytes.push_back(0);
        return *this;
    }
    // Text without a terminator: the reader goes by width, so the caller must supply exactly the
    // right number of characters.
    Rec& fixed(const std::string& text) {
        bytes.insert(bytes.end(), text.begin(), text.end());
        return *this;
    }
    Rec& b(int v) {
        // Keeps the low eight bits, so 300 would be stored as 2C.
        bytes.push_back(static_cast<BYTE>(v));
        return *this;
    }
    // High byte first: 300 becomes 01 2C.
    Rec& w(int v) { return b(v >> 8).b(v & 0xFF); }
    // Low byte first, unlike w: 7 becomes 07 00 00 00.
    Rec& dw(unsigned v) { return b(v & 0xFF).b((v >> 8) & 0xFF).b((v >> 16) & 0xFF).b(v >> 24); }
    // A coordinate: degrees, minutes, ten-thousandths of a minute.
    Rec& coord(int deg, int min, int frac) { return b(deg).b(min).b(frac >> 8).b(frac & 0xFF); }
    // 255 degrees cannot occur, so it marks a missing position. It takes four bytes like a real
    // coordinate, and the fields after it keep their places.
    Rec& noCoord() { return b(0xFF).b(0).b(0).b(0); }
    Rec& raw(const std::vector<BYTE>& more) {
        bytes.insert(bytes.end(), more.begin(), more.end());
        return *this;
    }
    // The record as a frame: AA BC, length, command, record.
    std::vector<BYTE> Frame(BYTE command) const {
        // The length counts the command byte as well as the record, high byte first: a record of
        // 299 bytes gives 300, written 01 2C. Two bytes limit the record to 65534. The frame is
        // left in clear.
        std::vector<BYTE> f = {0xAA, 0xBC, static_cast<BYTE>((bytes.size() + 1) >> 8),
                               static_cast<BYTE>((bytes.size() + 1) & 0xFF), command};
        f.insert(f.end(), bytes.begin(), bytes.end());
        return f;
    }
    int size() const { return static_cast<int>(bytes.size()); }
    const BYTE* data() const { return bytes.data(); }
    std::vector<BYTE> bytes;
};

// A 'P' record for one vehicle, items 1 to 29 and optionally the tail.
inline Rec ListRecord(const std::string& id, const std::string& plate, const std::string& state,
                      const std::string& group = "公司A", const std::string& cls = "一队", bool tail = true,
                      int speedLimit = 80, int unauthorized = 0) {
    Rec r;
    r.fixed("20240102").fixed("101010").z(id).coord(31, 14, 1234).coord(121, 28, 5678).w(30).w(90).b(1).dw(7);
    // A state gets a second one appended after a comma, while an empty state stays empty, so both
    // forms can be tested.
    r.coord(31, 14, 1000).coord(121, 28, 2000).z("x").z(state.empty() ? state : state + ",二").z(group).z(plate);
    r.b(1).z(cls).z("13900000000").b(0).b(speedLimit).b(0);
    r.b(1).z("张三").z("1390").z("A1");
    r.z("t1").z("小车").b(1).z("e1").b(1).b(5).z("v5").z("KEY" + id).z("-1");
    // Without the tail the record ends after item 29, and the unauthorized argument then has no
    // effect.
    if (tail) r.coord(31, 14, 1).coord(121, 28, 2).z("t").z("供应商").z("139").b(unauthorized).z("t3").coord(31, 1, 0).coord(121, 1, 0).z("DEV" + id);
    return r;
}

// A main-link 'Q' record, complete.
inline Rec PositionRecord(const std::string& id, const std::string& dateTime, int speed, const std::string& state,
                          bool position = true) {
    Rec r;
    // The date and time must be fourteen digits, as the vehicle ID follows with no separator.
    r.fixed(dateTime).z(id);
    // A missing position blanks this first pair alone; the coordinates further on stay valid.
    if (position) r.coord(31, 15, 0).coord(121, 29, 0);
    else r.noCoord().noCoord();
    r.w(speed).w(45).b(2).dw(9).coord(31, 15, 0).coord(121, 29, 0).z("x").z(state);
    r.b(1).z("e").b(3).coord(31, 15, 0).coord(121, 29, 0).z("W1").z("D1").b(0).b(0).b(0).b(0).z("t3");
    r.coord(31, 2, 0).coord(121, 2, 0);
    return r;
}

