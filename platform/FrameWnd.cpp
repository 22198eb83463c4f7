/*
 * Runs a frame window: it makes the menu bar, the view and the dock bars, divides the client area
 * among them, and routes commands and closing. LoadFrame collects title, accelerators and menu
 * number, then Create leads to OnCreate, which makes the menu bar and after it the view. Sizing
 * and docking lead to RecalcLayout, at once or through a posted message, and the space left over
 * goes to the pane. Commands are offered to the active view, then the frame, then the application.
 * Bars stay in m_listControlBars wherever they are docked, so floating ones are still reached from
 * here.
 */
#include "FrameWnd.h"

#include "DocManager.h"
#include "DockBar.h"
#include "GdiObjects.h"
#include "Document.h"
#include "Log.h"
#include "MiniDockFrameWnd.h"
#include "ResourceData.h"
#include "WinApp.h"
#include "GbkText.h"
#include "qt/MenuQt.h"
#include "qt/WndPrivate.h"

#include <QAction>
#include <QBuffer>
#include <QGuiApplication>
#include <QImageReader>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>

namespace {
// Posted to a frame to run a delayed layout once.
constexpr UINT WM_DELAYRECALCLAYOUT = 0x0368;
// How far inside the frame's client edge a dragged bar docks on that side.
constexpr int kDockStrip = 32;

// Gives the row of dwDockBarMap for a dock bar id. The same number indexes m_pDockBars, so both
// arrays must keep one order; an unknown id gives -1, which GetDockBar turns into a null pointer.
int SideIndex(UINT nDockBarID) {
    for (int i = 0; i < 4; ++i) {
        if (dwDockBarMap[i][0] == nDockBarID) return i;
    }
    return -1;
}

// Qt reads the image plugins' descriptions (the metadata in each plugin's file) at
// the first picture it reads, which follows a program's first frame: its toolbar's
// bitmaps, its icons. They are read on a thread while that frame makes its menu bar
// and client area, and the thread ends before the frame's creation does. Qt's
// plugin loader holds its own lock: a picture asked for meanwhile waits for it.
class ImageFormatIndexReader {
public:
    ImageFormatIndexReader() {
        static std::atomic<bool> started {false};
        // Only the first reader in the process starts a thread. exchange sets the flag and tells
        // its old value in one step, so two readers cannot both start one; a later reader leaves
        // m_thread empty.
        if (started.exchange(true)) return;
        try {
            m_thread = std::thread([] {
                QBuffer none;
                QImageReader reader(&none, "bmp");
                (void)reader.canRead();
            });
        } catch (const std::system_error&) {
            // Read at the first picture then.
        }
    }
    ~ImageFormatIndexReader() {
        // A std::thread destroyed while still joinable ends the program, so the join is required.
        // joinable() is false when another reader came first or the thread could not be started.
        if (m_thread.joinable()) m_thread.join();
    }
    ImageFormatIndexReader(const ImageFormatIndexReader&) = delete;
    ImageFormatIndexReader& operator=(const ImageFormatIndexReader&) = delete;

private:
    std::thread m_thread;
};
}  // namespace

struct CFrameWnd::MenuBarHost {
    // The bar is a child of the frame's widget, and Qt deletes it with that widget. QPointer then
    // turns null by itself, so the pointer can be tested without tracking the widget's life.
    QPointer<QMenuBar> bar;
    bool altAlone = false;  // Alt is down and no other key came since
};

namespace {

// The bar's title whose text underlines the key's letter ("系统(&S)"), or null.
QAction* TitleOfMnemonic(QMenuBar* bar, UINT vk) {
    for (QAction* a : bar->actions()) {
        if (a->isSeparator() || !a->isVisible()) continue;
        const QString t = a->text();
        // A doubled ampersand stands for a literal one, so the search steps over both characters.
        // In "A&&B(&C)" the hit at 1 is followed by another ampersand, the search goes on from 3,
        // finds the one at 5 and compares C. The bound on i + 1 ignores an ampersand at the very
        // end.
        for (qsizetype i = t.indexOf('&'); i >= 0 && i + 1 < t.size(); i = t.indexOf('&', i + 2)) {
            if (t[i + 1] != '&' && t[i + 1].toUpper().unicode() == vk) return a;
        }
    }
    return nullptr;
}

// Opens a title's pop-up as a click on it would (a plain command title is chosen).
void OpenTitle(QMenuBar* bar, QAction* a) {
    if (!a || !a->isEnabled()) return;
    if (a->menu()) bar->setActiveAction(a);
    else a->trigger();
}

QAction* FirstTitle(QMenuBar* bar) {
    for (QAction* a : bar->actions())
        if (!a->isSeparator() && a->isVisible() && a->isEnabled()) return a;
    return nullptr;
}

bool KeyIsDown(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

// The keyboard's way into the menu bar, as the desktop has it: Alt with a title's
// underlined letter opens that title; F10, and Alt pressed and released alone,
// open the first one. Qt's own bar shortcuts never see these keys: the window
// takes every key first.
bool MenuBarKey(QMenuBar* bar, bool& altAlone, const MSG& m) {
    if (!bar || !bar->isVisible()) return false;
    const bool down = m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN;
    const bool up = m.message == WM_KEYUP || m.message == WM_SYSKEYUP;
    if (m.wParam == VK_MENU) {
        // Bit 30 of lParam says the key was already down before this message. Only the first press
        // arms altAlone; the repeats sent while Alt is held do not arm it again after another key
        // cleared it.
        if (down && !(m.lParam & (1 << 30))) altAlone = true;
        if (up && altAlone) {
            altAlone = false;
            OpenTitle(bar, FirstTitle(bar));
            return true;
        }
        return false;
    }
    // A mouse button or wheel message between pressing and releasing Alt calls off the opening, as
    // in an Alt-click. Plain movement does not: WM_MOUSEMOVE lies just below WM_LBUTTONDOWN.
    if (m.message >= WM_LBUTTONDOWN && m.message <= WM_MOUSELAST) altAlone = false;
    if (!down) return false;
    altAlone = false;
    // Ctrl with a key is not a menu key here. This also keeps AltGr characters, which Windows
    // reports as Ctrl with Alt, from opening a title.
    if (KeyIsDown(VK_CONTROL)) return false;
    if (m.wParam == VK_F1 + 9 && !KeyIsDown(VK_SHIFT)) {  // F10
        OpenTitle(bar, FirstTitle(bar));
        return true;
    }
    const UINT vk = static_cast<UINT>(m.wParam);
    // The letter has to come as WM_SYSKEYDOWN, that is with Alt held; plain typing arrives as
    // WM_KEYDOWN and is left to the focus window. A letter that no title underlines is not used up
    // either.
    if (m.message == WM_SYSKEYDOWN && ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))) {
        if (QAction* a = TitleOfMnemonic(bar, vk)) {
            OpenTitle(bar, a);
            return true;
        }
    }
    return false;
}

}  // namespace

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_SIZE()
    ON_WM_CLOSE()
    ON_WM_SETFOCUS()
    ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUIMessage)
    ON_MESSAGE(WM_DELAYRECALCLAYOUT, OnDelayedLayout)
    ON_MESSAGE(WM_INITMENUPOPUP, OnInitMenuPopupMessage)
    ON_MESSAGE(WM_SETMESSAGESTRING, OnSetMessageString)
