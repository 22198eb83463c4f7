/*
 * Builds the editor's main window and runs the download, save and exit commands over its data.
 * OnCreate makes the bars and the three trees, then connects the trees with one another, the map
 * and the data, all of which are members of the frame. A download empties the trees, lets the data
 * object fetch the new content and has the trees rebuild themselves from it. A save sends the data
 * and, if the user carries on, goes through the same download again. Unsaved changes are asked
 * about before a download and before closing.
 */
#include "MainFrame.h"

#include "LoginSession.h"
#include "Log.h"
#include "PandrelApp.h"
#include "PandrelIds.h"
#include "PandrelUi.h"
#include "ProgressDlg.h"
#include "SelectCorpDlg.h"
#include "WinApp.h"

using namespace pandrel;

IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
ON_WM_CREATE()
ON_WM_CLOSE()
ON_COMMAND(ID_DOWNLOAD, OnDownload)
ON_COMMAND(ID_SAVE, OnSave)
ON_COMMAND(ID_APP_EXIT, OnReturn)
END_MESSAGE_MAP()

CMainFrame::CMainFrame() = default;
CMainFrame::~CMainFrame() = default;

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs) {
    cs.lpszClass = "PandrelClass";
    return CFrameWnd::PreCreateWindow(cs);
}

void CMainFrame::RecalcLayout(BOOL bNotify) {
    // The flag has to be set before the base class lays out the bars. Layouts can come before the
    // docking bar has a window, hence the check.
    if (m_wndBar.GetSafeHwnd()) m_wndBar.m_relayoutRow = TRUE;
    CFrameWnd::RecalcLayout(bNotify);
}

