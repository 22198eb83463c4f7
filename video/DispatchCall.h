#pragma once
// Calls into an outside control by dispatch id, for the thin wrappers that name
// its methods. The answer type picks the return variant type; a control that is
// missing or fails leaves the answer at its zero value, so callers see 0 or "".
#include "OleVariant.h"
#include "Wnd.h"

#include <string>
#include <type_traits>
#include <utility>

template <class R>
constexpr VARTYPE DispatchResultType() {
    if constexpr (std::is_void_v<R>) return VT_EMPTY;
    else if constexpr (std::is_same_v<R, short>) return VT_I2;
    else if constexpr (std::is_same_v<R, LONG>) return VT_I4;
    else {
        static_assert(std::is_same_v<R, std::string>, "no variant type for this answer");
        return VT_BSTR;
    }
}

// vts: the parameter list as VTS_ codes (VTS_NONE for none).
template <class R, class... A>
R DispatchCall(CWnd& site, DISPID id, const char* vts, A&&... args) {
    const BYTE* params = reinterpret_cast<const BYTE*>(vts);
    if constexpr (std::is_void_v<R>) {
        site.InvokeHelper(id, DISPATCH_METHOD, VT_EMPTY, nullptr, params, std::forward<A>(args)...);
    } else {
        R r{};
        site.InvokeHelper(id, DISPATCH_METHOD, DispatchResultType<R>(), &r, params, std::forward<A>(args)...);
        return r;
    }
}
