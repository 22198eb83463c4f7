#pragma once
// The window of the outside video control, made by its class id and driven by
// dispatch id. One instance is a link to a video server (it connects, sends XML
// commands and raises event 1 with an XML text from the server); one instance per
// video window is a player. Without the control every call is a logged no-op
// answering 0 or "".
#include "Wnd.h"

#include <string>

// The control's class id, the key of its components.ini entry.
constexpr const char* kHKVideoClassId = "{E9575B77-4DCA-4AF8-8848-71072AED1641}";
// The control's one event: an XML text from the video server (string argument).
constexpr DISPID HKVIDEO_EVENT_XML = 1;

class CHKVideoCtrl : public CWnd {
    DECLARE_DYNAMIC(CHKVideoCtrl)

public:
    BOOL Create(LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    short Connect(LPCTSTR host, short port);
    short Disconnect();
    short IsConnected();
    short RequestSnapshot(LPCTSTR device, LPCTSTR channel, long type, long quality);
    std::string GetXmlValue(LPCTSTR xml, LPCTSTR element);
    short OpenChannel(LPCTSTR host, short port, LPCTSTR device, LPCTSTR channel);
    short IsPlaying();
    void StopRecord();
    std::string GetDeviceId();
    std::string GetChannel();
    short StartRecord(LPCTSTR path);
    void CloseChannel();
    short SoundOff();
    short SoundOn();
    short SendXmlCommand(LPCTSTR xml);
    short SetLoginInfo(LPCTSTR serverName, LPCTSTR videoService, LPCTSTR userName);

    // The control's own window (the site's child), where its pictures are shown.
    CWnd* GetControlWindow();
};
