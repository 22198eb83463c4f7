/*
 * Gives a control one tool tip, inactive after creation, whose text can change while its rectangle
 * stays as first measured.
 */
#include "ControlTip.h"

BOOL CreateControlTip(CToolTipCtrl& tip, CWnd* owner) {
    if (!tip.Create(owner)) return FALSE;
    tip.Activate(FALSE);
    return TRUE;
}

void SetControlTipText(CToolTipCtrl& tip, CWnd* owner, const std::string& text) {
    if (tip.GetToolCount() == 0) {
        CRect rect;
        owner->GetClientRect(&rect);
        tip.AddTool(owner, text.c_str(), &rect, 1);
    }
    tip.UpdateTipText(text.c_str(), owner, 1);
}
