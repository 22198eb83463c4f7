#pragma once
// The layer's own view of the UI thread: starting it, serving sends, and handing a
// message to a window. Included only by the layer's .cpp files.
#include "WinMessages.h"

class CWnd;

namespace uithread {

// Called once the application object exists, on the thread that will run its loop.
void Init();
bool Ready();
// Runs the sends that other threads are waiting on. UI thread only.
void ServePendingSends();
// The window procedure of a live window; FALSE (and no call) for a dead handle.
bool DispatchToWindow(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
// Whether the event loop was asked to end (PostQuitMessage).
bool QuitRequested();
// The main loop has ended on the request: modal loops may run again.
void QuitTaken();
// Handle table: numbers that are never reused, so an old handle never names a new window.
HWND RegisterHandle(CWnd* wnd);
void UnregisterHandle(HWND hWnd);
CWnd* LookupHandle(HWND hWnd);

}  // namespace uithread
