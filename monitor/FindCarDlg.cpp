#include "FindCarDlg.h"

#include "MainFrame.h"
#include "OrvekApp.h"
#include "WinApp.h"

namespace {
constexpr int IDC_FIND_PLATE = 1245;
constexpr int IDC_PLATE_LABEL = 1421;
constexpr int IDC_FIND_NEXT = 1405;
constexpr int IDC_FIND_PREV = 1406;

CMainFrame* Frame() { return dynamic_cast<CMainFrame*>(AfxGetMainWnd()); }
}  // namespace

BEGIN_MESSAGE_MAP(CFindCarDlg, CDialog)
    ON_EN_CHANGE(IDC_FIND_PLATE, OnPlateChange)
    ON_BN_CLICKED(IDC_FIND_NEXT, OnFindNext)
    ON_BN_CLICKED(IDC_FIND_PREV, OnFindPrev)
END_MESSAGE_MAP()

CFindCarDlg::CFindCarDlg(CWnd* pParent) : CDialog(167, pParent) {}

void CFindCarDlg::ApplyPlateLabel(CDialog& dlg) {
    COrvekApp* app = COrvekApp::GetApp();
    if (!app || app->m_strSpecialCarNum.empty()) return;
    if (CWnd* label = dlg.GetDlgItem(IDC_PLATE_LABEL)) {
        label->SetWindowText((app->m_strSpecialCarNum + ":").c_str());
        label->MoveWindow(0, 20, 85, 12);
    }
    dlg.SetWindowText(("查询" + app->m_strSpecialCarNum).c_str());
}

BOOL CFindCarDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    if (CWnd* w = GetDlgItem(IDC_FIND_PREV)) w->EnableWindow(FALSE);
    if (CWnd* w = GetDlgItem(IDC_FIND_NEXT)) w->EnableWindow(FALSE);
    if (CWnd* w = GetDlgItem(IDOK)) w->EnableWindow(m_strPlate.empty() ? FALSE : TRUE);
    ApplyPlateLabel(*this);
    return TRUE;
}

void CFindCarDlg::DoDataExchange(CDataExchange* pDX) { DDX_Text(pDX, IDC_FIND_PLATE, m_strPlate); }

void CFindCarDlg::OnPlateChange() {
    UpdateData(TRUE);
    if (CWnd* w = GetDlgItem(IDOK)) w->EnableWindow(m_strPlate.empty() ? FALSE : TRUE);
}

void CFindCarDlg::OnOK() {
    UpdateData(TRUE);
    if (m_strPlate.empty()) return;
    if (CMainFrame* frame = Frame()) frame->FindCarInTree(m_strPlate);
    if (CWnd* w = GetDlgItem(IDC_FIND_PREV)) w->EnableWindow(TRUE);
    if (CWnd* w = GetDlgItem(IDC_FIND_NEXT)) w->EnableWindow(TRUE);
}

void CFindCarDlg::OnCancel() { ShowWindow(SW_HIDE); }

void CFindCarDlg::OnFindNext() {
    if (CMainFrame* frame = Frame()) frame->FindNextCarInTree();
}

void CFindCarDlg::OnFindPrev() {
    if (CMainFrame* frame = Frame()) frame->FindPrevCarInTree();
}