END_MESSAGE_MAP()

const RECT CFrameWnd::rectDefault = {0, 0, 0, 0};

CFrameWnd::CFrameWnd() = default;

CFrameWnd::~CFrameWnd() {
    m_bAutoDelete = FALSE;  // being deleted already
    // Destroying the window ends in PostNcDestroy, which would delete the frame a second time if
    // m_bAutoDelete were still set.
    if (m_hWnd) DestroyWindow();
    for (CControlBar* b : m_listControlBars) {
        if (b->m_pDockSite == this) b->m_pDockSite = nullptr;
    }
    for (CDockBar*& d : m_pDockBars) {
        delete d;
        d = nullptr;
    }
    if (m_hMenuDefault != nullptr) ::DestroyMenu(m_hMenuDefault);
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT& cs) {
    cs.style |= WS_CLIPCHILDREN;
    return CWnd::PreCreateWindow(cs);
}

BOOL CFrameWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                       CWnd* pParentWnd, LPCTSTR, DWORD dwExStyle, CCreateContext* pContext) {
    if (lpszWindowName && m_strTitle.empty()) m_strTitle = lpszWindowName;
    RECT r = rect;
    // rectDefault is all zeros and so counts as empty. A top-level frame then takes the middle
    // three quarters of the screen: with 1920 by 1080 available from 0,0 it runs from 240,135 to
    // 1680,945. A child frame, or one with no screen, gets 40,40 to 840,640.
    if (r.right <= r.left || r.bottom <= r.top) {
        // The default place: a good part of the screen, or of the parent's client area.
        r = RECT{40, 40, 840, 640};
        if (!(dwStyle & WS_CHILD)) {
            if (QScreen* s = QGuiApplication::primaryScreen()) {
                const QRect a = s->availableGeometry();
                r = RECT{a.left() + a.width() / 8, a.top() + a.height() / 8, a.left() + a.width() * 7 / 8,
                         a.top() + a.height() * 7 / 8};
            }
        }
    }
    if (!CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, r, pParentWnd, 0, pContext)) {
        CLog::LogString(0, "CFrameWnd::Create window creation failed");
        return FALSE;
    }
    return TRUE;
}

BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext) {
    m_nIDHelp = nIDResource;
    const CResourceData& res = CResourceData::Get();
    std::string full;
    if (m_strTitle.empty() && res.FindString(nIDResource, full)) m_strTitle = full.substr(0, full.find('\n'));
    if (m_strTitle.empty()) {
        if (CWinApp* app = AfxGetApp()) m_strTitle = app->m_strAppName;
    }
    if (res.FindAccelerators(nIDResource) != nullptr) m_hAccelTable = LoadAccelerators(nIDResource);
    // The menu bar is made in OnCreate, so the first WM_SIZE already has the
    // client area below it.
    if (res.FindMenu(nIDResource) != nullptr) m_nIDMenuToLoad = nIDResource;
    const BOOL ok = Create(nullptr, m_strTitle.c_str(), dwDefaultStyle, rectDefault, pParentWnd, nullptr, 0, pContext);
    m_nIDMenuToLoad = 0;
    // The frame's icon is the resource's, when there is one.
    if (ok && HasIconResource(nIDResource)) {
        SetIcon(LoadIconResource(nIDResource, 32, 32), TRUE);
        SetIcon(LoadIconResource(nIDResource, 16, 16), FALSE);
    }
    return ok;
}

