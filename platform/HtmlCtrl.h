#pragma once
// The HTML control of dialogs: a web view that takes the place of a static
// control laid out in the dialog.
#include "HtmlView.h"

class CHtmlCtrl : public CHtmlView {
public:
    // Replaces the dialog's control nID by this view, at the same place, with the
    // same id; the static goes. FALSE when there is no such control.
    BOOL CreateFromStatic(UINT nID, CWnd* pParent);
    // The dialog owns the control: it does not delete itself.
    void PostNcDestroy() override {}
};
