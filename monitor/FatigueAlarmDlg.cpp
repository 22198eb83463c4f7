/*
 * Creates the dialog's own grid once the dialog window exists.
 */
#include "FatigueAlarmDlg.h"

BOOL CFatigueAlarmDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_grid.CreateInDialog(this, false);
    return TRUE;
}
