#pragma once
// A tool bar: a control bar of buttons drawn by the layer, each a command id and
// an image of the bar's image lists (normal, hot under the mouse, disabled), with
// separators for id 0. It docks in the frame's dock bars like any control bar,
// telling them its size through CalcFixedLayout / CalcDynamicLayout: one row
// when docked at the top or bottom or floating, one column at the sides.
//
// A click sends WM_COMMAND (id, 0) to the frame, which routes it as a menu
// command; the frame's idle pass runs the update handlers, which enable, disable
// and check the buttons. With CBRS_TOOLTIPS the mouse resting on a button shows
// the part after '\n' of the command's string ("查询车辆\n查询车辆"), asked first
// of the frame with TTN_NEEDTEXT; with CBRS_FLYBY the frame gets
// WM_SETMESSAGESTRING with the command id while the mouse is over a button, and
// AFX_IDS_IDLEMESSAGE when it leaves.
//
// Tool-bar resources are files of the program folder's "res" folder, as the
// pictures are: "res/<id>.toolbar" holds the original resource's bytes (16-bit
// little-endian words: version 1, image width, image height, count, then the
// command ids, 0 for a separator) and "res/<id>.bmp" the strip of images.
#include "ControlBar.h"

#include <string>
#include <vector>

class CImageList;
class CToolTipCtrl;

constexpr DWORD TBSTYLE_BUTTON = 0x0000;
constexpr DWORD TBSTYLE_SEP = 0x0001;
constexpr DWORD TBSTYLE_CHECK = 0x0002;
constexpr DWORD TBSTYLE_GROUP = 0x0004;
constexpr DWORD TBSTYLE_CHECKGROUP = TBSTYLE_GROUP | TBSTYLE_CHECK;
constexpr DWORD TBSTYLE_DROPDOWN = 0x0008;
constexpr DWORD TBSTYLE_TOOLTIPS = 0x0100;
constexpr DWORD TBSTYLE_WRAPABLE = 0x0200;
constexpr DWORD TBSTYLE_FLAT = 0x0800;
constexpr DWORD TBSTYLE_LIST = 0x1000;
constexpr DWORD TBSTYLE_TRANSPARENT = 0x8000;
constexpr DWORD TBSTYLE_EX_DRAWDDARROWS = 0x0001;

constexpr BYTE TBSTATE_CHECKED = 0x01;
constexpr BYTE TBSTATE_PRESSED = 0x02;
constexpr BYTE TBSTATE_ENABLED = 0x04;
constexpr BYTE TBSTATE_HIDDEN = 0x08;
constexpr BYTE TBSTATE_INDETERMINATE = 0x10;
constexpr BYTE TBSTATE_WRAP = 0x20;

// Button styles of CToolBar: the control's style in the low word, the state in
// the high word (TBBS_DISABLED is the enabled state turned round).
constexpr UINT TBBS_BUTTON = TBSTYLE_BUTTON;
constexpr UINT TBBS_SEPARATOR = TBSTYLE_SEP;
constexpr UINT TBBS_CHECKBOX = TBSTYLE_CHECK;
constexpr UINT TBBS_GROUP = TBSTYLE_GROUP;
constexpr UINT TBBS_CHECKGROUP = TBSTYLE_CHECKGROUP;
constexpr UINT TBBS_DROPDOWN = TBSTYLE_DROPDOWN;
constexpr UINT TBBS_CHECKED = static_cast<UINT>(TBSTATE_CHECKED) << 16;
constexpr UINT TBBS_PRESSED = static_cast<UINT>(TBSTATE_PRESSED) << 16;
constexpr UINT TBBS_DISABLED = static_cast<UINT>(TBSTATE_ENABLED) << 16;
constexpr UINT TBBS_INDETERMINATE = static_cast<UINT>(TBSTATE_INDETERMINATE) << 16;
constexpr UINT TBBS_HIDDEN = static_cast<UINT>(TBSTATE_HIDDEN) << 16;

constexpr UINT ID_SEPARATOR = 0;

// A tool-bar resource: its image size and its command ids (0 a separator), as
// the menus that take their icons from a tool bar read it too.
struct CToolBarData {
    CSize sizeImage{0, 0};
    std::vector<UINT> ids;
    // From the resource's bytes; FALSE for another version or a cut-short one.
    BOOL Parse(const void* pData, std::size_t nSize);
    // "res/<id>.toolbar"; FALSE, logged, when it is missing or malformed.
    BOOL Load(UINT nIDResource);
};

class CToolBar : public CControlBar {
    DECLARE_DYNAMIC(CToolBar)

public:
    CToolBar();
    ~CToolBar() override;

