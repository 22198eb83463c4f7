// A test frame for pictures of the bars and small controls: an MDI frame with a
// tool bar of 42 x 38 buttons (one disabled and one checked by update handlers),
// a status bar with a message line, an owner-drawn pane and a progress bar in a
// pane, a window tab bar docked at the top with owner-drawn tabs, a page bar
// docked on the left with tabs at its bottom, and a child window whose view holds
// a custom-drawn slider, date and time pickers and a spin button. With
// --capture FILE it saves the frame's client area as a BMP and quits.
#include "CmdUI.h"
#include "ControlBar.h"
#include "DC.h"
#include "DateTimeCtrl.h"
#include "DocManager.h"
#include "DocTemplate.h"
#include "Edit.h"
#include "ImageList.h"
#include "MDIChildWnd.h"
#include "MDIFrameWnd.h"
#include "Messages.h"
#include "ProgressCtrl.h"
#include "SliderCtrl.h"
#include "SpinButtonCtrl.h"
#include "StatusBar.h"
#include "SysColors.h"
#include "TabCtrl.h"
#include "ToolBar.h"
#include "ResourceData.h"
#include "WinApp.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace {

// A 0 is a separator and takes an index but no picture: the eight commands use the eight images of
// MakeImages in this order, while item indexes count the zeros too.
constexpr UINT kButtons[] = {33008, 32997, 32989, 0, 33006, 33000, 32992, 0, 33005, 33047};
constexpr UINT kDisabled = 32989;  // "断开" while not connected
constexpr UINT kChecked = 33006;

// Button pictures drawn here, one 32 x 32 image per button: a coloured tile with
// a mark, in normal, hot (lighter) and disabled (grey) versions.
void MakeImages(CImageList& list, int look) {
    // look is 0 for normal, 1 for hot and 2 for disabled. The colours must number n, since the
    // loop reads one for each image.
    const COLORREF base[] = {RGB(52, 101, 164), RGB(78, 154, 6), RGB(204, 0, 0), RGB(196, 160, 0),
                             RGB(117, 80, 123), RGB(206, 92, 0), RGB(32, 74, 135), RGB(143, 89, 2)};
    const int n = 8;
    list.Create(32, 32, ILC_COLOR24 | ILC_MASK, n, 1);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bmp;
    bmp.CreateBitmap(32 * n, 32, 1, 32, nullptr);
    CBitmap* old = dc.SelectObject(&bmp);
    // The ground has the very colour given to Add as the mask below, so what the tiles leave
    // uncovered, such as their rounded corners, becomes transparent. The two values must stay
    // equal.
    dc.FillSolidRect(0, 0, 32 * n, 32, RGB(212, 208, 200));
    for (int i = 0; i < n; ++i) {
        COLORREF c = base[i];
        // Each channel goes up by 60 and stops at 255, so the red tile (204, 0, 0) becomes (255,
        // 60, 60); without the limit a channel would wrap round to a dark value.
        if (look == 1) c = RGB(std::min(255, GetRValue(c) + 60), std::min(255, GetGValue(c) + 60), std::min(255, GetBValue(c) + 60));
        if (look == 2) c = RGB(160, 160, 160);
        CBrush brush(c);
        CPen pen(PS_SOLID, 1, look == 2 ? RGB(128, 128, 128) : RGB(40, 40, 40));
        CBrush* ob = dc.SelectObject(&brush);
        CPen* op = dc.SelectObject(&pen);
        dc.RoundRect(i * 32 + 3, 3, i * 32 + 29, 29, 8, 8);
        // The old brush and pen go back before the local ones are destroyed at the end of the
        // turn, as GDI objects must not be deleted while selected.
        dc.SelectObject(ob);
        dc.SelectObject(op);
        dc.FillSolidRect(i * 32 + 9, 14, 14, 4, RGB(255, 255, 255));
        // Even tiles get an upright bar across the level one and show a plus; odd ones keep the
        // level bar and show a minus.
        if (i % 2 == 0) dc.FillSolidRect(i * 32 + 14, 9, 4, 14, RGB(255, 255, 255));
    }
    // The strip has to leave the DC before the image list can take its pictures from it.
    dc.SelectObject(old);
    list.Add(&bmp, RGB(212, 208, 200));
}

