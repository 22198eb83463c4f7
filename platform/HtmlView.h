#pragma once
// A window that shows web pages, over the system's web engine. It keeps the
// original browser host's habits the suite relies on: navigation by GET and by
// POST with headers and a body, a veto before every navigation, document-complete
// and title events, calls into page functions with typed arguments and a string
// result, a window.external object whose methods the page calls back
// (window.external.CB_MapEvent("cmd=...")), no browser context menu, F5 and
// Ctrl+O/P/N kept from the page, and page alerts shown as our message boxes.
//
// Local pages (a path instead of a URL, relative paths from the program folder)
// may reach files of their own folder and below, and the network; other local
// files are refused to them.
#include "OleVariant.h"
#include "View.h"

#include <memory>
#include <string>
#include <vector>

class CHtmlBrowser;

//
// The page's document window (class "Internet Explorer_Server") lies over the
// page, the size of the view: it is see-through where nothing is drawn on it, and
// the mouse over the page reaches it first, as messages through its procedure
// chain. A mouse message that reaches the end of the chain (the window's default
// handling) goes on to the page; one that a procedure put in front keeps goes
// nowhere else. Its own painting clears what is to be repainted, so a procedure in
// front draws over the page after calling on.
//
// A view deletes itself when its window goes, as every view does; a view that is
// a member of another object (a dialog's control) says otherwise in PostNcDestroy.
class CHtmlView : public CView {
    DECLARE_DYNCREATE(CHtmlView)

public:
    CHtmlView();
    ~CHtmlView() override;

    BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                UINT nID, void* pContext = nullptr) override;
    BOOL CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                  CWnd* pParentWnd, UINT nID, LPVOID lpParam = nullptr) override;
    using CWnd::CreateEx;
    void OnDraw(CDC* pDC) override;

    // A page that another window of its frame covers whole (a vehicle window behind
    // the active one) is hidden to the engine once it has stayed covered this long,
    // which lets the engine drop its frames and tiles; a page covered for a shorter
    // time comes back at once when uncovered. Process-wide; 30 s unless set.
    static void SetCoveredPageRestMs(UINT ms);
    static UINT GetCoveredPageRestMs();

    // The page's document window; null before the view has a window.
    CWnd* GetDocumentWindow() const;
    // Shows or hides the page and its document window (a view that shows something
    // else in their place, e.g. a control of its own, hides them). Called before the
    // page is made (from OnCreate), it makes the page that way.
    void ShowBrowser(BOOL show);

    // A URL ("http://...", "file://...", "about:blank") or a path (Windows form
    // accepted; relative to the program folder). With post data the request is a
    // POST carrying it and the headers ("Name: value\r\n" lines).
    void Navigate2(LPCTSTR lpszURL, DWORD dwFlags = 0, LPCTSTR lpszTargetFrameName = nullptr,
                   LPCTSTR lpszHeaders = nullptr, const void* lpvPostData = nullptr, DWORD dwPostDataLen = 0);
    void Navigate(LPCTSTR lpszURL, DWORD dwFlags = 0, LPCTSTR lpszTargetFrameName = nullptr,
                  LPCTSTR lpszHeaders = nullptr, const void* lpvPostData = nullptr, DWORD dwPostDataLen = 0) {
        Navigate2(lpszURL, dwFlags, lpszTargetFrameName, lpszHeaders, lpvPostData, dwPostDataLen);
    }
    void Refresh();
    void Stop();
    void GoBack();
    void GoForward();
    std::string GetLocationURL() const;
    std::string GetLocationName() const;  // the page title
    BOOL GetBusy() const;

    // Calls the page's function lpszFunction (a name, or names joined by dots) with
    // the arguments (numbers in full precision, texts escaped, booleans) and
    // waits for its result as text (empty for undefined or null). FALSE when there
    // is no page, no such function, it threw, the arguments hold pointers, or the
    // page did not answer within nTimeoutMs.
    //
    // The wait runs a local event loop: timers, posted and sent messages and other
    // windows' input are handled meanwhile, so code that calls a page function
    // must expect to be re-entered (guard a redraw that calls the page against
    // re-entry). UI thread only.
    BOOL CallPageFunction(LPCTSTR lpszFunction, const std::vector<CVariant>& args, std::string* pResult = nullptr,
                          int nTimeoutMs = 5000);
    // Runs script text in the page without waiting.
    BOOL ExecScript(LPCTSTR lpszScript);

    // Caption of the boxes that show page alerts (default "自定义浏览器").
    void SetAlertCaption(LPCTSTR lpszCaption);

    // Events, on the UI thread.
    // Before each navigation, of the page and of its frames (lpszTargetFrameName
    // is empty for the page itself, "_frame" for a frame); *pbCancel = TRUE stops it.
    virtual void OnBeforeNavigate2(LPCTSTR lpszURL, DWORD nFlags, LPCTSTR lpszTargetFrameName,
                                   const std::string& baPostedData, LPCTSTR lpszHeaders, BOOL* pbCancel);
    virtual void OnNavigateComplete2(LPCTSTR strURL);
    // The page and what it loads have arrived (also after a failed load).
    virtual void OnDocumentComplete(LPCTSTR lpszURL);
    virtual void OnTitleChange(LPCTSTR lpszText);
    // window.external.<method>(...) from the page, arguments as text, in the order
    // the page made the calls. The default does nothing.
    virtual void OnExternalCall(LPCTSTR lpszMethod, const std::vector<std::string>& args);

private:
    std::unique_ptr<CHtmlBrowser> m_pBrowser;  // made by the web module with the window
    bool m_bShowBrowser = true;
};
