#pragma once
// A progress bar that places itself in a pane of the main window's status bar,
// after a message text, and gives the pane its old text back when it goes.
#include "ProgressCtrl.h"

#include <string>

class CStatusBar;

class CProgressBar : public CProgressCtrl {
    DECLARE_DYNAMIC(CProgressBar)

public:
    CProgressBar();
    CProgressBar(LPCTSTR lpszMessage, int nSize = 100, int nMaxValue = 100, BOOL bSmooth = FALSE, int nPane = 0);
    ~CProgressBar() override;

    // FALSE without a status bar in the main window.
    BOOL Create(LPCTSTR lpszMessage, int nSize = 100, int nMaxValue = 100, BOOL bSmooth = FALSE, int nPane = 0);
    void Remove();
    BOOL SetLabel(LPCTSTR lpszMessage);
    BOOL SetWidthShare(int nSize);
    BOOL SetBarRange(int nLower, int nUpper, int nStep = 1);
    int SetBarPos(int nPos);
    int OffsetBarPos(int nPos);
    int SetBarStep(int nStep);
    int StepBar();
    COLORREF SetBarColor(COLORREF clrBar);
    COLORREF SetBackColor(COLORREF clrBk);
    BOOL Reposition();

    // Where the bar goes in a pane: after the message (text width + 4 spaces), the
    // share of the rest, a tenth of the height off top and bottom.
    static CRect CalcBarRect(const CRect& pane, int textWidth, int spaceWidth, BOOL bHasMessage, int nShare);
    CRect GetLastRect() const { return m_lastRect; }

private:
    CStatusBar* FindStatusBar() const;

    int m_share = 100;
    int m_pane = 0;
    std::string m_message;
    std::string m_oldText;
    CRect m_lastRect;
    COLORREF m_barColor = 0xFF000000;
    COLORREF m_backColor = 0xFF000000;
};
