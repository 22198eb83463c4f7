#pragma once
// The faces of the login dialogs' owner-drawn push buttons: one bitmap while the
// button is up, one while it is held down, each stretched over the button. The
// dialog owns its button controls, so this object does not subclass one: the
// dialog hands it the button's WM_DRAWITEM and its pressed state comes from there.
#include "GdiObjects.h"
#include "OwnerDrawTypes.h"

#include <string>

class CLoginImageButton {
public:
    // 1 only when both pictures loaded.
    int LoadImages(const std::string& upPath, const std::string& downPath);
    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
    // 1 up, -1 held down (as of the last drawing).
    int m_nState = 1;
    BOOL HasImages() const { return m_bmpUp.GetSafeHandle() != nullptr; }

private:
    CBitmap m_bmpUp;
    CBitmap m_bmpDown;
};

// Loads "LoginImages\OK_UP.bmp" / "OK_DOWN.bmp" and "CANCEL_UP.bmp" /
// "CANCEL_DOWN.bmp" under the program folder; 1 when every pair loaded.
int LoadLoginButtonImages(CLoginImageButton& ok, CLoginImageButton& cancel);
