#pragma once
// A window: a CWnd object over a widget, reached by a handle that stays safe after
// the window is gone. Messages reach the handlers of the class's message map;
// what no handler takes goes to DefWindowProc, which does what the original's did
// for the messages the suite relies on.
//
// Every window is double-buffered: painting and drawing through GetDC go to a back
// buffer of the client area, which is shown on the next repaint. Windows live on
// the UI thread; other threads reach them through SendMessage, PostMessage,
// RunOnUiThread and InvalidateRect, which marshal.
#include "CmdTarget.h"
#include "GdiTypes.h"
#include "Messages.h"
#include "OleVariant.h"

#include <memory>
#include <string>

#define afx_msg

class CDC;
class CMenu;
class CFont;
class CRgn;
class CBitmap;
struct AFX_EVENTSINKMAP;

// Window procedures. Every window starts with the layer's procedure, which hands
// its messages to the window object's WindowProc; SetWindowLongPtr(GWLP_WNDPROC)
// puts another procedure in front and answers the one it replaces, which the new
// one passes messages on to with CallWindowProc.
#ifndef CALLBACK
#define CALLBACK
#endif
using LONG_PTR = std::intptr_t;
using ULONG_PTR = std::uintptr_t;
using WNDPROC = LRESULT(CALLBACK*)(HWND, UINT, WPARAM, LPARAM);

struct SCROLLINFO {
    UINT cbSize;
    UINT fMask;
    int nMin;
    int nMax;
    UINT nPage;
    int nPos;
    int nTrackPos;
};
constexpr UINT SIF_RANGE = 0x0001;
constexpr UINT SIF_PAGE = 0x0002;
constexpr UINT SIF_POS = 0x0004;
constexpr UINT SIF_DISABLENOSCROLL = 0x0008;
constexpr UINT SIF_TRACKPOS = 0x0010;
constexpr UINT SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;

// Window classes: the class style (CS_DBLCLKS decides whether double clicks are
// reported), the background brush used by the default WM_ERASEBKGND (null: the
// background is left as it is) and the cursor.
struct WNDCLASS {
    UINT style;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    HICON hIcon;
    LPCTSTR lpszClassName;
    HICON hIconSm = nullptr;  // the small icon; null: the class icon stands for it
};
BOOL RegisterClass(const WNDCLASS* lpWndClass);
BOOL UnregisterClass(LPCTSTR lpszClassName);
BOOL GetClassInfo(LPCTSTR lpszClassName, WNDCLASS* lpWndClass);
// A class name for the given attributes, the same name for the same attributes.
LPCTSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor = nullptr, HBRUSH hbrBackground = nullptr,
                            HICON hIcon = nullptr);

class CWnd : public CCmdTarget {
    DECLARE_DYNCREATE(CWnd)

public:
    CWnd();
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd = nullptr;
    HWND GetSafeHwnd() const { return m_hWnd; }
    operator HWND() const { return m_hWnd; }
    // The object of a live window, or null. UI thread.
    static CWnd* FromHandle(HWND hWnd);
    static CWnd* FromHandlePermanent(HWND hWnd) { return FromHandle(hWnd); }

