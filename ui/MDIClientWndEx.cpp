/*
 * Runs the background, the tab bar, the window commands and full-screen mode of an MDI client
 * area. The constructor loads the settings into members, painting reads them from there, and
 * OnDestroy writes them back; the maximised state is the exception, stored by RemoveChild when the
 * last tab goes. SubclassMDIClient has to supply the frame and the tab bar before most commands do
 * anything, as they return early or stay disabled without them. AddChild and RemoveChild change
 * the tabs together with the child windows. m_bChildMaximized links them to full-screen mode,
 * which maximises the active child and later uses that flag to put its state back.
 */
#include "MDIClientWndEx.h"

#include "AppProfile.h"
#include "CmdUI.h"
#include "DC.h"
#include "DocManager.h"
#include "DocTemplate.h"
#include "MDIChildWnd.h"
#include "MDIFrameWnd.h"
#include "Menu.h"
#include "SysColors.h"
#include "ViewManager.h"
#include "WinApp.h"
#include "WindowsDlg.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr const char* kSection = "Settings";
constexpr UINT ID_TOGGLE_TABBAR = 32771;
constexpr UINT ID_FULL_SCREEN = 32772;
// The ids from here to ID_WINDOWS_DIALOG must stay contiguous: the message map enables them as one
// inclusive range, 32773 to 32777, through OnUpdateNeedsTabs. An id placed inside the range gets
// the same "at least one tab" rule; ID_CLOSE_ACTIVE at 32778 is just outside it.
constexpr UINT ID_NEXT_WINDOW = 32773;
constexpr UINT ID_PREV_WINDOW = 32774;
constexpr UINT ID_CLOSE_ALL = 32775;
constexpr UINT ID_SAVE_ALL = 32776;
constexpr UINT ID_WINDOWS_DIALOG = 32777;
constexpr UINT ID_CLOSE_ACTIVE = 32778;
constexpr UINT ID_CLOSE_AFFAIRS = 59163;
// The frame's "事务管理" command, which closes that window while it is open.
constexpr UINT ID_VIEW_AFFAIRS = 32998;
// The system's "more windows..." entry of a window menu.
constexpr UINT ID_MORE_WINDOWS = 0xFF09;

// Every open document of every template, in template order: close-all and save-all
// walk this snapshot, since closing changes the templates' lists.
std::vector<CDocument*> DocumentList() {
    std::vector<CDocument*> docs;
    for (CDocTemplate* t : AfxGetDocManager()->GetTemplates()) {
        // GetNextDoc returns the current document and moves pos on, so the loop ends when pos
        // turns null; a template without documents adds nothing.
        POSITION pos = t->GetFirstDocPosition();
        while (pos) docs.push_back(t->GetNextDoc(pos));
    }
    return docs;
}

}  // namespace

BEGIN_MESSAGE_MAP(CMDIClientWndEx, CMDIClientWnd)
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
    ON_WM_SIZE()
    ON_WM_RBUTTONDOWN()
    ON_WM_DESTROY()
    ON_COMMAND(ID_TOGGLE_TABBAR, OnToggleTabBar)
    ON_UPDATE_COMMAND_UI(ID_TOGGLE_TABBAR, OnUpdateToggleTabBar)
    ON_COMMAND(ID_FULL_SCREEN, OnToggleFullScreen)
    ON_UPDATE_COMMAND_UI(ID_FULL_SCREEN, OnUpdateToggleFullScreen)
    ON_COMMAND(ID_NEXT_WINDOW, OnNextWindow)
    ON_COMMAND(ID_PREV_WINDOW, OnPrevWindow)
    ON_COMMAND(ID_CLOSE_ALL, OnCloseAllWindows)
    ON_COMMAND(ID_SAVE_ALL, OnSaveAll)
    ON_COMMAND(ID_WINDOWS_DIALOG, OnWindowsDialog)
    ON_COMMAND(ID_CLOSE_ACTIVE, OnCloseActive)
    ON_COMMAND(ID_CLOSE_AFFAIRS, OnCloseAffairs)
    ON_UPDATE_COMMAND_UI_RANGE(ID_NEXT_WINDOW, ID_WINDOWS_DIALOG, OnUpdateNeedsTabs)
END_MESSAGE_MAP()

