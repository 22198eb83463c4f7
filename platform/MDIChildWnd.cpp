/*
 * Implements the child frame that lives inside an MDI frame's client area. Create finds the frame,
 * makes the window hidden, hands it to the frame's client window and only then shows it;
 * DestroyWindow takes it out again before the window goes. Activating, maximising, minimising and
 * restoring go through m_pMDIFrame to the client, which holds the toolkit sub-window around each
 * child, and do nothing while there is no frame or client. The client reports activation back
 * through OnMDIActivate, which passes it to the view and refreshes the frame's title.
 */
#include "MDIChildWnd.h"

#include "Document.h"
#include "GbkText.h"
#include "Log.h"
#include "MDIFrameWnd.h"
#include "WinApp.h"
#include "qt/WndPrivate.h"

#include <QMdiSubWindow>

IMPLEMENT_DYNCREATE(CMDIChildWnd, CFrameWnd)

BEGIN_MESSAGE_MAP(CMDIChildWnd, CFrameWnd)
END_MESSAGE_MAP()

CMDIChildWnd::CMDIChildWnd() = default;

CMDIChildWnd::~CMDIChildWnd() {
    // Cleared first, so that the end of the window does not delete an object whose destructor is
    // already running.
    m_bAutoDelete = FALSE;
    if (m_hWnd) DestroyWindow();
}

BOOL CMDIChildWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                          CMDIFrameWnd* pParentWnd, CCreateContext* pContext) {
    // A main window that is not an MDI frame gives null here, and creation then fails below.
    if (pParentWnd == nullptr) pParentWnd = DYNAMIC_DOWNCAST(CMDIFrameWnd, AfxGetMainWnd());
    CMDIClientWnd* client = pParentWnd ? pParentWnd->GetMDIClient() : nullptr;
    if (client == nullptr || !client->m_hWnd) {
        CLog::LogString(0, "CMDIChildWnd::Create no MDI frame with a client area");
        return FALSE;
    }
    // Set before the window exists, so that messages handled during creation already find the
    // frame.
    m_pMDIFrame = pParentWnd;
    const bool visible = (dwStyle & WS_VISIBLE) != 0;
    // Made hidden, placed in the area, then shown: the first paint is in place.
    const RECT r{0, 0, 400, 300};
    if (!CFrameWnd::Create(lpszClassName, lpszWindowName, (dwStyle | WS_CHILD) & ~WS_VISIBLE, r, client, nullptr, 0,
                           pContext)) {
        return FALSE;
    }
    // Must come before ActivateFrame: the client activates only children it has in its list. The
    // 400 by 300 above is provisional, the size comes from rect here.
    client->AddChild(this, &rect);
    pParentWnd->OnMDIChildChanged(this, FALSE);
    if (visible) ActivateFrame();
    return TRUE;
}

// The resource ID is only kept as the help ID; the title is whatever m_strTitle holds by now. A
// parent of another class becomes null, so Create turns to the main window.
BOOL CMDIChildWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext) {
    m_nIDHelp = nIDResource;
    auto* parent = pParentWnd ? DYNAMIC_DOWNCAST(CMDIFrameWnd, pParentWnd) : nullptr;
    return Create(nullptr, m_strTitle.c_str(), dwDefaultStyle | WS_CHILD, rectDefault, parent, pContext);
}

BOOL CMDIChildWnd::DestroyWindow() {
    if (!m_hWnd) return FALSE;
    // The client finds the child by its handle and takes the widget out of the sub-window, so this
    // has to happen while the window still exists.
    if (m_pMDIFrame && m_pMDIFrame->m_hWnd) {
        m_pMDIFrame->OnMDIChildChanged(this, TRUE);
        if (m_pMDIFrame->GetMDIClient()) m_pMDIFrame->GetMDIClient()->RemoveChild(this);
    }
    return CFrameWnd::DestroyWindow();
}

CMDIFrameWnd* CMDIChildWnd::GetMDIFrame() const { return m_pMDIFrame; }

void CMDIChildWnd::MDIActivate() {
    if (m_pMDIFrame && m_pMDIFrame->GetMDIClient()) m_pMDIFrame->GetMDIClient()->Activate(this);
}