int CFrameWnd::OnCreate(LPCREATESTRUCT lpcs) {
    if (CWnd::OnCreate(lpcs) == -1) return -1;
    const ImageFormatIndexReader imageFormats;
    if (m_nIDMenuToLoad != 0 && !(GetStyle() & WS_CHILD)) {
        CMenu menu;
        if (menu.LoadMenu(m_nIDMenuToLoad)) {
            // Detach takes the handle from the local CMenu, whose destructor would otherwise
            // destroy the menu. From here the frame owns it through m_hMenuDefault, while m_hMenu
            // is just the menu being shown and may be replaced by SetMenu.
            m_hMenuDefault = menu.Detach();
            m_hMenu = m_hMenuDefault;
            RebuildMenuBar();
        }
    }
    if (!OnCreateClient(lpcs, static_cast<CCreateContext*>(lpcs->lpCreateParams))) {
        CLog::LogString(0, "CFrameWnd::OnCreate OnCreateClient failed");
        return -1;
    }
    return 0;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext) {
    if (pContext != nullptr && pContext->m_pNewViewClass != nullptr) {
        if (CreateView(pContext, AFX_IDW_PANE_FIRST) == nullptr) return FALSE;
    }
    return TRUE;
}

CView* CFrameWnd::CreateView(CCreateContext* pContext, UINT nID) {
    if (pContext == nullptr || pContext->m_pNewViewClass == nullptr) {
        CLog::LogString(0, "CFrameWnd::CreateView no view class");
        return nullptr;
    }
    CObject* o = pContext->m_pNewViewClass->CreateObject();
    auto* view = o ? DYNAMIC_DOWNCAST(CView, o) : nullptr;
    if (view == nullptr) {
        CLog::LogString(0, std::string("CFrameWnd::CreateView cannot create ") +
                               pContext->m_pNewViewClass->m_lpszClassName);
        // The object was created but is not a view. It has no window whose end could delete it, so
        // it is deleted here. When CreateObject gave null, this does nothing.
        delete o;
        return nullptr;
    }
    const RECT r{0, 0, 0, 0};
    // A view whose creation fails has deleted itself (PostNcDestroy).
    // The context rides in lpCreateParams: OnCreate adds the view to its document.
    if (!view->CreateEx(0, nullptr, nullptr, AFX_WS_DEFAULT_VIEW, r, this, nID, pContext)) {
        CLog::LogString(0, "CFrameWnd::CreateView view window creation failed");
        return nullptr;
    }
    RecalcLayout();
    return view;
}

CView* CFrameWnd::GetActiveView() const {
    return (m_pViewActive != nullptr && m_pViewActive->m_hWnd) ? m_pViewActive : nullptr;
}

void CFrameWnd::SetActiveView(CView* pViewNew, BOOL bNotify) {
    CView* old = GetActiveView();
    if (old == pViewNew) return;
    // The new view is recorded before the two notices go out, so a handler that asks for the
    // active view already gets the new one. The old view is told first.
    m_pViewActive = pViewNew;
    if (!bNotify) return;
    if (old != nullptr) old->OnActivateView(FALSE, pViewNew, old);
    if (pViewNew != nullptr && pViewNew->m_hWnd) pViewNew->OnActivateView(TRUE, pViewNew, old);
}

CDocument* CFrameWnd::GetActiveDocument() {
    CView* v = GetActiveView();
    return v ? v->GetDocument() : nullptr;
}

CFrameWnd* CFrameWnd::GetActiveFrame() { return this; }

CFrameWnd* CFrameWnd::GetParentFrame() const {
    for (CWnd* w = GetParent(); w != nullptr; w = w->GetParent()) {
        if (w->IsKindOf(RUNTIME_CLASS(CFrameWnd))) return static_cast<CFrameWnd*>(w);
    }
    return nullptr;
}

void CFrameWnd::InitialUpdateFrame(CDocument*, BOOL bMakeVisible) {
    CView* view = GetActiveView();
    if (view == nullptr) {
        CWnd* pane = GetDlgItem(AFX_IDW_PANE_FIRST);
        view = pane ? DYNAMIC_DOWNCAST(CView, pane) : nullptr;
        if (view) SetActiveView(view, FALSE);
    }
    if (bMakeVisible) {
        const HWND self = m_hWnd;
        SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE);
        // An initial update runs view code that may close the frame. The handle kept in a local is
        // tested, since the members of a deleted frame must not be read.
        if (!::IsWindow(self)) return;
        ActivateFrame();
        if (CView* v = GetActiveView()) v->OnActivateView(TRUE, v, v);
    }
    OnUpdateFrameTitle(TRUE);
}

void CFrameWnd::ActivateFrame(int nCmdShow) {
    if (nCmdShow == -1) nCmdShow = IsWindowVisible() ? SW_SHOWNA : SW_SHOW;
    if (IsIconic() && nCmdShow == SW_SHOW) nCmdShow = SW_RESTORE;
    ShowWindow(nCmdShow);
    if (nCmdShow != SW_HIDE && !(GetStyle() & WS_CHILD)) BringWindowToTop();
}

void CFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle) {
    if (!m_hWnd) return;
    CDocument* doc = GetActiveDocument();
    // With m_strTitle "Editor" and a document "a.txt", FWS_PREFIXTITLE gives "a.txt - Editor", and
    // without it the title is "Editor - a.txt". Without FWS_ADDTOTITLE, a document or a document
    // title, m_strTitle stands alone.
    if (bAddToTitle && (GetStyle() & FWS_ADDTOTITLE) && doc != nullptr && !doc->GetTitle().empty()) {
        if (m_strTitle.empty()) SetWindowText(doc->GetTitle().c_str());
        else if (GetStyle() & FWS_PREFIXTITLE) SetWindowText((doc->GetTitle() + " - " + m_strTitle).c_str());
        else SetWindowText((m_strTitle + " - " + doc->GetTitle()).c_str());
    } else {
        SetWindowText(m_strTitle.c_str());
    }
}

