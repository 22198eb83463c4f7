#include "SocketManager.h"

#include "ClientMessages.h"
#include "GbkText.h"
#include "HttpClient.h"
#include "Log.h"
#include "Messages.h"
#include "OrvekApp.h"
#include "RecyclePool.h"
#include "ReportBatch.h"
#include "SnapshotRing.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>

std::atomic<int> g_bCarListReady {0};
std::atomic<int> g_bCarStatusReady {0};
std::atomic<int> g_nHistoryRequester {0};

namespace {

// The link whose parse thread this is, if any.
thread_local const CSocketManager* t_pParsingLink = nullptr;

std::mutex g_plateMutex;
std::string g_strPlaybackPlate;

constexpr int kChunk = 16384;
// Entries the parser may have waiting for the interface thread before it waits.
constexpr std::size_t kUiQueueLimit = 4096;
// The least time between two wake-ups of the interface thread for queued records.
constexpr std::chrono::microseconds kUiWakeGap(1000);
// How long the parse thread naps between looks at an empty ring buffer while bytes
// keep coming, and after how long without any it sleeps until they come (then at
// most kLongestSleep, a bound that no wake-up depends on).
constexpr DWORD kNapMs = 2;
constexpr auto kQuietAfter = std::chrono::milliseconds(10);
constexpr auto kLongestSleep = std::chrono::milliseconds(500);
// The longest payload a frame can carry and still fit the reassembly buffer.
constexpr int kMaxPayload = PARES_BUF_SIZE - 5;

const char* StateText(char digit) {
    switch (digit) {
    case '0': return "维修保养";
    case '1': return "待上车";
    case '2': return "空闲中";
    case '3': return "调度中";
    case '4': return "作业中";
    default: return nullptr;
    }
}

}  // namespace

void SetPlaybackPlate(const std::string& plate) {
    std::lock_guard<std::mutex> lock(g_plateMutex);
    g_strPlaybackPlate = plate;
}

std::string GetPlaybackPlate() {
    std::lock_guard<std::mutex> lock(g_plateMutex);
    return g_strPlaybackPlate;
}

CSocketManager::CSocketManager(int historyLink, int ringSize)
    : m_bHistoryLink(historyLink), m_szParseBuf(PARES_BUF_SIZE, 0), m_ringBuffer(ringSize) {}

CSocketManager::~CSocketManager() {
    StopLink();
    ClearCarData();
    m_ringBuffer.Free();
}

// ---------------------------------------------------------------- host helpers

HWND CSocketManager::MainWnd() const { return m_pHost ? m_pHost->GetMainWnd() : nullptr; }

BOOL CSocketManager::MainWndIsWindow() const {
    HWND h = MainWnd();
    return h && ::IsWindow(h);
}

HWND CSocketManager::ViewByTitle(HWND& remembered, const char* title) {
    if (remembered && ::IsWindow(remembered)) return remembered;
    remembered = m_pHost ? m_pHost->FindViewByTitle(title) : nullptr;
    return remembered;
}

void CSocketManager::QueueTo(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, std::shared_ptr<void> keep) {
    if (!hWnd || !::IsWindow(hWnd)) return;
    QueueLive(hWnd, message, wParam, lParam, std::move(keep));
}

void CSocketManager::QueueLive(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, std::shared_ptr<void> keep) {
    m_uiQueue.Send(CUiPostQueue::Entry {hWnd, message, wParam, lParam, std::move(keep), nullptr});
}

// As many as the queue holds at its limit: a delivery lets go of thousands at once,
// which the parse thread writes over again instead of allocating anew.
struct CSocketManager::SnapshotPool : CSnapshotRing<CCarInfo, 4096> {};

const std::shared_ptr<CCarInfo>& CSocketManager::Snapshot(const CCarInfo& car, std::shared_ptr<CCarInfo>& snap) {
    if (snap) return snap;
    if (!m_pSnapshotPool) m_pSnapshotPool = std::make_shared<SnapshotPool>();
    // Assigned over a copy let go of earlier, which keeps its texts' storage. The
    // parse thread is the record's only writer: read without the table lock.
    snap = m_pSnapshotPool->Take();
    *snap = car;
    return snap;
}

