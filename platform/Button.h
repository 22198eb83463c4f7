#pragma once
// A button over a native widget: push (default), check box, radio button (auto
// styles check themselves, radio buttons clear the others of their group), group
// box, and owner-draw (painted by the parent through WM_DRAWITEM, or by the
// button's own DrawItem). A click sends BN_CLICKED to the parent.
#include "CtrlStyles.h"
#include "OwnerDrawTypes.h"
#include "Wnd.h"

class CButton : public CWnd {
    DECLARE_DYNAMIC(CButton)

public:
    CButton();
    ~CButton() override;

    virtual BOOL Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    int GetCheck() const;
    void SetCheck(int nCheck);
    UINT GetState() const;
    void SetState(BOOL bHighlight);
    UINT GetButtonStyle() const;
    void SetButtonStyle(UINT nStyle, BOOL bRedraw = TRUE);
    void Click();

    // Owner-draw hook for BS_OWNERDRAW buttons whose parent does not draw them.
    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);

    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    bool AreInSameGroup(const CWnd* other) const;
};