// ---------------------------------------------------------------- layout

void CFrameWnd::LayoutBars(RECT& rect) {
    // Bars placed directly at an edge (status bar, tool bars that do not dock) are
    // outermost, in the order they were added; then the four dock bars, top and
    // bottom across the whole width, left and right in the height that is left.
    for (CControlBar* b : m_listControlBars) {
        // Bars inside a dock bar are placed by that dock bar, and hidden ones take no room. Each
        // bar placed here cuts its strip off rect, and the next one sees only what is left.
        if (b->IsDockBar() || b->m_pDockBar != nullptr || !b->m_hWnd || !b->IsVisible()) continue;
        if (b->GetParent() != this) continue;
        const DWORD align = b->GetBarStyle() & CBRS_ALIGN_ANY;
        const int w = rect.right - rect.left;
        const int h = rect.bottom - rect.top;
        if (align & CBRS_ALIGN_BOTTOM) {
            const CSize s = b->CalcFixedLayout(TRUE, TRUE);
            // The limit keeps rect from turning inside out in a small frame. In a client area of
            // 800 by 600 a status bar 20 high starts at 580 and leaves rect ending there; with
            // just 12 pixels left it gets 12.
            const int cy = std::min<int>(s.cy, h);
            b->MoveWindow(rect.left, rect.bottom - cy, w, cy);
            rect.bottom -= cy;
        } else if (align & CBRS_ALIGN_TOP) {
            const CSize s = b->CalcFixedLayout(TRUE, TRUE);
            const int cy = std::min<int>(s.cy, h);
            b->MoveWindow(rect.left, rect.top, w, cy);
            rect.top += cy;
        } else if (align & CBRS_ALIGN_LEFT) {
            const CSize s = b->CalcFixedLayout(TRUE, FALSE);
            const int cx = std::min<int>(s.cx, w);
            b->MoveWindow(rect.left, rect.top, cx, h);
            rect.left += cx;
        } else if (align & CBRS_ALIGN_RIGHT) {
            const CSize s = b->CalcFixedLayout(TRUE, FALSE);
            const int cx = std::min<int>(s.cx, w);
            b->MoveWindow(rect.right - cx, rect.top, cx, h);
            rect.right -= cx;
        }
    }
    for (int i = 0; i < 4; ++i) {
        CDockBar* d = m_pDockBars[i];
        if (d == nullptr || !d->m_hWnd) continue;
        const int w = rect.right - rect.left;
        const int h = rect.bottom - rect.top;
        // The order of dwDockBarMap decides the corners: a side handled earlier takes the full
        // length of rect, and later sides share what it left. Each dock bar is moved first and
        // then arranges its own bars along that length.
        const CSize s = d->CalcFixedLayout(TRUE, d->IsHorz());
        switch (dwDockBarMap[i][0]) {
        case AFX_IDW_DOCKBAR_TOP: {
            const int cy = std::min<int>(s.cy, h);
            d->MoveWindow(rect.left, rect.top, w, cy);
            d->LayoutBars(w);
            rect.top += cy;
            break;
        }
        case AFX_IDW_DOCKBAR_BOTTOM: {
            const int cy = std::min<int>(s.cy, h);
            d->MoveWindow(rect.left, rect.bottom - cy, w, cy);
            d->LayoutBars(w);
            rect.bottom -= cy;
            break;
        }
        case AFX_IDW_DOCKBAR_LEFT: {
            const int cx = std::min<int>(s.cx, w);
            d->MoveWindow(rect.left, rect.top, cx, h);
            d->LayoutBars(h);
            rect.left += cx;
            break;
        }
        default: {
            const int cx = std::min<int>(s.cx, w);
            d->MoveWindow(rect.right - cx, rect.top, cx, h);
            d->LayoutBars(h);
            rect.right -= cx;
            break;
        }
        }
    }
}

void CFrameWnd::RecalcLayout(BOOL) {
    // Moving child windows can bring a call back into this method. The flag turns such a call
    // away, so no second layout starts while the first is half done.
    if (!m_hWnd || m_bInRecalcLayout) return;
    m_bInRecalcLayout = true;
    // Cleared before the work, so a layout message already posted finds nothing to do in
    // OnDelayedLayout, while a request made during this layout posts a new one.
    m_bLayoutPending = false;
    RECT rect;
    GetClientRect(&rect);
    LayoutBars(rect);
    m_rectPane = rect;
    if (CWnd* pane = GetDlgItem(AFX_IDW_PANE_FIRST)) {
        pane->MoveWindow(rect.left, rect.top, std::max<int>(0, rect.right - rect.left),
                         std::max<int>(0, rect.bottom - rect.top));
    }
    m_bInRecalcLayout = false;
}

void CFrameWnd::DelayRecalcLayout(BOOL) {
    if (m_bLayoutPending || !m_hWnd) return;
    m_bLayoutPending = true;
    PostMessage(WM_DELAYRECALCLAYOUT, 0, 0);
}

LRESULT CFrameWnd::OnDelayedLayout(WPARAM, LPARAM) {
    if (m_bLayoutPending) RecalcLayout();
    return 0;
}

LRESULT CFrameWnd::OnSetMessageString(WPARAM wParam, LPARAM lParam) {
    std::string text;
    // A string number in wParam wins over the text in lParam, and both zero clears the message
    // bar. Of a resource string only the part before the line break is shown: "Open a file", a
    // line break and "Open" give "Open a file".
    if (wParam != 0) {
        text = AfxLoadString(static_cast<UINT>(wParam));
        const std::size_t nl = text.find('\n');
        if (nl != std::string::npos) text.erase(nl);
    } else if (lParam != 0) {
        text = reinterpret_cast<LPCTSTR>(lParam);
    }
    if (CWnd* bar = GetMessageBar()) bar->SetWindowText(text.c_str());
    return 0;
}

