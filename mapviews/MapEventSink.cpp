/*
 * Turns a page's call by name into a numbered dispatch and passes its text to the owning view.
 */
#include "MapEventSink.h"

#include "WebGisView.h"

HRESULT CMapEventSink::GetIDsOfNames(const std::string& name, DISPID* id) {
    if (name == "CB_MapEvent") {
        if (id) *id = 1;
        return S_OK;
    }
    if (id) *id = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
}

HRESULT CMapEventSink::Invoke(DISPID id, WORD flags, const std::vector<std::string>& args, CVariant* result) {
    if (id != 1) return S_OK;
    if ((flags & DISPATCH_PROPERTYGET) && result) *result = CVariant(true);
    // Further arguments are ignored; without an owner the call is dropped, though the answer is
    // still S_OK.
    if ((flags & DISPATCH_METHOD) && !args.empty() && m_pOwner) m_pOwner->OnMapEvent(args.front());
    return S_OK;
}

void CMapEventSink::Dispatch(const std::string& method, const std::vector<std::string>& args) {
    DISPID id = DISPID_UNKNOWN;
    if (GetIDsOfNames(method, &id) != S_OK) return;
    Invoke(id, DISPATCH_METHOD, args, nullptr);
}
