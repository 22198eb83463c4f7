#pragma once
// The browser control of dialogs: the web view in place of a dialog's control,
// with the one member Orvek calls, Navigate (address only; the optional flags,
// frame, post data and headers are left out).
#include "HtmlCtrl.h"

class CWebBrowser2 : public CHtmlCtrl {
public:
    void Navigate(LPCTSTR lpszURL) { Navigate2(lpszURL); }
};
