#pragma once
// The state a command's update handler sets: enabled, checked, text. Menus and
// tool bars derive from it to apply the state to their items; the base keeps it.
#include "CmdTarget.h"

#include <string>

class CWnd;

class CCmdUI {
public:
    CCmdUI() = default;
    virtual ~CCmdUI() = default;

    virtual void Enable(BOOL bOn = TRUE);
    virtual void SetCheck(int nCheck = 1);  // 0 clear, 1 checked, 2 indeterminate
    virtual void SetRadio(BOOL bOn = TRUE);
    virtual void SetText(LPCTSTR lpszText);

    // Asks the target's update handler for the state. With no update handler and
    // bDisableIfNoHandler, the item is disabled when no command handler exists either.
    BOOL DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHandler);

    UINT m_nID = 0;
    UINT m_nIndex = 0;
    CWnd* m_pOther = nullptr;
    BOOL m_bEnableChanged = FALSE;
    BOOL m_bContinueRouting = FALSE;

    // What the handlers set, for items that keep no state of their own.
    BOOL m_bEnabled = TRUE;
    int m_nCheck = 0;
    std::string m_strText;
};
