#include "MDIFrameWnd.h"

#include "Log.h"
#include "MDIChildWnd.h"

#include <string>

namespace {
constexpr UINT kMaxListed = 9;

bool IsListItem(UINT id) {
    return id >= CMDIFrameWnd::AFX_IDM_FIRST_MDICHILD && id < CMDIFrameWnd::AFX_IDM_FIRST_MDICHILD + 10;
}

bool IsWindowMenu(CMenu* pPopup) {
    const UINT count = pPopup->GetMenuItemCount();
    for (UINT i = 0; i < count && count != static_cast<UINT>(-1); ++i) {
        const UINT id = pPopup->GetMenuItemID(static_cast<int>(i));
        if ((id >= CMDIFrameWnd::ID_WINDOW_NEW && id <= CMDIFrameWnd::ID_WINDOW_TILE_VERT) || IsListItem(id))
            return true;
    }
    return false;
}
}  // namespace

IMPLEMENT_DYNCREATE(CMDIFrameWnd, CFrameWnd)

BEGIN_MESSAGE_MAP(CMDIFrameWnd, CFrameWnd)
    ON_WM_DESTROY()
    ON_COMMAND_RANGE(CMDIFrameWnd::ID_WINDOW_ARRANGE, CMDIFrameWnd::ID_WINDOW_TILE_VERT, OnWindowCommand)
    ON_COMMAND_RANGE(CMDIFrameWnd::AFX_IDM_FIRST_MDICHILD, CMDIFrameWnd::AFX_IDM_FIRST_MDICHILD + 8, OnWindowListItem)
END_MESSAGE_MAP()

CMDIFrameWnd::CMDIFrameWnd() = default;

CMDIFrameWnd::~CMDIFrameWnd() {
    m_bAutoDelete = FALSE;
    if (m_hWnd) DestroyWindow();
    delete m_pMDIClient;
    m_pMDIClient = nullptr;
}

CMDIClientWnd* CMDIFrameWnd::NewMDIClient() { return new CMDIClientWnd; }

BOOL CMDIFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext*) {
    m_pMDIClient = NewMDIClient();
    // The client is the frame's pane: the layout gives it what the bars leave.
    if (m_pMDIClient == nullptr || !m_pMDIClient->Create(this, AFX_IDW_PANE_FIRST)) {
        CLog::LogString(0, "CMDIFrameWnd::OnCreateClient MDI client creation failed");
        return FALSE;
    }
    m_hWndMDIClient = m_pMDIClient->m_hWnd;
    return TRUE;
}

void CMDIFrameWnd::OnDestroy() {
    // The children live inside the client's area, not among its child windows.
    if (m_pMDIClient) {
        for (CMDIChildWnd* c : m_pMDIClient->GetChildren()) c->DestroyWindow();
    }
    CFrameWnd::OnDestroy();
}

std::vector<CMDIChildWnd*> CMDIFrameWnd::GetMDIChildren() const {
    return m_pMDIClient ? m_pMDIClient->GetChildren() : std::vector<CMDIChildWnd*>{};
}

void CMDIFrameWnd::MDIActivate(CWnd* pWndActivate) {
    if (m_pMDIClient && pWndActivate) m_pMDIClient->SendMessage(WM_MDIACTIVATE, reinterpret_cast<WPARAM>(pWndActivate->m_hWnd), 0);
}

CMDIChildWnd* CMDIFrameWnd::MDIGetActive(BOOL* pbMaximized) const {
    if (m_pMDIClient == nullptr) {
        if (pbMaximized) *pbMaximized = FALSE;
        return nullptr;
    }
    return m_pMDIClient->GetActive(pbMaximized);
}

void CMDIFrameWnd::MDIIconArrange() {
    if (m_pMDIClient) m_pMDIClient->ArrangeIcons();
}

void CMDIFrameWnd::MDIMaximize(CWnd* pWnd) {
    if (m_pMDIClient && pWnd) m_pMDIClient->SendMessage(WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(pWnd->m_hWnd), 0);
}

void CMDIFrameWnd::MDIRestore(CWnd* pWnd) {
    if (m_pMDIClient && pWnd) m_pMDIClient->SendMessage(WM_MDIRESTORE, reinterpret_cast<WPARAM>(pWnd->m_hWnd), 0);
}

void CMDIFrameWnd::MDINext() {
    if (m_pMDIClient) m_pMDIClient->Next(FALSE);
}

