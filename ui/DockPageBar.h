#pragma once
// The docking pane of the main frame: a sizing bar that holds several child
// windows ("pages") and shows one at a time, with a tab strip at its bottom when
// it holds more than one, and a caption with the active page's title and a pin
// button while it is docked.
#include "CaptionButton.h"
#include "GdiObjects.h"
#include "SizingControlBar.h"

#include <functional>
#include <string>
#include <vector>

class CPageDockContext;

// Posted to the frame when the pin button is released: wParam the hit code (22),
// lParam the bar.
constexpr UINT WM_PAGEBAR_BUTTON = 0x468;
constexpr UINT HT_BAR_PIN = 22;

struct PageItem {
    CWnd* window = nullptr;
    // A page whose window waits until the page is first shown or the bar's
    // MakeLatePages: makes it as a child of the bar it is given and answers it.
    std::function<CWnd*(CWnd* bar)> makeWindow;
    std::string title;
    HICON icon = nullptr;
    int tabWidth = 0;
    CRect tabRect;
};

class CDockPageBar : public CSizingControlBar {
    DECLARE_DYNAMIC(CDockPageBar)

public:
    CDockPageBar();
    ~CDockPageBar() override;

    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;
    void PaintCaption(CDC* pDC, const CRect& rcClient) override;
    void InvalidateCaption() override;
    void CalcClientArea(CRect& rc, UINT nDockBarId) override;
    virtual BOOL HasCaption() const;
    virtual void LayoutPages();

    BOOL AddPage(CWnd* pWnd, LPCTSTR lpszTitle, UINT nIconId = 0);
    // A page whose tab stands from now and whose window is made when the page is
    // first shown, or by MakeLatePages.
    BOOL AddLatePage(LPCTSTR lpszTitle, std::function<CWnd*(CWnd* bar)> make);
    // Makes the windows of the pages that wait, each hidden unless it is active.
    void MakeLatePages();
    // The same for the waiting page of that title.
    void MakeLatePage(LPCTSTR lpszTitle);
    PageItem* GetPageItem(int nIndex) const;
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    int GetActivePage() const { return m_activePage; }
    void SetActivePage(int nIndex);
    void SetTitle(LPCTSTR lpszTitle);
    const std::string& GetTitle() const { return m_title; }
    void EnableDocking(DWORD dwDockStyle);
    void UpdatePages();

    // Page transfer between bars.
    void AddPageRecord(PageItem* pItem);
    PageItem* RemoveActivePage();
    void MergeBar(CDockPageBar* pOther);

    // Geometry, in the bar's window coordinates.
    CRect GetPageArea() const;
    CRect GetTabStripRect() const;
    int TabFromPoint(CPoint point) const;
    UINT HitTestBar(CPoint point) const;
    CRect GetCaptionRect() const;
    CPageDockContext* GetPageDockContext() const;
    BOOL IsCaptionActive() const { return m_captionActive; }
    const CCaptionButton& GetPinButton() const { return m_pinButton; }

    // Drops whole characters from the end of a title until it fits the room:
    // at most 10, then one more and "..." when anything was dropped.
    static std::string ShortenTitle(CDC* pDC, const std::string& title, int nRoom);

    int m_captionHeight = 20;

protected:
    void StartBarDrag(CPoint ptScreen) override;
    void ShowActivePageOnly();

    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnCaptureChanged(CWnd* pWnd);
    afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

    std::vector<PageItem*> m_pages;
    std::vector<CPageDockContext*> m_dragContexts;
    int m_activePage = -1;
    BOOL m_captionActive = FALSE;
    std::string m_title;
    CFont m_font;
    CCaptionButton m_pinButton;

private:
    void TabDragMove(CPoint point);
    PageItem* NewPage(LPCTSTR lpszTitle, UINT nIconId);
    void MakePageWindow(PageItem* p);
    BOOL m_tabDragging = FALSE;

    friend class CPageDockContext;
};
