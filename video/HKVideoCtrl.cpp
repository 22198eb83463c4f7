/*
 * Wraps an outside video control so that callers use typed methods instead of dispatch ids. Create
 * hosts the control, and most other methods pass their arguments through DispatchCall, whose
 * template argument fixes the answer type. No state is kept here, so each answer comes from the
 * control at the time of the call.
 */
#include "HKVideoCtrl.h"

#include "DispatchCall.h"

IMPLEMENT_DYNAMIC(CHKVideoCtrl, CWnd)

BOOL CHKVideoCtrl::Create(LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CreateControl(kHKVideoClassId, lpszWindowName, dwStyle, rect, pParentWnd, nID);
}

// The VTS_ codes must match the arguments in number, order and type, because InvokeHelper reads
// its variable arguments by them and the compiler does not check the match.
short CHKVideoCtrl::Connect(LPCTSTR host, short port) {
    return DispatchCall<short>(*this, 1, VTS_BSTR VTS_I2, host, port);
}
short CHKVideoCtrl::Disconnect() { return DispatchCall<short>(*this, 2, VTS_NONE); }
// A missing or failing control also answers 0, the same as a plain zero from the control.
short CHKVideoCtrl::IsConnected() { return DispatchCall<short>(*this, 3, VTS_NONE); }

// The casts give VTS_I4 exactly the LONG it reads.
short CHKVideoCtrl::RequestSnapshot(LPCTSTR device, LPCTSTR channel, long type, long quality) {
    return DispatchCall<short>(*this, 7, VTS_BSTR VTS_BSTR VTS_I4 VTS_I4, device, channel, static_cast<LONG>(type),
                               static_cast<LONG>(quality));
}

std::string CHKVideoCtrl::GetXmlValue(LPCTSTR xml, LPCTSTR element) {
    return DispatchCall<std::string>(*this, 8, VTS_BSTR VTS_BSTR, xml, element);
}

short CHKVideoCtrl::OpenChannel(LPCTSTR host, short port, LPCTSTR device, LPCTSTR channel) {
    return DispatchCall<short>(*this, 9, VTS_BSTR VTS_I2 VTS_BSTR VTS_BSTR, host, port, device, channel);
}

short CHKVideoCtrl::IsPlaying() { return DispatchCall<short>(*this, 12, VTS_NONE); }
void CHKVideoCtrl::StopRecord() { DispatchCall<void>(*this, 14, VTS_NONE); }
std::string CHKVideoCtrl::GetDeviceId() { return DispatchCall<std::string>(*this, 15, VTS_NONE); }
std::string CHKVideoCtrl::GetChannel() { return DispatchCall<std::string>(*this, 16, VTS_NONE); }
short CHKVideoCtrl::StartRecord(LPCTSTR path) { return DispatchCall<short>(*this, 17, VTS_BSTR, path); }
void CHKVideoCtrl::CloseChannel() { DispatchCall<void>(*this, 18, VTS_NONE); }
short CHKVideoCtrl::SoundOff() { return DispatchCall<short>(*this, 22, VTS_NONE); }
short CHKVideoCtrl::SoundOn() { return DispatchCall<short>(*this, 23, VTS_NONE); }
short CHKVideoCtrl::SendXmlCommand(LPCTSTR xml) { return DispatchCall<short>(*this, 24, VTS_BSTR, xml); }

short CHKVideoCtrl::SetLoginInfo(LPCTSTR serverName, LPCTSTR videoService, LPCTSTR userName) {
    return DispatchCall<short>(*this, 31, VTS_BSTR VTS_BSTR VTS_BSTR, serverName, videoService, userName);
}

// Returns the first child window, or null before creation, when there is no handle to search from.
CWnd* CHKVideoCtrl::GetControlWindow() { return m_hWnd ? GetWindow(GW_CHILD) : nullptr; }
