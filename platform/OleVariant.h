#pragma once
// The values that cross the component boundary: what automation carried for the
// suite's controls. Strings are GBK and copied on every crossing, so neither side
// ever frees the other's text. Pointers carry by-reference arguments (double* for
// positions corrected in place, short* and std::string* outs, arrays of (lng, lat)
// pairs); a drawing context carries the CDC a control lends to its host's handler
// for the length of one event.
#include "GdiTypes.h"
#include "WinTypes.h"

#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

using DISPID = LONG;
using VARTYPE = unsigned short;
using HRESULT = LONG;

constexpr VARTYPE VT_EMPTY = 0;
constexpr VARTYPE VT_I2 = 2;
constexpr VARTYPE VT_I4 = 3;
constexpr VARTYPE VT_R8 = 5;
constexpr VARTYPE VT_BSTR = 8;
constexpr VARTYPE VT_BOOL = 11;
constexpr VARTYPE VT_PTR = 26;
constexpr VARTYPE VT_DC = 0x40;  // ours: a CDC lent for the call

// Parameter lists of InvokeHelper and FireEvent, as byte strings of the types.
#define VTS_I2 "\x02"
#define VTS_I4 "\x03"
#define VTS_R8 "\x05"
#define VTS_BSTR "\x08"
#define VTS_BOOL "\x0B"
#define VTS_PTR "\x1A"
#define VTS_PR8 "\x1A"
#define VTS_PI2 "\x1A"
#define VTS_PBSTR "\x1A"
#define VTS_DC "\x40"
#define VTS_NONE ""
#define EVENT_PARAM(vts) reinterpret_cast<const BYTE*>(vts)

constexpr WORD DISPATCH_METHOD = 0x1;
constexpr WORD DISPATCH_PROPERTYGET = 0x2;
constexpr WORD DISPATCH_PROPERTYPUT = 0x4;

constexpr HRESULT S_OK = 0;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = static_cast<HRESULT>(0x80020003);
constexpr HRESULT DISP_E_TYPEMISMATCH = static_cast<HRESULT>(0x80020005);
constexpr HRESULT DISP_E_OVERFLOW = static_cast<HRESULT>(0x8002000A);
constexpr HRESULT DISP_E_BADPARAMCOUNT = static_cast<HRESULT>(0x8002000E);
constexpr HRESULT CTL_E_NOTREGISTERED = static_cast<HRESULT>(0x80040154);
constexpr DISPID DISPID_ABOUTBOX = -552;

class CVariant {
public:
    VARTYPE vt = VT_EMPTY;
    LONG lVal = 0;       // VT_I2, VT_I4, VT_BOOL (1 or 0)
    double dblVal = 0;   // VT_R8
    std::string strVal;  // VT_BSTR, GBK
    void* ptrVal = nullptr;  // VT_PTR, VT_DC

    CVariant() = default;
    CVariant(short v) : vt(VT_I2), lVal(v) {}
    CVariant(int v) : vt(VT_I4), lVal(v) {}
    CVariant(long v) : vt(VT_I4), lVal(static_cast<LONG>(v)) {}
    CVariant(bool v) : vt(VT_BOOL), lVal(v ? 1 : 0) {}
    CVariant(double v) : vt(VT_R8), dblVal(v) {}
    CVariant(float v) : vt(VT_R8), dblVal(v) {}
    CVariant(const char* v) : vt(VT_BSTR), strVal(v ? v : "") {}
    CVariant(char* v) : vt(VT_BSTR), strVal(v ? v : "") {}
    CVariant(std::string v) : vt(VT_BSTR), strVal(std::move(v)) {}
    CVariant(CDC* dc) : vt(VT_DC), ptrVal(dc) {}
    template <class T>
    CVariant(T* p) : vt(VT_PTR), ptrVal(const_cast<void*>(static_cast<const void*>(p))) {}

    static CVariant Bool(BOOL b) { return CVariant(b != FALSE); }

    // Converts in place the way automation coerced arguments: numbers among each
    // other (a double is rounded to the nearest integer, a value that does not fit
    // a short or a long is refused with DISP_E_OVERFLOW, never cut), numbers and
    // decimal text both ways, a pointer to a drawing context. Anything else is
    // DISP_E_TYPEMISMATCH and leaves the value as it was.
    HRESULT ChangeType(VARTYPE to);
};

// Typed ends of a call: a variant argument to the C++ parameter a handler or a
// control member declares, and a C++ result back to a variant.
namespace dispatch {

template <class T>
struct Arg;
template <>
struct Arg<short> {
    static HRESULT From(CVariant& v, short& out) {
        const HRESULT hr = v.ChangeType(VT_I2);
        out = static_cast<short>(v.lVal);
        return hr;
    }
};
template <>
struct Arg<int> {
    static HRESULT From(CVariant& v, int& out) {
        const HRESULT hr = v.ChangeType(VT_I4);
        out = v.lVal;
        return hr;
    }
};
template <>
struct Arg<long> {
    static HRESULT From(CVariant& v, long& out) {
        const HRESULT hr = v.ChangeType(VT_I4);
        out = v.lVal;
        return hr;
    }
};
template <>
struct Arg<bool> {
    static HRESULT From(CVariant& v, bool& out) {
        const HRESULT hr = v.ChangeType(VT_BOOL);
        out = v.lVal != 0;
        return hr;
    }
};
template <>
struct Arg<double> {
    static HRESULT From(CVariant& v, double& out) {
        const HRESULT hr = v.ChangeType(VT_R8);
        out = v.dblVal;
        return hr;
    }
};
template <>
struct Arg<float> {
    static HRESULT From(CVariant& v, float& out) {
        const HRESULT hr = v.ChangeType(VT_R8);
        out = static_cast<float>(v.dblVal);
        return hr;
    }
};
template <>
struct Arg<std::string> {
    static HRESULT From(CVariant& v, std::string& out) {
        const HRESULT hr = v.ChangeType(VT_BSTR);
        out = v.strVal;
        return hr;
    }
};
// LPCTSTR points into the variant, which lives until the call returns.
template <>
struct Arg<const char*> {
    static HRESULT From(CVariant& v, const char*& out) {
        const HRESULT hr = v.ChangeType(VT_BSTR);
        out = v.strVal.c_str();
        return hr;
    }
};
template <>
struct Arg<CDC*> {
    static HRESULT From(CVariant& v, CDC*& out) {
        const HRESULT hr = v.ChangeType(VT_DC);
        out = static_cast<CDC*>(v.ptrVal);
        return hr;
    }
};
template <class T>
struct Arg<T*> {
    static HRESULT From(CVariant& v, T*& out) {
        if (v.vt != VT_PTR && !(v.vt == VT_I4 && v.lVal == 0)) return DISP_E_TYPEMISMATCH;
        out = v.vt == VT_PTR ? static_cast<T*>(v.ptrVal) : nullptr;
        return S_OK;
    }
};
template <class T>
struct Arg<const T&> : Arg<T> {};

template <class T>
inline CVariant Result(T&& value) {
    return CVariant(std::forward<T>(value));
}

// Calls fn with the arguments converted to its parameter types; the first
// conversion that fails ends the call with its code.
template <class... A, std::size_t... I, class Call>
HRESULT CallWith(CVariant* args, Call&& call, std::index_sequence<I...>) {
    std::tuple<std::decay_t<A>...> values{};
    HRESULT hr = S_OK;
    ((hr == S_OK ? (hr = Arg<std::decay_t<A>>::From(args[I], std::get<I>(values))) : hr), ...);
    if (hr != S_OK) return hr;
    return call(std::get<I>(values)...);
}

}  // namespace dispatch
