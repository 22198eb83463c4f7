#pragma once
// The second renderer: converts planar pictures in software into the window
// system's pixel format, scales them to the window's client area and draws the
// label, so the window system only has to copy the result.
#include "DecoderBase.h"
#include "Sync.h"
#include "VideoSurface.h"

class CVideoPresenter;

#include <memory>

class CDDrawRenderer {
public:
    CDDrawRenderer();

    BOOL SetUp(void* window, int width, int height);
    // planes, when given, keeps the planes valid: a picture of the window's size is
    // then handed to the window system, which converts it when it shows it.
    void Draw(const BYTE* y, const BYTE* u, const BYTE* v, int yStride, int uvStride, int width, int height,
              std::shared_ptr<const void> planes = nullptr);
    void SetLabel(const DisplayLabel* label, BOOL show, BOOL opaque, const void* font);
    void Release();
    int PictureFormat() const { return m_nFormat; }

private:
    struct Label {
        BOOL show = FALSE;
        BOOL opaque = TRUE;
        char name[16] = {};
        int channel = -1;
        const void* font = nullptr;
    };
    void Recover();
    static void DrawLabel(CVideoPresenter* presenter, CVideoSurface& surface, const Label& label);

    CCriticalSection m_mutex;  // surfaces, sizes and set-up; the label
    CVideoSurface m_windowSurface;  // where the window lends no picture buffer
    CVideoSurface m_borrowed;       // over the buffer lent for the picture being drawn
    int m_nWindowWidth = 0;
    int m_nWindowHeight = 0;
    BOOL m_bSetUp = FALSE;
    void* m_window = nullptr;
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nFormat = 0;

    Label m_label;
};
