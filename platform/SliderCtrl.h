#pragma once
// A slider (track bar) drawn by the layer, so that a program can draw its parts
// itself through custom drawing: at each paint the parent gets NM_CUSTOMDRAW with
// CDDS_PREPAINT; when that answers CDRF_NOTIFYITEMDRAW, each part follows as
// CDDS_ITEMPREPAINT with dwItemSpec TBCD_TICS, TBCD_CHANNEL, TBCD_THUMB (in that
// order, the thumb on top), and CDRF_SKIPDEFAULT leaves the part undrawn. The
// notification is reflected to the slider's own map first.
//
// The user moves the thumb with the mouse (drag, or a click beside the thumb for
// a page) and the keys; every move is reported to the parent as WM_HSCROLL (or
// WM_VSCROLL for TBS_VERT) with the TB_ code, the slider's handle in lParam, and
// the position in the high word for TB_THUMBTRACK and TB_THUMBPOSITION.
// Positions set by the program send nothing.
#include "CtrlStyles.h"
#include "CustomDraw.h"
#include "Wnd.h"

#include <vector>

constexpr DWORD TBS_AUTOTICKS = 0x0001;
constexpr DWORD TBS_VERT = 0x0002;
constexpr DWORD TBS_HORZ = 0x0000;
constexpr DWORD TBS_TOP = 0x0004;
constexpr DWORD TBS_BOTTOM = 0x0000;
constexpr DWORD TBS_LEFT = 0x0004;
constexpr DWORD TBS_RIGHT = 0x0000;
constexpr DWORD TBS_BOTH = 0x0008;
constexpr DWORD TBS_NOTICKS = 0x0010;
constexpr DWORD TBS_ENABLESELRANGE = 0x0020;
constexpr DWORD TBS_FIXEDLENGTH = 0x0040;
constexpr DWORD TBS_NOTHUMB = 0x0080;

constexpr UINT TBM_GETPOS = WM_USER;
constexpr UINT TBM_GETRANGEMIN = WM_USER + 1;
constexpr UINT TBM_GETRANGEMAX = WM_USER + 2;
constexpr UINT TBM_SETTIC = WM_USER + 4;
constexpr UINT TBM_SETPOS = WM_USER + 5;
constexpr UINT TBM_SETRANGE = WM_USER + 6;
constexpr UINT TBM_SETRANGEMIN = WM_USER + 7;
constexpr UINT TBM_SETRANGEMAX = WM_USER + 8;
constexpr UINT TBM_CLEARTICS = WM_USER + 9;
constexpr UINT TBM_SETSEL = WM_USER + 10;
constexpr UINT TBM_GETNUMTICS = WM_USER + 16;
constexpr UINT TBM_GETSELSTART = WM_USER + 17;
constexpr UINT TBM_GETSELEND = WM_USER + 18;
constexpr UINT TBM_CLEARSEL = WM_USER + 19;
constexpr UINT TBM_SETTICFREQ = WM_USER + 20;
constexpr UINT TBM_SETPAGESIZE = WM_USER + 21;
constexpr UINT TBM_GETPAGESIZE = WM_USER + 22;
constexpr UINT TBM_SETLINESIZE = WM_USER + 23;
constexpr UINT TBM_GETLINESIZE = WM_USER + 24;
constexpr UINT TBM_GETTHUMBRECT = WM_USER + 25;
constexpr UINT TBM_GETCHANNELRECT = WM_USER + 26;
constexpr UINT TBM_SETTHUMBLENGTH = WM_USER + 27;
constexpr UINT TBM_GETTHUMBLENGTH = WM_USER + 28;

constexpr UINT TB_LINEUP = 0;
constexpr UINT TB_LINEDOWN = 1;
constexpr UINT TB_PAGEUP = 2;
constexpr UINT TB_PAGEDOWN = 3;
constexpr UINT TB_THUMBPOSITION = 4;
constexpr UINT TB_THUMBTRACK = 5;
constexpr UINT TB_TOP = 6;
constexpr UINT TB_BOTTOM = 7;
constexpr UINT TB_ENDTRACK = 8;

constexpr std::uintptr_t TBCD_TICS = 0x0001;
constexpr std::uintptr_t TBCD_THUMB = 0x0002;
constexpr std::uintptr_t TBCD_CHANNEL = 0x0003;

class CSliderCtrl : public CWnd {
    DECLARE_DYNAMIC(CSliderCtrl)

public:
    CSliderCtrl();
    ~CSliderCtrl() override;

    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    int GetPos() const;
    void SetPos(int nPos);  // clamped to the range
    int GetRangeMin() const;
    int GetRangeMax() const;
    void GetRange(int& nMin, int& nMax) const;
    // bRedraw repaints now, which programs use to make custom drawing run again.
    void SetRangeMin(int nMin, BOOL bRedraw = FALSE);
    void SetRangeMax(int nMax, BOOL bRedraw = FALSE);
    void SetRange(int nMin, int nMax, BOOL bRedraw = FALSE);
    int GetLineSize() const;
    int SetLineSize(int nSize);
    int GetPageSize() const;
    int SetPageSize(int nSize);
    void SetTicFreq(int nFreq);
    BOOL SetTic(int nTic);
    void ClearTics(BOOL bRedraw = FALSE);
    int GetNumTics() const;
    void SetSelection(int nMin, int nMax);
    void GetSelection(int& nMin, int& nMax) const;
    void ClearSel(BOOL bRedraw = FALSE);
    void GetChannelRect(LPRECT lprc) const;
    void GetThumbRect(LPRECT lprc) const;
    void SetThumbLength(int nLength);
    int GetThumbLength() const;

    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    int m_nMin = 0;
    int m_nMax = 100;
    int m_nPos = 0;
    int m_nLine = 1;
    int m_nPage = 20;
    int m_nFreq = 1;
    int m_nSelStart = -1;
    int m_nSelEnd = -1;
    int m_nThumbLength = 0;  // across the channel; 0 follows the window
    std::vector<int> m_tics;
    bool m_bDragging = false;
    int m_nDragOffset = 0;

    bool Vertical() const { return (GetStyle() & TBS_VERT) != 0; }
    CRect ChannelRect() const;
    CRect ThumbRect() const;
    std::vector<int> TicPositions() const;  // pixel positions along the channel
    int PosFromPixel(int along) const;
    int PixelFromPos(int pos) const;
    void Scroll(UINT code, int newPos);
    void Paint();
    LRESULT CustomDraw(CDC* pDC, DWORD stage, std::uintptr_t item, const RECT& rc, UINT state);
};