CMDIClientWndEx::CMDIClientWndEx() {
    // Must come first: each profile read below passes the member's present value as its fallback,
    // so a missing entry leaves the default in place.
    ResetDefaults(1, TRUE);
    m_bChildMaximized = CAppProfile::GetProfileInt(kSection, "TVChildWinState", 0) != 0;
    std::vector<BYTE> font;
    // A stored block of any other length is ignored, since the copy below takes exactly
    // sizeof(LOGFONT) bytes.
    if (CAppProfile::GetProfileBinary(kSection, "TVLogoFont", font) && font.size() == sizeof(LOGFONT)) {
        std::memcpy(&m_lfLogo, font.data(), sizeof(LOGFONT));
        // The stored bytes need not hold a terminated face name, so the last character is forced
        // to zero.
        m_lfLogo.lfFaceName[LF_FACESIZE - 1] = 0;
    }
    m_nBkBitmap = static_cast<int>(CAppProfile::GetProfileInt(kSection, "TVBkBitmap", m_nBkBitmap));
    // Colours pass through the profile as int and come back with the same 32 bits.
    m_crLogo = CAppProfile::GetProfileInt(kSection, "TVLogoColor", static_cast<int>(m_crLogo));
    SetBackColor(CAppProfile::GetProfileInt(kSection, "TVBackColor", static_cast<int>(m_crBack)));
    // Goes through the setter so that a stored value outside the enum falls back to centred.
    SetDispType(static_cast<int>(CAppProfile::GetProfileInt(kSection, "TVDispType", m_nDispType)));
    const std::string file = CAppProfile::GetProfileString(kSection, "TVFileName", "");
    if (!file.empty()) SetBkBitmapFile(file);
}

CMDIClientWndEx::~CMDIClientWndEx() {
    // A tab bar handed in by the caller stays the caller's; only one made in SubclassMDIClient is
    // deleted here.
    if (m_bOwnTabBar) delete m_pTabBar;
}

// Puts colours, font and layout back to the system's defaults without repainting. With bDropBitmap
// FALSE the loaded picture stays, along with its file name and size.
void CMDIClientWndEx::ResetDefaults(int bkBitmapFlag, BOOL bDropBitmap) {
    m_nBkBitmap = bkBitmapFlag;
    m_crBack = GetSysColor(COLOR_APPWORKSPACE);
    m_crLogo = GetSysColor(COLOR_BTNFACE);
    m_nDispType = DISP_CENTER;
    m_lfLogo = LOGFONT {};
    m_lfLogo.lfHeight = -24;  // 18 points at 96 pixels an inch
    m_lfLogo.lfWeight = 700;
    std::snprintf(m_lfLogo.lfFaceName, LF_FACESIZE, "%s", "Times New Roman");
    if (bDropBitmap) {
        // Picture, file name and size are cleared together, because DrawBackground takes the size
        // from the members whenever the bitmap has a handle.
        m_bmpBack.DeleteObject();
        m_strFileName.clear();
        m_nBitmapWidth = m_nBitmapHeight = 0;
    }
}

BOOL CMDIClientWndEx::SubclassMDIClient(CMDIFrameWnd* pFrame, CViewManager* pTabBar, UINT nID) {
    m_pFrame = pFrame;
    if (!pTabBar) {
        pTabBar = new CViewManager;
        m_bOwnTabBar = true;
    }
    m_pTabBar = pTabBar;
    // A bar that already has a window is used as it is. Without a frame the bar object exists but
    // has no window, which is why the toggle handlers test GetSafeHwnd.
    if (pFrame && !m_pTabBar->GetSafeHwnd()) m_pTabBar->CreateTabBar(pFrame, nID);
    return TRUE;
}

BOOL CMDIClientWndEx::SetBkBitmapFile(const std::string& file, UINT) {
    // The trial load goes into a local bitmap, so the current picture is dropped only after the
    // file has proved readable. The size is taken from this copy too.
    CBitmap bitmap;
    // A file that does not read keeps the picture there is.
    if (!bitmap.LoadFromFile(file.c_str())) return FALSE;
    const CSize size = bitmap.GetSize();
    m_bmpBack.DeleteObject();
    m_bmpBack.LoadFromFile(file.c_str());
    m_strFileName = file;
    m_nBitmapWidth = size.cx;
    m_nBitmapHeight = size.cy;
    // The setters also run from the constructor, before there is a window to repaint.
    if (m_hWnd) Invalidate();
    return TRUE;
}

void CMDIClientWndEx::SetBackColor(COLORREF color) {
    m_crBack = color;
    if (m_hWnd) Invalidate();
}

void CMDIClientWndEx::SetDispType(int type) {
    // Anything outside 0 to 2 becomes DISP_CENTER: 7 is stored as 1, 2 stays DISP_STRETCH.
    m_nDispType = (type >= DISP_TILE && type <= DISP_STRETCH) ? type : DISP_CENTER;
    if (m_hWnd) Invalidate();
}

