#pragma once
// Local map pictures laid over one fixed rectangle of the picture map: GIF files
// cut into 256 x 256 cells for zoom levels 0 to 6, read once by a loader thread of
// the cache and drawn by the host's OnMemDCDraw handler into the control's layer.
// The loader asks the control for a redraw when it is done.
#include "Sync.h"
#include "WinTypes.h"

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>

class CBitmap;
class CDC;
class CPictureMapWnd;

class CLocalTileCache {
public:
    static constexpr int kTopZoom = 6;
    // The area every host gives: the demo city's pictures.
    static constexpr LONG kLeft = 0x1ACC000, kRight = 0x1AD4000, kTop = 0xD0C000, kBottom = 0xD10000;

    CLocalTileCache();
    // Ends the loader (it stops between two pictures) before the pictures go.
    ~CLocalTileCache();
    CLocalTileCache(const CLocalTileCache&) = delete;
    CLocalTileCache& operator=(const CLocalTileCache&) = delete;

    // Stores the values and starts the loader; returns at once. control may be null.
    void StartLoad(const std::string& folder, int effect, LONG left, LONG right, LONG top, LONG bottom,
                   CPictureMapWnd* control);
    // Draws the cells the layer DC shows; the values are those of OnMemDCDraw.
    void Draw(CDC* pDC, LONG x0, LONG y0, short zoom, short width, short height);
    // The effect flag (1: levels 0 to 3 show the effect pictures); read by the
    // drawing thread, so it is atomic.
    void SetEffect(int effect) { m_effect = effect; }
    int GetEffect() const { return m_effect; }
    // Waits for the loader to end (tests, and owners that want the pictures now).
    void WaitLoaded();

    static std::string NormalName(int zoom, int column, int row);
    static std::string EffectName(int zoom, int column, int row);
    std::size_t PictureCount();
    // The cells the loader visited at a zoom level.
    int CellsTried(int zoom) const { return m_tried[zoom]; }

private:
    void LoaderThread();
    bool LoadPicture(const std::string& subfolder, const std::string& name);

    std::string m_folder;
    std::atomic<int> m_effect{0};
    LONG m_left = 0, m_right = 0, m_top = 0, m_bottom = 0;
    CPictureMapWnd* m_control = nullptr;
    CCriticalSection m_lock;
    std::map<std::string, std::unique_ptr<CBitmap>> m_pictures;
    std::thread m_loader;
    std::atomic<bool> m_stop{false};
    std::array<std::atomic<int>, kTopZoom + 1> m_tried{};
};
