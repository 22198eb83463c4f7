#pragma once
// Pens, brushes, fonts, bitmaps, regions and icons. An object owns its handle and
// deletes it when it goes, unless the handle was Detach'ed; stock objects and
// system-colour brushes are never deleted. A DC takes what it needs from an object
// when it is selected, so deleting an object never breaks a DC.
#include "Object.h"
#include "GdiTypes.h"
#include "WinMessages.h"

#include <memory>
#include <string>
#include <vector>

class CDC;

class CGdiObject : public CObject {
public:
    CGdiObject() = default;
    ~CGdiObject() override;
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;

    HGDIOBJ m_hObject = nullptr;
    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    operator HGDIOBJ() const { return m_hObject; }
    BOOL Attach(HGDIOBJ hObject);
    HGDIOBJ Detach();
    BOOL DeleteObject();
    BOOL CreateStockObject(int nIndex);

protected:
    // Wrappers handed out by FromHandle own nothing.
    bool m_temporary = false;
    template <class T>
    static T* TemporaryFor(HGDIOBJ h);
};

// The stock objects (WHITE_BRUSH, NULL_PEN, DEFAULT_GUI_FONT ...).
HGDIOBJ GetStockObject(int nIndex);
BOOL DeleteObject(HGDIOBJ hObject);

class CPen : public CGdiObject {
public:
    CPen() = default;
    CPen(int nPenStyle, int nWidth, COLORREF crColor) { CreatePen(nPenStyle, nWidth, crColor); }
    // Widths 0 and 1 draw one pixel; dashed styles apply to one-pixel pens.
    BOOL CreatePen(int nPenStyle, int nWidth, COLORREF crColor);
    static CPen* FromHandle(HPEN hPen);
    operator HPEN() const { return m_hObject; }
};

class CBitmap;

class CBrush : public CGdiObject {
public:
    CBrush() = default;
    explicit CBrush(COLORREF crColor) { CreateSolidBrush(crColor); }
    CBrush(int nIndex, COLORREF crColor) { CreateHatchBrush(nIndex, crColor); }
    BOOL CreateSolidBrush(COLORREF crColor);
    BOOL CreateHatchBrush(int nIndex, COLORREF crColor);
    // Tiles the bitmap (an 8x8 bitmap gives the halftone brush of drag frames).
    BOOL CreatePatternBrush(CBitmap* pBitmap);
    BOOL CreateSysColorBrush(int nIndex);
    // sizeof(LOGBRUSH) when the brush exists; a pattern brush answers BS_PATTERN only.
    int GetLogBrush(LOGBRUSH* pLogBrush) const;
    static CBrush* FromHandle(HBRUSH hBrush);
    operator HBRUSH() const { return m_hObject; }
};

// The face table: the faces the suite names, mapped to installed fonts. Faces are
// GBK ("宋体"); the answer is the installed family's name in UTF-8.
std::string MapFontFace(const std::string& face);

class CFont : public CGdiObject {
public:
    // nHeight < 0: character height in pixels; > 0: cell height; 0: 12-pixel characters.
    BOOL CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight, BYTE bItalic,
                    BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet, BYTE nOutPrecision, BYTE nClipPrecision,
                    BYTE nQuality, BYTE nPitchAndFamily, LPCTSTR lpszFacename);
    BOOL CreateFontIndirect(const LOGFONT* lpLogFont);
    // Tenths of a point at 96 pixels per inch: 90 is 12 pixels.
    BOOL CreatePointFont(int nPointSize, LPCTSTR lpszFaceName, CDC* pDC = nullptr);
    BOOL CreatePointFontIndirect(const LOGFONT* lpLogFont, CDC* pDC = nullptr);
    int GetLogFont(LOGFONT* pLogFont) const;
    static CFont* FromHandle(HFONT hFont);
    operator HFONT() const { return m_hObject; }
};

class CBitmap : public CGdiObject {
public:
    // A 32-bit bitmap, black, for drawing through a memory DC.
    BOOL CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight);
    // nBitCount 1 (bits are rows of bits, WORD-aligned, 1 = white) or 32 (BGRX
    // words); null bits give black.
    BOOL CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitcount, const void* lpBits);
    // A picture from the program folder's "res" folder by numeric id
    // ("res/<id>.bmp", .png, .ico, .gif or .jpg, the first that exists).
    BOOL LoadBitmap(UINT nIDResource);
    // BMP, JPEG, PNG, GIF (first frame) or ICO, by GBK path.
    BOOL LoadFromFile(LPCTSTR lpszPath);
    // The same from bytes in memory.
    BOOL LoadFromMemory(const void* data, std::size_t size);
    int GetBitmap(BITMAP* pBitMap) const;
    CSize GetSize() const;
    // Rows of 24-bit (B, G, R) or 32-bit (B, G, R, 0) pixels, each row padded to
    // 4 bytes; top-down unless bottomUp.
    std::vector<BYTE> GetBits(int bitCount, bool bottomUp) const;
    BOOL SetBits(int bitCount, bool bottomUp, const void* bits, std::size_t size);
    // Writes a 24-bit BMP file.
    BOOL SaveBmp(LPCTSTR lpszPath) const;
    // Writes a JPEG file, quality 1..100.
    BOOL SaveJpeg(LPCTSTR lpszPath, int quality = 85) const;
    static CBitmap* FromHandle(HBITMAP hBitmap);
    operator HBITMAP() const { return m_hObject; }
};

