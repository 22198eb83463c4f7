/*
 * Declares a progress bar whose range, position and step are fields of the object, changed through
 * PBM_ messages that DefWindowProc answers.
 */
#pragma once
// A progress bar over a native widget; ranges are 32-bit (PBM_SETRANGE32).
#include "CtrlStyles.h"
#include "Wnd.h"

constexpr UINT PBM_SETRANGE = 0x0401;
constexpr UINT PBM_SETPOS = 0x0402;
constexpr UINT PBM_DELTAPOS = 0x0403;
constexpr UINT PBM_SETSTEP = 0x0404;
constexpr UINT PBM_STEPIT = 0x0405;
constexpr UINT PBM_SETRANGE32 = 0x0406;
constexpr UINT PBM_GETPOS = 0x0408;
constexpr DWORD PBS_SMOOTH = 0x01;
constexpr DWORD PBS_VERTICAL = 0x04;

class CProgressCtrl : public CWnd {
    DECLARE_DYNAMIC(CProgressCtrl)

public:
    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    void SetRange32(int nLower, int nUpper);
    void SetRange(short nLower, short nUpper) { SetRange32(nLower, nUpper); }
    void GetRange(int& nLower, int& nUpper) const;
    int SetPos(int nPos);  // the previous position; clamped to the range
    int GetPos() const;
    // Moves relative to the current position, clamped, and returns the position before the move.
    int OffsetPos(int nPos);
    int SetStep(int nStep);
    int StepIt();

    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // m_nLower may exceed m_nUpper; DefWindowProc orders the pair before clamping or passing it to
    // the widget.
    int m_nLower = 0;
    int m_nUpper = 100;
    int m_nPos = 0;
    int m_nStep = 10;
};
