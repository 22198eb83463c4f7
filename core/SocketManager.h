#pragma once
// The client's link to the monitoring server: the receive thread (CSocketLink)
// queues bytes in a ring buffer; a parse thread of the link's own takes them out,
// cuts frames (0xAA 0xBC, big-endian length, payload) and markers out of the
// stream, and hands each payload to the record parser of its command byte. The
// parsers keep the vehicle table and tell the windows through the host (the main
// frame) with sent and posted messages.
//
// Threads and ownership:
//  - The vehicle table, its lookup maps and its records are guarded by the table
//    lock. A parser holds it while it reads a record into the table and lets it go
//    before every SendMessage, so a window handler (on the UI thread) that takes the
//    lock never waits for a parser that waits for it. UI code reads the table under
//    CCarTableLock.
//  - Records are shared: posted messages keep their record alive, so a handler that
//    runs after ClearCarData still holds a valid (if orphaned) record.
//  - The parse thread never waits for the UI thread: everything it hands over goes
//    through its queue (CUiPostQueue), with the data the message points into owned
//    by the queued entry. A window that reads the record gets a copy made at that
//    report; one that shows the vehicle as it is now (a row it repaints) gets the
//    record itself, merged while it waits, and reads it under CCarTableLock. So a
//    UI thread that stops the link from anywhere, in a nested loop of a handler of
//    this very queue included, joins a parse thread that is never blocked on it.
//  - StopLink joins the parse thread and delivers what it queued before it ended.
#include "CarInfo.h"
#include "CarStatusItem.h"
#include "CarTable.h"
#include "CarStatusTable.h"
#include "RecordFieldReader.h"
#include "RingBuffer.h"
#include "ServerLinkHost.h"
#include "SocketLink.h"
#include "Sync.h"
#include "UiPostQueue.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CReportBatch;

constexpr int PARES_BUF_SIZE = 32768;

// Process-wide flags the main frame reads to enable its commands.
extern std::atomic<int> g_bCarListReady;
extern std::atomic<int> g_bCarStatusReady;
// Who asked for the running history transfer: 0 a vehicle window, 1 the playback window.
extern std::atomic<int> g_nHistoryRequester;
// The plate chosen for the playback window.
void SetPlaybackPlate(const std::string& plate);
std::string GetPlaybackPlate();

class CSocketManager : public CSocketLink, public CRecordFieldReader {
public:
    CSocketManager(int historyLink = 0, int ringSize = 10485760);
    ~CSocketManager() override;

    // The main frame's services; null behaves as "no main window".
    void SetHost(CServerLinkHost* host) { m_pHost = host; }
    CServerLinkHost* GetHost() const { return m_pHost; }

    // Reassembly: 1 after a marker, 2 when the link must be dropped (a frame that can
    // never fit), else 0.
    virtual int ProcRcvTCPData(const BYTE* data, int length, int reserved = 0);
    int DispatchRecord(const BYTE* payload, int length);
    void StopLink();
    // As StopLink, but what the link had queued for the windows is dropped: for a
    // transfer that no window waits for any more (its window asked for another or
    // is closing), whose points and end would land in what the window shows next.
    void AbandonLink();
    void ClearCarData();
    int SelectDocView(const std::string& title);

    // The dispatch-status query: one POST to [ServerType] Satatus; the reply's pairs
    // replace m_mapDispatchStatus in one swap. 1 when a reply was read and scanned.
    // Safe on any thread; the frame runs it on a worker so the interface never waits.
    int QueryDispatchStatus();
    // The same with the reply body already fetched (and for tests).
    void ApplyDispatchReply(const std::string& utf8Body);
    std::string GetDispatchStatus(const std::string& carId);
    static BOOL DispatchFeatureOn();

