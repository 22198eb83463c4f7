#pragma once
// A drawing context over a 32-bit picture: a window's back buffer (CPaintDC,
// CClientDC, GetDC) or the bitmap selected into a memory DC. Drawing follows the
// original: no antialiasing unless asked, right and bottom edges exclusive, line
// ends excluded, text cells from the top-left, raster operations on pixels.
// Memory DCs and their bitmaps may be used on any thread (one thread at a time per
// DC); window DCs belong to the UI thread.
#include "GdiObjects.h"
#include "WinMessages.h"

#include <memory>
#include <string>
#include <string_view>

class CDrawingStamp;
class CWnd;

using LPSIZE = SIZE*;

class CDC : public CObject {
public:
    CDC();
    ~CDC() override;
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    HDC m_hDC = nullptr;
    HDC GetSafeHdc() const { return m_hDC; }
    operator HDC() const { return m_hDC; }
    static CDC* FromHandle(HDC hDC) { return hDC; }

    // A memory DC: it draws on the bitmap selected into it (nothing before).
    BOOL CreateCompatibleDC(CDC* pDC);
    BOOL DeleteDC();
    // Attaches the DC to a window's back buffer (the layer's own use).
    void AttachToWindow(CWnd* pWnd, bool paint);

    // Selection. Each answers the object selected before.
    CPen* SelectObject(CPen* pPen);
    CBrush* SelectObject(CBrush* pBrush);
    CFont* SelectObject(CFont* pFont);
    CBitmap* SelectObject(CBitmap* pBitmap);
    int SelectObject(CRgn* pRgn);  // as SelectClipRgn
    HGDIOBJ SelectObject(HGDIOBJ hObject);
    CGdiObject* SelectStockObject(int nIndex);
    CPen* GetCurrentPen() const;
    CBrush* GetCurrentBrush() const;
    CFont* GetCurrentFont() const;
    CBitmap* GetCurrentBitmap() const;
    int SaveDC();
    BOOL RestoreDC(int nSavedDC);  // -1: the last saved

    // Attributes.
    COLORREF SetTextColor(COLORREF crColor);
    COLORREF GetTextColor() const;
    COLORREF SetBkColor(COLORREF crColor);
    COLORREF GetBkColor() const;
    int SetBkMode(int nBkMode);
    int GetBkMode() const;
    int SetROP2(int nDrawMode);
    int GetROP2() const;
    int SetStretchBltMode(int nStretchMode);
    int GetStretchBltMode() const;
    int SetPolyFillMode(int nPolyFillMode);
    UINT SetTextAlign(UINT nFlags);
    UINT GetTextAlign() const;
    // Mapping: device = (logical - window origin) * viewport extent / window
    // extent + viewport origin, rounded to the nearest pixel. MM_TEXT is one pixel
    // per unit; the metric and English modes count 0.1 mm, 0.01 mm, 0.01 inch,
    // 0.001 inch and 1/1440 inch with y growing upwards; MM_ISOTROPIC and
    // MM_ANISOTROPIC take the extents given. Every drawing call, text position,
    // font height, clip rectangle and transfer goes through the mapping.
    int SetMapMode(int nMapMode);  // the old mode, 0 for an unknown one
    int GetMapMode() const;
    CPoint SetViewportOrg(int x, int y);
    CPoint SetViewportOrg(POINT point) { return SetViewportOrg(point.x, point.y); }
    CPoint GetViewportOrg() const;
    CPoint OffsetViewportOrg(int nWidth, int nHeight);
    CPoint SetWindowOrg(int x, int y);
    CPoint SetWindowOrg(POINT point) { return SetWindowOrg(point.x, point.y); }
    CPoint GetWindowOrg() const;
    CPoint OffsetWindowOrg(int nWidth, int nHeight);
    // Extents count only in MM_ISOTROPIC and MM_ANISOTROPIC (elsewhere they are
    // left as they are); a zero extent is refused. MM_ISOTROPIC then shrinks one
    // viewport extent so a unit is as long across as down. Each answers the old
    // extent, (0, 0) when refused.
    CSize SetWindowExt(int cx, int cy);
    CSize SetWindowExt(SIZE size) { return SetWindowExt(size.cx, size.cy); }
    CSize GetWindowExt() const;
    CSize SetViewportExt(int cx, int cy);
    CSize SetViewportExt(SIZE size) { return SetViewportExt(size.cx, size.cy); }
    CSize GetViewportExt() const;
    CSize ScaleWindowExt(int xNum, int xDenom, int yNum, int yDenom);
    CSize ScaleViewportExt(int xNum, int xDenom, int yNum, int yDenom);
    CPoint SetBrushOrg(int x, int y);
    // Antialiasing is off, as on the original; callers that want smooth edges ask.
    void SetAntialias(bool on);
    // Also HORZSIZE / VERTSIZE in millimetres, TECHNOLOGY, and for a printer the
    // paper (PHYSICALWIDTH / HEIGHT) and where the printable area starts on it
    // (PHYSICALOFFSETX / Y), in its pixels.
    int GetDeviceCaps(int nIndex) const;
    void LPtoDP(LPPOINT lpPoints, int nCount = 1) const;
    void LPtoDP(LPRECT lpRect) const;
    void LPtoDP(LPSIZE lpSize) const;  // lengths: the extents' sizes, signs dropped
    void DPtoLP(LPPOINT lpPoints, int nCount = 1) const;
    void DPtoLP(LPRECT lpRect) const;
    void DPtoLP(LPSIZE lpSize) const;