// The order matters: each parent window exists before its children, and the trees are connected
// only once all windows are made. Returning -1 makes the creation of the frame fail.
int CMainFrame::OnCreate(LPCREATESTRUCT lpcs) {
    if (CFrameWnd::OnCreate(lpcs) == -1) return -1;
    CPandrelApp* app = CPandrelApp::Get();
    if (!m_wndToolBar.CreateEx(this, TBSTYLE_FLAT,
                               WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER | CBRS_TOOLTIPS | CBRS_FLYBY |
                                   CBRS_SIZE_DYNAMIC,
                               RECT{0, 0, 0, 0}, AFX_IDW_TOOLBAR) ||
        !m_wndToolBar.LoadToolBarEx(IDR_MAINFRAME)) {
        CLog::LogString(0, "CMainFrame::OnCreate the tool bar cannot be made");
        return -1;
    }
    for (int i = 3; i < 6; ++i) m_wndToolBar.SetBitmap(IDB_TOOLBAR, i, RGB(192, 192, 192), TRUE);
    m_wndToolBar.LoadBitmaps();
    m_wndToolBar.SetTextLabels(FALSE);

    static const UINT panes[] = {103, 104, 105, 59394};
    if (!m_wndStatusBar.Create(this) || !m_wndStatusBar.SetIndicators(panes, 4)) return -1;
    m_wndStatusBar.SetPaneInfo(0, 103, SBPS_NORMAL, 400);
    m_wndStatusBar.SetPaneInfo(1, 104, SBPS_STRETCH, 250);
    m_wndStatusBar.SetPaneInfo(2, 105, SBPS_NORMAL, 150);
    m_wndStatusBar.SetPaneInfo(3, 59394, SBPS_NORMAL, 150);

    // Both the bar and the frame must allow docking before DockControlBar is called.
    m_wndToolBar.EnableDocking(CBRS_ALIGN_ANY);
    EnableDocking(CBRS_ALIGN_ANY);
    DockControlBar(&m_wndToolBar);

    m_wndBar.m_sizeVert = CSize(180, 200);
    m_wndBar.m_sizeHorz = CSize(180, 200);
    m_wndBar.m_sizeFloat = CSize(180, 200);
    if (!m_wndBar.Create("右边控制条", this, CSize(180, 200), TRUE, IDC_COOLBAR, WS_CHILD | WS_VISIBLE | CBRS_TOP))
        return -1;
    if (!m_wndTab.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 100, 100}, &m_wndBar, IDC_TAB)) return -1;
    const DWORD treeStyle = WS_CHILD | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_DISABLEDRAGDROP |
                            TVS_SHOWSELALWAYS | TVS_TRACKSELECT;
    // Only the area tree has labels that can be edited in place; the other two share the remaining
    // styles.
    if (!m_wndAreaTree.CreateEx(WS_EX_CLIENTEDGE, treeStyle | TVS_EDITLABELS, RECT{0, 0, 100, 100}, &m_wndTab,
                                IDC_AREA_TREE) ||
        !m_wndVehicleTree.CreateEx(WS_EX_CLIENTEDGE, treeStyle, RECT{0, 0, 100, 100}, &m_wndTab, IDC_VEHICLE_TREE) ||
        !m_wndRuleTree.CreateEx(WS_EX_CLIENTEDGE, treeStyle, RECT{0, 0, 100, 100}, &m_wndTab, IDC_RULE_TREE))
        return -1;
    m_wndAreaTree.Expand(m_wndAreaTree.InsertItem("区域路线"), TVE_EXPAND);
    m_wndVehicleTree.m_hRoot = m_wndVehicleTree.InsertItem("车辆列表");
    m_wndRuleTree.m_hRoot = m_wndRuleTree.InsertItem("规则列表");
    m_wndTab.AddPage(&m_wndVehicleTree, "车辆", 0);
    m_wndTab.AddPage(&m_wndAreaTree, "区域", 0);
    m_wndTab.AddPage(&m_wndRuleTree, "规则", 0);
    m_wndTab.SetCurSel(2);

    m_wndBar.EnableDocking(CBRS_ALIGN_RIGHT);
    DockControlBar(&m_wndBar, AFX_IDW_DOCKBAR_RIGHT);
    for (int i = 0; i < 4; ++i) SetPaneText(i, "");

    m_wndAreaTree.SetAreaSet(&m_data.GetAreaSet());
    m_wndAreaTree.SetRuleSet(&m_data.GetRuleSet());
    m_wndAreaTree.SetRuleTree(&m_wndRuleTree);
    // OnCreate does not create the map window itself, so the callback checks at each call whether
    // it exists. It captures the frame, which must therefore outlive its use.
    m_wndAreaTree.SetMap(&m_wndMap, [this](double lng, double lat) {
        if (m_wndMap.GetSafeHwnd()) m_wndMap.setCenter(lng, lat);
    });
    m_wndRuleTree.SetRuleSet(&m_data.GetRuleSet());
    m_wndRuleTree.SetData(&m_data);
    m_wndRuleTree.SetVehicleTree(&m_wndVehicleTree);
    m_wndVehicleTree.SetData(&m_data);
    m_wndVehicleTree.SetRuleTree(&m_wndRuleTree);
    // Without the application object the frame still comes up, but with no caption, transport or
    // account.
    if (app) {
        m_strCaption = app->GetCaptionTitle();
        m_data.SetHttpPost(app->GetHttpPost());
        if (CLoginSession* login = app->GetLogin())
            m_data.SetAccount(login->GetUserName(), login->GetPassword(), login->GetFirstCorpId(),
                              login->GetFirstCorpName());
    }
    return 0;
}

void CMainFrame::SetCaption(const std::string& caption) {
    m_strCaption = caption;
    SetWindowText(m_strCaption.c_str());
}

void CMainFrame::OnUpdateFrameTitle(BOOL) { SetWindowText(m_strCaption.c_str()); }

void CMainFrame::SetPaneText(int index, const std::string& text) {
    // The bar is looked up by its child id; if there is no such child, the text is dropped
    // silently.
    if (auto* bar = dynamic_cast<CStatusBar*>(GetDlgItem(59393))) bar->SetPaneText(index, text.c_str());
}

