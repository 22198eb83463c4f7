#pragma once
// The first renderer: hands YUY2 pictures to a window system that converts and
// scales them itself. With a label on, the picture is converted here so the label
// can be drawn over it.
#include "DecoderBase.h"
#include "Sync.h"
#include "VideoSurface.h"

class CVideoPresenter;

class CDDrawYuy2Renderer {
public:
    static constexpr BYTE kModeFourcc = 2;
    static constexpr BYTE kStateReady = 2;

    // 2 when the window system takes YUY2 pictures for this window, else 0.
    int SetUp(void* window, int width, int height);
    // A packed picture of the set-up size, rows of width x 2 bytes.
    void Draw(const BYTE* yuy2);
    void SetLabel(const DisplayLabel* label, BOOL show, BOOL opaque, const void* font);
    void Release();

private:
    CVideoSurface m_yuy2;
    CVideoSurface m_label;
    BYTE m_mode = 0;
    BYTE m_state = 0;
    void* m_window = nullptr;
    int m_nHeight = 0;
    int m_nWidth = 0;

    CCriticalSection m_labelLock;  // the label is set from the caller's thread
    BOOL m_bShowLabel = FALSE;
    BOOL m_bOpaque = TRUE;
    char m_szName[16] = {};
    int m_nChannel = -1;
    const void* m_pFont = nullptr;
};