    // Clipping; regions are in device units, rectangles in logical ones.
    int SelectClipRgn(CRgn* pRgn, int nMode = RGN_COPY);
    int IntersectClipRect(int x1, int y1, int x2, int y2);
    int IntersectClipRect(LPCRECT lpRect);
    int ExcludeClipRect(int x1, int y1, int x2, int y2);
    int ExcludeClipRect(LPCRECT lpRect);
    int GetClipBox(LPRECT lpRect) const;
    BOOL PtVisible(int x, int y) const;
    BOOL RectVisible(LPCRECT lpRect) const;

    // Lines and shapes, with the current pen and brush.
    CPoint MoveTo(int x, int y);
    CPoint MoveTo(POINT point) { return MoveTo(point.x, point.y); }
    BOOL LineTo(int x, int y);  // the end point is not drawn
    BOOL LineTo(POINT point) { return LineTo(point.x, point.y); }
    CPoint GetCurrentPosition() const;
    BOOL Polyline(const POINT* lpPoints, int nCount);
    BOOL Polygon(const POINT* lpPoints, int nCount);
    BOOL Rectangle(int x1, int y1, int x2, int y2);
    BOOL Rectangle(LPCRECT lpRect);
    BOOL RoundRect(int x1, int y1, int x2, int y2, int x3, int y3);
    BOOL Ellipse(int x1, int y1, int x2, int y2);
    BOOL Ellipse(LPCRECT lpRect);
    BOOL Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    BOOL Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    BOOL Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    COLORREF SetPixel(int x, int y, COLORREF crColor);
    COLORREF SetPixel(POINT point, COLORREF crColor) { return SetPixel(point.x, point.y, crColor); }
    COLORREF GetPixel(int x, int y) const;  // CLR_INVALID outside the picture or the clip
    COLORREF GetPixel(POINT point) const { return GetPixel(point.x, point.y); }

