#pragma once
// A bitmap button whose picture holds three cells side by side (normal, pressed,
// hover), with hover tracking, a tip text, and auto-repeat for the fast-forward and
// rewind buttons of the playback panels.
#include "Button.h"
#include "GdiObjects.h"
#include "ToolTipCtrl.h"

#include <string>

// The playback panels' commands the repeat drives.
constexpr UINT ID_PLAYBACK_FASTFORWARD = 1230;
constexpr UINT ID_PLAYBACK_REWIND = 1231;

class CHoverButton : public CButton {
    DECLARE_DYNAMIC(CHoverButton)

public:
    CHoverButton();
    ~CHoverButton() override;

    BOOL Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) override;
    BOOL LoadBitmap(UINT nIDBitmap);
    // The same from a picture already loaded (the strip is copied).
    BOOL SetStripBitmap(const CBitmap& strip);
    void SetToolTipText(const std::string& text, BOOL bActivate = TRUE);
    void SetToolTipText(UINT nId, BOOL bActivate = TRUE);
    void ActivateToolTip(BOOL bActivate = TRUE);
    const std::string& GetToolTipText() const { return m_tipText; }
    BOOL IsToolTipActive() const { return m_toolTip.GetSafeHwnd() && m_toolTip.IsActive(); }
    CToolTipCtrl& GetToolTip() { return m_toolTip; }

    int GetCellWidth() const { return m_cellWidth; }
    int GetCellHeight() const { return m_cellHeight; }
    BOOL IsHover() const { return m_bHover; }
    BOOL IsRepeating() const { return m_bTimerRunning; }
    BYTE GetRepeatMode() const { return m_repeatMode; }

    void DrawItem(LPDRAWITEMSTRUCT lpDIS) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    LRESULT OnMouseHover(WPARAM wParam, LPARAM lParam);
    LRESULT OnMouseLeave(WPARAM wParam, LPARAM lParam);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    DECLARE_MESSAGE_MAP()

private:
    void StopRepeat();

    BOOL m_bHover = FALSE;
    int m_cellWidth = 0;
    int m_cellHeight = 0;
    CBitmap m_strip;
    BOOL m_bTracking = FALSE;
    BOOL m_bTimerRunning = FALSE;
    BYTE m_repeatMode = 0;
    BOOL EnsureToolTip();
    CToolTipCtrl m_toolTip;
    std::string m_tipText;
};