    // The record parsers: 1 processed, 0 dropped (logged).
    int SaveCarLastInfo_0x50(const BYTE* record, int length);
    int SaveCarLastInfo_0x48(const BYTE* record, int length);
    int SaveCarLastInfo_0x49(const BYTE* record, int length);
    int AnalyUpLoadData_0x51(const BYTE* record, int length);
    int AnalyUpLoadData_0x61(const BYTE* record, int length);
    int AnalyBuisnessData_0x52(const BYTE* record, int length);
    int StopAlarm_0x53(const BYTE* record, int length);
    int LawUseAlarm_0x54(const BYTE* record, int length);
    int BugAlarm_0x55(const BYTE* record, int length);
    int TimeAreaAlarm_0x56(const BYTE* record, int length);
    int GPRSMsg_0x5A(const BYTE* record, int length);
    // A text a driver sent from the vehicle: one row of the received-messages list.
    int DriverMsg_0x59(const BYTE* record, int length);
    int ClassNode_0x5E(const BYTE* record, int length);
    int Timetable_0x60(const BYTE* record, int length);

    void CheckOverSpeedAlarm(const CarPtr& car);
    void CheckOverSpeedDialog(const CarPtr& car);
    void CheckFatigue(const CarPtr& car);

    // Table access for the UI thread: hold a CCarTableLock while reading.
    CCriticalSection& GetTableLock() { return m_csTable; }
    CarPtr FindCar(const std::string& carId);
    // Files a record in the vehicle table under its ID, with its plate and (when it has
    // one) its device ID, as a list record does: FALSE, and nothing filed, when the ID
    // is filed already. Hold the table lock (the parse thread's list records take it).
    BOOL FileCar(const CarPtr& car);
    std::size_t GetCarCount();
    // The byte count waiting in the ring buffer (for tests and statistics).
    int GetQueuedBytes() const { return m_ringBuffer.GetDataSize(); }
    BOOL IsParsing() const { return m_bParsing.load() != 0; }
    // Frames handed to the dispatcher since construction (statistics).
    long long GetFrameCount() const { return m_nFrames.load(); }
    // Reassembly dispatches only while parsing is on; the parse thread turns it on.
    // Callers that feed ProcRcvTCPData themselves (tests, tools) turn it on here.
    void SetParsing(BOOL on) { m_bParsing = on ? 1 : 0; }

    // What the parse thread queued for the interface thread (statistics, tests).
    const CUiPostQueue& GetUiQueue() const { return m_uiQueue; }
    // For callers that feed DispatchRecord themselves and wait at the queue's limit
    // as the parse thread does.
    CUiPostQueue& GetUiQueue() { return m_uiQueue; }

    // New vehicles reach a host that takes batches (CServerLinkHost::TakesTreeBatches)
    // this many at a time; 0 hands each over by itself.
    void SetTreeBatchSize(int n) { m_nTreeBatchSize = n; }
    // Queues the new vehicles gathered so far for the trees. The parse thread does it
    // before every record that is not a vehicle record, whenever it runs out of bytes
    // and when it ends; whoever feeds DispatchRecord directly calls it (or StopLink).
    void FlushTreeBatch();

    // The main link's login refused: the server answered its login frame with a
    // refusal (code 0x13) and the link closed itself. Answers the refusal text once
    // (TRUE) and forgets it; a new connection starts without one.
    BOOL TakeLoginRefusal(std::string& text);

    int m_bHistoryLink = 0;
    std::string m_strViewTitle;
    // Whom a history link's transfer is for (g_nHistoryRequester's values), fixed
    // when the link is made: its points and its end go to that window only, however
    // the other window asks meanwhile. -1 follows g_nHistoryRequester.
    int m_nHistoryRequester = -1;
    int HistoryRequester() const { return m_nHistoryRequester >= 0 ? m_nHistoryRequester : g_nHistoryRequester.load(); }

    // Guarded by the table lock.
    std::map<std::string, std::string> m_mapDispatchStatus;  // own lock: m_csDispatch
    std::vector<std::string> m_arrClassPairs;
    CCarTable m_mapCarList;
    // Device ID -> vehicle ID, read from the records of m_mapCarList (FileCar).
    CCarTextIndex m_mapDeviceToCar {m_mapCarList, &CCarInfo::m_strDeviceID};
    std::map<std::string, CarPtr> m_mapOverSpeed;
    std::vector<std::string> m_arrCarID;
    // Read from the records of m_mapCarList: filing a vehicle there files its plate.
    const CIdToPlateView m_mapIdToPlate {m_mapCarList};
    // Plate -> vehicle ID, read from the records of m_mapCarList (FileCar).
    CCarTextIndex m_mapPlateToId {m_mapCarList, &CCarInfo::m_strPlate};
    std::map<std::string, std::string> m_mapClassName;
    std::map<std::string, std::string> m_mapKeyToCar;
    std::map<std::string, std::string> m_mapCarToKey;
    CCarStatusTable m_mapStatusItems;