// A bar that holds one child filling it: the window tab bar and the page bar.
class CHolderBar : public CControlBar {
public:
    // Not owned, and null until the frame sets it after both windows exist; OnSize has to allow
    // for that, since the bar gets sizes earlier.
    CWnd* m_pChild = nullptr;
    // The child is not made here: the caller creates it with this bar as its parent, then sets
    // m_pChild. On failure the bar is never added to the frame.
    BOOL Create(CFrameWnd* frame, UINT id, LPCTSTR title, CSize size, DWORD align) {
        m_sizeDefault = size;
        const RECT r{0, 0, size.cx, size.cy};
        if (!CWnd::Create(nullptr, title, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, r, frame, id)) return FALSE;
        SetBarStyle(align | CBRS_TOOLTIPS | CBRS_FLYBY);
        frame->AddControlBar(this);
        return TRUE;
    }

protected:
    void OnSize(UINT nType, int cx, int cy) {
        CControlBar::OnSize(nType, cx, cy);
        // Leaves a margin of 2 pixels on each side: a bar of 400 x 30 gives its child 396 x 26.
        if (m_pChild && m_pChild->GetSafeHwnd()) m_pChild->MoveWindow(2, 2, cx - 4, cy - 4);
    }
    // Paints the margin around the child; TRUE tells Windows that the background needs no further
    // erasing.
    BOOL OnEraseBkgnd(CDC* pDC) {
        CRect r;
        GetClientRect(&r);
        pDC->FillSolidRect(&r, GetSysColor(COLOR_BTNFACE));
        return TRUE;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CHolderBar, CControlBar)
    ON_WM_SIZE()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

// The window tab bar's control: each tab drawn by the control itself, the
// selected title in blue and raised.
class CWindowTabs : public CTabCtrl {
public:
    // Called for a tab once the control has the TCS_OWNERDRAWFIXED style, which the frame adds
    // after creating it.
    void DrawItem(LPDRAWITEMSTRUCT dis) override {
        CDC* dc = dis->hDC;
        CRect r(dis->rcItem);
        r.DeflateRect(1, 0, 1, 0);
        r.top += 2;
        dc->FillSolidRect(&r, GetSysColor(COLOR_BTNFACE));
        char text[260] = {};
        TCITEM item;
        item.mask = TCIF_TEXT;
        // GetItem copies the title into this buffer, cut to its 260 bytes with the ending zero.
        item.pszText = text;
        item.cchTextMax = sizeof(text);
        GetItem(static_cast<int>(dis->itemID), &item);
        const bool selected = (dis->itemState & ODS_SELECTED) != 0;
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor(selected ? RGB(0, 0, 255) : RGB(50, 50, 50));
        // Takes back the 2 pixels cut off above, after the fill. With a tab from 0 to 26, a plain
        // title is centred in 2 to 26, at 14, and the selected one in 0 to 26, at 13.
        if (selected) r.top -= 2;
        dc->DrawText(text, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
};

// The playback panel's slider: channel filled up to a position of its own, the
// thumb drawn as a dark block.
class CPlaySlider : public CSliderCtrl {
public:
    // Percent of the channel's width, independent of the thumb: the view sets the thumb to 7 of 20
    // while the fill stays at 60.
    int m_nChannelPos = 60;
    void OnCustomDraw(NMHDR* nm, LRESULT* pResult) {
        auto* cd = reinterpret_cast<NMCUSTOMDRAW*>(nm);
        *pResult = CDRF_DODEFAULT;
        // The control reports its parts only if the answer to this first stage asks for them;
        // without it neither branch below would run.
        if (cd->dwDrawStage == CDDS_PREPAINT) {
            *pResult = CDRF_NOTIFYITEMDRAW;
        } else if (cd->dwDrawStage == CDDS_ITEMPREPAINT && cd->dwItemSpec == TBCD_CHANNEL) {
            // The channel's own rectangle is thin, so it grows by 5 pixels above and below; the
            // outer fill then remains as a border of 1 pixel around the inner one.
            CRect c(cd->rc);
            c.InflateRect(0, 5);
            cd->hdc->FillSolidRect(&c, RGB(142, 154, 186));
            c.DeflateRect(1, 1);
            CRect fill = c;
            // With an inner width of 300 and a position of 60 the fill is 180 pixels wide; values
            // above 100 would run past the channel.
            fill.right = fill.left + c.Width() * m_nChannelPos / 100;
            cd->hdc->FillSolidRect(&fill, RGB(34, 223, 97));
            *pResult = CDRF_SKIPDEFAULT;
        } else if (cd->dwDrawStage == CDDS_ITEMPREPAINT && cd->dwItemSpec == TBCD_THUMB) {
            cd->hdc->FillSolidRect(&cd->rc, RGB(51, 51, 51));
            *pResult = CDRF_SKIPDEFAULT;
        }
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CPlaySlider, CSliderCtrl)
    ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, OnCustomDraw)
END_MESSAGE_MAP()

class CDemoView : public CView {
    // The document template creates the view from its runtime class, so the class needs this macro
    // pair and a constructor without arguments.
    DECLARE_DYNCREATE(CDemoView)

public:
    CPlaySlider m_slider;
    CDateTimeCtrl m_date, m_time;
    CEdit m_edit;
    CSpinButtonCtrl m_spin;
    void OnInitialUpdate() override {
        CView::OnInitialUpdate();
        // A further initial update would otherwise create the controls a second time on objects
        // that already have windows.
        if (m_slider.GetSafeHwnd()) return;
        m_slider.Create(WS_CHILD | WS_VISIBLE | TBS_AUTOTICKS, RECT{20, 60, 340, 90}, this, 1300);
        m_slider.SetRange(0, 20);
        m_slider.SetPos(7);
        m_date.Create(WS_CHILD | WS_VISIBLE | DTS_SHORTDATEFORMAT, RECT{20, 110, 150, 134}, this, 1236);
        m_time.Create(WS_CHILD | WS_VISIBLE | DTS_UPDOWN | DTS_TIMEFORMAT, RECT{160, 110, 280, 134}, this, 1238);
        // The third field is the day of the week and the fourth the day: 17 December 2026, 8:30. A
        // fixed time keeps pictures comparable from run to run.
        SYSTEMTIME st{2026, 12, 0, 17, 8, 30, 0, 0};
        m_date.SetTime(&st);
        m_time.SetTime(&st);
        m_edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, RECT{20, 150, 100, 172}, this, 1024);
        // UDS_AUTOBUDDY takes the control created just before as its partner, so the edit must
        // come directly ahead of this call. The spin button then places itself at the edit's right
        // side, and UDS_SETBUDDYINT writes the position, 90, into the edit.
        m_spin.Create(WS_CHILD | WS_VISIBLE | UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT, RECT{0, 0, 16, 22},
                      this, 1025);
        m_spin.SetRange32(0, 360);
        m_spin.SetPos32(90);
    }
    void OnDraw(CDC* pDC) override {
        CRect r;
        GetClientRect(&r);
        pDC->FillSolidRect(&r, RGB(255, 255, 255));
        pDC->SetBkMode(TRANSPARENT);
        // The title is read at each paint, so a title set after the view was created shows from
        // the next paint on.
        pDC->TextOut(20, 20, std::string("文档: ") + (GetDocument() ? GetDocument()->GetTitle() : std::string()));
    }
};
IMPLEMENT_DYNCREATE(CDemoView, CView)

class CDemoChild : public CMDIChildWnd {
    DECLARE_DYNCREATE(CDemoChild)
};
IMPLEMENT_DYNCREATE(CDemoChild, CMDIChildWnd)

class CDemoFrame : public CMDIFrameWnd {
public:
    CToolBar m_wndToolBar, m_windowBar;
    CStatusBar m_wndStatusBar;
    CHolderBar m_tabBar, m_pageBar;
    CWindowTabs m_windowTabs;
    CTabCtrl m_pages;
    CProgressCtrl m_progress;
    // Members, because the tool bar goes on drawing from these lists after OnCreate has returned.
    CImageList m_normal, m_hot, m_disabled;
    // Empty means no capture: the window then stays open until the user closes it.
    std::string m_capture;

protected:
    // Bars are built in order of need: the frame's docking first, then each bar, its child, and
    // last the docking. A -1 makes the creation of the frame fail.
    int OnCreate(LPCREATESTRUCT lpcs) {
        if (CMDIFrameWnd::OnCreate(lpcs) == -1) return -1;
        EnableDocking(CBRS_ALIGN_ANY);
        if (!m_wndToolBar.CreateEx(this, TBSTYLE_FLAT,
                                   WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER | CBRS_TOOLTIPS | CBRS_FLYBY |
                                       CBRS_SIZE_DYNAMIC))
            return -1;
        m_wndToolBar.SetButtons(kButtons, static_cast<int>(std::size(kButtons)));
        // The button must leave room around its picture: 32 x 32 images need at least 39 x 38
        // here, and 42 x 38 meets that.
        m_wndToolBar.SetSizes(SIZE{42, 38}, SIZE{32, 32});
        MakeImages(m_normal, 0);
        MakeImages(m_hot, 1);
        MakeImages(m_disabled, 2);
        m_wndToolBar.SetImageList(&m_normal);
        m_wndToolBar.SetHotImageList(&m_hot);
        m_wndToolBar.SetDisabledImageList(&m_disabled);
        // The window commands' bar from tool-bar resource 130, floating.
        if (m_windowBar.CreateEx(this, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS | CBRS_FLYBY,
                                 RECT{0, 0, 0, 0}, 0xE804) &&
            m_windowBar.LoadToolBar(130)) {
            // Failing to make or load this bar does not stop the frame; OnTimer tests for it again
            // before floating it.
            m_windowBar.SetWindowText("窗口");
            m_windowBar.EnableDocking(CBRS_ALIGN_ANY);
        }

        if (!m_wndStatusBar.Create(this)) return -1;
        // The separator pane comes first and carries the message line; the three others get fixed
        // widths below, addressed by index 1 to 3.
        const UINT panes[] = {ID_SEPARATOR, 103, 104, 105};
        m_wndStatusBar.SetIndicators(panes, 4);
        m_wndStatusBar.SetPaneInfo(1, 103, SBPS_NORMAL, 180);
        m_wndStatusBar.SetPaneInfo(2, 104, SBPS_NORMAL, 150);
        m_wndStatusBar.SetPaneInfo(3, 105, SBPS_NORMAL, 120);
        m_wndStatusBar.SetPaneText(1, "经度 113.95 纬度 22.53");
        // The low byte selects pane 3 and the flag leaves its drawing to the parent, which gets
        // WM_DRAWITEM in WindowProc.
        m_wndStatusBar.SendMessage(SB_SETTEXT, 3 | SBT_OWNERDRAW, 0);

        m_tabBar.Create(this, 1131, "监控车辆窗口", CSize(400, 30), CBRS_TOP);
        m_windowTabs.Create(WS_CHILD | WS_VISIBLE | TCS_FOCUSNEVER | TCS_TOOLTIPS | TCS_FORCELABELLEFT,
                            RECT{0, 0, 300, 26}, &m_tabBar, 1005);
        m_windowTabs.ModifyStyle(0, TCS_OWNERDRAWFIXED);
        m_tabBar.m_pChild = &m_windowTabs;
        m_pageBar.Create(this, 1129, "DockTreePageBar", CSize(210, 260), CBRS_LEFT);
        m_pages.Create(WS_CHILD | WS_VISIBLE | TCS_BOTTOM, RECT{0, 0, 200, 250}, &m_pageBar, 125);
        m_pages.InsertItem(0, "车辆");
        m_pages.InsertItem(1, "区域");
        m_pages.InsertItem(2, "规则");
        m_pages.SetCurSel(2);
        m_pageBar.m_pChild = &m_pages;

        // A bar must allow docking before DockControlBar is called for it; the window commands'
        // bar has done so above and floats later.
        for (CControlBar* b : std::initializer_list<CControlBar*>{&m_wndToolBar, &m_tabBar, &m_pageBar})
            b->EnableDocking(CBRS_ALIGN_ANY);
        DockControlBar(&m_wndToolBar, AFX_IDW_DOCKBAR_TOP);
        DockControlBar(&m_tabBar, AFX_IDW_DOCKBAR_TOP);
        DockControlBar(&m_pageBar, AFX_IDW_DOCKBAR_LEFT);
        // Lays out the bars now, so that the pane rectangle read next comes from a status bar
        // already in its place.
        RecalcLayout();

        CRect pane;
        m_wndStatusBar.GetItemRect(2, &pane);
        pane.DeflateRect(2, 2);
        m_progress.Create(WS_CHILD | WS_VISIBLE | PBS_SMOOTH, pane, &m_wndStatusBar, 1);
        m_progress.SetRange32(0, 100);
        m_progress.SetPos(65);
        return 0;
    }
    void OnSize(UINT nType, int cx, int cy) {
        CMDIFrameWnd::OnSize(nType, cx, cy);
        // The status bar does not move the progress bar along with its pane, so it is fitted again
        // here after the base class has laid out the bars. The test covers sizes that arrive
        // before OnCreate has made it.
        if (m_progress.GetSafeHwnd()) {
            CRect pane;
            m_wndStatusBar.GetItemRect(2, &pane);
            pane.DeflateRect(2, 2);
            m_progress.MoveWindow(&pane);
        }
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // wParam is the ID of the control that asks; requests from others go on to the base class.
        if (message == WM_DRAWITEM && wParam == AFX_IDW_STATUS_BAR) {
            // The alarm pane: a red lamp and a count.
            auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
            CDC* dc = dis->hDC;
            CRect r(dis->rcItem);
            CBrush red(RGB(220, 0, 0));
            CBrush* ob = dc->SelectObject(&red);
            // The lamp is as wide as high: in a pane 20 pixels high it spans 2 to 18 each way, and
            // the text starts 22 from the left edge.
            dc->Ellipse(r.left + 2, r.top + 2, r.left + r.Height() - 2, r.bottom - 2);
            dc->SelectObject(ob);
            dc->SetBkMode(TRANSPARENT);
            dc->SetTextColor(RGB(200, 0, 0));
            r.left += r.Height() + 2;
            dc->DrawText("超速报警(3)", &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
            return TRUE;
        }
        return CMDIFrameWnd::WindowProc(message, wParam, lParam);
    }
    void OnUpdateDisabled(CCmdUI* pCmdUI) { pCmdUI->Enable(FALSE); }
    void OnUpdateChecked(CCmdUI* pCmdUI) { pCmdUI->SetCheck(1); }
    // Does nothing, but gives the buttons' commands a handler: the update in OnTimer passes TRUE,
    // which greys buttons that have none. The mapped range, 32700 to 33100, covers the IDs in
    // kButtons.
    void OnCommandRange(UINT) {}
    void OnTimer(UINT_PTR id) {
        // Makes each timer fire once. Timer 1 sets the scene and starts timer 2, which takes the
        // picture.
        KillTimer(id);
        if (id == 1) {
            // The tab bar lists the children, the active one selected.
            m_windowTabs.DeleteAllItems();
            int i = 0;
            for (CMDIChildWnd* child : GetMDIChildren()) {
                m_windowTabs.InsertItem(TCIF_TEXT | TCIF_PARAM, i, child->GetWindowText().c_str(), 0,
                                        reinterpret_cast<LPARAM>(child));
                // The selection went with the deleted items, so it is set again when the active
                // child's tab is added.
                if (child == MDIGetActive()) m_windowTabs.SetCurSel(i);
                ++i;
            }
            m_wndToolBar.OnUpdateCmdUI(this, TRUE);
            // The mouse over a button: the hot picture and the fly-by text.
            CRect r;
            // Index 5 counts the separator at 3, so this is the button of command 33000.
            m_wndToolBar.GetItemRect(5, &r);
            // The message is sent straight to the tool bar with a point in its own client
            // coordinates; the real pointer stays where it is.
            m_wndToolBar.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(r.CenterPoint().x, r.CenterPoint().y));
            if (m_windowBar.GetSafeHwnd() && m_windowBar.GetCount() > 0) {
                CRect w;
                GetWindowRect(&w);
                // Screen coordinates: for a frame from (40, 40) to (1064, 808) the bar floats at
                // (804, 200).
                FloatControlBar(&m_windowBar, CPoint(w.right - 260, w.top + 160));
            }
            // The wait leaves time for the tip to appear and the windows to paint before the
            // capture.
            SetTimer(2, 800);
        } else if (!m_capture.empty()) {
            CBitmap bmp;
            // A failed capture or save ends the program with exit code 1; otherwise closing the
            // main window ends it in the usual way.
            if (!CaptureClient(bmp) || !bmp.SaveBmp(m_capture.c_str())) PostQuitMessage(1);
            else DestroyWindow();
        }
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CDemoFrame, CMDIFrameWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_TIMER()
    ON_UPDATE_COMMAND_UI(kDisabled, OnUpdateDisabled)
    ON_UPDATE_COMMAND_UI(kChecked, OnUpdateChecked)
    ON_COMMAND_RANGE(32700, 33100, OnCommandRange)
END_MESSAGE_MAP()

class CDemoApp : public CWinApp {
public:
    CDemoApp() : CWinApp("BarsDemo") {}
    BOOL InitInstance() override {
        // The commands' strings: status-line text, then the tip after '\n'.
        CResourceData::Get().LoadText(reinterpret_cast<const char*>(u8R"(
STRINGTABLE
BEGIN
    33008, "切换用户\n切换用户"
    32997, "连接服务器\n连接"
    32989, "断开服务器\n断开"
    33006, "查询车辆\n查询车辆"
    33000, "放大地图\n放大"
    32992, "缩小地图\n缩小"
    33005, "多车监控\n多车监控"
    33047, "轨迹报表\n轨迹报表"
END
)"),
                                      "barsdemo");
        // Allocated with new because a frame window deletes itself once its window is destroyed.
        auto* frame = new CDemoFrame;
        // Starts past the program's name and stops one short of the end, so a --capture without a
        // file after it is ignored; if given twice, the last file counts.
        for (size_t i = 1; i + 1 < m_args.size(); ++i) {
            if (m_args[i] == "--capture") frame->m_capture = m_args[i + 1];
        }
        const RECT r{40, 40, 1064, 808};
        if (!frame->Create(nullptr, "Orvek", WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, r)) return FALSE;
        // Must be set before the documents are opened, since their child windows are created
        // inside the application's main window.
        m_pMainWnd = frame;
        frame->ShowWindow(SW_SHOW);
        auto* tmpl = new CMultiDocTemplate(129, RUNTIME_CLASS(CDocument), RUNTIME_CLASS(CDemoChild),
                                           RUNTIME_CLASS(CDemoView));
        AfxGetDocManager()->AddDocTemplate(tmpl);
        // A null path opens a new, empty document with its own child window; the titles set here
        // feed the view's text.
        if (CDocument* doc = tmpl->OpenDocumentFile(nullptr)) doc->SetTitle("车辆监控");
        if (CDocument* doc = tmpl->OpenDocumentFile(nullptr)) doc->SetTitle("粤B12345");
        frame->MDICascade();
        // Started after both children exist, as the timer's handler fills the tab bar from them.
        frame->SetTimer(1, 300);
        return TRUE;
    }
    int ExitInstance() override {
        // Removes the document templates while the application is still whole, before the base
        // class finishes the exit.
        AfxGetDocManager()->RemoveAll();
        return CWinApp::ExitInstance();
    }
};

// Must be a global object: its constructor registers the application before main runs, and
// AfxWinMain then works with it.
CDemoApp theApp;

}  // namespace

int main(int argc, char* argv[]) { return AfxWinMain(argc, argv); }