CWnd* CFrameWnd::GetMessageBar() const { return GetDlgItem(AFX_IDW_STATUS_BAR); }

void CFrameWnd::GetPaneRect(LPRECT lpRect) const {
    if (lpRect) *lpRect = m_rectPane;
}

void CFrameWnd::OnSize(UINT nType, int cx, int cy) {
    CWnd::OnSize(nType, cx, cy);
    PlaceMenuBar();
    if (nType != SIZE_MINIMIZED) RecalcLayout();
}

// ---------------------------------------------------------------- docking

void CFrameWnd::AddControlBar(CControlBar* pBar) {
    if (pBar == nullptr) return;
    if (std::find(m_listControlBars.begin(), m_listControlBars.end(), pBar) == m_listControlBars.end())
        m_listControlBars.push_back(pBar);
    pBar->m_pDockSite = this;
}

void CFrameWnd::RemoveControlBar(CControlBar* pBar) {
    m_listControlBars.erase(std::remove(m_listControlBars.begin(), m_listControlBars.end(), pBar),
                            m_listControlBars.end());
    // This second list holds bare pointers too. A bar left in it would be shown again on leaving
    // full screen, even after its object is gone.
    m_hiddenForFullScreen.erase(std::remove(m_hiddenForFullScreen.begin(), m_hiddenForFullScreen.end(), pBar),
                                m_hiddenForFullScreen.end());
    if (pBar && pBar->m_pDockSite == this) pBar->m_pDockSite = nullptr;
}

void CFrameWnd::EnableDocking(DWORD dwDockStyle) {
    for (int i = 0; i < 4; ++i) {
        if (!(dwDockBarMap[i][1] & dwDockStyle & CBRS_ALIGN_ANY) || m_pDockBars[i] != nullptr) continue;
        auto* bar = new CDockBar(FALSE);
        if (!bar->Create(this, dwDockBarMap[i][1], dwDockBarMap[i][0])) {
            CLog::LogString(0, "CFrameWnd::EnableDocking dock bar creation failed");
            delete bar;
            continue;
        }
        m_pDockBars[i] = bar;
    }
    RecalcLayout();
}

CDockBar* CFrameWnd::GetDockBar(UINT nDockBarID) const {
    const int i = SideIndex(nDockBarID);
    return i < 0 ? nullptr : m_pDockBars[i];
}

CControlBar* CFrameWnd::GetControlBar(UINT nID) const {
    for (CControlBar* b : m_listControlBars) {
        if (b->m_hWnd && static_cast<UINT>(b->GetDlgCtrlID()) == nID) return b;
    }
    for (CDockBar* d : m_pDockBars) {
        if (d && d->m_hWnd && static_cast<UINT>(d->GetDlgCtrlID()) == nID) return d;
    }
    return nullptr;
}

void CFrameWnd::DockControlBar(CControlBar* pBar, UINT nDockBarID, LPCRECT lpRect) {
    if (pBar == nullptr) return;
    CDockBar* dock = nullptr;
    if (nDockBarID == 0) {
        for (int i = 0; i < 4 && dock == nullptr; ++i) {
            if ((pBar->m_dwDockStyle & dwDockBarMap[i][1] & CBRS_ALIGN_ANY) && m_pDockBars[i]) dock = m_pDockBars[i];
        }
    } else {
        dock = GetDockBar(nDockBarID);
    }
    if (dock == nullptr) {
        CLog::LogString(0, "CFrameWnd::DockControlBar no dock bar for the bar on that side");
        return;
    }
    DockControlBar(pBar, dock, lpRect);
}

void CFrameWnd::DockControlBar(CControlBar* pBar, CDockBar* pDockBar, LPCRECT lpRect) {
    if (pBar == nullptr || pDockBar == nullptr) return;
    // A bar leaving a mini frame leaves it empty: the mini frame goes.
    CMiniDockFrameWnd* oldMini = nullptr;
    // Looked up before docking, since docking gives the bar a new m_pDockBar and the way back to
    // its old mini frame would be lost.
    if (pBar->m_pDockBar && pBar->m_pDockBar->m_bFloating)
        oldMini = DYNAMIC_DOWNCAST(CMiniDockFrameWnd, pBar->m_pDockBar->GetParent());
    AddControlBar(pBar);
    pDockBar->DockControlBar(pBar, lpRect);
    if (oldMini && oldMini->m_wndDockBar.GetDockedCount() == 0) oldMini->DestroyWindow();
    RecalcLayout();
}

