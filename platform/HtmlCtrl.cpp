/*
 * Swaps a dialog's static control for a web view in the same rectangle.
 */
#include "HtmlCtrl.h"

#include "Log.h"

BOOL CHtmlCtrl::CreateFromStatic(UINT nID, CWnd* pParent) {
    CWnd* pStatic = pParent ? pParent->GetDlgItem(static_cast<int>(nID)) : nullptr;
    if (pStatic == nullptr) {
        CLog::LogFormat(0, "CHtmlCtrl::CreateFromStatic no control %u", nID);
        return FALSE;
    }
    RECT rc;
    pStatic->GetWindowRect(&rc);
    pParent->ScreenToClient(&rc);
    const DWORD style = (pStatic->GetStyle() & WS_VISIBLE) | WS_CHILD;
    // Rectangle and style are read above because the static's window is gone after this.
    pStatic->DestroyWindow();
    return Create(nullptr, nullptr, style, rc, pParent, nID);
}
