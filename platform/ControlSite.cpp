// The host side of the component model: CWnd::CreateControl makes this window the
// site of a control from a shared library, and InvokeHelper calls it by dispatch id.
#include "ComponentRegistry.h"
#include "Log.h"
#include "OleControl.h"
#include "Wnd.h"
#include "qt/UiThread.h"
#include "qt/WndPrivate.h"

#include <QEvent>
#include <QObject>

#include <map>
#include <mutex>

namespace {

// Site handle -> its control. Calls may come from any thread, so the table is
// locked; the control's own handle tells whether it is still alive.
struct SiteEntry {
    COleControl* ctrl = nullptr;
    HWND ctrlWnd = nullptr;
};
std::mutex g_siteMutex;
std::map<HWND, SiteEntry> g_sites;

// Keeps the control filling its site's client area. Qt holds back the resize
// events of a hidden widget until it is shown, so showing counts as well.
class SiteResizer : public QObject {
public:
    SiteResizer(CWnd* site, HWND ctrlWnd, QObject* parent) : QObject(parent), m_site(site), m_ctrlWnd(ctrlWnd) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Resize || e->type() == QEvent::Show) {
            if (CWnd* ctrl = uithread::LookupHandle(m_ctrlWnd)) {
                RECT rc;
                m_site->GetClientRect(&rc);
                ctrl->MoveWindow(0, 0, rc.right, rc.bottom, TRUE);
            }
        }
        return QObject::eventFilter(watched, e);
    }

private:
    CWnd* m_site;
    HWND m_ctrlWnd;
};

COleControl* ControlOfSite(HWND site) {
    std::lock_guard<std::mutex> lock(g_siteMutex);
    const auto it = g_sites.find(site);
    if (it == g_sites.end()) return nullptr;
    if (uithread::LookupHandle(it->second.ctrlWnd) != it->second.ctrl) {
        g_sites.erase(it);
        return nullptr;
    }
    return it->second.ctrl;
}

HRESULT StoreResult(CVariant& result, VARTYPE vtRet, void* pvRet) {
    if (vtRet == VT_EMPTY || pvRet == nullptr) return S_OK;
    if (result.vt == VT_EMPTY) return DISP_E_TYPEMISMATCH;
    const HRESULT hr = result.ChangeType(vtRet);
    if (hr != S_OK) return hr;
    switch (vtRet) {
    case VT_I2: *static_cast<short*>(pvRet) = static_cast<short>(result.lVal); break;
    case VT_I4: *static_cast<LONG*>(pvRet) = result.lVal; break;
    case VT_BOOL: *static_cast<BOOL*>(pvRet) = result.lVal ? TRUE : FALSE; break;
    case VT_R8: *static_cast<double*>(pvRet) = result.dblVal; break;
    case VT_BSTR: *static_cast<std::string*>(pvRet) = result.strVal; break;
    case VT_PTR: *static_cast<void**>(pvRet) = result.ptrVal; break;
    case VT_DC: *static_cast<CDC**>(pvRet) = static_cast<CDC*>(result.ptrVal); break;
    default: return DISP_E_TYPEMISMATCH;
    }
    return S_OK;
}

}  // namespace

COleControl* AfxGetSiteControl(CWnd* pSite) {
    return pSite != nullptr && pSite->GetSafeHwnd() != nullptr ? ControlOfSite(pSite->GetSafeHwnd()) : nullptr;
}

BOOL CWnd::CreateControl(LPCTSTR pszClassId, LPCTSTR pszWindowName, DWORD dwStyle, const RECT& rect,
                         CWnd* pParentWnd, UINT nID) {
    COleControl* ctrl = CComponentRegistry::CreateInstance(pszClassId);
    if (ctrl == nullptr) return FALSE;
    if (!CreateEx(0, nullptr, pszWindowName, dwStyle, rect, pParentWnd, nID)) {
        CLog::LogString(0, "CWnd::CreateControl the site window cannot be made");
        delete ctrl;
        return FALSE;
    }
    ctrl->SetEventHost(pParentWnd, nID);
    ctrl->LoadProperties(std::string());
    RECT rc;
    GetClientRect(&rc);
    if (!ctrl->Create(nullptr, pszWindowName, WS_CHILD | WS_VISIBLE, rc, this, nID)) {
        // Not sited yet: its PostNcDestroy left it to us.
        delete ctrl;
        CLog::LogFormat(0, "CWnd::CreateControl %s fails to create its window", pszClassId);
        DestroyWindow();
        return FALSE;
    }
    ctrl->MarkSited();
    {
        std::lock_guard<std::mutex> lock(g_siteMutex);
        g_sites[m_hWnd] = SiteEntry{ctrl, ctrl->GetSafeHwnd()};
    }
    if (QWidget* w = WidgetOf(this)) w->installEventFilter(new SiteResizer(this, ctrl->GetSafeHwnd(), w));
    return TRUE;
}

HRESULT CWnd::InvokeHelperV(DISPID dwDispID, WORD wFlags, VARTYPE vtRet, void* pvRet, const BYTE* pbParamInfo,
                            CVariant* args, int nArgs) {
    COleControl* ctrl = ControlOfSite(m_hWnd);
    if (ctrl == nullptr) {
        // A host whose control is missing goes on without it; every call is a no-op.
        CLog::LogFormat(0, "CWnd::InvokeHelper no control for dispatch id %d", static_cast<int>(dwDispID));
        return CTL_E_NOTREGISTERED;
    }
    HRESULT hr = S_OK;
    if (pbParamInfo != nullptr) {
        for (int i = 0; i < nArgs && pbParamInfo[i] != 0 && hr == S_OK; ++i) hr = args[i].ChangeType(pbParamInfo[i]);
    }
    CVariant result;
    if (hr == S_OK) hr = ctrl->Invoke(dwDispID, wFlags, args, nArgs, &result);
    if (hr == S_OK) hr = StoreResult(result, vtRet, pvRet);
    if (hr != S_OK)
        CLog::LogFormat(0, "CWnd::InvokeHelper dispatch id %d failed 0x%08X", static_cast<int>(dwDispID),
                        static_cast<unsigned>(hr));
    return hr;
}

HRESULT CWnd::GetProperty(DISPID dwDispID, VARTYPE vtProp, void* pvProp) {
    return InvokeHelperV(dwDispID, DISPATCH_PROPERTYGET, vtProp, pvProp, nullptr, nullptr, 0);
}