namespace {

bool TakeNewerLParam(CUiPostQueue::Entry& waiting, CUiPostQueue::Entry& incoming) {
    waiting.lParam = incoming.lParam;
    return true;
}

}  // namespace

std::shared_ptr<CCarInfo> CSocketManager::PartialSnapshot(const CCarInfo& car,
                                                          void (*fill)(const CCarInfo&, CCarInfo&)) {
    if (!m_pSnapshotPool) m_pSnapshotPool = std::make_shared<SnapshotPool>();
    std::shared_ptr<CCarInfo> copy = m_pSnapshotPool->Take();
    fill(car, *copy);
    return copy;
}

void CSocketManager::CopyOverSpeedFields(const CCarInfo& from, CCarInfo& to) {
    to.m_strCarID = from.m_strCarID;
    to.m_strPlate = from.m_strPlate;
    to.m_strCompanyName = from.m_strCompanyName;
    to.m_strBranch = from.m_strBranch;
    to.m_strStateText = from.m_strStateText;
    to.m_strDeviceID = from.m_strDeviceID;
    to.m_nSpeed = from.m_nSpeed;
    to.m_strGpsDate = from.m_strGpsDate;
    to.m_strGpsTime = from.m_strGpsTime;
    to.m_arrDriverInfo = from.m_arrDriverInfo;
}

void CSocketManager::QueueCurrent(HWND hWnd, UINT message, const CarPtr& car, LPARAM lParam) {
    if (!hWnd || !car || !::IsWindow(hWnd)) return;
    CUiPostQueue::Entry entry {hWnd, message, reinterpret_cast<WPARAM>(car.get()), lParam, car, nullptr};
    if (IsUiThread()) m_uiQueue.Send(std::move(entry));
    else m_uiQueue.PostMerged(std::move(entry), reinterpret_cast<std::uintptr_t>(car.get()), &TakeNewerLParam);
}

void CSocketManager::PostBehindQueued(HWND hWnd, UINT message) {
    if (hWnd && ::IsWindow(hWnd)) m_uiQueue.Post(CUiPostQueue::Entry {hWnd, message, 0, 0, nullptr, nullptr});
}

void CSocketManager::QueueAlarm(HWND hWnd, UINT message, const CCarInfo& car) {
    if (!hWnd || !::IsWindow(hWnd)) return;
    std::shared_ptr<CCarInfo> snap;
    const std::shared_ptr<CCarInfo>& copy = Snapshot(car, snap);
    QueueTo(hWnd, message, reinterpret_cast<WPARAM>(copy.get()), 0, copy);
}

void CSocketManager::QueueOnUi(std::function<void()> fn) {
    HWND main = MainWnd();
    if (!main || !::IsWindow(main)) return;
    m_uiQueue.Send(CUiPostQueue::Entry {main, 0, 0, 0, nullptr, std::move(fn)});
}

HWND CSocketManager::WantingAlarmWindow(CServerLinkHost::AlarmWindow which, const CCarInfo& car) {
    HWND h = m_pHost ? m_pHost->GetAlarmWindow(which) : nullptr;
    // The parse thread is the only writer of the records: it reads this one unlocked.
    if (!h || !::IsWindow(h) || !m_pHost->AlarmWindowWants(which, car)) return nullptr;
    return h;
}

void CSocketManager::PostCar(HWND hWnd, UINT message, const CarPtr& car) {
    // The handlers read the record as it is when they run: a second post of the
    // same record that finds the first one still waiting adds nothing.
    if (hWnd && ::IsWindow(hWnd))
        m_uiQueue.PostMerged(CUiPostQueue::Entry {hWnd, message, reinterpret_cast<WPARAM>(car.get()), 0, car, nullptr},
                             reinterpret_cast<std::uintptr_t>(car.get()), &CUiPostQueue::KeepWaiting);
}

void CSocketManager::CopyReportFields(const CCarInfo& from, CCarInfo& to) {
    to.m_strCarID = from.m_strCarID;
    to.m_strPlate = from.m_strPlate;
    to.m_strCompanyName = from.m_strCompanyName;
    to.m_strBranch = from.m_strBranch;
    to.m_strGpsTime = from.m_strGpsTime;
    to.m_nSpeed = from.m_nSpeed;
    to.m_byLiveByte = from.m_byLiveByte;
    to.m_arrDriverInfo = from.m_arrDriverInfo;
}