    // Hand-over fields of the state-tree messages, read by the frame during the send.
    // The parse thread queues the moves (CUiPostQueue); the fields are set on the
    // interface thread right before each message is handled, so they are written and
    // read by that thread only.
    std::string m_strTreeCar;
    std::list<std::string> m_listTreePath;
    std::string m_strTreeState;

    // Views remembered by handle; a gone window simply fails IsWindow.
    HWND m_pMonitorStateView = nullptr;
    HWND m_pCarStateView = nullptr;
    HWND m_pOverSpeedView = nullptr;
    HWND m_pUnauthorizedView = nullptr;
    HWND m_pCarView = nullptr;
    HWND m_pView = nullptr;

    // The multi-vehicle monitoring view's title.
    static constexpr const char* kMultiMonitorTitle = "多选监控";

    // What the illegal-driving page reads of a report, written over the copy it is
    // handed (PostCopy): ID, plate, company and first class, speed, GPS time,
    // night-rule flag and driver entries. The copy's other fields keep their values.
    static void CopyReportFields(const CCarInfo& from, CCarInfo& to);
    // What the over-speed list reads of a report, written over the copy it is handed
    // (WM_OVERSPEED_UPDATE) where no other window needs the whole record: ID, plate,
    // company and first class, state text, device ID, speed, GPS date and time and
    // the driver entries. The copy's other fields hold whatever they held.
    static void CopyOverSpeedFields(const CCarInfo& from, CCarInfo& to);

protected:
    void OnDataReceived(const BYTE* data, int length) override;
    void OnEvent(int code) override;

private:
    void ParseThread();
    // The parse thread, the ring buffer empty: a short nap while bytes keep coming,
    // a sleep until the receive thread brings more once the link has been quiet.
    void WaitForBytes(std::chrono::steady_clock::time_point lastBytes);
    // Ends that sleep (bytes came, or the link stops).
    void WakeParser();
    void JoinParseThread();
    // StopLink and AbandonLink: the threads ended, what was queued for the windows
    // delivered or dropped.
    void EndLink(bool deliverQueued);
    HWND MainWnd() const;
    BOOL MainWndIsWindow() const;
    HWND ViewByTitle(HWND& remembered, const char* title);
    // Hands a window a message through the queue: delivered at once when called on
    // the interface thread (after what waits), else at the queue's next wake-up. KEEP
    // holds what wParam or lParam point into until the handler has run. Nothing for
    // a null or dead window.
    void QueueTo(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, std::shared_ptr<void> keep);
    // As QueueTo, for a window the caller found open.
    void QueueLive(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, std::shared_ptr<void> keep);
    // The record as it stands at this report, for windows that read it: a pooled copy,
    // made once however many windows take it (SNAP holds it for the record's windows).
    const std::shared_ptr<CCarInfo>& Snapshot(const CCarInfo& car, std::shared_ptr<CCarInfo>& snap);
    // A copy from the same ring with FILL's fields only.
    std::shared_ptr<CCarInfo> PartialSnapshot(const CCarInfo& car, void (*fill)(const CCarInfo&, CCarInfo&));
    // A window that shows the vehicle as it is when the message is handled (it reads
    // the record under the table lock): the record itself, one message while one
    // waits; LPARAM, which the newer report's replaces in a message that waits, may
    // carry what the window wants of the report without taking the lock.
    void QueueCurrent(HWND hWnd, UINT message, const CarPtr& car, LPARAM lParam = 0);
    // A posted message that comes after everything queued before it (the end of a
    // transfer after its last point), on the interface thread too.
    void PostBehindQueued(HWND hWnd, UINT message);
    // An alarm window's message with a copy of the record at this alarm.
    void QueueAlarm(HWND hWnd, UINT message, const CCarInfo& car);
    // Runs FN on the interface thread in the queue's order, while the main window
    // stands: the host's calls that belong to that thread.
    void QueueOnUi(std::function<void()> fn);
    struct SnapshotPool;
    std::shared_ptr<SnapshotPool> m_pSnapshotPool;  // parse thread
    void PostCar(HWND hWnd, UINT message, const CarPtr& car);
    // The alarm window, when it is there and wants this report (parse thread).
    HWND WantingAlarmWindow(CServerLinkHost::AlarmWindow which, const CCarInfo& car);
    // Queues a copy of what the illegal-driving page reads of the record as it is now
    // (CopyReportFields): the page is always there and judges the report, not the
    // vehicle's latest state. The copies go in batches (CReportBatch, lParam of the
    // message): a report joins the batch queued last while that one waits.
    void PostCopy(HWND hWnd, UINT message, const CarPtr& car);
    struct BatchPool;
    std::shared_ptr<BatchPool> m_pBatchPool;     // parse thread
    std::shared_ptr<CReportBatch> m_pLastBatch;  // parse thread: the batch queued last
    HWND m_hLastBatchWnd = nullptr;
    UINT m_nLastBatchMessage = 0;
    struct TreeChangePool;
    std::shared_ptr<TreeChangePool> m_pTreeChangePool;  // parse thread
    // On the interface thread: a state-tree message to the main window with its
    // hand-over fields.
    void SendTreeMove(UINT message, const std::string& plate, const std::string& state,
                      const std::list<std::string>& path);
    void CopyDispatchState(CCarInfo& car);
    // Whether the host takes new vehicles in batches and state changes queued.
    bool TakesTreeBatches() const;
    // Files a new vehicle in the trees: into the batch, or one call at a time.
    void FileNewCarInTrees(const CCarInfo& car);
    void OnLoginRefused(const BYTE* record, int length);
    // ProcRcvTCPData's frames and markers; ProcRcvTCPData adds what the link's
    // bounds need to know of each chunk (CLinkWatch).
    int Reassemble(const BYTE* data, int length);
    // The main link's login was answered and its vehicle list came whole: the
    // frame hears of it.
    void OnLinkOpened();
    CCarInfo m_scratch;  // parse thread only: the first position of 'Q' before it is accepted

