#pragma once
// The base of a control that lives in a shared library and is created by class id
// (CWnd::CreateControl). The library exports one factory:
//
//     extern "C" COleControl* OrvekCreateControl(const char* pszClassId);
//
// which answers a new control for a class id it makes (case ignored) or null.
// The control registers its dispatch table in its constructor, by position:
// DispFunction for methods, DispProperty for properties, DispRaw where a member's
// dispatch entry differs from its C++ type. Calls come on the caller's thread (the
// host's UI thread, or a worker the host serialises); a control that runs
// threads of its own guards its state itself. Events go to the host's event-sink
// map on the firing thread and FireEvent returns when the handler has.
//
// The control object deletes itself when its window is destroyed (with its site).
#include "OleVariant.h"
#include "PropExchange.h"
#include "Wnd.h"

#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <vector>

constexpr DISPID DISPID_UNKNOWN = -1;

class COleControl : public CWnd {
public:
    COleControl();
    ~COleControl() override;

    // A call by dispatch id (DISPATCH_METHOD, DISPATCH_PROPERTYGET or
    // DISPATCH_PROPERTYPUT); pResult may be null. DISP_E_MEMBERNOTFOUND for an id
    // the table does not hold, DISP_E_BADPARAMCOUNT, DISP_E_TYPEMISMATCH or
    // DISP_E_OVERFLOW for arguments that do not fit the member.
    HRESULT Invoke(DISPID dispid, WORD wFlags, CVariant* args, int nArgs, CVariant* pResult);

    // Fires an event to the host; the types of pbParams (VTS_...) convert the
    // arguments. DISP_E_MEMBERNOTFOUND when the host takes no such event.
    template <class... A>
    HRESULT FireEvent(DISPID dispid, const BYTE* pbParams, A&&... args) {
        CVariant values[sizeof...(A) + 1] = {CVariant(std::forward<A>(args))...};
        return FireEventV(dispid, pbParams, values, static_cast<int>(sizeof...(A)));
    }
    HRESULT FireEventV(DISPID dispid, const BYTE* pbParams, CVariant* args, int nArgs);

    // Controls run only in user mode here: there is no design-time host.
    BOOL AmbientUserMode() const { return TRUE; }

    // Persistent properties. DoPropExchange is called with an empty store before
    // the window is made (every property takes its default) and by these two.
    virtual void DoPropExchange(CPropExchange* pPX);
    BOOL LoadProperties(const std::string& stored);
    std::string SaveProperties();
    void SetModifiedFlag(BOOL bModified = TRUE) { m_bModified = bModified != FALSE; }
    BOOL IsModified() const { return m_bModified ? TRUE : FALSE; }

    // Wiring done by CreateControl: the window whose sink map takes the events.
    void SetEventHost(CWnd* pHost, UINT nCtrlID);
    void ClearEventHost();
    // From here on the control deletes itself when its window goes.
    void MarkSited() { m_bSited = true; }
    UINT GetControlID() const { return m_nCtrlID; }

    using RawMember = std::function<HRESULT(CVariant* args, int nArgs, CVariant* pResult)>;

    // The dispatch id of a member by its name, case ignored, as property pages ask
    // for the properties they edit; DISPID_UNKNOWN when the control names none.
    DISPID GetIDOfName(const char* pszName) const;
    // The class ids of the control's property pages, in the order a property frame
    // shows them ("{...}", registered in components.ini like controls).
    virtual std::vector<std::string> GetPropPageIDs() const { return {}; }

protected:
    void DispRaw(DISPID dispid, WORD wFlags, RawMember fn);
    // Names a member for GetIDOfName.
    void DispName(DISPID dispid, const char* pszName);
    template <class C, class R, class... A>
    void DispFunction(DISPID dispid, R (C::*fn)(A...)) {
        C* self = static_cast<C*>(this);
        DispRaw(dispid, DISPATCH_METHOD, [self, fn](CVariant* args, int nArgs, CVariant* pResult) -> HRESULT {
            if (nArgs != static_cast<int>(sizeof...(A))) return DISP_E_BADPARAMCOUNT;
            return dispatch::CallWith<A...>(
                args,
                [&](auto&&... v) -> HRESULT {
                    if constexpr (std::is_void_v<R>) {
                        (self->*fn)(v...);
                    } else {
                        R r = (self->*fn)(v...);
                        if (pResult) *pResult = CVariant(r);
                    }
                    return S_OK;
                },
                std::index_sequence_for<A...>{});
        });
    }
    template <class C, class G, class S>
    void DispProperty(DISPID dispid, G (C::*get)(), void (C::*set)(S)) {
        DispFunction(dispid, get);
        m_dispatch[dispid].flags |= DISPATCH_PROPERTYGET;
        C* self = static_cast<C*>(this);
        m_dispatch[dispid].put = [self, set](CVariant* args, int nArgs, CVariant*) -> HRESULT {
            if (nArgs != 1) return DISP_E_BADPARAMCOUNT;
            return dispatch::CallWith<S>(
                args,
                [&](auto&& v) -> HRESULT {
                    (self->*set)(v);
                    return S_OK;
                },
                std::index_sequence<0>{});
        };
    }

    void PostNcDestroy() override;

private:
    struct Member {
        WORD flags = 0;
        RawMember call;  // method or property get
        RawMember put;
    };
    std::map<DISPID, Member> m_dispatch;
    std::map<std::string, DISPID> m_names;  // upper-cased
    std::atomic<HWND> m_hostWnd{nullptr};
    UINT m_nCtrlID = 0;
    bool m_bModified = false;
    bool m_bSited = false;
};

// The control of a site made by CWnd::CreateControl, null when it has none.
COleControl* AfxGetSiteControl(CWnd* pSite);

extern "C" {
using PFN_CREATECONTROL = COleControl* (*)(const char* pszClassId);
}
#define ORVEK_CONTROL_FACTORY "OrvekCreateControl"