void CFrameWnd::FloatControlBar(CControlBar* pBar, CPoint point, DWORD dwStyle) {
    if (pBar == nullptr) return;
    AddControlBar(pBar);
    pBar->m_ptLastFloat = point;
    if (pBar->IsFloating()) {
        if (CWnd* mini = pBar->m_pDockBar->GetParent()) {
            mini->SetWindowPos(nullptr, point.x, point.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
            return;
        }
    }
    auto* mini = new CMiniDockFrameWnd;
    if (!mini->Create(this, dwStyle)) {
        CLog::LogString(0, "CFrameWnd::FloatControlBar mini frame creation failed");
        return;  // the mini frame deleted itself
    }
    mini->m_wndDockBar.DockControlBar(pBar);
    mini->SetWindowPos(nullptr, point.x, point.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    mini->RecalcLayout();
    if (pBar->IsVisible()) mini->ShowWindow(SW_SHOWNA);
    RecalcLayout();
}

void CFrameWnd::ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL bDelay) {
    if (pBar == nullptr || !pBar->m_hWnd) return;
    pBar->ShowWindow(bShow ? SW_SHOWNA : SW_HIDE);
    if (pBar->IsFloating()) {
        if (CWnd* mini = pBar->m_pDockBar->GetParent()) {
            if (bShow) {
                if (auto* m = DYNAMIC_DOWNCAST(CMiniDockFrameWnd, mini)) m->RecalcLayout();
                mini->ShowWindow(SW_SHOWNA);
            } else if (pBar->m_pDockBar->GetDockedVisibleCount() == 0) {
                // The mini frame is hidden only with its last visible bar. The bar itself was
                // hidden above, so the count no longer includes it.
                mini->ShowWindow(SW_HIDE);
            }
        }
    }
    if (bDelay) DelayRecalcLayout();
    else RecalcLayout();
}

DWORD CFrameWnd::CanDock(CRect rect, DWORD dwDockStyle, CDockBar** ppDockBar) const {
    if (ppDockBar != nullptr) *ppDockBar = nullptr;
    for (int i = 0; i < 4; ++i) {
        CDockBar* d = m_pDockBars[i];
        if (d == nullptr || !d->m_hWnd || !d->IsWindowVisible()) continue;
        if ((d->m_dwStyle & dwDockStyle & CBRS_ALIGN_ANY) == 0) continue;
        CRect bar;
        d->GetWindowRect(&bar);
        // A dock bar with nothing in it can have no width or height, and an empty rectangle
        // intersects nothing. One more pixel makes it a target: a top bar from 50 to 50 is tested
        // as 50 to 51.
        if (bar.Width() == 0) bar.right++;
        if (bar.Height() == 0) bar.bottom++;
        CRect common;
        if (common.IntersectRect(bar, rect)) {
            if (ppDockBar != nullptr) *ppDockBar = d;
            return d->m_dwStyle & dwDockStyle;
        }
    }
    return 0;
}

UINT CFrameWnd::DockBarAtPoint(CPoint ptScreen, DWORD dwDockStyle) const {
    CRect client;
    GetClientRect(&client);
    ClientToScreen(&client);
    if (!client.PtInRect(ptScreen)) return 0;
    for (int i = 0; i < 4; ++i) {
        if (!(dwDockStyle & dwDockBarMap[i][1] & CBRS_ALIGN_ANY) || m_pDockBars[i] == nullptr) continue;
        // The strip is the dock bar itself plus a margin facing the frame centre.
        CRect strip;
        // Even an empty dock bar gives a strip kDockStrip deep. With the client top at 100, an
        // empty top bar reaches from 100 to 132, and one 26 high from 100 to 158. Where strips
        // cross in a corner, the side that comes first in dwDockBarMap wins.
        m_pDockBars[i]->GetWindowRect(&strip);
        switch (dwDockBarMap[i][0]) {
        case AFX_IDW_DOCKBAR_TOP: strip = CRect(client.left, client.top, client.right, std::max<int>(strip.bottom, client.top) + kDockStrip); break;
        case AFX_IDW_DOCKBAR_BOTTOM: strip = CRect(client.left, std::min<int>(strip.top, client.bottom) - kDockStrip, client.right, client.bottom); break;
        case AFX_IDW_DOCKBAR_LEFT: strip = CRect(client.left, client.top, std::max<int>(strip.right, client.left) + kDockStrip, client.bottom); break;
        default: strip = CRect(std::min<int>(strip.left, client.right) - kDockStrip, client.top, client.right, client.bottom); break;
        }
        if (strip.PtInRect(ptScreen)) return dwDockBarMap[i][0];
    }
    return 0;
}

// ---------------------------------------------------------------- menu bar

CMenu* CFrameWnd::GetMenu() const { return m_hMenu != nullptr ? CMenu::FromHandle(m_hMenu) : nullptr; }

BOOL CFrameWnd::SetMenu(CMenu* pMenu) {
    if (!m_hWnd || (GetStyle() & WS_CHILD)) return FALSE;
    if (pMenu != nullptr && !::IsMenu(pMenu->m_hMenu)) {
        CLog::LogString(0, "CFrameWnd::SetMenu not a menu");
        return FALSE;
    }
    // The handle is borrowed, not copied: the menu has to live as long as the bar shows it, since
    // pop-ups are read from it when they open. A null pMenu removes the bar. m_hMenuDefault is
    // untouched and remains the frame's to destroy.
    m_hMenu = pMenu != nullptr ? pMenu->m_hMenu : nullptr;
    RebuildMenuBar();
    return TRUE;
}

void CFrameWnd::DrawMenuBar() { RebuildMenuBar(); }

void CFrameWnd::RebuildMenuBar() {
    QWidget* w = WidgetOf(this);
    if (w == nullptr) return;
    if (!m_pMenuBar) m_pMenuBar = std::make_unique<MenuBarHost>();
    CMenu* menu = m_hMenu != nullptr ? CMenu::FromHandle(m_hMenu) : nullptr;
    if (menu == nullptr) {
        // Deleting the bar turns the QPointer null, which PlaceMenuBar reads as height 0, giving
        // the strip back to the client area. When there was no bar, this deletes a null pointer,
        // which does nothing.
        delete m_pMenuBar->bar.data();
        PlaceMenuBar();
        return;
    }
    QMenuBar* bar = m_pMenuBar->bar;
    const HWND self = m_hWnd;
    if (bar == nullptr) {
        bar = new QMenuBar(w);
        bar->setNativeMenuBar(false);
        // Every command of the bar and its pop-ups comes here, after the menu closed.
        QObject::connect(bar, &QMenuBar::triggered, bar, [self](QAction* a) {
            // The window handle is captured instead of the frame, and the command is posted, so
            // its handler runs after Qt has left the menu code and may destroy the frame or
            // rebuild the bar. Number 0 marks an entry without a command.
            const UINT id = a->data().toUInt();
            if (id != 0) ::PostMessage(self, WM_COMMAND, MAKEWPARAM(id, 0), 0);
        });
        m_pMenuBar->bar = bar;
    }
    bar->clear();
    const UINT count = menu->GetMenuItemCount();
    // GetMenuItemCount reports failure as -1, which as an unsigned count would be over four
    // billion. The second condition stops the loop before its first step.
    for (UINT i = 0; i < count && count != static_cast<UINT>(-1); ++i) {
        const UINT state = menu->GetMenuState(i, MF_BYPOSITION);
        std::string text;
        menu->GetMenuString(i, text, MF_BYPOSITION);
        const QString qtext = QString::fromUtf8(gbk::ToUtf8(text));
        const bool enabled = (state & (MF_GRAYED | MF_DISABLED)) == 0;
        if (state & MF_POPUP) {
            CMenu* sub = menu->GetSubMenu(static_cast<int>(i));
            if (sub == nullptr) continue;
            QMenu* qm = bar->addMenu(qtext);
            qm->setEnabled(enabled);
            const HMENU subHandle = sub->m_hMenu;
            // The pop-up is filled each time it is about to open, so later changes to its entries
            // still appear. The titles' texts and greying are read only in this loop: after
            // changing them, DrawMenuBar must be called.
            QObject::connect(qm, &QMenu::aboutToShow, qm, [qm, subHandle, self] {
                menuqt::Populate(qm, subHandle, self, nullptr, true);
            });
        } else if (state & MF_SEPARATOR) {
            bar->addSeparator();
        } else {
            QAction* a = bar->addAction(qtext);
            a->setData(static_cast<uint>(menu->GetMenuItemID(static_cast<int>(i))));
            a->setEnabled(enabled);
        }
    }
    bar->show();
    PlaceMenuBar();
}

void CFrameWnd::PlaceMenuBar() {
    CWnd::Impl* d = LayerImpl();
    if (d == nullptr || !d->widget) return;
    QMenuBar* bar = m_pMenuBar ? m_pMenuBar->bar.data() : nullptr;
    const int b = d->BorderWidth();
    const int h = bar != nullptr ? bar->sizeHint().height() : 0;
    if (bar != nullptr) bar->setGeometry(b, b, std::max(0, d->widget->width() - 2 * b), h);
    if (d->menuBarHeight == h) return;
    // The bar takes its strip off the client area, which the window is told of
    // as a size change.
    d->menuBarHeight = h;
    d->LayoutScrollBars();
    d->FitBackBuffer();
    const QSize sz = d->ClientRectInWidget().size();
    // A negative lastSize means that no size has been recorded yet, so there is no change to
    // report. Otherwise a new bar 24 high in a borderless widget 600 high, with no scroll bars,
    // takes the client height from 600 to 576, and the whole area is marked for erasing and
    // painting.
    if (sz != d->lastSize && d->lastSize.width() >= 0) {
        d->lastSize = sz;
        d->invalid = QRegion(QRect(QPoint(0, 0), sz));
        d->eraseNeeded = true;
        SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(sz.width(), sz.height()));
    }
}