// Every frame of a picture file, by GBK path: a GIF's frames, each composed to the
// full picture, with their delays in milliseconds; one frame for other formats.
// FALSE when the file cannot be read.
BOOL LoadPictureFrames(LPCTSTR lpszPath, std::vector<std::unique_ptr<CBitmap>>& frames, std::vector<int>& delaysMs);

class CRgn : public CGdiObject {
public:
    BOOL CreateRectRgn(int x1, int y1, int x2, int y2);
    BOOL CreateRectRgnIndirect(LPCRECT lpRect);
    BOOL CreateEllipticRgn(int x1, int y1, int x2, int y2);
    BOOL CreateRoundRectRgn(int x1, int y1, int x2, int y2, int x3, int y3);
    BOOL CreatePolygonRgn(const POINT* lpPoints, int nCount, int nMode);
    void SetRectRgn(int x1, int y1, int x2, int y2);
    // RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF, RGN_COPY; answers NULLREGION,
    // SIMPLEREGION, COMPLEXREGION or RGN_ERROR.
    int CombineRgn(const CRgn* pRgn1, const CRgn* pRgn2, int nCombineMode);
    int CopyRgn(const CRgn* pRgnSrc);
    int OffsetRgn(int x, int y);
    int GetRgnBox(LPRECT lpRect) const;
    BOOL PtInRegion(int x, int y) const;
    BOOL RectInRegion(LPCRECT lpRect) const;
    BOOL EqualRgn(const CRgn* pRgn) const;
    static CRgn* FromHandle(HRGN hRgn);
    operator HRGN() const { return m_hObject; }
};

// Icons and cursors.
inline const LPCTSTR IDC_ARROW = reinterpret_cast<LPCTSTR>(32512);
inline const LPCTSTR IDC_IBEAM = reinterpret_cast<LPCTSTR>(32513);
inline const LPCTSTR IDC_WAIT = reinterpret_cast<LPCTSTR>(32514);
inline const LPCTSTR IDC_CROSS = reinterpret_cast<LPCTSTR>(32515);
inline const LPCTSTR IDC_SIZEWE = reinterpret_cast<LPCTSTR>(32644);
inline const LPCTSTR IDC_SIZENS = reinterpret_cast<LPCTSTR>(32645);
inline const LPCTSTR IDC_SIZEALL = reinterpret_cast<LPCTSTR>(32646);
inline const LPCTSTR IDC_NO = reinterpret_cast<LPCTSTR>(32648);
inline const LPCTSTR IDC_HAND = reinterpret_cast<LPCTSTR>(32649);
// A standard cursor (IDC_*); never destroyed.
HCURSOR LoadStandardCursor(LPCTSTR lpszCursorName);
// An icon from a .ico (or any picture) file at the size asked (0: its own size).
HICON LoadIconFromFile(LPCTSTR lpszPath, int cx = 0, int cy = 0);
// An icon from the "res" folder by numeric id ("res/<id>.ico" or .png). Icons of
// one resource at one size are one shared icon, as resource icons are shared: it
// lives as long as the process, and DestroyIcon leaves it alone.
HICON LoadIconResource(UINT nID, int cx = 0, int cy = 0);
// Whether the res folder holds an icon nID (nothing logged when it does not).
BOOL HasIconResource(UINT nID);
BOOL DestroyIcon(HICON hIcon);
// A cursor from monochrome masks (rows of bits, WORD-aligned): AND 1 / XOR 0 is
// transparent, 0/0 black, 0/1 white, 1/1 the screen inverted (drawn black).
HCURSOR CreateCursor(int xHotSpot, int yHotSpot, int nWidth, int nHeight, const void* pvANDPlane,
                     const void* pvXORPlane);
BOOL DestroyCursor(HCURSOR hCursor);
CSize GetIconSize(HICON hIcon);
// How many icons and cursors exist in the process, shared ones included.
long GetLiveIconCount();