// Asks only when something has changed; any answer other than Yes counts as keeping the changes.
BOOL CMainFrame::MayDiscard(const char* question) {
    if (!m_data.IsDataModified()) return TRUE;
    return AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// The question comes first, because everything after it throws away what the trees show.
void CMainFrame::OnDownload() {
    if (!MayDiscard("下载数据将会覆盖您刚所做的修改，要下载吗？")) return;
    CPandrelApp* app = CPandrelApp::Get();
    if (!app) return;
    CLoginSession* login = app->GetLogin();
    if (login && login->HasManyCompanies()) {
        CSelectCorpDlg dlg;
        dlg.SetLoginSession(login);
        // The dialog starts from the current company. Its result code is not looked at: whatever
        // company it holds on closing is used for the download and shown in the caption.
        dlg.SetCompany(m_data.GetCorpId(), m_data.GetCorpName());
        CPandrelUi::RunModal(dlg, IDD_SELECT_CORP);
        m_data.SetCompany(dlg.GetCorpId(), dlg.GetCorpName());
        SetCaption(app->GetCaptionTitle() + "[" + dlg.GetCorpName() + "]");
    }
    m_wndAreaTree.DeleteAllItems();
    m_wndRuleTree.DeleteAllItems();
    m_wndVehicleTree.DeleteAllItems();
    // Deleting all items makes the old root handles invalid, so the rule and vehicle trees must be
    // given new ones before they are filled.
    m_wndRuleTree.m_hRoot = m_wndRuleTree.InsertItem("规则列表");
    m_wndAreaTree.InsertItem("区域路线");
    m_wndVehicleTree.m_hRoot = m_wndVehicleTree.InsertItem("车辆列表");
    CProgressDlg wait;
    // The progress window is optional: if it cannot be created, the download runs with a null
    // pointer in its place.
    const bool shown = wait.Create(IDD_PROGRESS, this) != FALSE;
    if (shown) wait.ShowWindow(SW_SHOW);
    const int result =
        m_data.Download(m_wndMap, app->GetHost(), app->GetPort(), app->GetPath(), shown ? &wait : nullptr);
    if (shown) wait.DestroyWindow();
    // A result of 0 shows the message and ends the program, and 1 fills the trees. With any other
    // value the trees keep just their new roots.
    if (result == 0) {
        AfxMessageBox(m_data.GetMessage().c_str());
        // Ends the message loop directly, without WM_CLOSE, so OnClose asks nothing.
        PostQuitMessage(0);
    } else if (result == 1) {
        m_wndRuleTree.RefreshTree();
        m_wndAreaTree.RefreshTree();
        m_wndVehicleTree.Fill();
        // The first download brings the map to the company's areas: the start place
        // may lie far from all of them. Later ones leave the map where the user has
        // it, also when the first found no area (the download after a save brings
        // back what was just drawn where the user looks).
        const Vertex first = m_data.GetAreaSet().FirstPoint();
        if (!m_bCentredOnAreas && m_wndMap.GetSafeHwnd()) {
            // A vertex counts 1/360000 degree, so x = 41904000 becomes longitude 116.4; the
            // divisor is a double to keep the fraction. A point of 0, 0 is taken to mean that
            // there is no area.
            if (first.x != 0 || first.y != 0) m_wndMap.setCenter(first.x / 360000.0, first.y / 360000.0);
            m_bCentredOnAreas = true;
        }
    }
    m_wndMap.Invalidate();
}

// Unlike a failed download, a failed save leaves the program running, so the user's changes stay
// in memory for another try.
void CMainFrame::OnSave() {
    CPandrelApp* app = CPandrelApp::Get();
    if (!app) return;
    CProgressDlg wait;
    const bool shown = wait.Create(IDD_PROGRESS, this) != FALSE;
    if (shown) wait.ShowWindow(SW_SHOW);
    const int result = m_data.Save(m_wndMap, app->GetHost(), app->GetPort(), app->GetPath(), shown ? &wait : nullptr);
    if (shown) wait.DestroyWindow();
    if (result == 0) {
        AfxMessageBox(m_data.GetMessage().c_str());
    } else if (result == 1) {
        // Yes fetches the data anew from the service; OnDownload asks about unsaved changes again
        // only if the data is still marked as modified. No ends the program.
        if (AfxMessageBox("数据已经成功保存到服务器，继续操作吗？", MB_YESNO | MB_ICONQUESTION) == IDYES) OnDownload();
        else PostQuitMessage(0);
    }
}

// Goes through WM_CLOSE rather than destroying the window, so that the question in OnClose is
// asked here too.
void CMainFrame::OnReturn() { SendMessage(WM_CLOSE); }

void CMainFrame::OnClose() {
    // Returning without calling the base class keeps the window open.
    if (!MayDiscard("有数据未保存，真得要退出吗？")) return;
    CFrameWnd::OnClose();
}