void CMDIFrameWnd::MDIPrev() {
    if (m_pMDIClient) m_pMDIClient->Next(TRUE);
}

BOOL CMDIFrameWnd::MDICascade() {
    if (m_pMDIClient == nullptr) return FALSE;
    m_pMDIClient->Cascade();
    return TRUE;
}

BOOL CMDIFrameWnd::MDITile(int nType) {
    if (m_pMDIClient == nullptr) return FALSE;
    m_pMDIClient->Tile(static_cast<UINT>(nType));
    return TRUE;
}

void CMDIFrameWnd::OnWindowCommand(UINT nID) {
    switch (nID) {
    case ID_WINDOW_ARRANGE: MDIIconArrange(); break;
    case ID_WINDOW_CASCADE: MDICascade(); break;
    case ID_WINDOW_TILE_HORZ: MDITile(MDITILE_HORIZONTAL); break;
    case ID_WINDOW_TILE_VERT: MDITile(MDITILE_VERTICAL); break;
    default: break;
    }
}

CFrameWnd* CMDIFrameWnd::GetActiveFrame() {
    CMDIChildWnd* c = MDIGetActive();
    return c ? static_cast<CFrameWnd*>(c) : this;
}

CView* CMDIFrameWnd::GetActiveView() const {
    CMDIChildWnd* c = MDIGetActive();
    return c ? c->GetActiveView() : CFrameWnd::GetActiveView();
}

BOOL CMDIFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    // The active child frame (its view and document) first, then this frame.
    if (CMDIChildWnd* c = MDIGetActive(); c != nullptr && c->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CMDIFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle) { CFrameWnd::OnUpdateFrameTitle(bAddToTitle); }

void CMDIFrameWnd::RecalcLayout(BOOL bNotify) { CFrameWnd::RecalcLayout(bNotify); }

void CMDIFrameWnd::OnIdleUpdateCmdUI() {
    CFrameWnd::OnIdleUpdateCmdUI();
    // The children are not among the frame's descendants: their bars and views
    // get the idle pass from here.
    for (CMDIChildWnd* c : GetMDIChildren()) {
        const HWND h = c->m_hWnd;
        c->SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
        if (CWnd* w = CWnd::FromHandle(h)) w->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE);
    }
}

void CMDIFrameWnd::OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu) {
    const bool windowMenu = !bSysMenu && pPopupMenu != nullptr && IsWindowMenu(pPopupMenu);
    if (windowMenu) {
        // The list of the last opening goes, with the separator put before it.
        bool hadList = false;
        for (UINT i = pPopupMenu->GetMenuItemCount(); i-- > 0;) {
            if (IsListItem(pPopupMenu->GetMenuItemID(static_cast<int>(i)))) {
                pPopupMenu->DeleteMenu(i, MF_BYPOSITION);
                hadList = true;
            }
        }
        const UINT n = pPopupMenu->GetMenuItemCount();
        if (hadList && n > 0 && (pPopupMenu->GetMenuState(n - 1, MF_BYPOSITION) & MF_SEPARATOR))
            pPopupMenu->DeleteMenu(n - 1, MF_BYPOSITION);
    }
    CFrameWnd::OnInitMenuPopup(pPopupMenu, nIndex, bSysMenu);
    if (!windowMenu) return;
    const std::vector<CMDIChildWnd*> children = GetMDIChildren();
    if (children.empty()) return;
    CMDIChildWnd* active = MDIGetActive();
    pPopupMenu->AppendMenu(MF_SEPARATOR);
    for (UINT i = 0; i < children.size() && i < kMaxListed; ++i) {
        const std::string text = "&" + std::to_string(i + 1) + " " + children[i]->GetWindowText();
        pPopupMenu->AppendMenu(MF_STRING | (children[i] == active ? MF_CHECKED : MF_UNCHECKED),
                               AFX_IDM_FIRST_MDICHILD + i, text.c_str());
    }
}

void CMDIFrameWnd::OnWindowListItem(UINT nID) {
    const std::vector<CMDIChildWnd*> children = GetMDIChildren();
    const UINT i = nID - AFX_IDM_FIRST_MDICHILD;
    if (i >= children.size()) return;
    if (children[i]->IsMDIMinimized()) children[i]->MDIRestore();
    MDIActivate(children[i]);
}
