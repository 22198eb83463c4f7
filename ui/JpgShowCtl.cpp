/*
 * Hosts an ActiveX control and drives it by dispatch number: method 1 takes the picture's address,
 * method 2 takes nothing and clears.
 */
#include "JpgShowCtl.h"

#include "Log.h"
#include "UrlRules.h"

IMPLEMENT_DYNAMIC(CJpgShowCtl, CWnd)

BOOL CJpgShowCtl::Create(LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CreateControl(kJpgShowClassId, lpszWindowName, dwStyle, rect, pParentWnd, nID);
}

void CJpgShowCtl::ShowPicture(const std::string& url) {
    if (!IsWebAddress(url)) {
        // Nothing of the picture shown before stays: it belongs to another request.
        CLog::LogString(0, "CJpgShowCtl::ShowPicture not a web address");
        Clear();
        return;
    }
    // Describes the argument list to InvokeHelper: one string, matching the single url passed.
    static const BYTE params[] = VTS_BSTR;
    InvokeHelper(1, DISPATCH_METHOD, VT_EMPTY, nullptr, params, url);
}

void CJpgShowCtl::Clear() { InvokeHelper(2, DISPATCH_METHOD, VT_EMPTY, nullptr, reinterpret_cast<const BYTE*>("")); }