    // Creation. A null class name takes the default class (double clicks, window
    // colour background, arrow cursor). WM_CREATE answering -1 fails the creation.
    virtual BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                        CWnd* pParentWnd, UINT nID, void* pContext = nullptr);
    virtual BOOL CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                          const RECT& rect, CWnd* pParentWnd, UINT nID, LPVOID lpParam = nullptr);
    BOOL CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, int x, int y,
                  int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam = nullptr);
    // WM_DESTROY to the window and then its children, the handle dies, then
    // PostNcDestroy (where self-deleting windows delete themselves).
    virtual BOOL DestroyWindow();
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    virtual void PostNcDestroy();
    virtual BOOL PreTranslateMessage(MSG* pMsg);

    // Messages.
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    // The layer's own: posts the message to this window once its top-level window
    // has next been painted on screen (work that may wait until the window is seen).
    // On the UI thread; FALSE for a window without one.
    BOOL PostMessageAfterPaint(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // The layer's own, for a top-level window that is to be shown at a size known
    // before it is (a main window made to cover the screen): makes its screen buffer
    // at that size now and has the buffer's pages made on a worker thread while the
    // caller goes on building the window, so that the first paint draws into memory
    // that is there instead of faulting in every page of it on the UI thread (about
    // 4 ms for a full screen). Shown at another size, the window gets a new buffer
    // as before. On the UI thread; FALSE for a child window.
    BOOL PrepareScreenBuffer(int cx, int cy);
    void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0, BOOL bDeep = TRUE);
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    // A notification this window sent to its parent, handed back (reflected).
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    // Default processing of the message being handled.
    LRESULT Default();
    static const MSG* GetCurrentMessage();
    // Hands input (keys, mouse) first to this window's and its parents'
    // PreTranslateMessage, up to the top-level window. TRUE when one took it.
    static BOOL WalkPreTranslateTree(HWND hWndStop, MSG* pMsg);

    // Timers: WM_TIMER with the id, on the UI thread, during modal loops too. The
    // same id replaces the running timer; 0 ms means the shortest period (10 ms).
    UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, void* lpfnTimer = nullptr);
    BOOL KillTimer(UINT_PTR nIDEvent);

    // State.
    BOOL ShowWindow(int nCmdShow);
    BOOL IsWindowVisible() const;
    BOOL EnableWindow(BOOL bEnable = TRUE);
    BOOL IsWindowEnabled() const;
    BOOL IsIconic() const;
    BOOL IsZoomed() const;
    DWORD GetStyle() const;
    DWORD GetExStyle() const;
    BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
    BOOL ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
    int GetDlgCtrlID() const;
    int SetDlgCtrlID(int nID);

    // Geometry. Positions of child windows are in the parent's client coordinates.
    void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);
    void MoveWindow(LPCRECT lpRect, BOOL bRepaint = TRUE);
    BOOL SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
    void GetWindowRect(LPRECT lpRect) const;  // screen coordinates
    void GetClientRect(LPRECT lpRect) const;  // (0, 0, width, height) inside borders and scroll bars
    void ClientToScreen(LPPOINT lpPoint) const;
    void ClientToScreen(LPRECT lpRect) const;
    void ScreenToClient(LPPOINT lpPoint) const;
    void ScreenToClient(LPRECT lpRect) const;
    void MapWindowPoints(CWnd* pwndTo, LPPOINT lpPoint, UINT nCount) const;
    void MapWindowPoints(CWnd* pwndTo, LPRECT lpRect) const;
    void CenterWindow(CWnd* pAlternateOwner = nullptr);

    // Painting. InvalidateRect may be called from any thread; requests from other
    // threads are merged and carried out on the UI thread.
    void Invalidate(BOOL bErase = TRUE);
    void InvalidateRect(LPCRECT lpRect, BOOL bErase = TRUE);
    void InvalidateRgn(CRgn* pRgn, BOOL bErase = TRUE);
    void ValidateRect(LPCRECT lpRect);
    BOOL GetUpdateRect(LPRECT lpRect, BOOL bErase = FALSE);
    // Paints what is invalid now, without waiting for the event loop.
    void UpdateWindow();
    BOOL RedrawWindow(LPCRECT lpRectUpdate = nullptr, CRgn* prgnUpdate = nullptr,
                      UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
    void SetRedraw(BOOL bRedraw = TRUE);
    // The layer's own: what InvalidateRect asks for reaches the screen at most once
    // every nMilliseconds (0: at the next pass of the event loop, as for any window),
    // always after the last request; the first request after a quiet spell is
    // painted at once. For this window and the child windows it has now. A list
    // that changes with every record of a busy link otherwise repaints hundreds of
    // times a second, far more often than anyone can read it.
    void SetPaintPace(UINT nMilliseconds);
    // A DC on the client area's back buffer; what is drawn shows at the next
    // repaint, which ReleaseDC asks for. GetWindowDC draws on the same buffer.
    CDC* GetDC();
    CDC* GetWindowDC();
    int ReleaseDC(CDC* pDC);

    // Text (GBK) and font.
    void SetWindowText(LPCTSTR lpszString);
    int GetWindowText(LPTSTR lpszStringBuf, int nMaxCount) const;
    void GetWindowText(std::string& rString) const;
    std::string GetWindowText() const;
    int GetWindowTextLength() const;
    void SetFont(CFont* pFont, BOOL bRedraw = TRUE);
    CFont* GetFont() const;

    // Focus, capture, activation.
    CWnd* SetFocus();
    static CWnd* GetFocus();
    CWnd* SetCapture();
    static CWnd* GetCapture();
    static CWnd* GetActiveWindow();
    CWnd* SetActiveWindow();
    BOOL SetForegroundWindow();
    void BringWindowToTop();

    // Relations.
    CWnd* GetParent() const;
    CWnd* SetParent(CWnd* pWndNewParent);
    CWnd* GetOwner() const;  // the owner when one is set, else the parent
    void SetOwner(CWnd* pOwnerWnd);
    CWnd* GetTopLevelParent() const;
    CWnd* GetWindow(UINT nCmd) const;  // GW_CHILD, GW_HWNDNEXT ... in creation order
    CWnd* GetDlgItem(int nID) const;
    BOOL IsChild(const CWnd* pWnd) const;
    // A top-level window by class name and/or exact title (GBK); null arguments match any.
    static CWnd* FindWindow(LPCTSTR lpszClassName, LPCTSTR lpszWindowName);
    CWnd* ChildWindowFromPoint(POINT point) const;  // client coordinates
    static CWnd* WindowFromPoint(POINT point);      // screen coordinates

    // Named properties.
    BOOL SetProp(LPCTSTR lpString, std::intptr_t hData);
    std::intptr_t GetProp(LPCTSTR lpString) const;
    std::intptr_t RemoveProp(LPCTSTR lpString);

    // Scroll bars of windows made with WS_HSCROLL / WS_VSCROLL. Moving one sends
    // WM_HSCROLL / WM_VSCROLL; the handler sets the position it wants.
    int SetScrollPos(int nBar, int nPos, BOOL bRedraw = TRUE);
    int GetScrollPos(int nBar) const;
    void SetScrollRange(int nBar, int nMinPos, int nMaxPos, BOOL bRedraw = TRUE);
    void GetScrollRange(int nBar, int* lpMinPos, int* lpMaxPos) const;
    BOOL SetScrollInfo(int nBar, SCROLLINFO* lpScrollInfo, BOOL bRedraw = TRUE);
    BOOL GetScrollInfo(int nBar, SCROLLINFO* lpScrollInfo, UINT nMask = SIF_ALL) const;
    void ShowScrollBar(UINT nBar, BOOL bShow = TRUE);

    // A modal loop on this window: events keep flowing (timers, sends, posts, other
    // windows' input) until EndModalLoop. Answers the result given there, or -1
    // when the application quits.
    int RunModalLoop(DWORD dwFlags = 0);
    void EndModalLoop(int nResult);
    BOOL ContinueModal();
    // The owner of a modal window started now: the top-level window of pParent;
    // without one, the innermost modal window running, else the main window. The
    // owner is disabled while the modal window runs.
    static CWnd* GetSafeOwner(CWnd* pParent = nullptr);

    // The window's shape (a region in window coordinates; null: the whole window).
    // The window owns the region afterwards.
    int SetWindowRgn(HRGN hRgn, BOOL bRedraw);
    // Layered windows: the whole window drawn with a constant alpha (LWA_ALPHA).
    BOOL SetLayeredWindowAttributes(COLORREF crKey, BYTE bAlpha, DWORD dwFlags);
    BOOL FlashWindow(BOOL bInvert);
    // What the client area shows now, child windows included, into a new bitmap.
    BOOL CaptureClient(CBitmap& bitmap);

    // A modal message box owned by this window; answers IDOK, IDYES ...
    int MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption = nullptr, UINT nType = MB_OK);

    // Controls of shared libraries, created by class id ("{...}") as registered in
    // "components.ini" (see ControlSite.cpp). This window becomes the control's site:
    // it takes the style, place and id, and the control fills it. The control's
    // events go to the event-sink map of pParentWnd. FALSE when the class is not
    // registered or its library cannot be loaded or make the control.
    BOOL CreateControl(LPCTSTR pszClassId, LPCTSTR pszWindowName, DWORD dwStyle, const RECT& rect,
                       CWnd* pParentWnd, UINT nID);
    // Calls into the control of this site by dispatch id, from any thread; the
    // arguments are converted to the types pbParamInfo names (VTS_...), the
    // result is stored through pvRet as vtRet says (VT_I2 short*, VT_I4 LONG*,
    // VT_BOOL BOOL*, VT_R8 double*, VT_BSTR std::string*, VT_PTR void**, VT_DC
    // CDC**). Failures are logged and leave *pvRet as it was.
    template <class... A>
    HRESULT InvokeHelper(DISPID dwDispID, WORD wFlags, VARTYPE vtRet, void* pvRet, const BYTE* pbParamInfo,
                         A&&... args) {
        CVariant values[sizeof...(A) + 1] = {CVariant(std::forward<A>(args))...};
        return InvokeHelperV(dwDispID, wFlags, vtRet, pvRet, pbParamInfo, values, static_cast<int>(sizeof...(A)));
    }
    HRESULT InvokeHelperV(DISPID dwDispID, WORD wFlags, VARTYPE vtRet, void* pvRet, const BYTE* pbParamInfo,
                          CVariant* args, int nArgs);
    HRESULT GetProperty(DISPID dwDispID, VARTYPE vtProp, void* pvProp);
    template <class T>
    HRESULT SetProperty(DISPID dwDispID, VARTYPE vtProp, T&& value) {
        CVariant v(std::forward<T>(value));
        const BYTE types[2] = {static_cast<BYTE>(vtProp), 0};
        return InvokeHelperV(dwDispID, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, types, &v, 1);
    }
    // The map that takes the events of the controls this window holds.
    virtual const AFX_EVENTSINKMAP* GetEventSinkMap() const;
    static const AFX_EVENTSINKMAP* GetThisEventSinkMap();

    // Icons of the window (ICON_BIG 32 x 32, ICON_SMALL 16 x 16): a top-level window
    // shows them on its title bar and task bar entry. The window does not own them;
    // the answer is the icon it replaces.
    HICON SetIcon(HICON hIcon, BOOL bBigIcon);
    HICON GetIcon(BOOL bBigIcon) const;
    // The window menu. bRevert FALSE: the window's own copy, made at the first call
    // from the standard items its style allows (restore, move, size, minimise,
    // maximise, close), which the program may change; an item chosen from it
    // reaches the window as WM_SYSCOMMAND with the item's id. It shows on Alt+Space
    // and on a right click on a caption the layer draws. bRevert TRUE drops the copy
    // and answers null.
    CMenu* GetSystemMenu(BOOL bRevert) const;
    // Shows the window menu at the screen point (the window's top left when
    // pt is (-1, -1)) and sends the choice as WM_SYSCOMMAND.
    void ShowSystemMenu(CPoint pt);

    // Makes this object, which has no window of its own, watch a live window: the
    // window's messages reach this object's message map first, and what it leaves
    // (Default, DefWindowProc) goes on to the window's earlier procedure, so a
    // handler can let the window paint and then draw over it. The object answers
    // for the window (GetClientRect, GetDC ...) while attached; the window stays
    // the property of its own object. Destroying the window or this object ends
    // the watch; destroying this object never destroys the window. UI thread.
    BOOL SubclassWindow(HWND hWnd);
    // Ends the watch; answers the window's handle, or null when not attached.
    HWND UnsubclassWindow();

    // For the layer's own code.
    struct Impl;
    Impl* LayerImpl() const { return m_pImpl.get(); }
    // How many of the object's handlers run now (UI thread), and whether its
    // PostNcDestroy waits for the last of them: see DestroyWindow.
    struct Life;
    Life* LayerLife();

    DECLARE_MESSAGE_MAP()

