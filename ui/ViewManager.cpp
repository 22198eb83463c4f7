/*
 * Keeps a row of tabs that stand for frame windows, in a bar that docks at the top or bottom of
 * the main frame. The frame pointer stored with a tab is the key by which tabs are renamed,
 * removed and selected. CreateTabBar creates and docks the bar, and OnCreate makes the tab control
 * inside it; until then the tab methods return early. OnUpdateCmdUI later brings captions,
 * selection and visibility in line with the frames, while OnSize has LayoutTabs place the control.
 */
#include "ViewManager.h"

#include "DC.h"
#include "DockBar.h"
#include "FrameWnd.h"
#include "GdiObjects.h"
#include "MDIFrameWnd.h"
#include "MDIChildWnd.h"
#include "OwnerDrawMenu.h"
#include "SysColors.h"
#include "View.h"
#include "WinApp.h"

namespace {

// The tab strip is as high as a tab.
constexpr int kTabHeight = 26;
// The application icon of every tab.
constexpr UINT kAppIcon = 128;

}  // namespace

IMPLEMENT_DYNAMIC(CViewManager, CControlBar)

BEGIN_MESSAGE_MAP(CViewManager, CControlBar)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_RBUTTONDOWN()
END_MESSAGE_MAP()

CViewManager::CViewManager() = default;
CViewManager::~CViewManager() = default;

BOOL CViewManager::Create(const std::string& title, CFrameWnd* pParent, int nWidth, int nHeight, UINT nID,
                          DWORD dwStyle) {
    // The CBRS bits describe the control bar, not the window, so they are kept here and masked out
    // of the style passed to CWnd::Create.
    m_dwStyle = dwStyle & CBRS_ALL;
    m_vertWidth = nWidth;
    m_horzHeight = nHeight;
    m_sizeDefault = CSize(nWidth, nHeight);
    const RECT r {0, 0, nWidth, nHeight};
    return CWnd::Create(nullptr, title.c_str(), (dwStyle & ~CBRS_ALL) | WS_CLIPCHILDREN | WS_CHILD, r, pParent, nID);
}

BOOL CViewManager::CreateTabBar(CFrameWnd* pFrame, UINT nID) {
    if (!pFrame) return FALSE;
    if (!Create("监控车辆窗口", pFrame, 400, 32, nID, WS_CHILD | WS_VISIBLE | CBRS_TOP)) return FALSE;
    SetBarStyle(GetBarStyle() | CBRS_TOP | CBRS_FLYBY | CBRS_TOOLTIPS | CBRS_SIZE_DYNAMIC);
    // The bar and the frame must both allow docking before DockControlBar is called.
    EnableDocking(CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM);
    pFrame->EnableDocking(CBRS_ALIGN_ANY);
    pFrame->DockControlBar(this, AFX_IDW_DOCKBAR_TOP);
    // Recording the starting side lets LayoutTabs see a change only when the bar moves to another
    // dock bar.
    m_dockBarId = static_cast<int>(AFX_IDW_DOCKBAR_TOP);
    return TRUE;
}

int CViewManager::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    if (CControlBar::OnCreate(lpCreateStruct) == -1) return -1;
    // Failing to get the image list or the icon is tolerated and the tabs go without icons,
    // whereas returning -1 makes the creation of the bar fail.
    if (m_images.Create(16, 16, ILC_MASK | ILC_COLOR4, 5, 5)) {
        if (HICON icon = LoadIconResource(kAppIcon, 16, 16)) m_images.Add(icon);
    }
    const RECT empty {0, 0, 0, 0};
    if (!m_tabs.Create(WS_CHILD | WS_VISIBLE, empty, this, IDC_TABS)) return -1;
    // An empty list is not handed over, since the tab control reserves icon space in every tab as
    // soon as it has a list.
    if (m_images.GetImageCount() > 0) m_tabs.SetImageList(&m_images);
    return 0;
}

void CViewManager::AddTab(const std::string& text, CWnd* pFrame) {
    if (!m_tabs.GetSafeHwnd()) return;
    // Image 0 is the icon added in OnCreate. Add a frame only once: RemoveTab and SetViewName stop
    // at the first tab that holds it.
    m_tabs.InsertItem(m_tabs.GetItemCount(), text, 0, pFrame);
}

