#pragma once
// One overlay layer of the control: the host draws it (event OnMemDCDraw) into a
// back image that covers the view and half a view around it; the drawing is copied
// to the front image, which the paint shifts and scales over the map until the
// view has moved by a fifth of its size, the level changed or a redraw was asked
// for. The refresh runs on the control's layer refresh thread, the drawing on the
// host's; the front lock keeps them apart, the back lock covers the host's drawing.
#include "Sync.h"
#include "WinTypes.h"

#include <atomic>
#include <functional>
#include <memory>

class CDC;
class CBitmap;
class CMemoryImage;

class CMapLayer {
public:
    static constexpr COLORREF kDefaultTransparent = 0xFFFFFE;
    // (ID, dc, x0, y0, zoom, width, height) as the event carries them; dc is null
    // for a view-object layer.
    using DrawRequest = std::function<void(short, CDC*, LONG, LONG, short, short, short)>;

    CMapLayer();
    ~CMapLayer();
    CMapLayer(const CMapLayer&) = delete;
    CMapLayer& operator=(const CMapLayer&) = delete;

    // The low byte of percent x 255 / 100, as the control always computed it.
    static BYTE AlphaOfPercent(LONG percent) { return BYTE((percent * 255 / 100) & 0xFF); }
    void SetProperty(COLORREF transparent, LONG percent);
    COLORREF TransparentColour() const { return m_transparent; }
    BYTE Alpha() const { return m_alpha; }
    void SetViewObject(LONG object) { m_viewObject = object; }
    LONG ViewObject() const { return m_viewObject; }
    void SetAnimation(bool animation) { m_animation = animation; }
    bool Animation() const { return m_animation; }

    // Makes the images for a view of W x H unless they exist at that size.
    void Resize(int width, int height);
    // One refresh tick; TRUE when the layer changed (the window should repaint).
    bool Refresh(short id, bool force, LONG x, LONG y, int level, bool leftButtonDown, const DrawRequest& draw);
    // Puts the layer over the view DC (W x H) of the view at (x, y, level).
    void Draw(CDC& view, LONG x, LONG y, int level);

    // The counter that paces the redraws of view-object layers; one for the process.
    static std::atomic<int>& AnimationCounter();
    // The layer's last drawing, for tests: the pixel of the front image.
    COLORREF FrontPixel(int x, int y);

private:
    std::atomic<COLORREF> m_transparent{kDefaultTransparent};
    std::atomic<BYTE> m_alpha{255};
    std::atomic<LONG> m_viewObject{0};
    std::atomic<bool> m_animation{false};

    CCriticalSection m_viewObjectLock;
    CCriticalSection m_frontLock;  // front, scratch, last position
    CCriticalSection m_backLock;   // back
    std::unique_ptr<CMemoryImage> m_front, m_scratch, m_back;
    std::atomic<bool> m_created{false};
    int m_width = 0, m_height = 0;
    LONG m_lastX = 0, m_lastY = 0;
    int m_lastLevel = 0;
};