    CServerLinkHost* m_pHost = nullptr;
    // The table lock has a cache line of its own: the interface thread trying it
    // while a record is read took the line, with the host pointer and the flags the
    // parse thread reads around every record, away from the parse thread at each try.
    alignas(64) CCriticalSection m_csTable;
    alignas(64) CCriticalSection m_csDispatch;
    std::atomic<int> m_bParsing {0};
    std::atomic<long long> m_nFrames {0};
    std::thread m_parseThread;
    std::atomic<bool> m_bParseThreadStored {false};
    std::atomic<bool> m_bParseDone {true};
    std::atomic<bool> m_bHoldParsing {false};  // ClearCarData empties the tables
    std::mutex m_startMutex;                     // starting the parse thread, and the hold
    std::mutex m_bytesMutex;
    std::condition_variable m_bytesCame;
    std::atomic<bool> m_bParserAsleep {false};
    int m_nRestLen = 0;
    std::vector<BYTE> m_szParseBuf;
    std::mutex m_refusalMutex;
    bool m_bRefused = false;       // guarded by m_refusalMutex
    unsigned m_nRefusedConnection = 0;
    std::atomic<unsigned> m_nReportedConnection {0};
    std::string m_strRefusal;
    CRingBuffer m_ringBuffer;
    // The state-tree moves and the records posted to the interface thread, delivered
    // in order behind one wake-up.
    CUiPostQueue m_uiQueue;
    // New vehicles not yet handed over (parse thread only), and the batches queued
    // but not yet filed (the count falls as each batch is freed, filed or dropped).
    int m_nTreeBatchSize = 1000;
    std::unique_ptr<TreeCarBatch> m_pTreeBatch;
    std::shared_ptr<std::atomic<int>> m_pTreeBatchesQueued = std::make_shared<std::atomic<int>>(0);
};

// Holds the vehicle table's lock for a scope on the UI thread.
class CCarTableLock {
public:
    explicit CCarTableLock(CSocketManager& link) : m_lock(link.GetTableLock()) {}

private:
    CAutoLock m_lock;
};
