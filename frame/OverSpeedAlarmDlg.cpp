/*
 * Creates the alarm grid inside the dialog after the base class initialisation.
 */
#include "OverSpeedAlarmDlg.h"

BOOL COverSpeedAlarmDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_grid.CreateInDialog(this, true);
    return TRUE;
}
