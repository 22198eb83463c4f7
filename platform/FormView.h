#pragma once
// A view whose controls come from a dialog template, scrolled when the window is
// smaller than the template. The controls are built by the resource loader,
// which installs itself with SetTemplateBuilder; without one the view stays
// empty (logged).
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

protected:
    UINT m_nIDTemplate;
    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    DECLARE_MESSAGE_MAP()
};