void CMDIClientWndEx::RestoreWindowPlacement(int nCmdShow) {
    if (!m_pFrame) return;
    const std::string text = CAppProfile::GetProfileString(kSection, "TVWindowPos", "");
    WINDOWPLACEMENT wp;
    unsigned flags = 0, show = 0;
    int minX, minY, maxX, maxY, l, t, r, b;
    // All ten numbers must parse. An empty or cut-off entry gives a smaller count and falls
    // through to the plain ShowWindow at the end.
    if (std::sscanf(text.c_str(), "%u,%u,%d,%d,%d,%d,%d,%d,%d,%d", &flags, &show, &minX, &minY, &maxX, &maxY, &l, &t,
                    &r, &b) == 10) {
        wp.flags = flags;
        // The saved show state counts only for a normal start. With 3 (maximised) saved,
        // SW_SHOWNORMAL opens the frame maximised, while a start requested as minimised stays
        // minimised.
        wp.showCmd = nCmdShow == SW_SHOWNORMAL ? show : static_cast<UINT>(nCmdShow);
        wp.ptMinPosition = POINT {minX, minY};
        wp.ptMaxPosition = POINT {maxX, maxY};
        wp.rcNormalPosition = RECT {l, t, r, b};
        if (auto* frame = dynamic_cast<CFrameWnd*>(m_pFrame); frame && frame->SetWindowPlacement(&wp)) {
            m_pFrame->ShowWindow(static_cast<int>(wp.showCmd));
            return;
        }
    }
    m_pFrame->ShowWindow(nCmdShow);
}

// Attaches the child, gives it the maximised state of the window that was active, and then adds
// its tab. When the base refuses the child, no tab is made.
BOOL CMDIClientWndEx::AddChild(CMDIChildWnd* pChild, const RECT* pRect) {
    if (!CMDIClientWnd::AddChild(pChild, pRect)) return FALSE;
    // Full screen maximises children by itself, so their state then says nothing about the user's
    // choice and must not overwrite the remembered one. With no tabs yet, the value from the
    // profile or the last closed child applies.
    if (!m_bFullScreen && m_pTabBar && m_pTabBar->GetWindowNum() > 0) {
        BOOL maximized = FALSE;
        // If the new child is already the active one, the state read is its own and not that of
        // the window before it, so it is not taken over.
        if (GetActive(&maximized) && GetActive() != pChild) m_bChildMaximized = maximized;
    }
    if (m_bChildMaximized) Maximize(pChild);
    if (m_pTabBar) m_pTabBar->AddTab("", pChild);
    return TRUE;
}

void CMDIClientWndEx::RemoveChild(CMDIChildWnd* pChild) {
    // Count and state have to be read before RemoveTab and the base call, while the child is still
    // listed; 1 here means that this is the last tab.
    if (m_pTabBar && m_pTabBar->GetWindowNum() == 1) {
        // The last child going: its state is what the next one, in this run or a
        // later one, opens with.
        m_bChildMaximized = IsChildMaximized(pChild);
        CAppProfile::WriteProfileInt(kSection, "TVChildWinState", m_bChildMaximized ? 1 : 0);
    }
    if (m_pTabBar) m_pTabBar->RemoveTab(pChild);
    CMDIClientWnd::RemoveChild(pChild);
}

BOOL CMDIClientWndEx::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    return CMDIClientWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CMDIClientWndEx::OnToggleTabBar() {
    if (!m_pFrame || !m_pTabBar || !m_pTabBar->GetSafeHwnd()) return;
    // The third argument FALSE asks for the layout to be done at once and not delayed.
    m_pFrame->ShowControlBar(m_pTabBar, !m_pTabBar->IsVisible(), FALSE);
}

void CMDIClientWndEx::OnUpdateToggleTabBar(CCmdUI* pCmdUI) {
    pCmdUI->SetCheck(m_pTabBar && m_pTabBar->GetSafeHwnd() && m_pTabBar->IsVisible() ? 1 : 0);
}

void CMDIClientWndEx::EnterFullScreen() {
    if (!m_pFrame || m_bFullScreen) return;
    BOOL maximized = FALSE;
    // Taken before anything is maximised below; LeaveFullScreen uses it to choose between
    // maximising and restoring.
    if (GetActive(&maximized)) m_bChildMaximized = maximized;
    // The frame hides every visible bar (the tab bar, the toolbar and the status bar
    // among them) and remembers them for the way back.
    m_pFrame->SetFullScreen(TRUE);
    m_bFullScreen = TRUE;
    if (CMDIChildWnd* active = GetActive()) Maximize(active);
    m_pFrame->RecalcLayout();
}

