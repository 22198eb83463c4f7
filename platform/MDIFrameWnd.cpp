/*
 * Keeps an MDI client object inside a main frame and steers commands, menu updates and idle passes
 * between the frame, that client and its child frames. OnCreateClient makes the client; the
 * methods that use it test for null first, so they can be called before it exists. Activating,
 * maximising and restoring travel to the client as messages, while arranging, tiling and stepping
 * between children are direct calls. A command is offered to the active child first, and what the
 * child leaves reaches the frame's message map, whose window commands and window-list ids end at
 * the client.
 */
#include "MDIFrameWnd.h"

#include "Log.h"
#include "MDIChildWnd.h"

#include <string>

namespace {
// The range of the class library's window commands.
constexpr UINT kWindowCommandFirst = 0xE130;
// Inclusive, and wider than the message map's range: 0xE130 marks a pop-up as the window menu
// although OnWindowCommand is not mapped for it.
constexpr UINT kWindowCommandLast = 0xE13F;
}  // namespace

IMPLEMENT_DYNCREATE(CMDIFrameWnd, CFrameWnd)

BEGIN_MESSAGE_MAP(CMDIFrameWnd, CFrameWnd)
    ON_WM_DESTROY()
    ON_COMMAND_RANGE(CMDIFrameWnd::ID_WINDOW_ARRANGE, CMDIFrameWnd::ID_WINDOW_TILE_VERT, OnWindowCommand)
    ON_COMMAND_RANGE(CMDIFrameWnd::AFX_IDM_FIRST_MDICHILD, CMDIFrameWnd::AFX_IDM_MORE_WINDOWS, OnWindowListItem)
END_MESSAGE_MAP()

CMDIFrameWnd::CMDIFrameWnd() = default;

CMDIFrameWnd::~CMDIFrameWnd() {
    m_bAutoDelete = FALSE;
    // Destroying the window runs OnDestroy, which still walks m_pMDIClient, so the client object
    // must outlive this call.
    if (m_hWnd) DestroyWindow();
    delete m_pMDIClient;
    m_pMDIClient = nullptr;
}

// An override must allocate with new, because the destructor deletes the result; null makes
// OnCreateClient fail.
CMDIClientWnd* CMDIFrameWnd::NewMDIClient() { return new CMDIClientWnd; }

BOOL CMDIFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext*) {
    m_pMDIClient = NewMDIClient();
    // The client is the frame's pane: the layout gives it what the bars leave.
    if (m_pMDIClient == nullptr || !m_pMDIClient->Create(this, AFX_IDW_PANE_FIRST)) {
        CLog::LogString(0, "CMDIFrameWnd::OnCreateClient MDI client creation failed");
        // After a failed Create the object stays in m_pMDIClient until the destructor, so a
        // non-null pointer alone does not prove there is a client window.
        return FALSE;
    }
    m_hWndMDIClient = m_pMDIClient->m_hWnd;
    // The client is made knowing the window menu, as the original's was.
    if (const HMENU hWindow = GetWindowMenuPopup(m_hMenu))
        m_pMDIClient->SendMessage(WM_MDISETMENU, 0, reinterpret_cast<LPARAM>(hWindow));
    return TRUE;
}

HMENU CMDIFrameWnd::GetWindowMenuPopup(HMENU hMenuBar) const {
    CMenu* bar = ::IsMenu(hMenuBar) ? CMenu::FromHandle(hMenuBar) : nullptr;
    if (bar == nullptr) return nullptr;
    // Counts down so the last match wins: with four pop-ups i runs 3, 2, 1, 0, and if only pop-up
    // 2 holds 0xE132 (cascade), 3 is passed over and 2 returned.
    for (UINT i = bar->GetMenuItemCount(); i-- > 0;) {
        CMenu* popup = bar->GetSubMenu(static_cast<int>(i));
        if (popup == nullptr) continue;
        const UINT count = popup->GetMenuItemCount();
        // The count is -1 for a menu that no longer exists. Only direct items are tested: a nested
        // pop-up answers -1 and a separator 0, both outside the range.
        for (UINT j = 0; j < count && count != static_cast<UINT>(-1); ++j) {
            const UINT id = popup->GetMenuItemID(static_cast<int>(j));
            if (id >= kWindowCommandFirst && id <= kWindowCommandLast) return popup->m_hMenu;
        }
    }
    return nullptr;
}