struct CSocketManager::BatchPool : CRecyclePool<CReportBatch, 8> {};

void CSocketManager::PostCopy(HWND hWnd, UINT message, const CarPtr& car) {
    if (!hWnd || !::IsWindow(hWnd)) return;
    // The parse thread is the only writer of the fields copied: read without the
    // table lock.
    auto fill = [&car](CCarInfo& copy) { CopyReportFields(*car, copy); };
    // The batch queued last takes the report while its message waits: the queue
    // holds it still (a batch delivered or dropped is held only here) and the
    // window has not taken it.
    if (m_pLastBatch && m_pLastBatch.use_count() > 1 && m_hLastBatchWnd == hWnd && m_nLastBatchMessage == message &&
        m_pLastBatch->Append(fill))
        return;
    // Batches come back when delivered and are written over by later ones.
    if (!m_pBatchPool) m_pBatchPool = std::make_shared<BatchPool>();
    std::shared_ptr<CReportBatch> batch = m_pBatchPool->Take();
    batch->Reset();
    batch->Append(fill);
    m_pLastBatch = batch;
    m_hLastBatchWnd = hWnd;
    m_nLastBatchMessage = message;
    m_uiQueue.Post(CUiPostQueue::Entry {hWnd, message, 0, reinterpret_cast<LPARAM>(batch.get()), std::move(batch), nullptr});
}

void CSocketManager::SendTreeMove(UINT message, const std::string& plate, const std::string& state,
                                  const std::list<std::string>& path) {
    HWND main = MainWnd();
    if (!main || !::IsWindow(main)) return;
    m_strTreeCar = plate;
    m_strTreeState = state;
    m_listTreePath = path;
    ::SendMessage(main, message, 0, 0);
}

void CSocketManager::FlushTreeBatch() {
    if (!m_pTreeBatch || m_pTreeBatch->empty()) return;
    ++*m_pTreeBatchesQueued;
    std::shared_ptr<TreeCarBatch> batch(m_pTreeBatch.release(), [queued = m_pTreeBatchesQueued](TreeCarBatch* b) {
        delete b;
        --*queued;
    });
    HWND main = MainWnd();
    if (!main || !::IsWindow(main)) return;
    // Through the queue, so the moves and posts queued after it come after it.
    m_uiQueue.Send(CUiPostQueue::Entry {main, WM_TREE_ADD_CARS, 0, reinterpret_cast<LPARAM>(batch.get()), batch, nullptr});
}

// ---------------------------------------------------------------- receiving

void CSocketManager::OnDataReceived(const BYTE* data, int length) {
    // A full queue holds the receive thread back instead of dropping bytes: the
    // socket's own buffers then fill and the server slows down.
    int done = 0;
    while (done < length) {
        done += m_ringBuffer.Write(data + done, static_cast<unsigned>(length - done));
        if (done < length) {
            if (IsStopping()) {
                CLog::LogString(0, "CSocketManager::OnDataReceived link stopped with the queue full");
                return;
            }
            ::Sleep(1);
        }
    }
    WakeParser();
    if (!m_bParseThreadStored.load()) {
        // Decided under a lock of its own, with ClearCarData's hold: emptying the
        // tables holds a new parse thread back (the parsers find vehicles without
        // the table lock), and the bytes wait in the ring for the next that come.
        std::lock_guard<std::mutex> lock(m_startMutex);
        if (!m_bParseThreadStored && !m_bHoldParsing) {
            m_bParsing = 1;
            m_bParseDone = false;
            m_parseThread = std::thread([this] { ParseThread(); });
            m_bParseThreadStored = true;
        }
    }
}