void CMDIClientWndEx::LeaveFullScreen() {
    if (!m_pFrame || !m_bFullScreen) return;
    m_pFrame->SetFullScreen(FALSE);
    m_bFullScreen = FALSE;
    m_pFrame->RecalcLayout();
    // Acts on the child that is active now, which may be a different one from when full screen
    // began.
    if (CMDIChildWnd* active = GetActive()) {
        if (m_bChildMaximized) Maximize(active);
        else Restore(active);
    }
}

void CMDIClientWndEx::OnToggleFullScreen() {
    if (m_bFullScreen) LeaveFullScreen();
    else EnterFullScreen();
}

void CMDIClientWndEx::OnUpdateToggleFullScreen(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_bFullScreen ? 1 : 0); }

BOOL CMDIClientWndEx::PreTranslateFrameMessage(MSG* pMsg) {
    if (m_bFullScreen && pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE) {
        LeaveFullScreen();
    }
    return FALSE;  // the key goes on as usual
}

void CMDIClientWndEx::OnNextWindow() { Next(FALSE); }
void CMDIClientWndEx::OnPrevWindow() { Next(TRUE); }

// Also covers the save-all command: it is greyed when no tab is left, even if documents are still
// open.
void CMDIClientWndEx::OnUpdateNeedsTabs(CCmdUI* pCmdUI) {
    pCmdUI->Enable(m_pTabBar && m_pTabBar->GetWindowNum() > 0);
}

void CMDIClientWndEx::OnCloseAllWindows() {
    // A document with changes asks first; a "cancel" keeps everything open.
    for (CDocument* doc : DocumentList()) {
        // First pass only asks. SaveModified returning FALSE stops the command before any document
        // has been closed.
        if (doc->IsModified() && !doc->SaveModified()) return;
    }
    // A document whose changes the user chose not to save is still marked modified. Clearing the
    // marks after all questions are answered keeps the closing step from asking again.
    for (CDocument* doc : DocumentList()) doc->SetModifiedFlag(FALSE);
    AfxGetDocManager()->CloseAllDocuments(FALSE);
    // Windows whose document belongs to no template close by themselves.
    for (CMDIChildWnd* child : GetChildren()) {
        if (child->GetSafeHwnd()) child->SendMessage(WM_CLOSE);
    }
}

void CMDIClientWndEx::OnSaveAll() {
    for (CDocument* doc : DocumentList()) {
        // The result is not looked at, so a cancelled or failed save does not keep the remaining
        // documents from being saved.
        if (doc->IsModified()) doc->DoFileSave();
    }
}

void CMDIClientWndEx::OnWindowsDialog() {
    if (!m_pFrame) return;
    CWindowsDlg dlg(m_pFrame);
    dlg.DoModal();
}

void CMDIClientWndEx::OnCloseActive() {
    if (CMDIChildWnd* active = GetActive()) active->SendMessage(WM_CLOSE);
}

void CMDIClientWndEx::OnCloseAffairs() {
    if (m_pFrame) m_pFrame->SendMessage(WM_COMMAND, ID_VIEW_AFFAIRS, 0);
}

BOOL CMDIClientWndEx::OnEraseBkgnd(CDC*) {
    // The paint draws the whole background: erasing first would only fill it twice.
    return TRUE;
}

void CMDIClientWndEx::OnPaint() {
    CPaintDC dc(this);
    DrawBackground(&dc);
}

// Without a picture the area is one solid colour. With one, tiling and stretching cover the whole
// area themselves, while centring fills the colour first because a margin may stay visible.
void CMDIClientWndEx::DrawBackground(CDC* pDC) {
    CRect client;
    GetClientRect(&client);
    if (!m_bmpBack.GetSafeHandle()) {
        pDC->FillSolidRect(&client, m_crBack);
        DrawLogo(pDC);
        return;
    }
    CDC mem;
    mem.CreateCompatibleDC(pDC);
    CBitmap* old = mem.SelectObject(&m_bmpBack);
    const int w = m_nBitmapWidth, h = m_nBitmapHeight;
    switch (m_nDispType) {
    case DISP_TILE:
        // Tiles start at the top left and the last ones run over the edge: for a client 800 wide
        // and a picture 300 wide, x takes 0, 300 and 600.
        for (int y = 0; y < client.Height(); y += h)
            for (int x = 0; x < client.Width(); x += w) pDC->BitBlt(x, y, w, h, &mem, 0, 0, SRCCOPY);
        break;
    case DISP_STRETCH:
        pDC->SetStretchBltMode(COLORONCOLOR);
        pDC->StretchBlt(0, 0, client.Width(), client.Height(), &mem, 0, 0, w, h, SRCCOPY);
        break;
    default:
        pDC->FillSolidRect(&client, m_crBack);
        // An 800 x 600 client and a 300 x 200 picture give the corner (250, 200). A picture larger
        // than the client gives negative offsets and is cropped evenly on both sides.
        pDC->BitBlt((client.Width() - w) / 2, (client.Height() - h) / 2, w, h, &mem, 0, 0, SRCCOPY);
        break;
    }
    // The old bitmap goes back in before mem is destroyed, so that m_bmpBack is free to be
    // selected or deleted later.
    mem.SelectObject(old);
    DrawLogo(pDC);
}

