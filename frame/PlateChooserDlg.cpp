/*
 * Asks for one plate and leaves it in m_strPlate for the caller. While the dialog is open the same
 * string is handed to CPlateCombo on each drop-down and each edit, so both work from one text.
 */
#include "PlateChooserDlg.h"

#include "ComboBox.h"
#include "GbkText.h"
#include "PlateCombo.h"

namespace {
constexpr UINT IDC_CHOOSER_PLATE = 1311;
}

BEGIN_MESSAGE_MAP(PlateChooserDlg, CDialog)
    ON_CBN_DROPDOWN(IDC_CHOOSER_PLATE, OnPlateDropDown)
    ON_CBN_EDITUPDATE(IDC_CHOOSER_PLATE, OnPlateEditUpdate)
END_MESSAGE_MAP()

PlateChooserDlg::PlateChooserDlg(const std::string& caption, CWnd* pParent)
    : CDialog(234, pParent), m_strCaption(caption) {}

BOOL PlateChooserDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(m_strCaption.c_str());
    UpdateData(FALSE);
    return TRUE;
}

void PlateChooserDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_CBString(pDX, IDC_CHOOSER_PLATE, m_strPlate);
}

void PlateChooserDlg::OnPlateDropDown() {
    if (auto* combo = dynamic_cast<CComboBox*>(GetDlgItem(IDC_CHOOSER_PLATE))) CPlateCombo::Refill(*combo, m_strPlate);
}

void PlateChooserDlg::OnPlateEditUpdate() {
    if (auto* combo = dynamic_cast<CComboBox*>(GetDlgItem(IDC_CHOOSER_PLATE)))
        CPlateCombo::OnEditUpdate(*combo, m_strPlate);
}

void PlateChooserDlg::OnOK() {
    UpdateData(TRUE);
    // Read straight from the control after the exchange, so the combo's own text is what gets
    // trimmed. Blanks alone become an empty plate, which is not refused here; the caller must
    // expect one.
    GetDlgItemText(IDC_CHOOSER_PLATE, m_strPlate);
    m_strPlate = gbk::Trim(m_strPlate);
    CDialog::OnOK();
}
