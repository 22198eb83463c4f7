#pragma once
// The window of the outside Global Eye player control, made by its class id as a
// dialog control and driven by dispatch id. Without the control every call is a
// logged no-op answering 0.
#include "Wnd.h"

constexpr const char* kMOCPlayerClassId = "{AB70953C-CD32-4CE0-BEA8-07365E319C2B}";

class CMOCPlayer : public CWnd {
    DECLARE_DYNAMIC(CMOCPlayer)

public:
    BOOL Create(LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    long SetPlayerOption(long option);
    long StopPlay();
    // 200 or 500: logged in.
    long Login(LPCTSTR host, long port, LPCTSTR user, LPCTSTR password);
    long Logout();
    // 200: playing; 410: no right to view the channel.
    long PlayChannel(LPCTSTR channel, long a, long b);
};