// The corner and logo texts are empty in this system: the colours and the font are
// kept and stored, nothing visible is drawn.
void CMDIClientWndEx::DrawLogo(CDC*) {}

void CMDIClientWndEx::OnSize(UINT nType, int cx, int cy) {
    CMDIClientWnd::OnSize(nType, cx, cy);
    // A new size moves a centred picture and rescales a stretched one, so the whole area is
    // repainted and not just the uncovered strip. The first size, with m_lastSize still 0 x 0,
    // needs no such request.
    if (m_lastSize.cx != 0 || m_lastSize.cy != 0) {
        if (m_lastSize.cx != cx || m_lastSize.cy != cy) Invalidate();
    }
    m_lastSize = CSize(cx, cy);
}

void CMDIClientWndEx::OnDestroy() {
    CMDIClientWnd::OnDestroy();
    CAppProfile::WriteProfileBinary(kSection, "TVLogoFont", &m_lfLogo, sizeof m_lfLogo);
    CAppProfile::WriteProfileInt(kSection, "TVLogoColor", static_cast<int>(m_crLogo));
    CAppProfile::WriteProfileInt(kSection, "TVBackColor", static_cast<int>(m_crBack));
    CAppProfile::WriteProfileInt(kSection, "TVDispType", m_nDispType);
    CAppProfile::WriteProfileInt(kSection, "TVBkBitmap", m_nBkBitmap);
    CAppProfile::WriteProfileString(kSection, "TVFileName", m_strFileName);
}

void CMDIClientWndEx::OnRButtonDown(UINT nFlags, CPoint point) {
    CWnd* pMain = AfxGetMainWnd();
    // The cast below is valid only for a frame window, so any other main window is replaced by
    // m_pFrame. With neither, no menu is shown.
    if (pMain == nullptr || !pMain->IsKindOf(RUNTIME_CLASS(CFrameWnd))) pMain = m_pFrame;
    auto* pFrame = static_cast<CFrameWnd*>(pMain);
    CMenu* pBar = pFrame ? pFrame->GetMenu() : nullptr;
    CMenu* pPopup = pBar ? pBar->GetSubMenu(0) : nullptr;
    if (pPopup != nullptr) {
        CPoint screen = point;
        ClientToScreen(&screen);
        // TrackPopupMenu wants screen coordinates, while the base call below still needs the
        // client point, hence the separate copy. The chosen command goes to pFrame.
        pPopup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, pFrame);
    }
    CMDIClientWnd::OnRButtonDown(nFlags, point);
}

LRESULT CMDIClientWndEx::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_MDISETMENU) {
        const LRESULT result = CMDIClientWnd::WindowProc(message, wParam, lParam);
        // A zero window menu keeps the one we have, as the system does.
        if (lParam != 0) m_hWindowMenu = reinterpret_cast<HMENU>(lParam);
        // Sent after the handle is stored, because the refresh comes back through this WindowProc
        // and RemoveHiddenWindowItems works on m_hWindowMenu.
        SendMessage(WM_MDIREFRESHMENU, 0, 0);
        return result;
    }
    if (message == WM_MDIREFRESHMENU) {
        // The base refreshes first, so that the removal acts on the menu as the refresh leaves it.
        const LRESULT result = CMDIClientWnd::WindowProc(message, wParam, lParam);
        RemoveHiddenWindowItems();
        return result;
    }
    return CMDIClientWnd::WindowProc(message, wParam, lParam);
}

void CMDIClientWndEx::RemoveHiddenWindowItems() {
    CMenu* pMenu = m_hWindowMenu ? CMenu::FromHandle(m_hWindowMenu) : nullptr;
    if (pMenu == nullptr) return;
    // Every occurrence: a menu may carry an id more than once.
    for (UINT id : {ID_MORE_WINDOWS, ID_WINDOWS_DIALOG}) {
        // DeleteMenu returns FALSE once no item with the id is left, which ends the loop.
        while (pMenu->DeleteMenu(id, MF_BYCOMMAND)) {
        }
    }
}
