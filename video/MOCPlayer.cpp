#include "MOCPlayer.h"

#include "OleVariant.h"

IMPLEMENT_DYNAMIC(CMOCPlayer, CWnd)

namespace {
const BYTE* P(const char* vts) { return reinterpret_cast<const BYTE*>(vts); }
}  // namespace

BOOL CMOCPlayer::Create(LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CreateControl(kMOCPlayerClassId, lpszWindowName, dwStyle, rect, pParentWnd, nID);
}

long CMOCPlayer::Call(DISPID id, const BYTE* params) {
    LONG r = 0;
    InvokeHelper(id, DISPATCH_METHOD, VT_I4, &r, params);
    return r;
}

template <class... A>
long CMOCPlayer::Call(DISPID id, const BYTE* params, A&&... args) {
    LONG r = 0;
    InvokeHelper(id, DISPATCH_METHOD, VT_I4, &r, params, std::forward<A>(args)...);
    return r;
}

long CMOCPlayer::SetPlayerOption(long option) { return Call(21, P(VTS_I4), static_cast<LONG>(option)); }
long CMOCPlayer::StopPlay() { return Call(28, P(VTS_NONE)); }

long CMOCPlayer::Login(LPCTSTR host, long port, LPCTSTR user, LPCTSTR password) {
    return Call(47, P(VTS_BSTR VTS_I4 VTS_BSTR VTS_BSTR), host, static_cast<LONG>(port), user, password);
}

long CMOCPlayer::Logout() { return Call(48, P(VTS_NONE)); }

long CMOCPlayer::PlayChannel(LPCTSTR channel, long a, long b) {
    return Call(55, P(VTS_BSTR VTS_I4 VTS_I4), channel, static_cast<LONG>(a), static_cast<LONG>(b));
}
