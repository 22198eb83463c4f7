/*
 * Forwards each player call to the ActiveX control through its dispatch id. An id, its VTS_ string
 * and the argument list belong together and have to change together, in the same order. Numbers
 * are cast to LONG because VTS_I4 carries 32 bits, while long is 64 bits wide on some platforms.
 */
#include "MOCPlayer.h"

#include "DispatchCall.h"

IMPLEMENT_DYNAMIC(CMOCPlayer, CWnd)

BOOL CMOCPlayer::Create(LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CreateControl(kMOCPlayerClassId, lpszWindowName, dwStyle, rect, pParentWnd, nID);
}

long CMOCPlayer::SetPlayerOption(long option) {
    return DispatchCall<LONG>(*this, 21, VTS_I4, static_cast<LONG>(option));
}
long CMOCPlayer::StopPlay() { return DispatchCall<LONG>(*this, 28, VTS_NONE); }

long CMOCPlayer::Login(LPCTSTR host, long port, LPCTSTR user, LPCTSTR password) {
    return DispatchCall<LONG>(*this, 47, VTS_BSTR VTS_I4 VTS_BSTR VTS_BSTR, host, static_cast<LONG>(port), user,
                              password);
}

long CMOCPlayer::Logout() { return DispatchCall<LONG>(*this, 48, VTS_NONE); }

long CMOCPlayer::PlayChannel(LPCTSTR channel, long a, long b) {
    return DispatchCall<LONG>(*this, 55, VTS_BSTR VTS_I4 VTS_I4, channel, static_cast<LONG>(a), static_cast<LONG>(b));
}