void CSocketManager::OnEvent(int code) {
    // The link has closed: a parse thread asleep for bytes finds that out now.
    WakeParser();
    // Only the long-lived links tell the frame; a temporary history link ends its
    // transfer through the markers, and its close must not make the frame reconnect.
    if (m_bHistoryLink) return;
    HWND h = MainWnd();
    if (!h) return;
    // From the receive thread: let the parse thread first take what arrived before
    // the loss (a refusal of the login, say), so the frame judges the loss knowing
    // all of it. The owner's StopLink turns parsing off and ends the wait at once.
    if (m_bParseThreadStored && t_pParsingLink != this) {
        for (int waited = 0; waited < 3000 && m_bParsing && !m_bParseDone; ++waited) ::Sleep(1);
    }
    // The connection's number goes along: the frame acts only on the loss of the
    // connection its link holds now.
    const unsigned connection = GetConnectionId();
    // One report per connection: a refusal the parse thread reports and the
    // server's close the receive thread sees are the same loss.
    if (connection != 0 && m_nReportedConnection.exchange(connection) == connection) return;
    if (code == EVENT_IDLE) ::PostMessage(h, WM_LINK_TIMEOUT, connection, 0);
    else if (code == EVENT_RESET) ::PostMessage(h, WM_LINK_RESET, connection, Watch().GaveUp() ? LINK_RESET_STALLED : 0);
}

void CSocketManager::ParseThread() {
    t_pParsingLink = this;
    // A busy link queues records for the windows without pause: one wake-up of the
    // interface thread a millisecond carries them all, instead of one for each few
    // records the interface thread took while it kept up.
    m_uiQueue.PaceWakeUps(kUiWakeGap);
    std::vector<BYTE> chunk(kChunk);
    auto lastBytes = std::chrono::steady_clock::now();
    while (m_bParsing && (IsOpen() || m_ringBuffer.GetDataSize() > 0)) {
        // Far ahead of the interface thread the parser waits for it: the queue stays
        // bounded, and the ring buffer and the socket hold the server back meanwhile.
        if (!m_uiQueue.WaitUntilBelow(kUiQueueLimit, [this] { return !m_bParsing; })) continue;
        // Never take more than the reassembly buffer can hold with what it keeps.
        int room = PARES_BUF_SIZE - 1 - m_nRestLen;
        int n = room > 0 ? m_ringBuffer.Read(chunk.data(), static_cast<unsigned>(std::min(kChunk, room))) : 0;
        if (n <= 0) {
            FlushTreeBatch();
            m_uiQueue.WakeUpIfOwed(true);
            if (!IsOpen()) break;
            WaitForBytes(lastBytes);
            continue;
        }
        lastBytes = std::chrono::steady_clock::now();
        int result = ProcRcvTCPData(chunk.data(), n, 0);
        m_uiQueue.WakeUpIfOwed(false);
        if (result != 0) {
            // A marker or a frame that can never complete ends the connection. On a
            // long-lived link that is a loss like any other, reported so the frame
            // connects again: a stream out of step brings such byte pairs up inside
            // records. A temporary link's markers are its normal end (OnEvent).
            CloseSocket();
            OnEvent(EVENT_RESET);
            break;
        }
    }
    FlushTreeBatch();
    m_uiQueue.PaceWakeUps(std::chrono::microseconds(0));
    m_bParseDone = true;
}

void CSocketManager::WaitForBytes(std::chrono::steady_clock::time_point lastBytes) {
    // The receive thread hands bytes over a kilobyte at a time: while they come,
    // naps gather them into chunks. Between a server's rounds the link is quiet for
    // most of the time, and looking every 2 ms cost the parse thread a wake-up for
    // nothing about 450 times a second.
    if (std::chrono::steady_clock::now() - lastBytes < kQuietAfter) {
        ::Sleep(kNapMs);
        return;
    }
    std::unique_lock<std::mutex> lock(m_bytesMutex);
    m_bParserAsleep.store(true, std::memory_order_relaxed);
    // Against the receive thread's write then look (WakeParser): either it sees this
    // thread asleep, or this thread sees its bytes.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (m_ringBuffer.GetDataSize() == 0 && m_bParsing && IsOpen()) m_bytesCame.wait_for(lock, kLongestSleep);
    m_bParserAsleep.store(false, std::memory_order_relaxed);
}

