#include "Messages.h"

#include "GbkText.h"
#include "Log.h"
#include "WinApp.h"
#include "Wnd.h"
#include "qt/UiThread.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<bool> g_uiReady{false};
std::thread::id g_uiThread;
std::atomic<bool> g_quitRequested{false};

// A send waiting for the UI thread. The state moves Pending -> Running -> Done, or
// Pending -> Cancelled; only the UI thread moves it to Running.
struct SendRecord {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    std::function<LRESULT()> fn;
    std::thread::id sender;
    enum State { Pending, Running, Done, Cancelled };
    std::atomic<int> state{Pending};  // read without the lock while spinning
    LRESULT result = 0;
};

// One lock for the queue of sends and the records' states. Senders wait on
// g_doneCv; a UI thread in WaitServingSends waits on g_uiCv.
std::mutex g_mutex;
std::condition_variable g_doneCv;
std::condition_variable g_uiCv;
std::deque<std::shared_ptr<SendRecord>> g_pending;
std::atomic<int> g_pendingCount{0};  // the queue's length, read without the lock
bool g_wakePosted = false;            // a wake-up event is in Qt's queue
bool g_uiWaiting = false;             // the UI thread sleeps in WaitServingSends

const QEvent::Type kWakeEvent = static_cast<QEvent::Type>(QEvent::User + 101);
const QEvent::Type kPostedEvent = static_cast<QEvent::Type>(QEvent::User + 102);

struct PostedEvent : QEvent {
    PostedEvent() : QEvent(kPostedEvent) {}
    MSG msg{};
    std::shared_ptr<void> keepAlive;
    std::function<void()> fn;  // run instead of a message when set
};

// A wake-up serves the sends that are there and those that come while it serves,
// within a time slice after which the loop handles its other events (paints,
// input) and comes back. It never waits for a send that has not come: what comes
// often (records) is queued, not sent, and a wait for the next send, spinning or
// asleep, cost the interface thread most of its time while a link sent a record at
// a time.
constexpr auto kServeSlice = std::chrono::milliseconds(4);

void ServeSendsWhileTheyCome();

// Receives the posted messages and the wake-ups for sends. Qt delivers events
// posted to one receiver in the order they were posted, which gives the FIFO order.
class Dispatcher : public QObject {
public:
    bool event(QEvent* e) override {
        if (e->type() == kWakeEvent) {
            ServeSendsWhileTheyCome();
            return true;
        }
        if (e->type() == kPostedEvent) {
            auto* pe = static_cast<PostedEvent*>(e);
            if (pe->fn) {
                uithread::ServePendingSends();
                pe->fn();
                return true;
            }
            if (!uithread::LookupHandle(pe->msg.hwnd)) return true;  // the window is gone: dropped
            uithread::ServePendingSends();  // sent messages go before posted ones
            MSG msg = pe->msg;
            CWinApp* app = AfxGetApp();
            const BOOL taken = app ? app->PreTranslateMessage(&msg) : CWnd::WalkPreTranslateTree(nullptr, &msg);
            if (!taken) {
                LRESULT r = 0;
                uithread::DispatchToWindow(msg.hwnd, msg.message, msg.wParam, msg.lParam, &r);
            }
            return true;
        }
        return QObject::event(e);
    }
};
Dispatcher* g_dispatcher = nullptr;

// Handles: a counter that never repeats, so a stale handle can never name a new window.
// Every message and every IsWindow, on any thread, reads the table; windows come
// and go seldom: readers share the lock.
std::shared_mutex g_handleMutex;
std::unordered_map<std::uintptr_t, CWnd*> g_handles;
std::uintptr_t g_nextHandle = 0x10000;
// Moves with every change of the table, under its lock. A thread keeps its last few
// answers with the version they were read at: while the version stands they are
// still true, and the shared lock's counter, written by every reader, stays out of
// the way of two threads that ask many times a second.
std::atomic<std::uint64_t> g_handleVersion{0};

bool Finished(const SendRecord& r) { return r.state == SendRecord::Done || r.state == SendRecord::Cancelled; }

// Queues a send for the UI thread and waits. timeoutMs INFINITE waits until the
// handler ran or the send was released. Returns whether the handler ran.
bool SendAndWait(const std::shared_ptr<SendRecord>& rec, DWORD timeoutMs) {
    if (!g_uiReady) {
        CLog::LogString(0, "CWnd::SendMessage no UI thread to run the message");
        return false;
    }
    rec->sender = std::this_thread::get_id();
    bool wake = false, uiWaiting = false;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_pending.push_back(rec);
        ++g_pendingCount;
        wake = !g_wakePosted;
        g_wakePosted = true;
        uiWaiting = g_uiWaiting;
    }
    if (uiWaiting) g_uiCv.notify_all();
    if (wake) QCoreApplication::postEvent(g_dispatcher, new QEvent(kWakeEvent));

    std::unique_lock<std::mutex> lock(g_mutex);
    if (timeoutMs == INFINITE) {
        g_doneCv.wait(lock, [&] { return Finished(*rec); });
    } else {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        // The limit applies to the wait for the handler to start; once running it is
        // always waited for, so the data it reads stays alive.
        if (!g_doneCv.wait_until(lock, deadline, [&] { return rec->state != SendRecord::Pending; })) {
            for (auto it = g_pending.begin(); it != g_pending.end(); ++it) {
                if (*it == rec) {
                    g_pending.erase(it);
                    --g_pendingCount;
                    break;
                }
            }
            rec->state = SendRecord::Cancelled;
            return false;
        }
        g_doneCv.wait(lock, [&] { return Finished(*rec); });
    }
    return rec->state == SendRecord::Done;
}

