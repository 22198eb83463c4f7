#pragma once
// Sending and posting messages, with the original's meaning on threads:
//  - SendMessage on the UI thread calls the window procedure now. From another
//    thread it waits until the UI thread has run it; it answers 0 when the window
//    is gone (or goes while the send waits) and when the send is cancelled.
//  - The UI thread runs sends from other threads whenever it handles events, in
//    modal loops too, and while it waits in WaitServingSends: a UI thread that
//    waits there for a worker keeps serving that worker's sends, so the two cannot
//    dead-lock. A plain wait (Sleep, CEvent::Wait) serves nothing, as on the
//    original, and a send then simply waits longer.
//  - PostMessage queues; the UI thread handles posted messages in the order they
//    were posted, and drops those whose window is gone. What a posted message owns
//    (PostMessageOwned) is freed after its handler ran, or when it is dropped.
//  - Data a send carries by pointer needs to live only during the call.
#include "Sync.h"
#include "WinMessages.h"

#include <functional>
#include <memory>
#include <thread>

LRESULT SendMessage(HWND hWnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
// Sends with a limit on the wait for the UI thread to take the message up. Nonzero
// with *lpdwResult set when the handler ran; 0 when the window is gone, the send
// was cancelled, or the time ran out before the handler started. A handler that
// has started is always waited for, so data passed by pointer stays in use by one
// thread at a time. fuFlags is accepted and ignored.
LRESULT SendMessageTimeout(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, UINT fuFlags, UINT uTimeout,
                           LRESULT* lpdwResult);
constexpr UINT SMTO_NORMAL = 0x0000;
constexpr UINT SMTO_BLOCK = 0x0001;
constexpr UINT SMTO_ABORTIFHUNG = 0x0002;

BOOL PostMessage(HWND hWnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
// Posts with data the message keeps alive until it has been handled or dropped.
BOOL PostMessageKeep(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, std::shared_ptr<void> keepAlive);
// Posts an object the message owns: the handler finds it in wParam.
template <class T>
BOOL PostMessageOwned(HWND hWnd, UINT message, std::unique_ptr<T> data, LPARAM lParam = 0) {
    T* raw = data.get();
    return PostMessageKeep(hWnd, message, reinterpret_cast<WPARAM>(raw), lParam, std::shared_ptr<T>(std::move(data)));
}

// Queues fn to run on the UI thread among the posted messages, in their order; FALSE
// (and fn dropped) before the UI thread exists. For work that gathers many changes
// behind one wake-up.
BOOL PostToUiThread(std::function<void()> fn);

BOOL IsWindow(HWND hWnd);

// The same id for the same name (ASCII case ignored), in 0xC000..0xFFFF; 0 for an
// empty name.
UINT RegisterWindowMessage(LPCTSTR lpString);

// Releases sends that are waiting to reach a window, or that a thread is waiting
// on; they answer 0 without their handler running. A handler already running is
// not interrupted. Returns the number of sends released.
int CancelPendingSends(HWND hWnd);
int CancelPendingSendsFrom(std::thread::id sender);

// Waits until done() is true or the time runs out (TRUE / FALSE). On the UI
// thread, sends from other threads are served meanwhile; nothing else runs.
BOOL WaitServingSends(const std::function<bool()>& done, DWORD milliseconds);
// The same for an event: WAIT_OBJECT_0 or WAIT_TIMEOUT.
DWORD WaitForEventServingSends(CEvent& event, DWORD milliseconds);

// Runs fn on the UI thread and answers its result: now when called there,
// otherwise as a send does (0 when cancelled). For the window calls a worker makes.
LRESULT RunOnUiThread(const std::function<LRESULT()>& fn);
// The thread that runs the application's event loop.
BOOL IsUiThread();

// Handles every event already waiting (input, posted messages, timers, paints)
// and returns. For waits that must keep the interface alive.
void PumpWaitingMessages();
// The same after waiting for the next event, at most the given time: for waits on
// a reply that comes through the event loop, without sleeping past its arrival.
void WaitAndPumpMessages(DWORD milliseconds);
// Ends the event loop, and every modal loop running in it, with nExitCode.
void PostQuitMessage(int nExitCode);
