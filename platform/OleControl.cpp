/*
 * Routes calls into a control through a table of functions kept by dispatch id, and routes the
 * control's events out to the sink map of its host window. A name is first turned into an id,
 * which Invoke then looks up. The host is held as a window handle and looked up again at each
 * event, so an event whose handle finds no window returns DISP_E_MEMBERNOTFOUND.
 */
#include "OleControl.h"

#include "EventSinkMap.h"
#include "GbkText.h"
#include "Log.h"
#include "qt/UiThread.h"

COleControl::COleControl() = default;
COleControl::~COleControl() = default;

void COleControl::DispRaw(DISPID dispid, WORD wFlags, RawMember fn) {
    // Registering an id again replaces its flags and call but keeps a put stored earlier;
    // DispProperty adds its setter to this same entry afterwards.
    Member& m = m_dispatch[dispid];
    m.flags = wFlags;
    m.call = std::move(fn);
}

void COleControl::DispName(DISPID dispid, const char* pszName) {
    if (pszName != nullptr) m_names[gbk::ToUpper(pszName)] = dispid;
}

DISPID COleControl::GetIDOfName(const char* pszName) const {
    if (pszName == nullptr) return DISPID_UNKNOWN;
    const auto it = m_names.find(gbk::ToUpper(pszName));
    return it == m_names.end() ? DISPID_UNKNOWN : it->second;
}

HRESULT COleControl::Invoke(DISPID dispid, WORD wFlags, CVariant* args, int nArgs, CVariant* pResult) {
    const auto it = m_dispatch.find(dispid);
    if (it == m_dispatch.end()) return DISP_E_MEMBERNOTFOUND;
    const Member& m = it->second;
    // The put bit decides first: a call with both the get and the put bit set goes to the setter.
    if (wFlags & DISPATCH_PROPERTYPUT) {
        if (!m.put) return DISP_E_MEMBERNOTFOUND;
        return m.put(args, nArgs, nullptr);
    }
    // A method may be read like a property and a property called like a method,
    // as automation allowed.
    if (!m.call) return DISP_E_MEMBERNOTFOUND;
    CVariant ignored;
    return m.call(args, nArgs, pResult ? pResult : &ignored);
}

HRESULT COleControl::FireEventV(DISPID dispid, const BYTE* pbParams, CVariant* args, int nArgs) {
    const HWND hostWnd = m_hostWnd.load();
    CWnd* host = uithread::LookupHandle(hostWnd);
    if (host == nullptr) return DISP_E_MEMBERNOTFOUND;
    if (pbParams != nullptr) {
        // The type list ends at a zero byte; arguments beyond it keep their own type. The
        // conversion changes the caller's array in place.
        for (int i = 0; i < nArgs && pbParams[i] != 0; ++i) {
            const HRESULT hr = args[i].ChangeType(pbParams[i]);
            if (hr != S_OK) {
                CLog::LogFormat(0, "COleControl::FireEvent event %d argument %d does not fit its type", static_cast<int>(dispid), i + 1);
                return hr;
            }
        }
    }
    return AfxDispatchControlEvent(host, m_nCtrlID, dispid, args, nArgs);
}

void COleControl::SetEventHost(CWnd* pHost, UINT nCtrlID) {
    // The id is written before the atomic handle, so a firing thread that loads the new handle
    // also sees the id that goes with it.
    m_nCtrlID = nCtrlID;
    m_hostWnd.store(pHost ? pHost->GetSafeHwnd() : nullptr);
}

void COleControl::ClearEventHost() { m_hostWnd.store(nullptr); }

void COleControl::DoPropExchange(CPropExchange* pPX) {
    DWORD version = 0x10000;
    pPX->ExchangeVersion(version, 0x10000);
}

BOOL COleControl::LoadProperties(const std::string& stored) {
    CPropExchange px(stored);
    DoPropExchange(&px);
    m_bModified = false;
    return TRUE;
}

std::string COleControl::SaveProperties() {
    CPropExchange px;
    DoPropExchange(&px);
    m_bModified = false;
    return px.GetText();
}

void COleControl::PostNcDestroy() {
    m_hostWnd.store(nullptr);
    // The handle is cleared first, since no member may be touched after the delete. A control that
    // was not sited is left to its owner.
    if (m_bSited) delete this;
}

HRESULT AfxDispatchControlEvent(CWnd* host, UINT nCtrlID, DISPID dispid, CVariant* args, int nArgs) {
    // The window's own map is searched before those of its bases, so a derived handler for the
    // same control and event hides the base's. An entry with a null pfnInvoke ends a table.
    for (const AFX_EVENTSINKMAP* map = host->GetEventSinkMap(); map != nullptr;
         map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_EVENTSINKMAP_ENTRY* e = map->lpEntries; e && e->pfnInvoke; ++e) {
            if (e->nCtrlID == nCtrlID && e->dispid == dispid) return e->pfnInvoke(host, args, nArgs);
        }
    }
    return DISP_E_MEMBERNOTFOUND;
}

const AFX_EVENTSINKMAP* CWnd::GetThisEventSinkMap() {
    static const AFX_EVENTSINKMAP_ENTRY entries[] = {{0, 0, nullptr}};
    static const AFX_EVENTSINKMAP map = {nullptr, entries};
    return &map;
}

const AFX_EVENTSINKMAP* CWnd::GetEventSinkMap() const { return GetThisEventSinkMap(); }