void CMDIFrameWnd::MDISetMenu(HMENU hMenuBar) {
    if (m_pMDIClient == nullptr || !m_pMDIClient->m_hWnd) return;
    // Replaced before either parameter is built, so the bar and the pop-up sent always belong
    // together. The pop-up may be null, and the message is sent even then.
    if (hMenuBar == nullptr) hMenuBar = m_hMenu;
    m_pMDIClient->SendMessage(WM_MDISETMENU, reinterpret_cast<WPARAM>(hMenuBar),
                              reinterpret_cast<LPARAM>(GetWindowMenuPopup(hMenuBar)));
}

void CMDIFrameWnd::OnDestroy() {
    // The children live inside the client's area, not among its child windows.
    if (m_pMDIClient) {
        // GetChildren returns its vector by value, so a child leaving the client's list while
        // being destroyed does not disturb the loop.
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
    // TRUE says only that a client exists, not that any child moved.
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
    // Never null: with no active child the frame answers itself.
    return c ? static_cast<CFrameWnd*>(c) : this;
}

CView* CMDIFrameWnd::GetActiveView() const {
    CMDIChildWnd* c = MDIGetActive();
    return c ? c->GetActiveView() : CFrameWnd::GetActiveView();
}

BOOL CMDIFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    // The active child frame (its view and document) first, then this frame.
    if (CMDIChildWnd* c = MDIGetActive(); c != nullptr && c->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    // Reached when there is no active child or it returned FALSE; an unclaimed 0xE132 goes from
    // here through the message map to OnWindowCommand.
    return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CMDIFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle) { CFrameWnd::OnUpdateFrameTitle(bAddToTitle); }

void CMDIFrameWnd::RecalcLayout(BOOL bNotify) { CFrameWnd::RecalcLayout(bNotify); }

void CMDIFrameWnd::OnMDIChildChanged(CMDIChildWnd*, BOOL) {}

void CMDIFrameWnd::OnIdleUpdateCmdUI() {
    CFrameWnd::OnIdleUpdateCmdUI();
    // The children are not among the frame's descendants: their bars and views
    // get the idle pass from here.
    for (CMDIChildWnd* c : GetMDIChildren()) {
        // Read before the message goes out, since a handler may destroy the child; afterwards the
        // window is looked up by handle instead of going through c.
        const HWND h = c->m_hWnd;
        c->SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
        if (CWnd* w = CWnd::FromHandle(h)) w->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE);
    }
}

void CMDIFrameWnd::OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu) {
    if (!bSysMenu && pPopupMenu != nullptr && m_pMDIClient != nullptr && m_pMDIClient->m_hWnd &&
        pPopupMenu->m_hMenu == m_pMDIClient->GetMDIWindowMenu()) {
        // menuqt::Populate sends WM_INITMENUPOPUP before it copies the items, so the list rebuilt
        // here already shows in the pop-up being opened. The base class runs afterwards and sees
        // the new items.
        m_pMDIClient->SendMessage(WM_MDIREFRESHMENU, 0, 0);
    }
    CFrameWnd::OnInitMenuPopup(pPopupMenu, nIndex, bSysMenu);
}

void CMDIFrameWnd::OnWindowListItem(UINT nID) {
    // Ids 0xFF00 to 0xFF08 leave room for nine listed children, and 0xFF09 is the more-windows
    // item; the client tells them apart.
    if (m_pMDIClient != nullptr && m_pMDIClient->m_hWnd) m_pMDIClient->OnWindowListCommand(nID);
}
