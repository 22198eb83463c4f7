#pragma once
// A tab control drawn by the layer itself: one row of tabs along the top (or with
// TCS_BOTTOM the bottom) edge, items with text, image and item data. Qt's tab bar
// cannot hand its tabs to the program for drawing, and the window tab bar draws
// every tab itself (TCS_OWNERDRAWFIXED: WM_DRAWITEM to the parent, or the
// control's own DrawItem when the parent answers 0).
//
// A click on a tab sends TCN_SELCHANGING (a nonzero answer keeps the old tab),
// then selects it and sends TCN_SELCHANGE; both reach the parent as WM_NOTIFY and
// are reflected to the control's own map first. Selecting by program sends
// nothing, as on the original. With TCS_TOOLTIPS, a mouse resting on a tab asks
// the parent for the tip with TTN_NEEDTEXT (idFrom = the tab's index).
#include "CtrlStyles.h"
#include "OwnerDrawTypes.h"
#include "Wnd.h"

#include <string>
#include <vector>

class CImageList;
class CToolTipCtrl;

constexpr DWORD TCS_SCROLLOPPOSITE = 0x0001;
constexpr DWORD TCS_BOTTOM = 0x0002;
constexpr DWORD TCS_MULTISELECT = 0x0004;
constexpr DWORD TCS_FLATBUTTONS = 0x0008;
constexpr DWORD TCS_FORCEICONLEFT = 0x0010;
constexpr DWORD TCS_FORCELABELLEFT = 0x0020;
constexpr DWORD TCS_HOTTRACK = 0x0040;
constexpr DWORD TCS_BUTTONS = 0x0100;
constexpr DWORD TCS_MULTILINE = 0x0200;
constexpr DWORD TCS_FIXEDWIDTH = 0x0400;
constexpr DWORD TCS_FOCUSONBUTTONDOWN = 0x1000;
constexpr DWORD TCS_OWNERDRAWFIXED = 0x2000;
constexpr DWORD TCS_TOOLTIPS = 0x4000;
constexpr DWORD TCS_FOCUSNEVER = 0x8000;
constexpr DWORD TCS_EX_FLATSEPARATORS = 0x0001;

constexpr UINT TCIF_TEXT = 0x0001;
constexpr UINT TCIF_IMAGE = 0x0002;
constexpr UINT TCIF_PARAM = 0x0008;
constexpr UINT TCIF_STATE = 0x0010;
constexpr DWORD TCIS_BUTTONPRESSED = 0x0001;
constexpr DWORD TCIS_HIGHLIGHTED = 0x0002;

constexpr UINT TCHT_NOWHERE = 0x0001;
constexpr UINT TCHT_ONITEMICON = 0x0002;
constexpr UINT TCHT_ONITEMLABEL = 0x0004;
constexpr UINT TCHT_ONITEM = TCHT_ONITEMICON | TCHT_ONITEMLABEL;

constexpr UINT TCM_GETIMAGELIST = 0x1302;
constexpr UINT TCM_SETIMAGELIST = 0x1303;
constexpr UINT TCM_GETITEMCOUNT = 0x1304;
constexpr UINT TCM_GETITEM = 0x1305;
constexpr UINT TCM_SETITEM = 0x1306;
constexpr UINT TCM_INSERTITEM = 0x1307;
constexpr UINT TCM_DELETEITEM = 0x1308;
constexpr UINT TCM_DELETEALLITEMS = 0x1309;
constexpr UINT TCM_GETITEMRECT = 0x130A;
constexpr UINT TCM_GETCURSEL = 0x130B;
constexpr UINT TCM_SETCURSEL = 0x130C;
constexpr UINT TCM_HITTEST = 0x130D;
constexpr UINT TCM_ADJUSTRECT = 0x1328;
constexpr UINT TCM_SETITEMSIZE = 0x1329;
constexpr UINT TCM_GETTOOLTIPS = 0x132D;
constexpr UINT TCM_SETMINTABWIDTH = 0x1331;
constexpr UINT TCM_SETEXTENDEDSTYLE = 0x1334;
constexpr UINT TCM_GETEXTENDEDSTYLE = 0x1335;

