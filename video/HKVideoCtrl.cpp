#include "HKVideoCtrl.h"

#include "OleVariant.h"

IMPLEMENT_DYNAMIC(CHKVideoCtrl, CWnd)

namespace {
const BYTE* P(const char* vts) { return reinterpret_cast<const BYTE*>(vts); }
}  // namespace

BOOL CHKVideoCtrl::Create(LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CreateControl(kHKVideoClassId, lpszWindowName, dwStyle, rect, pParentWnd, nID);
}

short CHKVideoCtrl::CallShort(DISPID id, const BYTE* params) {
    short r = 0;
    InvokeHelper(id, DISPATCH_METHOD, VT_I2, &r, params);
    return r;
}

template <class... A>
short CHKVideoCtrl::CallShort(DISPID id, const BYTE* params, A&&... args) {
    short r = 0;
    InvokeHelper(id, DISPATCH_METHOD, VT_I2, &r, params, std::forward<A>(args)...);
    return r;
}

short CHKVideoCtrl::Connect(LPCTSTR host, short port) { return CallShort(1, P(VTS_BSTR VTS_I2), host, port); }
short CHKVideoCtrl::Disconnect() { return CallShort(2, P(VTS_NONE)); }
short CHKVideoCtrl::IsConnected() { return CallShort(3, P(VTS_NONE)); }

short CHKVideoCtrl::RequestSnapshot(LPCTSTR device, LPCTSTR channel, long type, long quality) {
    return CallShort(7, P(VTS_BSTR VTS_BSTR VTS_I4 VTS_I4), device, channel, static_cast<LONG>(type),
                     static_cast<LONG>(quality));
}

std::string CHKVideoCtrl::GetXmlValue(LPCTSTR xml, LPCTSTR element) {
    std::string r;
    InvokeHelper(8, DISPATCH_METHOD, VT_BSTR, &r, P(VTS_BSTR VTS_BSTR), xml, element);
    return r;
}

short CHKVideoCtrl::OpenChannel(LPCTSTR host, short port, LPCTSTR device, LPCTSTR channel) {
    return CallShort(9, P(VTS_BSTR VTS_I2 VTS_BSTR VTS_BSTR), host, port, device, channel);
}

short CHKVideoCtrl::IsPlaying() { return CallShort(12, P(VTS_NONE)); }
void CHKVideoCtrl::StopRecord() { InvokeHelper(14, DISPATCH_METHOD, VT_EMPTY, nullptr, P(VTS_NONE)); }

std::string CHKVideoCtrl::GetDeviceId() {
    std::string r;
    InvokeHelper(15, DISPATCH_METHOD, VT_BSTR, &r, P(VTS_NONE));
    return r;
}

std::string CHKVideoCtrl::GetChannel() {
    std::string r;
    InvokeHelper(16, DISPATCH_METHOD, VT_BSTR, &r, P(VTS_NONE));
    return r;
}

short CHKVideoCtrl::StartRecord(LPCTSTR path) { return CallShort(17, P(VTS_BSTR), path); }
void CHKVideoCtrl::CloseChannel() { InvokeHelper(18, DISPATCH_METHOD, VT_EMPTY, nullptr, P(VTS_NONE)); }
short CHKVideoCtrl::SoundOff() { return CallShort(22, P(VTS_NONE)); }
short CHKVideoCtrl::SoundOn() { return CallShort(23, P(VTS_NONE)); }
short CHKVideoCtrl::SendXmlCommand(LPCTSTR xml) { return CallShort(24, P(VTS_BSTR), xml); }

short CHKVideoCtrl::SetLoginInfo(LPCTSTR serverName, LPCTSTR videoService, LPCTSTR userName) {
    return CallShort(31, P(VTS_BSTR VTS_BSTR VTS_BSTR), serverName, videoService, userName);
}

CWnd* CHKVideoCtrl::GetControlWindow() { return m_hWnd ? GetWindow(GW_CHILD) : nullptr; }