void CViewManager::RemoveTab(CWnd* pFrame) {
    if (!m_tabs.GetSafeHwnd()) return;
    for (int i = 0; i < m_tabs.GetItemCount(); ++i) {
        if (m_tabs.GetItemData(i) == pFrame) {
            m_tabs.DeleteItem(i);
            return;
        }
    }
}

void CViewManager::SetViewName(const std::string& text, CWnd* pFrame) {
    if (!m_tabs.GetSafeHwnd()) return;
    for (int i = 0; i < m_tabs.GetItemCount(); ++i) {
        if (m_tabs.GetItemData(i) == pFrame) {
            // This changes the tab and not the window. A text that differs from the frame's
            // caption is replaced by that caption when OnUpdateCmdUI next compares them.
            m_tabs.SetItemText(i, text);
            m_tabs.Invalidate();
            return;
        }
    }
}

int CViewManager::GetWindowNum() const { return m_tabs.GetSafeHwnd() ? m_tabs.GetItemCount() : 0; }

CWnd* CViewManager::GetTabFrame(int nIndex, std::string* pText) const {
    if (!m_tabs.GetSafeHwnd()) return nullptr;
    // An index outside the tabs yields an empty text and a null frame; without a tab control,
    // *pText keeps its old value.
    if (pText) {
        *pText = m_tabs.GetItemText(nIndex);
        if (pText->size() > 259) pText->resize(259);
    }
    return m_tabs.GetItemData(nIndex);
}

void CViewManager::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) {
    auto* main = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
    CFrameWnd* active = main ? main->GetActiveFrame() : nullptr;
    CView* view = active ? active->GetActiveView() : nullptr;
    if (m_tabs.GetSafeHwnd()) {
        // With no active view there is nothing to switch between, so the tabs are hidden but not
        // deleted.
        if (!view) {
            if (m_tabs.IsWindowVisible()) m_tabs.ShowWindow(SW_HIDE);
        } else {
            if (!m_tabs.IsWindowVisible()) m_tabs.ShowWindow(SW_SHOW);
            auto* child = dynamic_cast<CMDIChildWnd*>(active);
            int selected = -1;
            for (int i = 0; i < m_tabs.GetItemCount(); ++i) {
                CWnd* frame = m_tabs.GetItemData(i);
                // A tab whose frame has no window at the moment keeps its last text and cannot be
                // selected.
                if (!frame || !frame->GetSafeHwnd()) continue;
                std::string caption = frame->GetWindowText();
                // Renaming only on a difference avoids a repaint at each update.
                if (caption != m_tabs.GetItemText(i)) SetViewName(caption, frame);
                if (child && frame == child) selected = i;
            }
            // The selection follows the active MDI child, so a child activated by other means than
            // a tab is marked too. An active frame that is no MDI child, or has no tab, clears it.
            m_tabs.SetCurSel(child ? selected : -1);
        }
    }
    CControlBar::OnUpdateCmdUI(pTarget, bDisableIfNoHndler);
}

void CViewManager::LayoutTabs() {
    if (!m_tabs.GetSafeHwnd()) return;
    CRect client;
    GetClientRect(&client);
    const int frame = GetSystemMetrics(SM_CXFRAME);
    const int left = frame + m_gripperSpace;
    // With a frame width of 4, a gripper space of 10 and a client 400 wide, the tabs start at 14
    // and get 400 - 20 - 10 = 370 pixels. In a very narrow bar the width stops at 0.
    const int width = client.Width() - 5 * frame - m_gripperSpace;
    const int top = m_tabs.IsBottomStyle() ? client.top : client.top + 3;
    m_tabs.MoveWindow(left, top, width > 0 ? width : 0, kTabHeight);
    // Docked at the bottom the tabs stand on their lower edge.
    UINT dock = m_pDockBar ? static_cast<UINT>(m_pDockBar->GetDlgCtrlID()) : 0;
    // The style is set only when the dock bar's id changes; an id other than the bottom one gives
    // the top style.
    if (dock != 0 && static_cast<int>(dock) != m_dockBarId) {
        m_dockBarId = static_cast<int>(dock);
        m_tabs.SetBottomStyle(dock == AFX_IDW_DOCKBAR_BOTTOM);
    }
}