constexpr UINT TCN_KEYDOWN = static_cast<UINT>(-550);
constexpr UINT TCN_SELCHANGE = static_cast<UINT>(-551);
constexpr UINT TCN_SELCHANGING = static_cast<UINT>(-552);

constexpr UINT ODT_TAB = 101;

struct TCITEM {
    UINT mask = 0;
    DWORD dwState = 0;
    DWORD dwStateMask = 0;
    LPTSTR pszText = nullptr;  // GBK; on TCM_GETITEM a buffer of cchTextMax bytes
    int cchTextMax = 0;
    int iImage = -1;
    LPARAM lParam = 0;
};
using LPTCITEM = TCITEM*;

struct TCHITTESTINFO {
    POINT pt;
    UINT flags;
};

class CTabCtrl : public CWnd {
    DECLARE_DYNAMIC(CTabCtrl)

public:
    CTabCtrl();
    ~CTabCtrl() override;

    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    CImageList* GetImageList() const;
    CImageList* SetImageList(CImageList* pImageList);
    int GetItemCount() const;
    BOOL GetItem(int nItem, TCITEM* pTabCtrlItem) const;
    BOOL SetItem(int nItem, TCITEM* pTabCtrlItem);
    BOOL SetItemText(int nItem, LPCTSTR lpszText);
    LONG InsertItem(int nItem, TCITEM* pTabCtrlItem);
    LONG InsertItem(int nItem, LPCTSTR lpszItem);
    LONG InsertItem(int nItem, LPCTSTR lpszItem, int nImage);
    LONG InsertItem(UINT nMask, int nItem, LPCTSTR lpszItem, int nImage, LPARAM lParam);
    BOOL DeleteItem(int nItem);
    BOOL DeleteAllItems();
    BOOL GetItemRect(int nItem, LPRECT lpRect) const;  // client coordinates
    int GetCurSel() const;
    int SetCurSel(int nItem);  // the previous selection, -1 for a bad index
    int HitTest(TCHITTESTINFO* pHitTestInfo) const;
    // bLarger FALSE: the display area left inside a window rectangle; TRUE: the
    // window rectangle that has the given display area.
    void AdjustRect(BOOL bLarger, LPRECT lpRect);
    CSize SetItemSize(CSize size);
    int SetMinTabWidth(int cx);
    DWORD GetExtendedStyle() const;
    DWORD SetExtendedStyle(DWORD dwNewStyle, DWORD dwExMask = 0);
    CToolTipCtrl* GetToolTips() const;

    // Draws one tab of a TCS_OWNERDRAWFIXED control whose parent does not draw it.
    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);

    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Rows of tabs are laid out by the window-free core below: item widths in, tab
    // rectangles out (left to right from x = 2 + scroll offset, height nHeight, at
    // the top or bottom of a client of height cyClient).
    static std::vector<RECT> LayoutTabs(const std::vector<int>& widths, int nFirst, int nHeight, int cyClient,
                                        BOOL bBottom);

private:
    struct Item {
        std::string text;
        int image = -1;
        LPARAM param = 0;
        DWORD state = 0;
    };
    std::vector<Item> m_items;
    int m_nCurSel = -1;
    int m_nFirst = 0;  // the first tab shown when the row does not fit
    CImageList* m_pImageList = nullptr;
    CSize m_sizeItem{0, 0};  // TCM_SETITEMSIZE; 0 measures
    int m_nMinTabWidth = -1;
    DWORD m_dwExStyle = 0;
    CToolTipCtrl* m_pToolTip = nullptr;
    int m_nTipTools = 0;  // tools given to the tip, ids 0 .. n-1

    int RowHeight() const;
    std::vector<RECT> TabRects() const;
    bool Overflows() const;
    RECT ScrollButtonsRect() const;
    int ItemAt(POINT pt, UINT* pFlags) const;
    void Paint();
    void OnClick(POINT pt);
    // Selects a tab as the user does: TCN_SELCHANGING first, TCN_SELCHANGE after.
    void SelectByUser(int nItem);
    // The layer's own drawing of a tab's image and label.
    void DrawContent(LPDRAWITEMSTRUCT lpDis);
    void SyncTips();
};
