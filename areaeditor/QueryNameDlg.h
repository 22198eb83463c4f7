#pragma once
// The name queries of the three trees ("查询区域", "查询规则", "查询车辆"): one edit
// whose text is kept when the dialog closes with OK. The template id tells which.
#include "Dialog.h"

#include <string>

class CQueryNameDlg : public CDialog {
public:
    explicit CQueryNameDlg(UINT templateId) : CDialog(templateId), m_nTemplate(templateId) {}
    UINT GetTemplateId() const { return m_nTemplate; }
    std::string m_strText;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    UINT m_nTemplate;
};
