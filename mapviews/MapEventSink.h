#pragma once
// The page-callback object of a map view: what the page reaches as window.external.
// It answers one method, CB_MapEvent(text), whose text goes synchronously to its
// view's OnMapEvent. The view owns it; the page's references never keep it alive.
//
// The name lookup and call keep the dispatch rules page authors wrote against:
// the name is compared exactly ("cb_mapevent" is unknown), a property read answers
// true and sends nothing, a call without an argument sends nothing.
#include "OleVariant.h"

#include <string>
#include <vector>

class CWebGisView;

constexpr DISPID DISPID_UNKNOWN = -1;
constexpr HRESULT DISP_E_UNKNOWNNAME = static_cast<HRESULT>(0x80020006);
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001);

class CMapEventSink {
public:
    CMapEventSink(CWebGisView* owner, int kind) : m_pOwner(owner), m_nOwnerKind(kind) {}
    virtual ~CMapEventSink() = default;

    unsigned long AddRef() { return static_cast<unsigned long>(++m_nRef); }
    // The object is never freed here: its view deletes it.
    unsigned long Release() { return static_cast<unsigned long>(--m_nRef); }
    HRESULT GetTypeInfoCount(UINT*) { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(const std::string& name, DISPID* id);
    // Only dispatch id 1 does anything; every call answers S_OK.
    HRESULT Invoke(DISPID id, WORD flags, const std::vector<std::string>& args, CVariant* result);
    // A window.external.<method>(args) call of the page.
    void Dispatch(const std::string& method, const std::vector<std::string>& args);

    CWebGisView* m_pOwner;
    int m_nOwnerKind;  // 1 vehicle view, 2 multi-vehicle view, 3 geographic-information view
    int m_nRef = 0;
};
