#pragma once
// The host of the outside picture control that shows a photo from an address.
#include "Wnd.h"

#include <string>

inline constexpr const char* kJpgShowClassId = "{8BA321D6-EAEA-4B51-A597-5FE52FA22E85}";

class CJpgShowCtl : public CWnd {
    DECLARE_DYNAMIC(CJpgShowCtl)

public:
    BOOL Create(LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    // Only web addresses are handed to the control; any other clears it.
    void ShowPicture(const std::string& url);
    void Clear();
};
