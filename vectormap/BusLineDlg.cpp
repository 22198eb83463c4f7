/*
 * Lists the map's bus lines once, when the dialog is initialised, and applies the selection on OK.
 * A row number is also the line's index in m_vecBusLines, and OnOK relies on this to turn selected
 * rows into shown flags. The redraw goes through SetBusSchematic, and the dialog stays open
 * afterwards.
 */
#include "BusLineDlg.h"

#include "KorbexCtrl.h"
#include "ListCtrl.h"

CBusLineDlg::CBusLineDlg(CKorbexCtrl& ctrl, CWnd* pParent) : CDialog(247, pParent), m_ctrl(ctrl) {}

BOOL CBusLineDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetIcon(m_ctrl.DialogIcon(), TRUE);
    auto* list = dynamic_cast<CListCtrl*>(GetDlgItem(228));
    if (!list) return TRUE;
    list->ModifyStyleEx(0, WS_EX_CLIENTEDGE);
    list->SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    // A language other than 0 and 1 keeps the template's texts and gets no columns here.
    if (g_nKorbexLanguage == 0) {
        list->InsertColumn(0, "线路名", LVCFMT_CENTER, 90);
        list->InsertColumn(1, "编号", LVCFMT_CENTER, 70);
        SetWindowText("公交线路");
        SetDlgItemText(255, "显示方式");
        SetDlgItemText(229, "实际图");
        SetDlgItemText(230, "示意图");
        SetDlgItemText(IDOK, "显示");
        SetDlgItemText(IDCANCEL, "关闭");
    } else if (g_nKorbexLanguage == 1) {
        list->InsertColumn(0, "Line Name", LVCFMT_CENTER, 90);
        list->InsertColumn(1, "Number", LVCFMT_CENTER, 70);
        SetWindowText("Bus Line");
        SetDlgItemText(255, "Disp Wise");
        SetDlgItemText(229, "Fact Map");
        SetDlgItemText(230, "sketch Map");
        SetDlgItemText(IDOK, "Show");
        SetDlgItemText(IDCANCEL, "Close");
    }
    int row = 0;
    for (const auto& line : m_ctrl.m_MapFile.m_vecBusLines) {
        list->InsertItem(row, line->name.c_str());
        list->SetItemText(row, 1, std::to_string(line->numberA).c_str());
        ++row;
    }
    return TRUE;
}

void CBusLineDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    // Stores the zero-based place within the radio group, so button 229 gives 0.
    DDX_Radio(pDX, 229, m_nMode);
}

void CBusLineDlg::OnOK() {
    if (!UpdateData(TRUE)) return;
    auto& lines = m_ctrl.m_MapFile.m_vecBusLines;
    // All flags are cleared first, so that a line no longer selected disappears.
    for (auto& line : lines) line->shown = 0;
    // The rows date from OnInitDialog, so each one is checked against the present number of lines.
    if (auto* list = dynamic_cast<CListCtrl*>(GetDlgItem(228)))
        for (int row = list->GetNextItem(-1, LVNI_SELECTED); row >= 0; row = list->GetNextItem(row, LVNI_SELECTED))
            if (row < static_cast<int>(lines.size())) lines[row]->shown = 1;
    // Comes last because it requests the redraw, and drawing reads the shown flags.
    m_ctrl.SetBusSchematic(m_nMode == 1);
}

void CBusLineDlg::OnCancel() { ShowWindow(SW_HIDE); }