void CSocketManager::WakeParser() {
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (!m_bParserAsleep.load(std::memory_order_relaxed)) return;
    // Taken once the sleeper waits (it holds the lock from before it said so).
    { std::lock_guard<std::mutex> lock(m_bytesMutex); }
    m_bytesCame.notify_one();
}

int CSocketManager::ProcRcvTCPData(const BYTE* data, int length, int) {
    if (!data || length <= 0) return 0;
    // A frame the link gave up waiting for goes, so that the loss marker behind it
    // ends the transfer.
    if (Watch().GaveUp()) m_nRestLen = 0;
    const int kept = m_nRestLen;
    const long long frames = m_nFrames.load(std::memory_order_relaxed);
    const int result = Reassemble(data, length);
    // For the link's bounds: whether the bytes kept begin a frame not yet whole (the
    // one kept before when this chunk consumed nothing), and whether one was finished.
    const BYTE* buf = m_szParseBuf.data();
    const int rest = m_nRestLen;
    const bool open = rest >= 2 && buf[0] == 0xAA && buf[1] == 0xBC && (rest < 4 || rest < 4 + ((buf[2] << 8) | buf[3]));
    if (Watch().ChunkParsed(length, open, rest == kept + length, m_nFrames.load(std::memory_order_relaxed) != frames,
                            CLinkWatch::Now()))
        OnLinkOpened();
    return result;
}

int CSocketManager::Reassemble(const BYTE* data, int length) {
    BYTE* buf = m_szParseBuf.data();
    if (m_nRestLen + length >= PARES_BUF_SIZE) {
        std::memset(buf, 0, PARES_BUF_SIZE);
        m_nRestLen = 0;
        CLog::LogString(0, "CSocketManager::ProcRcvTCPData (nRestLen+nLen)>=PARES_BUF_SIZE");
        return 0;
    }
    std::memcpy(buf + m_nRestLen, data, static_cast<std::size_t>(length));
    const int total = m_nRestLen + length;
    int p = 0;
    auto keepFrom = [&](int from) {
        int rest = total - from;
        if (from > 0 && rest > 0) std::memmove(buf, buf + from, static_cast<std::size_t>(rest));
        m_nRestLen = rest;
        return 0;
    };
    for (;;) {
        if (!MainWnd()) return keepFrom(p);
        int i = p;
        int kind = 0;  // 1 sync, 2 history end, 3 data end, 4 reset
        for (; i + 1 < total; ++i) {
            BYTE a = buf[i], b = buf[i + 1];
            if (a == 0xAA && b == 0xBC) { kind = 1; break; }
            if (a == 0xBA && b == 0xCB) { kind = 2; break; }
            if (a == 0xAB && b == 0xCB) { kind = 3; break; }
            if (a == 0xA7 && b == 0x23) { kind = 4; break; }
        }
        if (kind == 0) {
            // A last byte that may begin a sync pair or a marker stays for the next read.
            BYTE last = buf[total - 1];
            const bool keepLast = last == 0xAA || last == 0xBA || last == 0xAB || last == 0xA7;
            // A frame's first byte alone at the end of a read loses nothing. A stream out
            // of step drops chunk after chunk: counted.
            static const char kLost[] = "CSocketManager::ProcRcvTCPData -1 == CurrPos";
            if (total - p > (keepLast ? 1 : 0) && CLog::CountFlood(0, kLost, {})) CLog::LogString(0, kLost);
            if (keepLast) {
                buf[0] = last;
                std::memset(buf + 1, 0, PARES_BUF_SIZE - 1);
                m_nRestLen = 1;
            } else {
                std::memset(buf, 0, PARES_BUF_SIZE);
                m_nRestLen = 0;
            }
            return 0;
        }
        // The end of a transfer, and a reset that cuts it short, go to the window it is for.
        auto postHistoryEnd = [this] {
            const int requester = HistoryRequester();
            if (requester == 0) {
                SelectDocView(m_strViewTitle);
                if (m_pView && ::IsWindow(m_pView)) PostBehindQueued(m_pView, WM_HISTORY_END);
            } else if (requester == 1) {
                HWND v = m_pHost ? m_pHost->FindViewByTitle("轨迹回放窗口") : nullptr;
                if (v && ::IsWindow(v)) PostBehindQueued(v, WM_HISTORY_END);
            }
        };
        if (kind == 2) {
            m_bParsing = 0;
            postHistoryEnd();
            m_nRestLen = 0;
            return 1;
        }
        if (kind == 3) {
            SelectDocView(m_strViewTitle);
            if (m_pView && ::IsWindow(m_pView)) PostBehindQueued(m_pView, WM_REQUEST_DATA_END);
            m_nRestLen = 0;
            return 1;
        }
        if (kind == 4) {
            m_bParsing = 0;
            // A reset of the track playback window's transfer ends its wait there.
            if (m_bHistoryLink && HistoryRequester() == 1) {
                postHistoryEnd();
            } else {
                SelectDocView(m_strViewTitle);
                if (m_pView && ::IsWindow(m_pView)) PostBehindQueued(m_pView, WM_HISTORY_END);
            }
            m_nRestLen = 0;
            return 1;
        }
        if (total - i < 4) return keepFrom(i);
        int len = (buf[i + 2] << 8) | buf[i + 3];
        if (len > kMaxPayload) {
            // Such a frame can never complete; waiting for it would only lose the
            // frames behind it. The link is dropped and the frame connects again.
            CLog::LogString(0, "CSocketManager::ProcRcvTCPData frame longer than PARES_BUF_SIZE");
            std::memset(buf, 0, PARES_BUF_SIZE);
            m_nRestLen = 0;
            return 2;
        }
        if (i + 4 + len > total) return keepFrom(i);
        if (!m_bParsing) return keepFrom(i);
        if (len > 0) DispatchRecord(buf + i + 4, len);
        p = i + 4 + len;
        if (total - p < 2) return keepFrom(p);
    }
}

