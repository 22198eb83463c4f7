#include "LayeredWindowHelper.h"

#include "Log.h"

void CLayeredWindowHelper::AddLayeredStyle(CWnd* pWnd) {
    if (pWnd && pWnd->m_hWnd) pWnd->ModifyStyleEx(0, WS_EX_LAYERED);
}

BOOL CLayeredWindowHelper::SetLayeredAttributes(CWnd* pWnd, COLORREF crKey, BYTE bAlpha, DWORD dwFlags) {
    // A failure is reported as one, not as the success the original answered when
    // it could not find the system function.
    if (pWnd == nullptr || !pWnd->m_hWnd) {
        CLog::LogString(0, "CLayeredWindowHelper::SetLayeredAttributes no window");
        return FALSE;
    }
    const BOOL ok = pWnd->SetLayeredWindowAttributes(crKey, bAlpha, dwFlags);
    if (!ok) CLog::LogString(0, "CLayeredWindowHelper::SetLayeredAttributes the desktop refused");
    return ok;
}

BYTE CLayeredWindowHelper::AlphaForPercent(int percent) {
    int p = percent & 0xFF;
    if (p > 100) p = 100;
    return static_cast<BYTE>(p * 255 / 100);
}

BOOL CLayeredWindowHelper::SetTransparency(CWnd* pWnd, int percent) {
    return SetLayeredAttributes(pWnd, 0, AlphaForPercent(percent), LWA_ALPHA);
}
