#pragma once
// An up-down (spin) control drawn by the layer: two arrow buttons, a range and a
// position, optionally bound to a buddy window whose text shows the position
// (UDS_SETBUDDYINT) and beside which it places itself (UDS_ALIGNRIGHT/LEFT).
//
// An arrow click first sends UDN_DELTAPOS (NMUPDOWN: the position and the step)
// to the parent, reflected to the control first; a nonzero answer cancels the
// step, and a handler may change iDelta. The new position (wrapped with UDS_WRAP,
// else held at the range's ends) then goes to the parent as WM_VSCROLL (WM_HSCROLL
// with UDS_HORZ) SB_THUMBPOSITION, followed by SB_ENDSCROLL when the button is
// released. Holding an arrow repeats the step.
#include "CtrlStyles.h"
#include "Wnd.h"

constexpr DWORD UDS_WRAP = 0x0001;
constexpr DWORD UDS_SETBUDDYINT = 0x0002;
constexpr DWORD UDS_ALIGNRIGHT = 0x0004;
constexpr DWORD UDS_ALIGNLEFT = 0x0008;
constexpr DWORD UDS_AUTOBUDDY = 0x0010;
constexpr DWORD UDS_ARROWKEYS = 0x0020;
constexpr DWORD UDS_HORZ = 0x0040;
constexpr DWORD UDS_NOTHOUSANDS = 0x0080;

constexpr UINT UDM_SETRANGE = WM_USER + 101;
constexpr UINT UDM_GETRANGE = WM_USER + 102;
constexpr UINT UDM_SETPOS = WM_USER + 103;
constexpr UINT UDM_GETPOS = WM_USER + 104;
constexpr UINT UDM_SETBUDDY = WM_USER + 105;
constexpr UINT UDM_GETBUDDY = WM_USER + 106;
constexpr UINT UDM_SETBASE = WM_USER + 109;
constexpr UINT UDM_GETBASE = WM_USER + 110;
constexpr UINT UDM_SETRANGE32 = WM_USER + 111;
constexpr UINT UDM_GETRANGE32 = WM_USER + 112;
constexpr UINT UDM_SETPOS32 = WM_USER + 113;
constexpr UINT UDM_GETPOS32 = WM_USER + 114;

constexpr UINT UDN_DELTAPOS = static_cast<UINT>(-722);

struct NMUPDOWN {
    NMHDR hdr;
    int iPos;
    int iDelta;
};
using LPNMUPDOWN = NMUPDOWN*;

class CSpinButtonCtrl : public CWnd {
    DECLARE_DYNAMIC(CSpinButtonCtrl)

public:
    CSpinButtonCtrl();
    ~CSpinButtonCtrl() override;

    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    CWnd* SetBuddy(CWnd* pWndBuddy);  // the previous buddy
    CWnd* GetBuddy() const;
    void SetRange(short nLower, short nUpper) { SetRange32(nLower, nUpper); }
    void SetRange32(int nLower, int nUpper);
    void GetRange(int& nLower, int& nUpper) const { GetRange32(nLower, nUpper); }
    void GetRange32(int& nLower, int& nUpper) const;
    int SetPos(int nPos) { return SetPos32(nPos); }  // the previous position
    int SetPos32(int nPos);
    int GetPos() const { return GetPos32(); }
    // The position; with UDS_SETBUDDYINT the buddy's text is read first, as the
    // user may have typed a number there.
    int GetPos32(BOOL* lpbError = nullptr) const;
    int SetBase(int nBase);  // 10 or 16
    UINT GetBase() const;

    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    int m_nLower = 0;
    int m_nUpper = 100;
    int m_nPos = 0;
    int m_nBase = 10;
    HWND m_hBuddy = nullptr;
    int m_nPressed = 0;  // +1 the increasing arrow held, -1 the other, 0 none
    bool m_bStepped = false;

    bool Horizontal() const { return (GetStyle() & UDS_HORZ) != 0; }
    void Step(int direction);
    void UpdateBuddyText();
    void AttachToBuddy();
    int ReadBuddy(bool* ok) const;
    void Paint();
};
