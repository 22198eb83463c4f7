#pragma once
// A status bar: a control bar along the frame's bottom edge, split into panes
// left to right, each with an id, a style, a width and a text. A pane with
// SBPS_STRETCH takes the room the others leave; panes that do not fit are cut at
// the right. Pane 0 is the frame's message line: the window text of the bar is
// pane 0's text, and the frame writes fly-by and idle texts there.
//
// An SBPS_OWNERDRAW pane is drawn by the parent through WM_DRAWITEM (CtlID the
// bar's id, itemID the pane index, itemData the pane's text data), or by the
// bar's own DrawItem when the parent answers 0. Child windows (a progress bar in a
// pane) are the program's: GetItemRect says where a pane is.
#include "ControlBar.h"
#include "OwnerDrawTypes.h"

#include <string>
#include <vector>

constexpr UINT SBPS_NORMAL = 0x0000;
constexpr UINT SBPS_NOBORDERS = 0x0100;
constexpr UINT SBPS_POPOUT = 0x0200;
constexpr UINT SBPS_OWNERDRAW = 0x1000;
constexpr UINT SBPS_DISABLED = 0x04000000;
constexpr UINT SBPS_STRETCH = 0x08000000;

constexpr UINT SBT_OWNERDRAW = 0x1000;
constexpr UINT SBT_NOBORDERS = 0x0100;
constexpr UINT SBT_POPOUT = 0x0200;

constexpr UINT SB_SETTEXT = WM_USER + 1;
constexpr UINT SB_GETTEXT = WM_USER + 2;
constexpr UINT SB_GETTEXTLENGTH = WM_USER + 3;
constexpr UINT SB_GETRECT = WM_USER + 10;

constexpr UINT ID_INDICATOR_CAPS = 0xE701;
constexpr UINT ID_INDICATOR_NUM = 0xE702;
constexpr UINT ID_INDICATOR_SCRL = 0xE703;

class CStatusBar : public CControlBar {
    DECLARE_DYNAMIC(CStatusBar)

public:
    CStatusBar();
    ~CStatusBar() override;

    virtual BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM,
                        UINT nID = AFX_IDW_STATUS_BAR);
    virtual BOOL CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle = 0,
                          DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, UINT nID = AFX_IDW_STATUS_BAR);

    // One pane per id: an id names a string whose text the pane shows and whose
    // width it takes ("CAP"); ID_SEPARATOR (0) makes an empty pane. A first
    // pane of ID_SEPARATOR is the message line: it stretches, has no border and
    // starts with the idle text (string 57345).
    BOOL SetIndicators(const UINT* lpIDArray, int nIDCount);
    int GetCount() const { return static_cast<int>(m_panes.size()); }
    int CommandToIndex(UINT nIDFind) const;
    UINT GetItemID(int nIndex) const;
    // The pane's rectangle in the bar's client coordinates.
    void GetItemRect(int nIndex, LPRECT lpRect) const;
    void GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const;
    void SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth);
    UINT GetPaneStyle(int nIndex) const;
    void SetPaneStyle(int nIndex, UINT nStyle);
    std::string GetPaneText(int nIndex) const;
    void GetPaneText(int nIndex, std::string& rString) const { rString = GetPaneText(nIndex); }
    BOOL SetPaneText(int nIndex, LPCTSTR lpszNewText, BOOL bUpdate = TRUE);

    // Draws an SBPS_OWNERDRAW pane whose parent does not draw it.
    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);

    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;

    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Pane geometry: a pane is its width plus kPaneBorder on each side, panes
    // kGap apart, from the top edge + kTop to the bottom edge - 1.
    static constexpr int kPaneBorder = 2;
    static constexpr int kGap = 2;
    static constexpr int kTop = 2;
    // The window-free layout: widths and styles in, pane rectangles out.
    static std::vector<RECT> LayoutPanes(const std::vector<int>& widths, const std::vector<UINT>& styles, int cx,
                                         int cy);

private:
    struct Pane {
        UINT id = 0;
        UINT style = SBPS_NORMAL;
        int width = 0;
        std::string text;
        LPARAM data = 0;  // SB_SETTEXT's pointer for owner-drawn panes
    };
    std::vector<Pane> m_panes;

    std::vector<RECT> PaneRects() const;
    int TextWidth(const std::string& text) const;
    void Paint();
};
