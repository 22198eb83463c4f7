#pragma once
// A parent window for the control tests: it records every WM_NOTIFY, WM_COMMAND,
// scroll message and WM_DRAWITEM its children send, and answers notifications
// with what the test asks for.
#include "DC.h"
#include "GdiObjects.h"
#include "OwnerDrawTypes.h"
#include "UiTestSupport.h"
#include "Wnd.h"

#include <functional>
#include <map>
#include <vector>

struct RecordedMessage {
    UINT message;
    UINT code;  // WM_NOTIFY code, WM_COMMAND notification code, or scroll code
    UINT_PTR id;
    LPARAM lParam;
};

class CRecordingParent : public CWnd {
public:
    std::vector<RecordedMessage> seen;
    // Answers for notification codes; the default is 0.
    std::map<UINT, LRESULT> answers;
    // Runs on each WM_NOTIFY before the answer is given (may fill in the structure).
    std::function<void(NMHDR*)> onNotify;
    std::function<BOOL(DRAWITEMSTRUCT*)> onDrawItem;

    BOOL CreateForTest(int cx = 400, int cy = 300) {
        EnsureUi();
        // Shown, so that its children paint when asked (UpdateWindow paints visible
        // windows only).
        return CreateEx(0, nullptr, "parent", WS_POPUP | WS_VISIBLE, RECT{0, 0, cx, cy}, nullptr, 0);
    }
    int Count(UINT message, UINT code) const {
        int n = 0;
        for (const RecordedMessage& m : seen) n += m.message == message && m.code == code;
        return n;
    }
    std::vector<UINT> NotifyCodes() const {
        std::vector<UINT> out;
        for (const RecordedMessage& m : seen)
            if (m.message == WM_NOTIFY) out.push_back(m.code);
        return out;
    }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
        case WM_NOTIFY: {
            auto* nm = reinterpret_cast<NMHDR*>(lParam);
            seen.push_back({message, nm->code, nm->idFrom, lParam});
            // Reflection to the control comes first, as in any window.
            LRESULT r = 0;
            CWnd* child = CWnd::FromHandle(nm->hwndFrom);
            if (child && child->OnChildNotify(WM_NOTIFY, wParam, lParam, &r)) {
                seen.back().message = WM_NULL;  // taken by the control itself
                return r;
            }
            if (onNotify) onNotify(nm);
            auto it = answers.find(nm->code);
            return it == answers.end() ? 0 : it->second;
        }
        case WM_COMMAND:
            seen.push_back({message, HIWORD(wParam), LOWORD(wParam), lParam});
            return CWnd::WindowProc(message, wParam, lParam);
        case WM_HSCROLL:
        case WM_VSCROLL:
            seen.push_back({message, LOWORD(wParam), HIWORD(wParam), lParam});
            return 0;
        case WM_DRAWITEM: {
            auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
            seen.push_back({message, dis->itemID, dis->CtlID, lParam});
            return onDrawItem ? onDrawItem(dis) : FALSE;
        }
        default: return CWnd::WindowProc(message, wParam, lParam);
        }
    }
};

// The colour at a point of what a window shows (its back buffer when never shown).
inline COLORREF PixelOf(CWnd& wnd, int x, int y) {
    wnd.UpdateWindow();
    CBitmap bmp;
    if (!wnd.CaptureClient(bmp)) return CLR_INVALID;
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap* old = dc.SelectObject(&bmp);
    const COLORREF c = dc.GetPixel(x, y);
    dc.SelectObject(old);
    return c;
}

inline LPARAM PointParam(POINT pt) { return MAKELPARAM(pt.x, pt.y); }
