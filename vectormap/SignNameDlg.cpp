/*
 * Asks for a user sign's name and category, exchanging both with public members that the caller
 * sets before and reads after the dialog.
 */
#include "SignNameDlg.h"

#include "ComboBox.h"

const char* const CSignNameDlg::kCategories[17] = {
    "大厦小区", "餐饮酒店", "企业单位", "旅游娱乐", "地       名", "道路街道", "政府机关", "交通场所", "休闲购物",
    "科教文体", "售后服务", "医疗卫生", "事业金融", "加  油  站", "高速入口", "生活服务", "路  口  层"};

CSignNameDlg::CSignNameDlg(CWnd* pParent) : CDialog(254, pParent) {}

BOOL CSignNameDlg::OnInitDialog() {
    // The items must exist before the base class runs, because its data exchange selects the one
    // at m_nCategory.
    if (auto* combo = dynamic_cast<CComboBox*>(GetDlgItem(278)))
        for (const char* item : kCategories) combo->AddString(item);
    return CDialog::OnInitDialog();
}

void CSignNameDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, 235, m_strPrompt);
    DDV_MaxChars(pDX, m_strPrompt, 40);
    DDX_Text(pDX, 234, m_strName);
    DDV_MaxChars(pDX, m_strName, 30);
    DDX_CBIndex(pDX, 278, m_nCategory);
}
