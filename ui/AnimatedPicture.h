#pragma once
// A static control that shows a picture from a file, a resource or memory. Still
// pictures show as they are; an animated GIF is cut into one small single-image
// GIF per frame, each decoded by the platform's picture loader and composed into
// the control's buffer with its position, delay and disposal method. Frames are
// driven by a window timer on the UI thread, so painting and composing never race.
#include "GdiObjects.h"
#include "Static.h"

#include <cstdint>
#include <memory>
#include <vector>

class CDC;

class CAnimatedPicture : public CStatic {
    DECLARE_DYNAMIC(CAnimatedPicture)

public:
    struct Frame {
        std::unique_ptr<CBitmap> picture;
        int width = 0;
        int height = 0;
        int left = 0;
        int top = 0;
        int delay = -1;  // hundredths of a second; -1 without a graphic control extension
        int disposal = 0;
    };

    CAnimatedPicture();
    ~CAnimatedPicture() override;

    BOOL Create(LPCTSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID = 0xFFFF) override;

    BOOL LoadFromFile(LPCTSTR lpszPath);
    // A picture of the program's resources: "res/<id>.<type>" in the program folder.
    BOOL LoadFromResource(UINT nId, LPCTSTR lpszType);
    BOOL LoadFromMemory(const void* data, std::size_t size);
    // Animated GIF: starts the frames and answers FALSE. Still picture: draws it
    // into the buffer and answers TRUE (FALSE when nothing is loaded).
    BOOL Play();
    void Stop();
    void Clear();

    CSize GetImageSize() const { return CSize(m_width, m_height); }
    int GetFrameCount() const { return static_cast<int>(m_frames.size()); }
    const Frame* GetFrame(int i) const;
    BOOL IsRunning() const { return m_running; }
    BOOL IsGif() const { return m_isGif; }
    int GetCurrentFrame() const { return m_current; }
    void SetBackColor(COLORREF c);
    COLORREF GetBackColor() const { return m_backColor; }
    void SetViewRect(const RECT& rc) { m_viewRect = rc; }
    CRect GetViewRect() const { return m_viewRect; }
    // A pixel of the composed buffer.
    COLORREF GetBufferPixel(int x, int y) const;
    // One timer step of the animation: what the next tick would draw.
    void StepFrame();

    // How long a frame stays: its delay in ms when at least 5 hundredths, 100 ms
    // for shorter or missing delays.
    static UINT FrameWaitMs(int delay);
    // The number of graphic blocks from the parse position; -1 on malformed data.
    static int CountGraphicBlocks(const std::uint8_t* data, std::size_t size, std::size_t offset);

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnDestroy();
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    DECLARE_MESSAGE_MAP()

private:
    BOOL PrepareBuffer(int width, int height);
    BOOL ExtractFrame(Frame& frame);
    void RenderFrame(Frame& f);
    void DisposeFrame(Frame& f);

    CRect m_viewRect;
    int m_width = 0;
    int m_height = 0;
    COLORREF m_backColor = RGB(255, 255, 255);
    int m_current = 0;
    std::vector<std::uint8_t> m_data;
    std::size_t m_offset = 0;
    std::size_t m_globalTable = 0;
    BOOL m_isGif = FALSE;
    BOOL m_running = FALSE;
    BOOL m_ready = FALSE;
    BOOL m_shown = FALSE;  // the current frame is on the buffer
    std::unique_ptr<CDC> m_buffer;
    CBitmap m_bufferBitmap;
    CBitmap* m_oldBitmap = nullptr;
    std::unique_ptr<CBitmap> m_savedArea;
    std::unique_ptr<CBitmap> m_still;
    std::vector<Frame> m_frames;
};