LRESULT CFrameWnd::OnInitMenuPopupMessage(WPARAM wParam, LPARAM lParam) {
    CMenu* popup = CMenu::FromHandle(reinterpret_cast<HMENU>(wParam));
    if (popup != nullptr) OnInitMenuPopup(popup, LOWORD(lParam), HIWORD(lParam));
    return 0;
}

void CFrameWnd::OnInitMenuPopup(CMenu* pPopupMenu, UINT, BOOL bSysMenu) {
    if (bSysMenu || pPopupMenu == nullptr) return;
    AfxUpdateMenuCmdUI(pPopupMenu, this, m_bAutoMenuEnable);
}

BOOL CFrameWnd::PreTranslateMessage(MSG* pMsg) {
    if (m_hAccelTable != nullptr && pMsg != nullptr &&
        (pMsg->message == WM_KEYDOWN || pMsg->message == WM_SYSKEYDOWN) &&
        TranslateAccelerator(m_hWnd, m_hAccelTable, pMsg))
        return TRUE;
    // Accelerators first, then the bar's keys, as the system orders them.
    if (pMsg != nullptr && m_pMenuBar && MenuBarKey(m_pMenuBar->bar, m_pMenuBar->altAlone, *pMsg)) return TRUE;
    return CWnd::PreTranslateMessage(pMsg);
}

// ---------------------------------------------------------------- full screen, placement

void CFrameWnd::SetFullScreen(BOOL bFullScreen) {
    QWidget* w = WidgetOf(this);
    // Asking for the present state does nothing. Entering twice would otherwise save the
    // full-screen state over the placement to return to.
    if (w == nullptr || (bFullScreen != FALSE) == (m_bFullScreen != FALSE)) return;
    if (bFullScreen) {
        GetWindowPlacement(&m_placementBeforeFullScreen);
        m_hiddenForFullScreen.clear();
        for (CControlBar* b : m_listControlBars) {
            // Only bars visible now are noted, so one that was already hidden stays hidden on
            // return. The delayed layouts requested here are covered by the single RecalcLayout at
            // the end.
            if (b->m_hWnd && b->IsVisible()) {
                m_hiddenForFullScreen.push_back(b);
                ShowControlBar(b, FALSE, TRUE);
            }
        }
        m_bFullScreen = TRUE;
        w->showFullScreen();
    } else {
        m_bFullScreen = FALSE;
        w->showNormal();
        for (CControlBar* b : m_hiddenForFullScreen) ShowControlBar(b, TRUE, TRUE);
        m_hiddenForFullScreen.clear();
        SetWindowPlacement(&m_placementBeforeFullScreen);
    }
    RecalcLayout();
}