int CSocketManager::DispatchRecord(const BYTE* payload, int length) {
    if (!payload || length <= 0) return 1;
    m_nFrames.fetch_add(1, std::memory_order_relaxed);
    Watch().RecordSeen(payload[0]);
    const BYTE* r = payload + 1;
    const int n = length - 1;
    // The vehicles gathered go to the trees before anything that may name them.
    if (payload[0] != 0x50) FlushTreeBatch();
    switch (payload[0]) {
    case 0x13: OnLoginRefused(r, n); break;
    case 0x14: g_bCarListReady = 1; break;
    case 0x48:
        g_bCarStatusReady = 1;
        g_bCarListReady = 1;
        SaveCarLastInfo_0x48(r, n);
        break;
    case 0x49:
        g_bCarStatusReady = 1;
        SaveCarLastInfo_0x49(r, n);
        break;
    case 0x50:
        g_bCarListReady = 0;
        g_bCarStatusReady = 0;
        SaveCarLastInfo_0x50(r, n);
        break;
    case 0x51:
        g_bCarListReady = 1;
        AnalyUpLoadData_0x51(r, n);
        break;
    case 0x52: AnalyBuisnessData_0x52(r, n); break;
    case 0x53: StopAlarm_0x53(r, n); break;
    case 0x54: LawUseAlarm_0x54(r, n); break;
    case 0x55: BugAlarm_0x55(r, n); break;
    case 0x56: TimeAreaAlarm_0x56(r, n); break;
    case 0x59: DriverMsg_0x59(r, n); break;
    case 0x5A: GPRSMsg_0x5A(r, n); break;
    case 0x5E: ClassNode_0x5E(r, n); break;
    case 0x60: Timetable_0x60(r, n); break;
    case 0x61: AnalyUpLoadData_0x61(r, n); break;
    default: break;
    }
    return 1;
}

void CSocketManager::OnLoginRefused(const BYTE* record, int length) {
    // Only a long-lived link logs in; what a temporary link hears is not a login's.
    if (m_bHistoryLink) return;
    // The text runs to its first zero byte, within the record, at most 255 bytes.
    int n = 0;
    while (n < length && n < 255 && record[n] != 0) ++n;
    {
        std::lock_guard<std::mutex> lock(m_refusalMutex);
        m_bRefused = true;
        m_nRefusedConnection = GetConnectionId();
        m_strRefusal.assign(reinterpret_cast<const char*>(record), static_cast<std::size_t>(n));
    }
    CLog::LogString(0, "CSocketManager::OnLoginRefused the server refused the main link's login");
    // Connecting again with what the server refuses would only be refused again: the
    // link ends here, and the frame hears of it as of any lost connection.
    CloseSocket();
    OnEvent(EVENT_RESET);
}

