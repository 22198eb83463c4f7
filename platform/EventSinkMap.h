#pragma once
// Event-sink maps: a window that holds controls lists, per control id and event
// dispatch id, the member that takes the event. The member's parameters are
// converted from the event's variants by their C++ types (short, long, double,
// BOOL, LPCTSTR, CDC*, pointers); a member may answer void or BOOL.
//
// Events run on the thread that fired them, which may be a control's worker: the
// control waits for the handler, and the handler may call back into the same
// control (InvokeHelper takes no lock of the host's), so drawing into a lent
// CDC and asking the control for coordinates from inside the event is safe.
#include "OleVariant.h"
#include "Wnd.h"

struct AFX_EVENTSINKMAP_ENTRY {
    UINT nCtrlID;
    DISPID dispid;
    HRESULT (*pfnInvoke)(CWnd* host, CVariant* args, int nArgs);
};

struct AFX_EVENTSINKMAP {
    const AFX_EVENTSINKMAP* (*pfnGetBaseMap)();
    const AFX_EVENTSINKMAP_ENTRY* lpEntries;
};

namespace dispatch {

template <auto Fn>
struct EventThunk;
template <class C, class R, class... A, R (C::*Fn)(A...)>
struct EventThunk<Fn> {
    static HRESULT Invoke(CWnd* host, CVariant* args, int nArgs) {
        if (nArgs != static_cast<int>(sizeof...(A))) return DISP_E_BADPARAMCOUNT;
        C* self = static_cast<C*>(host);
        return CallWith<A...>(
            args,
            [self](auto&&... v) {
                (self->*Fn)(v...);
                return S_OK;
            },
            std::index_sequence_for<A...>{});
    }
};

}  // namespace dispatch

// Hands an event to the first entry of host's map (or its bases' maps) for the
// control id and dispatch id. DISP_E_MEMBERNOTFOUND when nothing takes it.
HRESULT AfxDispatchControlEvent(CWnd* host, UINT nCtrlID, DISPID dispid, CVariant* args, int nArgs);

#define DECLARE_EVENTSINK_MAP()                                       \
public:                                                               \
    static const AFX_EVENTSINKMAP* GetThisEventSinkMap();             \
    const AFX_EVENTSINKMAP* GetEventSinkMap() const override;         \
                                                                      \
private:

#define BEGIN_EVENTSINK_MAP(theClass, baseClass)                                                  \
    const AFX_EVENTSINKMAP* theClass::GetEventSinkMap() const { return GetThisEventSinkMap(); }    \
    const AFX_EVENTSINKMAP* theClass::GetThisEventSinkMap() {                                      \
        using BaseClass = baseClass;                                                               \
        static const AFX_EVENTSINKMAP_ENTRY entries[] = {
// The parameter list (VTS_...) is documentation only: the member's own types
// decide the conversions.
#define ON_EVENT(theClass, id, dispid, pfnHandler, vtsParams) \
    {static_cast<UINT>(id), static_cast<DISPID>(dispid), &dispatch::EventThunk<&theClass::pfnHandler>::Invoke},
#define END_EVENTSINK_MAP()                                              \
    {0, 0, nullptr}                                                      \
    }                                                                    \
    ;                                                                    \
    static const AFX_EVENTSINKMAP map = {&BaseClass::GetThisEventSinkMap, entries}; \
    return &map;                                                         \
    }
