#pragma once
// A button painted like the closed field of a drop-down list.
#include "Button.h"

class CDropDownButton : public CButton {
    DECLARE_DYNAMIC(CDropDownButton)

public:
    BOOL Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) override;
    void DrawItem(LPDRAWITEMSTRUCT lpDIS) override;
    // The field routine, shared with the check combo box.
    static void DrawDropDownField(CWnd* pWnd, LPDRAWITEMSTRUCT lpDIS);
};