protected:
    // For the layer's control classes built on a native widget: creates the window
    // over pQWidget (a QWidget* made by the caller, without a parent), which the
    // window then owns. Input passes PreTranslateMessage first, then goes to the
    // widget; timers, sends and posts work as for any window.
    BOOL CreateOverNativeWidget(void* pQWidget, DWORD dwExStyle, LPCTSTR lpszWindowName, DWORD dwStyle,
                                const RECT& rect, CWnd* pParentWnd, UINT nID);

    // Default handlers: each does the default processing of its message.
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnDestroy();
    afx_msg void OnNcDestroy();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnMove(int x, int y);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnClose();
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
    afx_msg void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    afx_msg void OnEnable(BOOL bEnable);
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnRButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnMButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnMButtonUp(UINT nFlags, CPoint point);
    afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
    afx_msg void OnMouseLeave();
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnSysKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnSysChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg UINT OnGetDlgCode();
    afx_msg void OnContextMenu(CWnd* pWnd, CPoint pos);
    afx_msg void OnCaptureChanged(CWnd* pWnd);
    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CWnd* pScrollBar);
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CWnd* pScrollBar);
    afx_msg void OnSysColorChange();
    afx_msg void OnSettingChange(UINT uFlags, LPCTSTR lpszSection);
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    afx_msg void OnParentNotify(UINT message, LPARAM lParam);