void CSocketManager::OnLinkOpened() {
    // Only the main link logs in; a window that said the link was lost can say now
    // that it is back.
    if (m_bHistoryLink) return;
    HWND h = MainWnd();
    if (h) ::PostMessage(h, WM_LINK_READY, GetConnectionId(), 0);
}

BOOL CSocketManager::TakeLoginRefusal(std::string& text) {
    std::lock_guard<std::mutex> lock(m_refusalMutex);
    if (!m_bRefused || m_nRefusedConnection != GetConnectionId()) return FALSE;
    m_bRefused = false;
    text = m_strRefusal;
    return TRUE;
}

// ---------------------------------------------------------------- lifecycle

void CSocketManager::JoinParseThread() {
    if (!m_bParseThreadStored) return;
    if (std::this_thread::get_id() == m_parseThread.get_id()) return;
    WakeParser();
    // The parse thread hands everything over through its queue and never waits for
    // this thread, but at its queue's limit, which ends as parsing stops: the join
    // cannot wait on a handler further down this stack. A send made for the link by
    // code of the host's is released rather than served, for the same reason.
    const std::thread::id parser = m_parseThread.get_id();
    for (int waited = 0; !WaitServingSends([this] { return m_bParseDone.load(); }, 100); ++waited) {
        CancelPendingSendsFrom(parser);
        if (waited == 50) CLog::LogString(0, "CSocketManager::JoinParseThread the parse thread has not ended in 5 s");
    }
    if (m_parseThread.joinable()) m_parseThread.join();
    m_bParseThreadStored = false;
}

void CSocketManager::StopLink() { EndLink(true); }

void CSocketManager::AbandonLink() { EndLink(false); }

void CSocketManager::EndLink(bool deliverQueued) {
    m_bParsing = 0;
    Stop();
    // The receive thread may have started the parse thread (and turned parsing on)
    // just before it was joined.
    m_bParsing = 0;
    JoinParseThread();
    FlushTreeBatch();
    // What the parser queued before it ended reaches the windows before the caller
    // goes on (a reset that follows counts from it), unless no window waits for it.
    if (deliverQueued) m_uiQueue.Deliver();
    else m_uiQueue.Discard();
    std::memset(m_szParseBuf.data(), 0, PARES_BUF_SIZE);
    m_nRestLen = 0;
    m_pCarStateView = m_pOverSpeedView = m_pUnauthorizedView = m_pCarView = m_pView = nullptr;
    m_ringBuffer.Clear();
}

void CSocketManager::ClearCarData() {
    // The parse thread finds vehicles without the lock, as the tables' only writer:
    // one still working through what arrived before a loss ends before the tables
    // are emptied under it (the owner normally stopped the link already).
    // The receive thread starts no new one meanwhile (see OnDataReceived).
    {
        std::lock_guard<std::mutex> lock(m_startMutex);
        m_bHoldParsing = true;
    }
    if (m_bParseThreadStored && !m_bParseDone && std::this_thread::get_id() != m_parseThread.get_id()) {
        m_bParsing = 0;
        JoinParseThread();
        // What it queued for the windows is of the vehicles that go now.
        m_pTreeBatch.reset();
        m_uiQueue.Discard();
    }
    struct Release {
        std::atomic<bool>& hold;
        ~Release() { hold = false; }
    } release {m_bHoldParsing};
    CAutoLock lock(m_csTable);
    m_arrClassPairs.clear();
    m_arrCarID.clear();
    m_mapCarList.clear();
    m_mapPlateToId.clear();
    m_mapCarToKey.clear();
    m_mapStatusItems.clear();
    m_mapClassName.clear();
    m_mapOverSpeed.clear();
}

