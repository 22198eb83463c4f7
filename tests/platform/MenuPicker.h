#pragma once
// Picks an entry of the pop-up menu that opens next, from a timer that runs inside
// the menu's loop: create it, set `command`, start a timer, then open the menu.
// One copy per test file (an unnamed namespace), so any file may include it.
#include "Menu.h"
#include "Wnd.h"

namespace {

class CMenuPicker : public CWnd {
public:
    UINT command = 0;

protected:
    afx_msg void OnTimer(UINT_PTR nIDEvent) {
        KillTimer(nIDEvent);
        EndMenu(command);
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CMenuPicker, CWnd)
    ON_WM_TIMER()
END_MESSAGE_MAP()

}  // namespace