void ServeSendsWhileTheyCome() {
    const auto sliceEnd = Clock::now() + kServeSlice;
    for (;;) {
        uithread::ServePendingSends();
        bool more = false, again = false;
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            more = !g_pending.empty();
            // While this runs a wake-up counts as posted, so senders post none; the
            // flag drops only with the queue seen empty under the lock.
            if (!more) g_wakePosted = false;
            else again = Clock::now() >= sliceEnd;
        }
        if (!more) return;
        if (again) {
            // The slice is used up: come back after the loop's other events.
            QCoreApplication::postEvent(g_dispatcher, new QEvent(kWakeEvent));
            return;
        }
    }
}

template <class Pred>
int CancelWhere(Pred pred) {
    int n = 0;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        for (auto it = g_pending.begin(); it != g_pending.end();) {
            if (pred(**it)) {
                (*it)->state = SendRecord::Cancelled;
                (*it)->result = 0;
                it = g_pending.erase(it);
                --g_pendingCount;
                ++n;
            } else {
                ++it;
            }
        }
    }
    if (n) g_doneCv.notify_all();
    return n;
}

std::mutex g_registeredMutex;
std::map<std::string, UINT> g_registered;
UINT g_nextRegistered = 0xC000;

}  // namespace

namespace uithread {

void Init() {
    if (g_uiReady) return;
    g_uiThread = std::this_thread::get_id();
    g_dispatcher = new Dispatcher;
    g_uiReady = true;
}

bool Ready() { return g_uiReady; }

bool QuitRequested() { return g_quitRequested; }

void QuitTaken() { g_quitRequested = false; }

void ServePendingSends() {
    for (;;) {
        std::shared_ptr<SendRecord> rec;
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            if (g_pending.empty()) return;
            rec = g_pending.front();
            g_pending.pop_front();
            --g_pendingCount;
            rec->state = SendRecord::Running;
        }
        LRESULT r = 0;
        if (rec->fn) r = rec->fn();
        else DispatchToWindow(rec->hwnd, rec->message, rec->wParam, rec->lParam, &r);
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            rec->result = r;
            rec->state = SendRecord::Done;
        }
        g_doneCv.notify_all();
    }
}

bool DispatchToWindow(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    CWnd* wnd = LookupHandle(hWnd);
    if (wnd == nullptr) {
        *pResult = 0;
        return false;
    }
    *pResult = AfxDispatchToChain(wnd, hWnd, message, wParam, lParam);
    return true;
}

HWND RegisterHandle(CWnd* wnd) {
    std::lock_guard<std::shared_mutex> lock(g_handleMutex);
    const std::uintptr_t h = g_nextHandle;
    g_nextHandle += 4;
    g_handles[h] = wnd;
    g_handleVersion.fetch_add(1, std::memory_order_release);
    return reinterpret_cast<HWND>(h);
}

void UnregisterHandle(HWND hWnd) {
    std::lock_guard<std::shared_mutex> lock(g_handleMutex);
    g_handles.erase(reinterpret_cast<std::uintptr_t>(hWnd));
    g_handleVersion.fetch_add(1, std::memory_order_release);
}

CWnd* LookupHandle(HWND hWnd) {
    if (hWnd == nullptr) return nullptr;
    const auto h = reinterpret_cast<std::uintptr_t>(hWnd);
    struct Answer {
        std::uintptr_t h = 0;
        std::uint64_t version = ~std::uint64_t{0};
        CWnd* wnd = nullptr;
    };
    // Handles go up by 4: a thread that asks of a few dozen windows over and over (a
    // link's parse thread asks of each open view at every record) finds each in a
    // slot of its own.
    thread_local Answer answers[64];
    Answer& a = answers[(h >> 2) & 63];
    if (a.h == h && a.version == g_handleVersion.load(std::memory_order_acquire)) return a.wnd;
    std::shared_lock<std::shared_mutex> lock(g_handleMutex);
    auto it = g_handles.find(h);
    a.h = h;
    a.version = g_handleVersion.load(std::memory_order_relaxed);  // steady under the lock
    a.wnd = it == g_handles.end() ? nullptr : it->second;
    return a.wnd;
}

}  // namespace uithread

BOOL IsUiThread() { return g_uiReady && std::this_thread::get_id() == g_uiThread; }

BOOL IsWindow(HWND hWnd) { return uithread::LookupHandle(hWnd) != nullptr; }