    // Fills and frames.
    void FillRect(LPCRECT lpRect, CBrush* pBrush);
    void FillSolidRect(LPCRECT lpRect, COLORREF clr);  // also sets the background colour
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF clr);
    void FrameRect(LPCRECT lpRect, CBrush* pBrush);
    BOOL FillRgn(CRgn* pRgn, CBrush* pBrush);
    BOOL FrameRgn(CRgn* pRgn, CBrush* pBrush, int nWidth, int nHeight);
    void InvertRect(LPCRECT lpRect);
    BOOL InvertRgn(CRgn* pRgn);
    void Draw3dRect(LPCRECT lpRect, COLORREF clrTopLeft, COLORREF clrBottomRight);
    void Draw3dRect(int x, int y, int cx, int cy, COLORREF clrTopLeft, COLORREF clrBottomRight);
    BOOL DrawEdge(LPRECT lpRect, UINT nEdge, UINT nFlags);
    void DrawFocusRect(LPCRECT lpRect);  // XOR: drawing it twice removes it
    // Rectangles filled from one colour to the other (GRADIENT_FILL_RECT_H / _V).
    BOOL GradientFill(const TRIVERTEX* pVertices, DWORD nVertices, const void* pMesh, DWORD nMeshElements,
                      DWORD dwMode);

    // Text, GBK.
    BOOL TextOut(int x, int y, std::string_view text);
    // Answers the text's height (for DT_VCENTER / DT_BOTTOM the offset of its
    // bottom from the top of the rectangle); with DT_CALCRECT measures into
    // lpRect without drawing.
    int DrawText(std::string_view text, LPRECT lpRect, UINT nFormat);
    int DrawText(std::string_view text, int nCount, LPRECT lpRect, UINT nFormat);
    CSize GetTextExtent(std::string_view text) const;
    CSize GetTextExtent(LPCTSTR lpszString, int nCount) const;
    BOOL GetTextMetrics(TEXTMETRIC* lpMetrics) const;
    BOOL ExtTextOut(int x, int y, UINT nOptions, LPCRECT lpRect, std::string_view text);

    // Block transfers. lpRect-free forms take the source from (xSrc, ySrc).
    BOOL BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, DWORD dwRop);
    BOOL StretchBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, int nSrcWidth,
                    int nSrcHeight, DWORD dwRop);
    BOOL PatBlt(int x, int y, int nWidth, int nHeight, DWORD dwRop);
    // Copies all but the pixels of the key colour, stretching by nearest neighbour.
    BOOL TransparentBlt(int xDest, int yDest, int nDestWidth, int nDestHeight, CDC* pSrcDC, int xSrc, int ySrc,
                        int nSrcWidth, int nSrcHeight, UINT clrTransparent);
    // Constant alpha, and per-pixel alpha with AC_SRC_ALPHA (premultiplied source).
    BOOL AlphaBlend(int xDest, int yDest, int nDestWidth, int nDestHeight, CDC* pSrcDC, int xSrc, int ySrc,
                    int nSrcWidth, int nSrcHeight, BLENDFUNCTION blend);
    BOOL DrawIcon(int x, int y, HICON hIcon);
    BOOL DrawIcon(POINT point, HICON hIcon) { return DrawIcon(point.x, point.y, hIcon); }
    BOOL DrawIconEx(int x, int y, HICON hIcon, int cx, int cy);
    // Draws a bitmap at a position, scaled to (cx, cy) when they are not 0.
    BOOL DrawBitmap(int x, int y, CBitmap* pBitmap, int cx = 0, int cy = 0);
    // Puts a stamp's pixels with its top-left at (x, y), through the clip. FALSE
    // where the mapping scales (a stamp is device pixels) or the DC has no 32-bit
    // picture.
    BOOL DrawStamp(const CDrawingStamp& stamp, int x, int y);

    struct Impl;
    Impl* LayerImpl() const { return m_pImpl.get(); }

protected:
    std::unique_ptr<Impl> m_pImpl;
};

// Dialog units: the base units of a dialog font (average width of the 52 Latin
// letters, rounded; the font's cell height), and a rectangle in dialog units
// turned into pixels (x * baseX / 4, y * baseY / 8, rounded as MulDiv rounds).
CSize GetDialogBaseUnits(CFont* pFont);
void MapDialogRect(CSize baseUnits, LPRECT lpRect);
int MulDiv(int nNumber, int nNumerator, int nDenominator);

// The handle forms of the mapping calls; the Ex forms hand back the old value
// when asked.
int SetMapMode(HDC hDC, int nMapMode);
int GetMapMode(HDC hDC);
BOOL SetWindowExtEx(HDC hDC, int cx, int cy, LPSIZE lpOld);
BOOL SetViewportExtEx(HDC hDC, int cx, int cy, LPSIZE lpOld);
BOOL SetWindowOrgEx(HDC hDC, int x, int y, LPPOINT lpOld);
BOOL SetViewportOrgEx(HDC hDC, int x, int y, LPPOINT lpOld);
BOOL GetWindowExtEx(HDC hDC, LPSIZE lpSize);
BOOL GetViewportExtEx(HDC hDC, LPSIZE lpSize);
BOOL LPtoDP(HDC hDC, LPPOINT lpPoints, int nCount);
BOOL DPtoLP(HDC hDC, LPPOINT lpPoints, int nCount);

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
};

// The DC of a WM_PAINT handler: clipped to what needs painting. Creating it
// erases the background first when that was asked for (WM_ERASEBKGND).
class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* pWnd);
    ~CPaintDC() override;
    PAINTSTRUCT m_ps{};
    HWND m_hWnd = nullptr;
};

// A DC on a window's client area outside painting; what it draws shows at the
// repaint it asks for when it goes.
class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* pWnd);
    HWND m_hWnd = nullptr;
};

class CWindowDC : public CDC {
public:
    explicit CWindowDC(CWnd* pWnd);
    HWND m_hWnd = nullptr;
};
