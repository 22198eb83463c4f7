#pragma once
// The picture-map control, both editions from this one source: TavlinVer2 with the
// geo drawing tools and Tavlin (built with TAVLIN_FIRST_EDITION) without them but
// with the array forms of the offset correction. Each edition is a shared library
// of its own with its own dispatch table, events, version text and tile request
// path. The control paints tiles, a tint and ten overlay layers through memory
// buffers, asks its host to draw the layers from a refresh thread every 80 ms, pans
// and zooms with the mouse, and answers the coordinate, offset, place and export
// members of its interface.
#include "GeoToolHost.h"
#include "InvalidationList.h"
#include "MapPanner.h"
#include "MapView.h"
#include "OleControl.h"
#include "Sync.h"
#include "TileMapSettings.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CDC;
class CBitmap;
class CGeoLabelEdit;
class CGeoToolManager;
class CMapLayer;
class CMemoryImage;
class CTavlinArt;
class CTileManager;

#ifdef TAVLIN_FIRST_EDITION
constexpr bool kTavlinFirstEdition = true;
#else
constexpr bool kTavlinFirstEdition = false;
#endif

class CTavlinVer2Ctrl : public COleControl, private CGeoToolHost {
public:
    static constexpr int kMaxLayers = 10;
    static constexpr int kRefreshMs = 80;
    static const char* ClassId();
    static const char* VersionText();

    CTavlinVer2Ctrl();
    ~CTavlinVer2Ctrl() override;
    // The control's one property page, made by this library.
    std::vector<std::string> GetPropPageIDs() const override;
    // Controls of this library alive now, for its DllCanUnloadNow.
    static std::atomic<int> s_nLive;

    // The interface (dispatch ids in the constructor).
    short Init(LONG x, LONG y, short zoom);
    void Move(short dx, short dy) override;
    void ZoomIn();
    void ZoomOut();
    double getCenterLng();
    double getCenterLat();
    LONG getCenterX();
    LONG getCenterY();
    LONG getXbyLng(double lng) override;
    LONG getYbyLat(double lat) override;
    void InitMap(double lng, double lat, short zoom);
    double getLngbyX(LONG x) override;
    double getLatbyY(LONG y) override;
    void setCenter(double lng, double lat);
    void setZoom(short zoom);
    short getViewXbyLng(double lng);
    short getViewYbyLat(double lat);
    LONG getDistance(double lng1, double lat1, double lng2, double lat2);
    void setCacheDir(LPCTSTR path);
    double getLngbyViewX(short x) override;
    double getLatbyViewY(short y) override;
    void AddProxy(LPCTSTR host, short port);
    BOOL EncryptGPSArray(double* src, double* dst, short count);
    BOOL DecryptGPSArray(double* src, double* dst, short count);
    void InvalidateMapRect(short x, short y, short width, short height);
    void InvalidateMap();
    void setLayerProperty(LONG layer, LONG colour, LONG percent);
    void setTransPercent(LONG colour, LONG percent);
    std::string getGisInfo(double lng, double lat, LONG id);
    void setLayerCount(LONG count);
    void setDisplayMode(short colour);
    void setFlashLayer(short layer, LONG view);
    void setAnimationMode(short animation);
    short getZoom() override;
    void SaveBMP(LONG x1, LONG y1, LONG x2, LONG y2, short zoom);
    std::string getVersion();
    short EncryptGPSUseCache(double* lng, double* lat);
    short SaveGeoInfo(LPCTSTR path);
    short LoadGeoInfo(LPCTSTR path);
    short SaveMapAsBMP(LPCTSTR path);
    void CleanGeo();
    void setToolFlag(short flags);

    // One tick of the layer refresh thread.
    void RefreshLayers();
    // The layer count and a layer, for tests through the factory.
    int LayerCount() const { return m_layerCount; }
    CInvalidationList& Invalidations() { return m_invalidations; }

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnDestroy();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
    afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
    DECLARE_MESSAGE_MAP()

private:
    struct ViewState {
        LONG x = 0, y = 0;
        int zoom = 0, width = 0, height = 0;
    };
    // The view as the refresh thread sees it, published after every change.
    void Publish();
    ViewState Snapshot();
    void FireMapMove();
    void FireMapZoom();
    void Repaint() override;
    void StopThreads();
    void RefreshThread();
    void FireMemDCDraw(short id, CDC* dc, LONG x0, LONG y0, short zoom, short width, short height);
    void CreateBuffers(int width, int height);
    void DrawMap(CDC& view, int width, int height);
    void DrawFallback(CDC& view, int width, int height);
    void DrawLayers(CDC& view, int width, int height);
    void DrawScaleBar(CDC& dc, int x, int y);
    void DrawAttribution(CDC& dc, int width, int height);
    static void DrawText(CDC& dc, int x, int y, const std::string& text, COLORREF colour, int height,
                         COLORREF background, int bkMode);
    bool InAttribution(int x, int y) const;
    void ApplyOffset(int sign, const double* src, double* dst, int count);
    short SaveGeoResult(BOOL ok, const char* what);

    // CGeoToolHost.
    void RepaintRect(const RECT& rect) override;
    POINT MousePosition() override;
    SIZE ViewSize() override;
    void SetHandCursor() override;
    std::string LabelEditText() override;
    void SetLabelEditText(const std::string& text) override;
    void ShowLabelEdit(int x, int y, int width, int height) override;
    void HideLabelEdit() override;
    void FocusLabelEdit() override;
    BOOL ChooseFile(BOOL open, const char* filter, std::string& path) override;
    BOOL AskToClean(const char* question) override;
    BOOL SaveWindowAsBMP(const std::string& path) override;
    CGeoLabelEdit* LabelEdit();

    CTileMapSettings m_settings;
    CMapView m_view;
    std::mutex m_viewMutex;
    ViewState m_published;
    CMapPanner m_panner;
    std::atomic<bool> m_leftDown{false};

    std::array<std::unique_ptr<CMapLayer>, kMaxLayers> m_layers;
    std::atomic<int> m_layerCount{0};
    CInvalidationList m_invalidations;
    std::atomic<int> m_displayMode{1};
    std::string m_baseUrl;

    std::unique_ptr<CTileManager> m_tiles;
    std::unique_ptr<CTavlinArt> m_art;
    std::unique_ptr<CGeoToolManager> m_geo;
    std::unique_ptr<CGeoLabelEdit> m_labelEdit;
    std::string m_labelText;  // while the edit window does not exist

    std::unique_ptr<CMemoryImage> m_map, m_viewBuffer, m_tint;
    std::atomic<bool> m_stale{true};
    std::atomic<bool> m_tilesChanged{true};
    bool m_mapFilled = false;  // the map buffer holds tiles drawn since it was made
    int m_mapLevel = 0, m_mapMode = -1;
    LONG m_mapX = 0, m_mapY = 0;
    COLORREF m_tintColour = 0xFFFFFF;
    BYTE m_tintAlpha = 0;

    std::thread m_refresh;
    std::mutex m_refreshMutex;
    std::condition_variable m_refreshWake;
    bool m_stopping = false;
    bool m_started = false;
};
