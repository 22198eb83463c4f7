#pragma once
// A tool tip: a small top-level window that shows a tool's text when the mouse
// rests on the tool. Tools are rectangles in a window's client area (or a whole
// window with TTF_IDISHWND), each with a text, a string resource id, or
// LPSTR_TEXTCALLBACK: then the tool's window is asked with TTN_NEEDTEXT when the
// tip is about to show (idFrom the tool id, or the tool window's handle with
// TTF_IDISHWND in uFlags). The answer may be a text in szText, a pointer in
// lpszText, or a string resource id in lpszText (MAKEINTRESOURCE).
//
// The tip sees the mouse only through RelayEvent, which the tool's owner calls
// from PreTranslateMessage; an inactive tip shows nothing.
#include "Wnd.h"

#include <string>
#include <vector>

inline LPTSTR const LPSTR_TEXTCALLBACK = reinterpret_cast<LPTSTR>(static_cast<std::intptr_t>(-1));
inline bool IS_INTRESOURCE(const void* p) { return (reinterpret_cast<std::uintptr_t>(p) >> 16) == 0; }
inline LPTSTR MAKEINTRESOURCE(UINT id) { return reinterpret_cast<LPTSTR>(static_cast<std::uintptr_t>(id & 0xFFFF)); }

constexpr UINT TTF_IDISHWND = 0x0001;
constexpr UINT TTF_CENTERTIP = 0x0002;
constexpr UINT TTF_SUBCLASS = 0x0010;
constexpr UINT TTS_ALWAYSTIP = 0x01;
constexpr UINT TTS_NOPREFIX = 0x02;
constexpr UINT TTN_NEEDTEXT = static_cast<UINT>(-520);
constexpr UINT TTN_SHOW = static_cast<UINT>(-521);
constexpr UINT TTN_POP = static_cast<UINT>(-522);
constexpr DWORD TTDT_AUTOMATIC = 0;
constexpr DWORD TTDT_RESHOW = 1;
constexpr DWORD TTDT_AUTOPOP = 2;
constexpr DWORD TTDT_INITIAL = 3;

struct NMTTDISPINFO {
    NMHDR hdr;
    LPTSTR lpszText;
    char szText[80];
    HINSTANCE hinst;
    UINT uFlags;
    LPARAM lParam;
};
using TOOLTIPTEXT = NMTTDISPINFO;
using LPNMTTDISPINFO = NMTTDISPINFO*;

struct TOOLINFO {
    UINT cbSize = sizeof(TOOLINFO);
    UINT uFlags = 0;
    HWND hwnd = nullptr;  // the window that holds the tool and answers TTN_NEEDTEXT
    UINT_PTR uId = 0;     // the tool id, or with TTF_IDISHWND the tool window's handle
    RECT rect{0, 0, 0, 0};
    HINSTANCE hinst = nullptr;
    LPTSTR lpszText = nullptr;  // text, string id or LPSTR_TEXTCALLBACK
    LPARAM lParam = 0;
};

class CToolTipCtrl : public CWnd {
    DECLARE_DYNAMIC(CToolTipCtrl)

public:
    CToolTipCtrl();
    ~CToolTipCtrl() override;

    // The tip window, owned by pParentWnd. Starts active.
    virtual BOOL Create(CWnd* pParentWnd, DWORD dwStyle = 0);

    // A tool in pWnd: lpRectTool in its client coordinates (null: the whole
    // window, found by the window's handle with TTF_IDISHWND).
    BOOL AddTool(CWnd* pWnd, LPCTSTR lpszText = LPSTR_TEXTCALLBACK, LPCRECT lpRectTool = nullptr,
                 UINT_PTR nIDTool = 0);
    BOOL AddTool(CWnd* pWnd, UINT nIDText, LPCRECT lpRectTool = nullptr, UINT_PTR nIDTool = 0);
    // A tool as the original's TTM_ADDTOOL takes it; the same window and id
    // replaces the old tool.
    BOOL AddTool(const TOOLINFO* pToolInfo);
    void DelTool(const TOOLINFO* pToolInfo);
    void DelTool(CWnd* pWnd, UINT_PTR nIDTool = 0);
    int GetToolCount() const;
    void SetToolRect(CWnd* pWnd, UINT_PTR nIDTool, LPCRECT lpRect);
    void UpdateTipText(LPCTSTR lpszText, CWnd* pWnd, UINT_PTR nIDTool = 0);
    void UpdateTipText(UINT nIDText, CWnd* pWnd, UINT_PTR nIDTool = 0);
    // The text the tool would show now (callbacks are asked).
    void GetText(std::string& str, CWnd* pWnd, UINT_PTR nIDTool = 0) const;

    void Activate(BOOL bActivate);
    BOOL IsActive() const { return m_bActive; }
    int SetMaxTipWidth(int iWidth);  // the previous width, -1 for none
    int GetMaxTipWidth() const { return m_nMaxWidth; }
    void SetTipTextColor(COLORREF clr);
    void SetTipBkColor(COLORREF clr);
    COLORREF GetTipTextColor() const { return m_crText; }
    COLORREF GetTipBkColor() const { return m_crBack; }
    void SetDelayTime(DWORD dwDuration, int iTime);
    void SetDelayTime(UINT nDelay) { SetDelayTime(TTDT_INITIAL, static_cast<int>(nDelay)); }
    int GetDelayTime(DWORD dwDuration) const;

    // Mouse messages of the tools' windows: a move over a tool starts the
    // initial delay, a button press or leaving the tool hides the tip.
    void RelayEvent(LPMSG lpMsg);
    // Hides the tip now.
    void Pop();
    // Shows the tip of the tool under the cursor now, skipping the delay.
    void Popup();
    // The text of the tip on screen, empty when none shows.
    const std::string& GetShownText() const { return m_strShown; }

protected:
    afx_msg void OnPaint();
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    DECLARE_MESSAGE_MAP()

private:
    struct Tool {
        HWND hwnd = nullptr;
        UINT_PTR id = 0;
        UINT flags = 0;
        RECT rect{0, 0, 0, 0};
        std::string text;
        bool callback = false;
    };
    std::vector<Tool> m_tools;
    bool m_bActive = true;
    int m_nMaxWidth = -1;
    COLORREF m_crText;
    COLORREF m_crBack;
    int m_nInitial = 500;
    int m_nAutoPop = 5000;
    int m_nPending = -1;  // tool waiting for the initial delay
    int m_nShown = -1;    // tool whose tip shows
    POINT m_ptScreen{0, 0};
    std::string m_strShown;

    Tool* Find(HWND hwnd, UINT_PTR id);
    const Tool* Find(HWND hwnd, UINT_PTR id) const;
    int ToolAt(HWND hwnd, POINT ptClient) const;
    std::string ResolveText(const Tool& tool) const;
    void Show(int nTool);
};