int CSocketManager::SelectDocView(const std::string& title) {
    m_pView = nullptr;
    if (!m_pHost) {
        CLog::LogString(0, "CSocketManager::SelectDocView posDocTemplate is NULL");
        return 0;
    }
    BOOL playback = FALSE;
    HWND v = m_pHost->FindVehicleView(title, &playback);
    if (!v) {
        CLog::LogString(0, "CSocketManager::SelectDocView posDocument is NULL");
        return 0;
    }
    m_pView = v;
    if (playback && !m_bHistoryLink) return 0;
    return 1;
}

CarPtr CSocketManager::FindCar(const std::string& carId) {
    CAutoLock lock(m_csTable);
    return m_mapCarList.Get(carId);
}

BOOL CSocketManager::FileCar(const CarPtr& car) {
    if (!car) return FALSE;
    const auto [it, filed] = m_mapCarList.emplace(car->m_strCarID, car);
    if (!filed) return FALSE;
    m_mapPlateToId.File(it);
    if (!car->m_strDeviceID.empty()) m_mapDeviceToCar.File(it);
    return TRUE;
}

std::size_t CSocketManager::GetCarCount() {
    CAutoLock lock(m_csTable);
    return m_mapCarList.size();
}

// ---------------------------------------------------------------- dispatch status

BOOL CSocketManager::DispatchFeatureOn() {
    COrvekApp* app = COrvekApp::GetApp();
    return app && !app->m_strStatus.empty() && app->m_strServerFlag == "1" && !app->m_strBigScreenUrl.empty();
}

void CSocketManager::CopyDispatchState(CCarInfo& car) {
    if (!DispatchFeatureOn()) return;
    CAutoLock lock(m_csDispatch);
    auto it = m_mapDispatchStatus.find(car.m_strCarID);
    if (it != m_mapDispatchStatus.end()) car.SetDispatchText(&CCarInfoDispatch::m_strDispatchState, it->second);
}

std::string CSocketManager::GetDispatchStatus(const std::string& carId) {
    CAutoLock lock(m_csDispatch);
    auto it = m_mapDispatchStatus.find(carId);
    return it == m_mapDispatchStatus.end() ? std::string() : it->second;
}

void CSocketManager::ApplyDispatchReply(const std::string& utf8Body) {
    // Pairs "<8-character ID>" : "<digit>"; only exact pairs count, so a colon
    // elsewhere in the reply can never make an entry out of its neighbours.
    const std::string text = gbk::FromUtf8(utf8Body);
    std::map<std::string, std::string> fresh;
    for (std::size_t colon = text.find(':'); colon != std::string::npos; colon = text.find(':', colon + 1)) {
        std::size_t k = colon;
        while (k > 0 && text[k - 1] == ' ') --k;
        if (k < 10 || text[k - 1] != '"' || text[k - 10] != '"') continue;
        std::string id = text.substr(k - 9, 8);
        if (id.find('"') != std::string::npos) continue;
        std::size_t v = colon + 1;
        while (v < text.size() && text[v] == ' ') ++v;
        if (v + 2 >= text.size() || text[v] != '"' || text[v + 2] != '"') continue;
        if (const char* state = StateText(text[v + 1])) fresh.emplace(id, state);
    }
    CAutoLock lock(m_csDispatch);
    m_mapDispatchStatus.swap(fresh);
}

int CSocketManager::QueryDispatchStatus() {
    COrvekApp* app = COrvekApp::GetApp();
    std::string url = app ? app->m_strStatus : std::string();
    std::string body;
    if (!url.empty()) {
        CHttpClient http;
        http.SetConnectTimeout(5000);
        http.SetSilenceTimeout(10000);
        http.SetTotalTimeout(20000);
        http.SetMaxRedirects(0);
        http.AddHeader("Content-Type:application/json");
        http.AddHeader("Accept:   */*");
        HttpReply reply;
        if (http.Post(url, std::string_view("\0", 1), reply)) body = reply.body;
        else CLog::LogFormat(0, "CSocketManager::QueryDispatchStatus request failed: %s", reply.errorText.c_str());
    }
    if (body.empty()) {
        CAutoLock lock(m_csDispatch);
        m_mapDispatchStatus.clear();
        return 0;
    }
    ApplyDispatchReply(body);
    return 1;
}