BOOL CFrameWnd::GetWindowPlacement(WINDOWPLACEMENT* lpwndpl) const {
    QWidget* w = WidgetOf(this);
    if (w == nullptr || lpwndpl == nullptr) return FALSE;
    lpwndpl->length = sizeof(WINDOWPLACEMENT);
    lpwndpl->flags = 0;
    if (w->isMinimized()) lpwndpl->showCmd = SW_SHOWMINIMIZED;
    else if (w->isMaximized()) lpwndpl->showCmd = SW_SHOWMAXIMIZED;
    else lpwndpl->showCmd = SW_SHOWNORMAL;
    QRect g = w->normalGeometry();
    // Qt gives no valid normal geometry for a child widget, so the present geometry is used.
    if (!g.isValid() || g.isEmpty()) g = w->geometry();
    // Right and bottom are added up by hand because QRect::right() is left + width - 1. With left
    // 100 and width 800 the RECT must end at 900, not 899, so that SetWindowPlacement gets 800
    // back.
    lpwndpl->rcNormalPosition = RECT{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
    lpwndpl->ptMinPosition = POINT{-1, -1};
    lpwndpl->ptMaxPosition = POINT{-1, -1};
    return TRUE;
}

BOOL CFrameWnd::SetWindowPlacement(const WINDOWPLACEMENT* lpwndpl) {
    QWidget* w = WidgetOf(this);
    if (w == nullptr || lpwndpl == nullptr) return FALSE;
    const RECT& r = lpwndpl->rcNormalPosition;
    if (r.right <= r.left || r.bottom <= r.top) {
        CLog::LogString(0, "CFrameWnd::SetWindowPlacement empty normal rectangle");
        return FALSE;
    }
    // Back to normal first, so that SetWindowPos sets the normal rectangle and not that of a
    // maximized window. The wanted state is applied afterwards, and the window has this rectangle
    // to return to.
    if (w->isMaximized() || w->isMinimized() || w->isFullScreen()) w->showNormal();
    SetWindowPos(nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    switch (lpwndpl->showCmd) {
    case SW_HIDE: ShowWindow(SW_HIDE); break;
    case SW_SHOWMAXIMIZED: ShowWindow(SW_SHOWMAXIMIZED); break;
    case SW_SHOWMINIMIZED: case SW_MINIMIZE: case SW_SHOWMINNOACTIVE: ShowWindow(SW_SHOWMINIMIZED); break;
    default: ShowWindow(SW_SHOWNORMAL); break;
    }
    return TRUE;
}

// ---------------------------------------------------------------- commands, life

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    if (CView* v = GetActiveView(); v != nullptr && v->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    CWinApp* app = AfxGetApp();
    return app != nullptr && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

LRESULT CFrameWnd::OnIdleUpdateCmdUIMessage(WPARAM, LPARAM) {
    if (m_bLayoutPending) RecalcLayout();
    OnIdleUpdateCmdUI();
    return 0;
}

void CFrameWnd::OnIdleUpdateCmdUI() {
    // Docked bars are descendants and get the idle message themselves; floating
    // ones live in mini frames and are reached from here.
    for (CControlBar* b : m_listControlBars) {
        if (b->m_hWnd && b->IsFloating() && b->IsVisible()) b->OnUpdateCmdUI(this, TRUE);
    }
}

void CFrameWnd::OnSetFocus(CWnd* pOldWnd) {
    // The frame does not keep the keyboard while it has an active view, so typing reaches the view
    // when the frame is activated.
    if (CView* v = GetActiveView()) v->SetFocus();
    else CWnd::OnSetFocus(pOldWnd);
}

void CFrameWnd::OnClose() {
    // Kept in a local because closing the documents can delete this object. After that the members
    // must not be used, and looking the handle up again tells whether there is still a window to
    // destroy.
    const HWND self = m_hWnd;
    CWinApp* app = AfxGetApp();
    if (app != nullptr && app->m_pMainWnd == this) {
        CDocManager* docs = AfxGetDocManager();
        if (!docs->SaveAllModified()) return;
        docs->CloseAllDocuments(FALSE);
        // Closing the documents may have closed this frame too (one document, one frame).
        if (CWnd* w = CWnd::FromHandle(self)) w->DestroyWindow();
        return;
    }
    if (CDocument* doc = GetActiveDocument(); doc != nullptr && !doc->CanCloseFrame(this)) return;
    if (CWnd* w = CWnd::FromHandle(self)) w->DestroyWindow();
}

void CFrameWnd::OnDestroy() {
    if (m_bFullScreen) m_bFullScreen = FALSE;
    // Cleared before the base class handles the message, so that code reached from there gets no
    // view from GetActiveView while the window is going away.
    m_pViewActive = nullptr;
    CWnd::OnDestroy();
}

void CFrameWnd::PostNcDestroy() {
    // A frame with m_bAutoDelete set must have been made with new, and nothing may touch it after
    // this call. A frame owned in another way has to clear the flag first.
    if (m_bAutoDelete) delete this;
}
