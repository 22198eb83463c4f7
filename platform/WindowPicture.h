#pragma once
// Pictures shown in a window's client area from any thread, the way a video overlay
// shows them: a worker hands a finished picture over and goes on; the UI thread
// copies the newest one into the window's back buffer, scaled to the client area,
// and shows it. A picture not yet shown is replaced by a newer one, so a busy UI
// thread drops pictures instead of queueing them.
//
// Workers never wait for the UI thread here: the size and visibility they read are
// the ones the UI thread last recorded for the window.
#include "WinMessages.h"

#include <functional>

// The client size of a window and whether it is visible, on any thread. On the UI
// thread the answer is current. On another thread it is what the UI thread last
// recorded; the first question about a window asks the UI thread to start
// recording and answers FALSE, as does a window that is gone.
BOOL GetWindowPictureArea(HWND hWnd, int* width, int* height, BOOL* visible);

// Hands a picture over for showing in the window's client area, scaled to it by
// nearest pixels. bitCount: 32 (B, G, R, unused), 24 (B, G, R), 16 (5-6-5) or 15
// (5-5-5, the top bit unused); rows top first, pitch bytes apart. The bits are
// copied before the call returns. FALSE when the window is gone or the picture is
// not one of these.
BOOL ShowWindowPicture(HWND hWnd, const void* bits, int width, int height, int pitch, int bitCount);

// A 32-bit picture drawn in place: the layer lends the buffer the window's next
// picture will be shown from (the one a picture shown or replaced earlier left
// free, when it is of this size), the caller draws into it (B, G, R and a fourth
// byte of 255; rows top first, *pitch bytes apart) and hands it over with
// ShowBorrowedWindowPicture, or gives it back with ReturnWindowPicture. Nothing is
// copied between the caller's picture and the window's. *loan names the buffer
// until then; one window may lend several. FALSE when the window is gone or the
// size cannot be shown.
BOOL BorrowWindowPicture(HWND hWnd, int width, int height, void** bits, int* pitch, void** loan);
// Shows a borrowed picture as ShowWindowPicture shows a copy; the loan ends either
// way. FALSE when the window is gone.
BOOL ShowBorrowedWindowPicture(HWND hWnd, void* loan);
void ReturnWindowPicture(void* loan);

// A 32-bit picture of width x height that the UI thread draws itself when it shows
// it, so that the caller's thread neither converts nor copies it: draw fills the
// pixels it is given (B, G, R and a fourth byte of 255; rows top first, pitch bytes
// apart), on the UI thread. Where the picture is of the client area's size and the
// whole client area is painted, that is straight into the window's pixels on their
// way to the screen (its part of the top-level window's backing store). Otherwise
// (a window partly covered or partly exposed, another size, a screen whose pixels
// are not 32-bit, something that draws on the window's back buffer or reads it) the
// picture is drawn into a buffer that becomes the back buffer, as a copy handed to
// ShowWindowPicture does, and is shown from there. draw may run more than once for
// one picture (the window exposed anew) or never (a newer picture came first), and
// may be destroyed on either thread: it owns whatever it reads. A picture not yet
// shown is replaced as ShowWindowPicture's are. FALSE when the window is gone, the
// size cannot be shown, or the layer is told to take no such pictures.
using WindowPictureDraw = std::function<void(void* bits, int pitch, int width, int height)>;
BOOL ShowDrawnWindowPicture(HWND hWnd, int width, int height, WindowPictureDraw draw);
// Whether ShowDrawnWindowPicture takes pictures (the default); off, callers draw
// their pictures themselves and hand them over (comparisons of the two ways).
void SetWindowPicturesDrawnInPlace(bool on);

// Statistics of a window's pictures: how many were handed over, how many the UI
// thread took to draw (the rest were replaced by newer ones first) and how many
// times a drawn picture was drawn straight to the screen. FALSE for a window that
// was never given a picture.
BOOL GetWindowPictureCounts(HWND hWnd, long long* handed, long long* shown, long long* inPlace = nullptr);

// Whether the window system runs in this process (AfxWinInit was called): without
// it there is no window to show a picture in and no font to draw text with.
BOOL IsWindowSystemRunning();
