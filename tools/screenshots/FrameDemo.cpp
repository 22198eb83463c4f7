// A test frame for pictures of the frame layer: an MDI frame with a tool bar and
// a status bar at the edges, a bar docked on the left, one floating, and two
// child frames, one showing a document's view. With --capture FILE it saves the
// frame's client area as a BMP after the first paints and quits.
#include "ControlBar.h"
#include "DC.h"
#include "DocManager.h"
#include "DocTemplate.h"
#include "MDIChildWnd.h"
#include "MDIFrameWnd.h"
#include "Messages.h"
#include "WinApp.h"

#include <string>

namespace {

// A bar that paints a label on a colour: stands in for the tool bar, status bar
// and sizing bars, whose controls live elsewhere.
class CLabelBar : public CControlBar {
public:
    // Size and colour are stored before the window exists, so the first layout or paint already
    // finds them. The bar joins the frame's list only after its window was made; on failure it
    // returns FALSE with the frame untouched.
    BOOL Create(CFrameWnd* frame, UINT id, LPCTSTR text, CSize size, DWORD align, COLORREF colour) {
        m_sizeDefault = size;
        m_colour = colour;
        const RECT r{0, 0, size.cx, size.cy};
        if (!CWnd::Create(nullptr, text, WS_CHILD | WS_VISIBLE, r, frame, id)) return FALSE;
        SetBarStyle(align | CBRS_TOOLTIPS | CBRS_FLYBY);
        frame->AddControlBar(this);
        return TRUE;
    }

protected:
    COLORREF m_colour = 0;
    void OnPaint() {
        // CPaintDC must be built even if nothing were drawn: it validates the update region, and
        // without that WM_PAINT would keep coming.
        CPaintDC dc(this);
        CRect r;
        GetClientRect(&r);
        dc.FillSolidRect(&r, m_colour);
        dc.Draw3dRect(&r, RGB(255, 255, 255), RGB(128, 128, 128));
        dc.SetBkMode(TRANSPARENT);
        dc.DrawText(GetWindowText(), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CLabelBar, CControlBar)
    ON_WM_PAINT()
END_MESSAGE_MAP()

class CDemoView : public CView {
    DECLARE_DYNCREATE(CDemoView)

public:
    // Five overlapping boxes, each 60 by 40, step 40 right and 20 down: the first spans 20,40 to
    // 80,80, the last (i = 4) 180,120 to 240,160. The title is read on each draw, and a view
    // without a document shows the bare label.
    void OnDraw(CDC* pDC) override {
        CRect r;
        GetClientRect(&r);
        pDC->FillSolidRect(&r, RGB(255, 255, 255));
        pDC->TextOut(10, 10, std::string("文档: ") + (GetDocument() ? GetDocument()->GetTitle() : std::string()));
        for (int i = 0; i < 5; ++i) pDC->Rectangle(20 + i * 40, 40 + i * 20, 80 + i * 40, 80 + i * 20);
    }
};
IMPLEMENT_DYNCREATE(CDemoView, CView)

class CDemoChild : public CMDIChildWnd {
    DECLARE_DYNCREATE(CDemoChild)
};
IMPLEMENT_DYNCREATE(CDemoChild, CMDIChildWnd)

// The client area painted behind the children, as the suite's main frame does.
class CDemoClient : public CMDIClientWnd {
protected:
    BOOL OnEraseBkgnd(CDC* pDC) {
        CRect r;
        GetClientRect(&r);
        pDC->FillSolidRect(&r, RGB(58, 110, 165));
        pDC->SetBkMode(TRANSPARENT);
        pDC->SetTextColor(RGB(255, 255, 255));
        pDC->TextOut(r.right - 160, r.bottom - 24, "MDI client area");
        // TRUE reports the background as erased, so no default fill follows over the colour and
        // the text.
        return TRUE;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CDemoClient, CMDIClientWnd)
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

class CDemoFrame : public CMDIFrameWnd {
public:
    CLabelBar m_toolBar, m_statusBar, m_treeBar, m_alarmBar, m_floatBar;
    // The BMP path from --capture; while empty, the second timer leaves the window open.
    std::string m_capture;

protected:
    CMDIClientWnd* NewMDIClient() override { return new CDemoClient; }
    // The base class goes first, and -1 from here makes the creation of the frame fail. Three bars
    // are docked at once; m_floatBar is only created here and floated by OnTimer, when the frame
    // is on the screen.
    int OnCreate(LPCREATESTRUCT lpcs) {
        if (CMDIFrameWnd::OnCreate(lpcs) == -1) return -1;
        EnableDocking(CBRS_ALIGN_ANY);
        m_statusBar.Create(this, AFX_IDW_STATUS_BAR, "就绪", CSize(100, 22), CBRS_BOTTOM, RGB(212, 208, 200));
        m_toolBar.Create(this, AFX_IDW_TOOLBAR, "tool bar", CSize(360, 30), CBRS_TOP, RGB(236, 233, 216));
        m_treeBar.Create(this, 1129, "DockTreePageBar", CSize(210, 260), CBRS_LEFT, RGB(220, 235, 220));
        m_alarmBar.Create(this, 1130, "TestBar", CSize(40, 110), CBRS_BOTTOM, RGB(245, 225, 200));
        m_floatBar.Create(this, 1424, "VideoBar", CSize(200, 120), CBRS_RIGHT, RGB(230, 220, 245));
        // A bar must allow docking before DockControlBar or FloatControlBar takes it. The status
        // bar is left out, so it stays fixed at the bottom.
        for (CLabelBar* b : {&m_toolBar, &m_treeBar, &m_alarmBar, &m_floatBar}) b->EnableDocking(CBRS_ALIGN_ANY);
        DockControlBar(&m_toolBar, AFX_IDW_DOCKBAR_TOP);
        DockControlBar(&m_treeBar, AFX_IDW_DOCKBAR_LEFT);
        DockControlBar(&m_alarmBar, AFX_IDW_DOCKBAR_BOTTOM);
        return 0;
    }
    void OnTimer(UINT_PTR id) {
        // Timers repeat until killed, so this makes each step run once: timer 1 floats the bar and
        // starts timer 2, which captures 800 ms later, leaving time for the paints between.
        KillTimer(id);
        if (id == 1) {
            CRect r;
            GetWindowRect(&r);
            // With the frame at 40,40 to 1064,808 the bar goes to screen point 804,160.
            FloatControlBar(&m_floatBar, CPoint(r.right - 260, r.top + 120));
            SetTimer(2, 800);
        } else if (!m_capture.empty()) {
            CBitmap bmp;
            // A failed capture or save ends the run with exit code 1; success closes the frame in
            // the normal way.
            if (!CaptureClient(bmp) || !bmp.SaveBmp(m_capture.c_str())) PostQuitMessage(1);
            else DestroyWindow();
        }
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CDemoFrame, CMDIFrameWnd)
    ON_WM_CREATE()
    ON_WM_TIMER()
END_MESSAGE_MAP()

class CDemoApp : public CWinApp {
public:
    CDemoApp() : CWinApp("FrameDemo") {}
    BOOL InitInstance() override {
        auto* frame = new CDemoFrame;
        // The bound leaves room for a value after the option, so a trailing --capture without a
        // file is ignored. If it is given twice, the last one wins.
        for (size_t i = 1; i + 1 < m_args.size(); ++i) {
            if (m_args[i] == "--capture") frame->m_capture = m_args[i + 1];
        }
        const RECT r{40, 40, 1064, 808};
        if (!frame->Create(nullptr, "Orvek", WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, r)) return FALSE;
        // Set before any document is opened, because MDI children are created inside the
        // application's main window.
        m_pMainWnd = frame;
        frame->ShowWindow(SW_SHOW);
        auto* tmpl = new CMultiDocTemplate(129, RUNTIME_CLASS(CDocument), RUNTIME_CLASS(CDemoChild), RUNTIME_CLASS(CDemoView));
        AfxGetDocManager()->AddDocTemplate(tmpl);
        // A null path makes a new, empty document with its own child frame and view; the title set
        // here is the one CDemoView draws.
        if (CDocument* doc = tmpl->OpenDocumentFile(nullptr)) doc->SetTitle("粤B12345");
        if (CDocument* doc = tmpl->OpenDocumentFile(nullptr)) doc->SetTitle("车辆监控");
        frame->MDICascade();
        // Started last, so the 300 ms count from a frame that already has its children in place.
        frame->SetTimer(1, 300);
        return TRUE;
    }
    int ExitInstance() override {
        AfxGetDocManager()->RemoveAll();
        return CWinApp::ExitInstance();
    }
};

// Constructed before main runs, which is how AfxWinMain finds the application object.
CDemoApp theApp;

}  // namespace

int main(int argc, char* argv[]) { return AfxWinMain(argc, argv); }