void CMDIChildWnd::ActivateOnPress(CWnd* pPressed) {
    // Up the child windows only: a pop-up (a dialog, a floating bar) activates nothing.
    for (CWnd* w = pPressed; w != nullptr && (w->GetStyle() & WS_CHILD); w = w->GetParent()) {
        auto* child = DYNAMIC_DOWNCAST(CMDIChildWnd, w);
        if (child == nullptr) continue;
        // The innermost MDI child ends the search, whether or not it had to be activated.
        if (child->m_pMDIFrame && child->m_pMDIFrame->MDIGetActive() != child) child->MDIActivate();
        return;
    }
}

void CMDIChildWnd::MDIDestroy() { DestroyWindow(); }

void CMDIChildWnd::MDIMaximize() {
    if (m_pMDIFrame && m_pMDIFrame->GetMDIClient()) m_pMDIFrame->GetMDIClient()->Maximize(this);
}

void CMDIChildWnd::MDIRestore() {
    if (m_pMDIFrame && m_pMDIFrame->GetMDIClient()) m_pMDIFrame->GetMDIClient()->Restore(this);
}

void CMDIChildWnd::MDIMinimize() {
    if (m_pMDIFrame && m_pMDIFrame->GetMDIClient()) m_pMDIFrame->GetMDIClient()->Minimize(this);
}

BOOL CMDIChildWnd::IsMDIMaximized() const {
    return m_pMDIFrame && m_pMDIFrame->GetMDIClient() && m_pMDIFrame->GetMDIClient()->IsChildMaximized(this);
}

BOOL CMDIChildWnd::IsMDIMinimized() const {
    return m_pMDIFrame && m_pMDIFrame->GetMDIClient() && m_pMDIFrame->GetMDIClient()->IsChildMinimized(this);
}

void CMDIChildWnd::ActivateFrame(int nCmdShow) {
    if (nCmdShow == -1) {
        // A new child follows the others: maximised while the active one is.
        BOOL maximized = FALSE;
        CMDIChildWnd* active = m_pMDIFrame ? m_pMDIFrame->MDIGetActive(&maximized) : nullptr;
        nCmdShow = (active != nullptr && active != this && maximized) ? SW_SHOWMAXIMIZED : SW_SHOW;
    }
    ShowWindow(nCmdShow);
    if (nCmdShow != SW_HIDE) MDIActivate();
}

void CMDIChildWnd::OnMDIActivate(BOOL bActivate, CWnd* pActivateWnd, CWnd* pDeactivateWnd) {
    (void)pActivateWnd;
    (void)pDeactivateWnd;
    CView* v = GetActiveView();
    if (v == nullptr) {
        CWnd* pane = GetDlgItem(AFX_IDW_PANE_FIRST);
        v = pane ? DYNAMIC_DOWNCAST(CView, pane) : nullptr;
        // FALSE leaves the view untold here, because the OnActivateView call below tells it.
        if (v) SetActiveView(v, FALSE);
    }
    if (v) v->OnActivateView(bActivate, bActivate ? v : nullptr, bActivate ? nullptr : v);
    if (m_pMDIFrame && m_pMDIFrame->m_hWnd) m_pMDIFrame->OnUpdateFrameTitle(TRUE);
}

void CMDIChildWnd::OnUpdateFrameTitle(BOOL bAddToTitle) {
    // A child shows its document's title alone.
    CDocument* doc = GetActiveDocument();
    if (bAddToTitle && (GetStyle() & FWS_ADDTOTITLE) && doc != nullptr) SetWindowText(doc->GetTitle().c_str());
    else if (!m_strTitle.empty()) SetWindowText(m_strTitle.c_str());
}

LRESULT CMDIChildWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Kept from before the base call, whose handlers may destroy the window; IsWindow then stops
    // the title work.
    const HWND self = m_hWnd;
    const LRESULT r = CFrameWnd::WindowProc(message, wParam, lParam);
    if (message == WM_SETTEXT && ::IsWindow(self)) {
        if (QWidget* w = WidgetOf(this)) {
            if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget())) sub->setWindowTitle(QString::fromUtf8(gbk::ToUtf8(GetWindowText())));
        }
        // The window menu lists the children by title.
        CMDIClientWnd* client = m_pMDIFrame && m_pMDIFrame->m_hWnd ? m_pMDIFrame->GetMDIClient() : nullptr;
        if (client && client->m_hWnd && client->GetMDIWindowMenu()) client->SendMessage(WM_MDIREFRESHMENU, 0, 0);
        if (m_pMDIFrame && m_pMDIFrame->m_hWnd) m_pMDIFrame->OnMDIChildChanged(this, FALSE);
    }
    return r;
}