    virtual BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP,
                        UINT nID = AFX_IDW_TOOLBAR);
    // dwCtrlStyle: TBSTYLE_FLAT, TBSTYLE_LIST ...
    virtual BOOL CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle = TBSTYLE_FLAT,
                          DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, RECT rcBorders = RECT{0, 0, 0, 0},
                          UINT nID = AFX_IDW_TOOLBAR);

    // The resource's buttons and its bitmap as the normal images. FALSE, with
    // the bar left as it was, when either file is missing or malformed.
    BOOL LoadToolBar(UINT nIDResource);
    // The same from the resource's bytes and a bitmap held in memory.
    BOOL LoadToolBar(const void* pData, std::size_t nSize, CBitmap* pBitmap);
    BOOL LoadBitmap(UINT nIDResource);
    // One button per id, each taking the next image; 0 makes a separator. A null
    // array makes nIDCount empty separators to be filled with SetButtonInfo.
    BOOL SetButtons(const UINT* lpIDArray, int nIDCount);
    void SetSizes(SIZE sizeButton, SIZE sizeImage);
    void SetHeight(int cyHeight);
    CSize GetButtonSize() const { return m_sizeButton; }
    CSize GetImageSize() const { return m_sizeImage; }

    int GetCount() const { return static_cast<int>(m_buttons.size()); }
    int CommandToIndex(UINT nIDFind) const;
    UINT GetItemID(int nIndex) const;
    // The button's rectangle in the bar's client coordinates.
    virtual void GetItemRect(int nIndex, LPRECT lpRect) const;
    UINT GetButtonStyle(int nIndex) const;
    void SetButtonStyle(int nIndex, UINT nStyle);
    void GetButtonInfo(int nIndex, UINT& nID, UINT& nStyle, int& iImage) const;
    void SetButtonInfo(int nIndex, UINT nID, UINT nStyle, int iImage);
    BOOL SetButtonText(int nIndex, LPCTSTR lpszText);
    std::string GetButtonText(int nIndex) const;

    // The image lists (not owned; they must live as long as the bar).
    CImageList* SetImageList(CImageList* pImageList);
    CImageList* SetHotImageList(CImageList* pImageList);
    CImageList* SetDisabledImageList(CImageList* pImageList);
    CImageList* GetImageList() const { return m_pNormal; }
    CImageList* GetHotImageList() const { return m_pHot; }
    CImageList* GetDisabledImageList() const { return m_pDisabled; }
    DWORD SetExtendedStyle(DWORD dwExStyle);
    DWORD GetExtendedStyle() const { return m_dwExStyle; }
    // The button control's calls live on the bar itself.
    CToolBar& GetToolBarCtrl() { return *this; }
    BOOL SetButtonSize(CSize size);
    BOOL SetBitmapSize(CSize size);
    int GetButtonCount() const { return GetCount(); }
    BOOL EnableButton(UINT nID, BOOL bEnable = TRUE);
    BOOL CheckButton(UINT nID, BOOL bCheck = TRUE);
    BOOL IsButtonEnabled(UINT nID) const;
    BOOL IsButtonChecked(UINT nID) const;
    CToolTipCtrl* GetToolTips() const { return m_pToolTip; }

    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    CSize CalcDynamicLayout(int nLength, DWORD dwMode) override;
    // A press on a button clicks it; only the gripper and the bar's empty part
    // take hold of the bar to drag it.
    virtual BOOL CanStartDrag(CPoint ptClient);
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;

    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Room around the buttons, and the gripper's room at the start of the row.
    static constexpr int kBorder = 2;
    static constexpr int kGripper = 8;
    static constexpr int kSeparator = 8;

private:
    struct Button {
        UINT id = 0;
        UINT style = TBBS_BUTTON;  // low word style, high word state (TBBS_*)
        int image = -1;
        std::string text;
    };
    std::vector<Button> m_buttons;
    CSize m_sizeButton{23, 22};
    CSize m_sizeImage{16, 15};
    DWORD m_dwCtrlStyle = 0;
    DWORD m_dwExStyle = 0;
    CImageList* m_pNormal = nullptr;
    CImageList* m_pHot = nullptr;
    CImageList* m_pDisabled = nullptr;
    CImageList* m_pOwnImages = nullptr;  // made by LoadToolBar / LoadBitmap, owned
    CToolTipCtrl* m_pToolTip = nullptr;
    std::vector<UINT> m_tipIds;  // tools given to the tip
    int m_nHot = -1;
    int m_nPressed = -1;
    bool m_bTracking = false;
    UINT m_nFlyBy = 0;  // the command whose text the status line shows

    bool IsHorzLayout() const;
    std::vector<RECT> Layout(bool horz) const;
    CSize LayoutSize(bool horz) const;
    int ButtonAt(POINT pt) const;
    CWnd* CommandTarget() const;
    void SetHot(int nIndex);
    void ShowFlyBy(UINT nID);
    void SyncTips();
    void Paint();
    void DrawButton(CDC& dc, int nIndex, const RECT& rc);
    CImageList* TakeImages(CImageList*& slot, CImageList* pImageList);
    bool Apply(const CToolBarData& data, CBitmap* pBitmap);
};
