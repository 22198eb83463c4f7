#pragma once
// Where a decoder's finished pictures meet the window system. The renderers do all
// the picture work (conversion, scaling, labels) on surfaces of their own on the
// decode thread; a presenter only answers questions about the caller's window,
// rasterises text, and takes finished pictures over to show them from the user
// interface side. The window layer installs one for the process; with none
// installed, pictures are decoded and captured but shown nowhere.
#include "WinTypes.h"

#include <functional>
#include <string>

class CVideoSurface;

struct VideoTextStyle {
    std::string face;          // GBK face name; empty for the system's default font
    int height = 0;            // pixels; 0 for the font's own
    const void* font = nullptr;  // a font of the window system, used when given
    COLORREF colour = 0xFFFFFF;
    bool opaque = false;
    COLORREF background = 0;
    int maxWidth = 0;  // pixels from x the text may take; 0 for up to the edge
};

class CVideoPresenter {
public:
    virtual ~CVideoPresenter() = default;

    // The window's client size; false when the window is gone.
    virtual bool GetClientSize(void* window, int& width, int& height) = 0;
    virtual bool IsWindowVisible(void* window) = 0;
    // Whether the window system converts and scales YUY2 pictures itself (the first
    // renderer's way); otherwise pictures come converted to DisplayFormat().
    virtual bool CanShowYuy2(void* window) = 0;
    // The pixel format pictures are converted to for the second renderer, one of
    // CVideoSurface's RGB formats.
    virtual int DisplayFormat() = 0;
    // Takes a finished picture (YUY2 at picture size, scaled by the window system; or
    // DisplayFormat() at the window's client size) for showing in the window. Copies
    // what it needs before it returns; never waits for the user interface thread.
    // False when the window is gone or its size no longer matches.
    virtual bool Present(void* window, const CVideoSurface& picture) = 0;
    // A picture drawn in place: surface is made a DisplayFormat() surface of width x
    // height over the buffer the window will show the picture from, to be handed
    // over by PresentBorrowed, which copies nothing. False where the window system
    // lends none: the renderer draws on a surface of its own and Present copies it.
    virtual bool BorrowPicture(void* window, int width, int height, CVideoSurface& surface);
    // Shows the borrowed picture as Present shows a copy (and as Present, false when
    // the window is gone); surface is released either way.
    virtual bool PresentBorrowed(void* window, CVideoSurface& surface);
    // A picture the window system draws itself, on its own thread, when it shows it:
    // draw fills a DisplayFormat() surface of width x height, maybe more than once,
    // maybe never (a newer picture came first), and owns whatever it reads. Nothing
    // is converted or copied on the caller's thread. False where the window system
    // does not take pictures so (the renderer then draws them itself), or when the
    // window is gone.
    virtual bool PresentDrawn(void* window, int width, int height, std::function<void(CVideoSurface&)> draw);
    // Draws one line of GBK text with its top left corner at (x, y) on an Rgb32
    // surface, clipped to it. False when no text can be drawn.
    virtual bool DrawText(CVideoSurface& surface, int x, int y, const std::string& text,
                          const VideoTextStyle& style) = 0;

    // The process's presenter, or null. The installer keeps it alive until it
    // installs another one or null, and does that only with no decoder open.
    static void Install(CVideoPresenter* presenter);
    // Installs presenter unless one is installed already; true when it was.
    static bool InstallIfNone(CVideoPresenter* presenter);
    static CVideoPresenter* Current();
};