void CViewManager::OnSize(UINT nType, int cx, int cy) {
    CControlBar::OnSize(nType, cx, cy);
    LayoutTabs();
}

CSize CViewManager::CalcFixedLayout(BOOL bStretch, BOOL bHorz) {
    if (bStretch) return bHorz ? CSize(AFX_STRETCH_LENGTH, m_horzHeight) : CSize(m_vertWidth, AFX_STRETCH_LENGTH);
    CRect frame(0, 0, 0, 0);
    if (CWnd* main = AfxGetMainWnd()) main->GetWindowRect(&frame);
    // Tabs of 26 pixels with their top margin and the bar's borders.
    return CSize(frame.Width(), kTabHeight + 3 + GetSystemMetrics(SM_CYBORDER) * 5 + 2);
}

CSize CViewManager::CalcDynamicLayout(int nLength, DWORD dwMode) {
    // Docked modes are settled first and never touch m_floatSize. LM_HORZDOCK counts as horizontal
    // even without LM_HORZ.
    if (dwMode & (LM_HORZDOCK | LM_VERTDOCK)) return CalcFixedLayout((dwMode & LM_STRETCH) != 0, (dwMode & LM_HORZ) != 0 || (dwMode & LM_HORZDOCK) != 0);
    if (dwMode & LM_MRUWIDTH) return m_floatSize;
    if (dwMode & LM_COMMIT) {
        // Only the width is committed; the floating height stays as it is.
        m_floatSize.cx = nLength;
        return m_floatSize;
    }
    // With LM_LENGTHY, nLength is a height, so the stored width is used instead. Otherwise a drag
    // to 20 is held at the default minimum of 32.
    int length = (dwMode & LM_LENGTHY) ? m_floatSize.cx : nLength;
    if (length < m_minLength) length = m_minLength;
    return CSize(length, m_floatSize.cy);
}

// OnPaint fills the whole client area, so erasing beforehand would only add flicker.
BOOL CViewManager::OnEraseBkgnd(CDC*) { return TRUE; }

void CViewManager::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
    if (!IsFloating() && m_dwDockStyle != 0) {
        // The gripper: a raised line 3 pixels wide, 4 pixels in from the edges.
        const bool horizontal = IsHorzDocked() || !IsVertDocked();
        CRect grip = horizontal ? CRect(4, 4, 7, client.bottom - 4) : CRect(4, 4, client.right - 4, 7);
        dc.Draw3dRect(&grip, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
        if (!m_singleGripper) {
            grip.OffsetRect(horizontal ? 3 : 0, horizontal ? 0 : 3);
            dc.Draw3dRect(&grip, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
        }
    }
}

void CViewManager::OnRButtonDown(UINT nFlags, CPoint point) {
    COwnerDrawMenu menu;
    if (menu.CreatePopupMenu()) {
        menu.AppendMenu(MF_STRING, 32772, "全屏显示");
        menu.AppendMenu(MF_STRING, 32771, "打开窗口标签");
        menu.AppendMenu(MF_SEPARATOR);
        menu.AppendMenu(MF_STRING, 32775, "关闭全部窗口");
        menu.AppendMenu(MF_SEPARATOR);
        menu.AppendMenu(MF_STRING, 57650, "层叠窗口");
        menu.AppendMenu(MF_STRING, 57652, "平铺窗口(垂直)");
        menu.AppendMenu(MF_SEPARATOR);
        menu.AppendMenu(MF_STRING, 32773, "下一窗口");
        menu.AppendMenu(MF_STRING, 32774, "前一窗口");
        menu.AppendMenu(MF_SEPARATOR);
        menu.LoadToolbar(130);
        // Conversion and state update work on the items present, so they follow the last
        // AppendMenu.
        menu.ConvertToOwnerDraw(&menu);
        CWnd* main = AfxGetMainWnd();
        menu.UpdateMenuState(&menu, main);
        menu.SetMenuDefaultItem(0, TRUE);
        CPoint screen = point;
        ClientToScreen(&screen);
        // TrackPopupMenu wants screen coordinates, and the chosen command goes to the main window,
        // not to this bar.
        menu.TrackPopupMenu(TPM_RIGHTBUTTON, screen.x, screen.y, main);
    }
    CControlBar::OnRButtonDown(nFlags, point);
}
