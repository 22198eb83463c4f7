#pragma once
// Closes the pop-up menu that is open with a chosen command (0: nothing chosen),
// from the event loop the menu runs: set m_nCommand, start timer 9, then open the
// menu.
#include "Menu.h"
#include "Wnd.h"

class CMenuCloser : public CWnd {
public:
    UINT m_nCommand = 0;
    int m_nClosed = 0;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override {
        if (message == WM_TIMER && wParam == 9) {
            KillTimer(9);
            EndMenu(m_nCommand);
            ++m_nClosed;
            return TRUE;
        }
        return CWnd::OnWndMsg(message, wParam, lParam, pResult);
    }
};