private:
    BOOL CreateImpl(void* nativeWidget, DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName,
                    DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID, LPVOID lpParam);
    void DetachSubclass();
    friend void AfxDetachSubclasses(HWND hWnd);
    // Shared with the objects that subclass the window while they are attached.
    std::shared_ptr<Impl> m_pImpl;
    // Set while this object subclasses another object's window: the procedure
    // its unhandled messages go on to.
    WNDPROC m_pfnSuper = nullptr;
    // Made at the object's first message; outlives the object while a handler holds
    // it (the last handler frees it then). UI thread.
    Life* m_pLife = nullptr;
};

// The layer's procedure, at the end of every window's chain: the window object's
// WindowProc.
LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
// Calls a procedure answered by SetWindowLongPtr / GetWindowLongPtr (or an object's
// place in a chain); 0 for null.
LRESULT CallWindowProc(WNDPROC lpPrevWndFunc, HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
// Lets every object watching the window go (the window is being destroyed).
void AfxDetachSubclasses(HWND hWnd);
// A message from the layer's dispatch to the window's procedure chain.
LRESULT AfxDispatchToChain(CWnd* pWnd, HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

constexpr int GWLP_WNDPROC = -4;
constexpr int GWL_WNDPROC = -4;
constexpr int GWLP_ID = -12;
constexpr int GWL_ID = -12;
constexpr int GWLP_USERDATA = -21;
constexpr int GWL_USERDATA = -21;
// GWL_STYLE (-16) and GWL_EXSTYLE (-20) replace the window's styles (WM_STYLECHANGED
// follows); GWLP_ID the control id; GWLP_USERDATA one value kept for the program;
// GWLP_WNDPROC the procedure (answering the one replaced). 0 for a dead window or
// another index. Any thread; the change itself is made on the UI thread.
LONG_PTR SetWindowLongPtr(HWND hWnd, int nIndex, LONG_PTR dwNewLong);
LONG_PTR GetWindowLongPtr(HWND hWnd, int nIndex);

// The class of a window: its icons (GCLP_HICONSM falls back to the class icon,
// as the system makes the small icon from it), cursor, background and style.
constexpr int GCLP_HBRBACKGROUND = -10;
constexpr int GCLP_HCURSOR = -12;
constexpr int GCLP_HICON = -14;
constexpr int GCL_STYLE = -26;
constexpr int GCLP_HICONSM = -34;
ULONG_PTR GetClassLongPtr(HWND hWnd, int nIndex);

// Icon of a window (WM_SETICON / WM_GETICON, wParam ICON_BIG or ICON_SMALL).
constexpr UINT WM_GETICON = 0x007F;
constexpr UINT WM_SETICON = 0x0080;
constexpr WPARAM ICON_SMALL = 0;
constexpr WPARAM ICON_BIG = 1;
// The icon of index nIconIndex in an icon file (.ico), read at its own size; the
// caller destroys it (DestroyIcon). nIconIndex (UINT)-1 answers the number of icons
// in the file. Null when the file has no such icon or cannot be read.
HICON ExtractIcon(HINSTANCE hInst, LPCTSTR lpszExeFileName, UINT nIconIndex);

// Non-client mouse messages of the captions and frames the layer draws itself
// (mini frames): wParam the hit code, lParam the screen point.
constexpr UINT WM_NCLBUTTONDBLCLK = 0x00A3;
constexpr UINT WM_NCRBUTTONDOWN = 0x00A4;
constexpr UINT WM_NCRBUTTONUP = 0x00A5;
// System commands (WM_SYSCOMMAND wParam; the low four bits are the system's own).
constexpr UINT SC_SIZE = 0xF000;
constexpr UINT SC_MOVE = 0xF010;
constexpr UINT SC_MINIMIZE = 0xF020;
constexpr UINT SC_MAXIMIZE = 0xF030;
constexpr UINT SC_CLOSE = 0xF060;
constexpr UINT SC_KEYMENU = 0xF100;
constexpr UINT SC_RESTORE = 0xF120;
// A move or size of a frame drawn by the layer begins and ends.
constexpr UINT WM_ENTERSIZEMOVE = 0x0231;
constexpr UINT WM_EXITSIZEMOVE = 0x0232;

// Hover and leave reports: WM_MOUSEHOVER once the mouse rested dwHoverTime ms
// (client point in lParam), WM_MOUSELEAVE when it leaves; each is reported once
// per request.
struct TRACKMOUSEEVENT {
    DWORD cbSize;
    DWORD dwFlags;
    HWND hwndTrack;
    DWORD dwHoverTime;
};
constexpr DWORD TME_HOVER = 0x00000001;
constexpr DWORD TME_LEAVE = 0x00000002;
constexpr DWORD TME_CANCEL = 0x80000000;
constexpr DWORD HOVER_DEFAULT = 0xFFFFFFFF;
BOOL TrackMouseEvent(TRACKMOUSEEVENT* lpEventTrack);

// Key and button state: the high bit (the value is negative) while down. Shift,
// Control and Alt come from the keyboard's state; the mouse buttons from the
// layer's own record of presses, which any thread may read.
short GetKeyState(int nVirtKey);
short GetAsyncKeyState(int vKey);

// Capture and focus by handle.
BOOL ReleaseCapture();
HWND GetCapture();
HWND GetFocus();
HWND SetFocus(HWND hWnd);
BOOL IsChild(HWND hWndParent, HWND hWnd);
HWND GetParent(HWND hWnd);
BOOL InvalidateRect(HWND hWnd, LPCRECT lpRect, BOOL bErase);
// The class name the window was created with ("AfxWnd" for the default class);
// the characters copied, 0 for a dead window.
int GetClassName(HWND hWnd, LPTSTR lpClassName, int nMaxCount);
BOOL GetCursorPos(LPPOINT lpPoint);
HCURSOR SetCursor(HCURSOR hCursor);

constexpr DWORD LWA_COLORKEY = 0x00000001;
constexpr DWORD LWA_ALPHA = 0x00000002;

// CTLCOLOR kinds.
constexpr UINT CTLCOLOR_MSGBOX = 0;
constexpr UINT CTLCOLOR_EDIT = 1;
constexpr UINT CTLCOLOR_LISTBOX = 2;
constexpr UINT CTLCOLOR_BTN = 3;
constexpr UINT CTLCOLOR_DLG = 4;
constexpr UINT CTLCOLOR_SCROLLBAR = 5;
constexpr UINT CTLCOLOR_STATIC = 6;

// Message-map entries for the standard messages; each calls the handler of the
// signature declared in CWnd.
#define ON_WM_CREATE() {WM_CREATE, 0, 0, 0, AfxSigMessage, nullptr, AFX_THUNK(return self->OnCreate(reinterpret_cast<LPCREATESTRUCT>(lParam));)},
#define ON_WM_DESTROY() {WM_DESTROY, 0, 0, 0, AfxSigMessage, nullptr, AFX_THUNK(self->OnDestroy(); return 0;)},
#define ON_WM_NCDESTROY() {WM_NCDESTROY, 0, 0, 0, AfxSigMessage, nullptr, AFX_THUNK(self->OnNcDestroy(); return 0;)},
#define ON_WM_SIZE() {WM_SIZE, 0, 0, 0, AfxSigMessage, nullptr, AFX_THUNK(self->OnSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)); return 0;)},
#define ON_WM_MOVE() {WM_MOVE, 0, 0, 0, AfxSigMessage, nullptr, AFX_THUNK(self->OnMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); return 0;)},
#define ON_WM_PAINT() {WM_PAINT, 0, 0, 0, AfxSigMessage, nullptr, AFX_THUNK(self->OnPaint(); return 0;)},
#define ON_WM_ERASEBKGND() {WM_ERASEBKGND, 0, 0, 0, AfxSigMessage, nullptr, AFX_THUNK(return self->OnEraseBkgnd(reinterpret_cast<CDC*>(wParam));)},
#define ON_WM_CLOSE() {WM_CLOSE, 0, 0, 0, AfxSigMessage, nullptr, AFX_THUNK(self->OnClose(); return 0;)},
#define ON_WM_TIMER() {WM_TIMER, 0, 0, 0, AfxSigMessage, nullptr, AFX_THUNK(self->OnTimer(static_cast<UINT_PTR>(wParam)); return 0;)},
#define ON_WM_SHOWWINDOW() {WM_SHOWWINDOW, 0, 0, 0, AfxSigMessage, nullptr, AFX_THUNK(self->OnShowWindow(static_cast<BOOL>(wParam), static_cast<UINT>(lParam)); return 0;)},
#define ON_WM_ACTIVATE() {WM_ACTIVATE, 0, 0, 0, AfxSigMessage, nullptr, AFX_THUNK(self->OnActivate(LOWORD(wParam), CWnd::FromHandle(reinterpret_cast<HWND>(lParam)), HIWORD(wParam)); return 0;)},
#define ON_WM_SETFOCUS() {WM_SETFOCUS, 0, 0, 0, AfxSigMessage, nullptr, AFX_THUNK(self->OnSetFocus(CWnd::FromHandle(reinterpret_cast<HWND>(wParam))); return 0;)},
#define ON_WM_KILLFOCUS() {WM_KILLFOCUS, 0, 0, 0, AfxSigMessage, nullptr, AFX_THUNK(self->OnKillFocus(CWnd::FromHandle(reinterpret_cast<HWND>(wParam))); return 0;)},
#define ON_WM_ENABLE() {WM_ENABLE, 0, 0, 0, AfxSigMessage, nullptr, AFX_THUNK(self->OnEnable(static_cast<BOOL>(wParam)); return 0;)},
#define ON_WM_SETCURSOR() {WM_SETCURSOR, 0, 0, 0, AfxSigMessage, nullptr, AFX_THUNK(return self->OnSetCursor(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)), LOWORD(lParam), HIWORD(lParam));)},
#define AFX_ON_MOUSE(msg, fn) {msg, 0, 0, 0, AfxSigMessage, nullptr, AFX_THUNK(self->fn(static_cast<UINT>(wParam), CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam))); return 0;)},
#define ON_WM_MOUSEMOVE() AFX_ON_MOUSE(WM_MOUSEMOVE, OnMouseMove)
#define ON_WM_LBUTTONDOWN() AFX_ON_MOUSE(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() AFX_ON_MOUSE(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() AFX_ON_MOUSE(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() AFX_ON_MOUSE(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() AFX_ON_MOUSE(WM_RBUTTONUP, OnRButtonUp)
#define ON_WM_RBUTTONDBLCLK() AFX_ON_MOUSE(WM_RBUTTONDBLCLK, OnRButtonDblClk)
#define ON_WM_MBUTTONDOWN() AFX_ON_MOUSE(WM_MBUTTONDOWN, OnMButtonDown)
#define ON_WM_MBUTTONUP() AFX_ON_MOUSE(WM_MBUTTONUP, OnMButtonUp)
#define ON_WM_MOUSEWHEEL() {WM_MOUSEWHEEL, 0, 0, 0, AfxSigMessage, nullptr, AFX_THUNK(return self->OnMouseWheel(GET_KEYSTATE_WPARAM(wParam), static_cast<short>(GET_WHEEL_DELTA_WPARAM(wParam)), CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));)},
#define ON_WM_MOUSELEAVE() {WM_MOUSELEAVE, 0, 0, 0, AfxSigMessage, nullptr, AFX_THUNK(self->OnMouseLeave(); return 0;)},
#define AFX_ON_KEY(msg, fn) {msg, 0, 0, 0, AfxSigMessage, nullptr, AFX_THUNK(self->fn(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)); return 0;)},
#define ON_WM_KEYDOWN() AFX_ON_KEY(WM_KEYDOWN, OnKeyDown)
#define ON_WM_KEYUP() AFX_ON_KEY(WM_KEYUP, OnKeyUp)
#define ON_WM_CHAR() AFX_ON_KEY(WM_CHAR, OnChar)
#define ON_WM_SYSKEYDOWN() AFX_ON_KEY(WM_SYSKEYDOWN, OnSysKeyDown)
#define ON_WM_SYSCHAR() AFX_ON_KEY(WM_SYSCHAR, OnSysChar)
#define ON_WM_GETDLGCODE() {WM_GETDLGCODE, 0, 0, 0, AfxSigMessage, nullptr, AFX_THUNK(return static_cast<LRESULT>(self->OnGetDlgCode());)},
#define ON_WM_CONTEXTMENU() {WM_CONTEXTMENU, 0, 0, 0, AfxSigMessage, nullptr, AFX_THUNK(self->OnContextMenu(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)), CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam))); return 0;)},
#define ON_WM_CAPTURECHANGED() {WM_CAPTURECHANGED, 0, 0, 0, AfxSigMessage, nullptr, AFX_THUNK(self->OnCaptureChanged(CWnd::FromHandle(reinterpret_cast<HWND>(lParam))); return 0;)},
#define ON_WM_HSCROLL() {WM_HSCROLL, 0, 0, 0, AfxSigMessage, nullptr, AFX_THUNK(self->OnHScroll(LOWORD(wParam), HIWORD(wParam), CWnd::FromHandle(reinterpret_cast<HWND>(lParam))); return 0;)},
#define ON_WM_VSCROLL() {WM_VSCROLL, 0, 0, 0, AfxSigMessage, nullptr, AFX_THUNK(self->OnVScroll(LOWORD(wParam), HIWORD(wParam), CWnd::FromHandle(reinterpret_cast<HWND>(lParam))); return 0;)},
#define ON_WM_SYSCOLORCHANGE() {WM_SYSCOLORCHANGE, 0, 0, 0, AfxSigMessage, nullptr, AFX_THUNK(self->OnSysColorChange(); return 0;)},
#define ON_WM_SETTINGCHANGE() {WM_SETTINGCHANGE, 0, 0, 0, AfxSigMessage, nullptr, AFX_THUNK(self->OnSettingChange(static_cast<UINT>(wParam), reinterpret_cast<LPCTSTR>(lParam)); return 0;)},
#define ON_WM_PARENTNOTIFY() {WM_PARENTNOTIFY, 0, 0, 0, AfxSigMessage, nullptr, AFX_THUNK(self->OnParentNotify(static_cast<UINT>(wParam), lParam); return 0;)},
// HBRUSH OnCtlColor(CDC*, CWnd*, UINT nCtlColor), for every WM_CTLCOLOR* message.
#define AFX_ON_CTLCOLOR(msg, kind) {msg, 0, 0, 0, AfxSigMessage, nullptr, AFX_THUNK(return reinterpret_cast<LRESULT>(self->OnCtlColor(reinterpret_cast<CDC*>(wParam), CWnd::FromHandle(reinterpret_cast<HWND>(lParam)), kind));)},
#define ON_WM_CTLCOLOR()                                           \
    AFX_ON_CTLCOLOR(WM_CTLCOLORMSGBOX, CTLCOLOR_MSGBOX)            \
    AFX_ON_CTLCOLOR(WM_CTLCOLOREDIT, CTLCOLOR_EDIT)                \
    AFX_ON_CTLCOLOR(WM_CTLCOLORLISTBOX, CTLCOLOR_LISTBOX)          \
    AFX_ON_CTLCOLOR(WM_CTLCOLORBTN, CTLCOLOR_BTN)                  \
    AFX_ON_CTLCOLOR(WM_CTLCOLORDLG, CTLCOLOR_DLG)                  \
    AFX_ON_CTLCOLOR(WM_CTLCOLORSCROLLBAR, CTLCOLOR_SCROLLBAR)      \
    AFX_ON_CTLCOLOR(WM_CTLCOLORSTATIC, CTLCOLOR_STATIC)