LRESULT SendMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (IsUiThread()) {
        LRESULT r = 0;
        uithread::DispatchToWindow(hWnd, message, wParam, lParam, &r);
        return r;
    }
    if (!IsWindow(hWnd)) return 0;
    auto rec = std::make_shared<SendRecord>();
    rec->hwnd = hWnd;
    rec->message = message;
    rec->wParam = wParam;
    rec->lParam = lParam;
    return SendAndWait(rec, INFINITE) ? rec->result : 0;
}

LRESULT SendMessageTimeout(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, UINT, UINT uTimeout,
                           LRESULT* lpdwResult) {
    if (IsUiThread()) {
        LRESULT r = 0;
        const bool ran = uithread::DispatchToWindow(hWnd, message, wParam, lParam, &r);
        if (lpdwResult) *lpdwResult = r;
        return ran ? 1 : 0;
    }
    if (!IsWindow(hWnd)) return 0;
    auto rec = std::make_shared<SendRecord>();
    rec->hwnd = hWnd;
    rec->message = message;
    rec->wParam = wParam;
    rec->lParam = lParam;
    if (!SendAndWait(rec, uTimeout)) return 0;
    if (lpdwResult) *lpdwResult = rec->result;
    return 1;
}

LRESULT RunOnUiThread(const std::function<LRESULT()>& fn) {
    if (IsUiThread()) return fn();
    auto rec = std::make_shared<SendRecord>();
    rec->fn = fn;
    return SendAndWait(rec, INFINITE) ? rec->result : 0;
}

BOOL PostMessageKeep(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, std::shared_ptr<void> keepAlive) {
    if (!g_uiReady || !IsWindow(hWnd)) return FALSE;
    auto* e = new PostedEvent;
    e->msg.hwnd = hWnd;
    e->msg.message = message;
    e->msg.wParam = wParam;
    e->msg.lParam = lParam;
    e->msg.time = GetTickCount();
    e->keepAlive = std::move(keepAlive);
    QCoreApplication::postEvent(g_dispatcher, e);
    return TRUE;
}

BOOL PostToUiThread(std::function<void()> fn) {
    if (!g_uiReady || !fn) return FALSE;
    auto* e = new PostedEvent;
    e->fn = std::move(fn);
    QCoreApplication::postEvent(g_dispatcher, e);
    return TRUE;
}

BOOL PostMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return PostMessageKeep(hWnd, message, wParam, lParam, nullptr);
}

int CancelPendingSends(HWND hWnd) {
    return CancelWhere([hWnd](const SendRecord& r) { return r.hwnd == hWnd && !r.fn; });
}

int CancelPendingSendsFrom(std::thread::id sender) {
    return CancelWhere([sender](const SendRecord& r) { return r.sender == sender; });
}

BOOL WaitServingSends(const std::function<bool()>& done, DWORD milliseconds) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    const bool ui = IsUiThread();
    for (;;) {
        if (ui) uithread::ServePendingSends();
        if (done()) return TRUE;
        const auto now = Clock::now();
        if (milliseconds != INFINITE && now >= deadline) return FALSE;
        // done() has no way to wake us, so look again every 2 ms; a new send wakes
        // the UI thread at once.
        auto until = Clock::now() + std::chrono::milliseconds(2);
        if (milliseconds != INFINITE && until > deadline) until = deadline;
        std::unique_lock<std::mutex> lock(g_mutex);
        if (ui) {
            g_uiWaiting = true;
            g_uiCv.wait_until(lock, until, [] { return !g_pending.empty(); });
            g_uiWaiting = false;
        } else {
            g_uiCv.wait_until(lock, until, [] { return false; });
        }
    }
}

DWORD WaitForEventServingSends(CEvent& event, DWORD milliseconds) {
    return WaitServingSends([&event] { return event.Wait(0) == WAIT_OBJECT_0; }, milliseconds) ? WAIT_OBJECT_0
                                                                                                : WAIT_TIMEOUT;
}

UINT RegisterWindowMessage(LPCTSTR lpString) {
    if (lpString == nullptr || *lpString == '\0') return 0;
    const std::string key = gbk::ToUpper(lpString);
    std::lock_guard<std::mutex> lock(g_registeredMutex);
    auto it = g_registered.find(key);
    if (it != g_registered.end()) return it->second;
    if (g_nextRegistered > 0xFFFF) {
        CLog::LogString(0, "RegisterWindowMessage no message ids left");
        return 0;
    }
    const UINT id = g_nextRegistered++;
    g_registered.emplace(key, id);
    return id;
}

void PumpWaitingMessages() {
    if (!IsUiThread()) return;
    uithread::ServePendingSends();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void WaitAndPumpMessages(DWORD milliseconds) {
    if (!IsUiThread()) return;
    // The timer bounds the wait when nothing else comes.
    QTimer bound;
    bound.setSingleShot(true);
    bound.start(static_cast<int>(std::min<DWORD>(milliseconds, 0x7FFFFFFF)));
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    PumpWaitingMessages();
}

void PostQuitMessage(int nExitCode) {
    if (!g_uiReady) return;
    g_quitRequested = true;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [nExitCode] { QCoreApplication::exit(nExitCode); }, Qt::QueuedConnection);
}
