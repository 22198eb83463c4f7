#pragma once
// A view whose controls come from a dialog template, scrolled when the window is
// smaller than the template. The doc template creates it by run-time class like
// any view; the class's constructor names the template. The controls are built
// with the dialog's own builder (font, dialog units, control classes); a program
// may install another builder with SetTemplateBuilder.
#include "Dialog.h"
#include "ScrollView.h"

class CFormView : public CScrollView {
    DECLARE_DYNAMIC(CFormView)

public:
    explicit CFormView(UINT nIDTemplate);
    ~CFormView() override;

    // Creates the template's controls as children of pForm and answers the
    // template's size in pixels; FALSE when the template is unknown.
    using TemplateBuilder = BOOL (*)(CWnd* pForm, UINT nIDTemplate, SIZE* pSize);
    static void SetTemplateBuilder(TemplateBuilder pfn);
    UINT GetTemplateID() const { return m_nIDTemplate; }

    // Data exchange with the controls, as a dialog's; the first initial update
    // fills the controls (UpdateData(FALSE)).
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
    virtual void DoDataExchange(CDataExchange* pDX);
    void OnInitialUpdate() override;

protected:
    UINT m_nIDTemplate;
    CDialogControls m_controls;
    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    DECLARE_MESSAGE_MAP()
};
