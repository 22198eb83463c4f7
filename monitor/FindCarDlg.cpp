/*
 * Runs a modeless plate search: the edit text is copied into m_strPlate, OnOK hands it to the main
 * frame's tree search, and the two step buttons ask the frame for the next or previous hit. The
 * dialog keeps no results itself; the frame does the searching and stepping. The step buttons stay
 * disabled until a first search has been sent.
 */
#include "FindCarDlg.h"

#include "DC.h"

#include "MainFrame.h"
#include "OrvekApp.h"
#include "WinApp.h"

#include <algorithm>
#include <string>

namespace {
constexpr int IDC_FIND_PLATE = 1245;
constexpr int IDC_PLATE_LABEL = 1421;
constexpr int IDC_FIND_NEXT = 1405;
constexpr int IDC_FIND_PREV = 1406;

// Null when there is no main window or it is of another class, so callers test the result before
// use.
CMainFrame* Frame() { return dynamic_cast<CMainFrame*>(AfxGetMainWnd()); }

// 12 pixels, or more where the label's font needs it: glyphs taken from a CJK
// fallback font stand taller than the face itself says, and were cut at the bottom.
int LabelHeight(CWnd& label, const std::string& text) {
    // One and a half times the text height, at least 12: a height of 16 gives 24, while 7 gives 10
    // and is raised to 12.
    CClientDC dc(&label);
    CFont* font = label.GetFont();
    CFont* old = font ? dc.SelectObject(font) : nullptr;
    const int needed = dc.GetTextExtent(text).cy * 3 / 2;
    if (old) dc.SelectObject(old);
    return std::max(12, needed);
}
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
        const std::string text = app->m_strSpecialCarNum + ":";
        label->SetWindowText(text.c_str());
        label->MoveWindow(0, 20, 85, LabelHeight(*label, text));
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
    // Copies the edit text into m_strPlate first; the test below would otherwise judge the text
    // before this keystroke.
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

// Hiding instead of ending the dialog keeps the typed plate and the button states.
void CFindCarDlg::OnCancel() { ShowWindow(SW_HIDE); }

void CFindCarDlg::OnFindNext() {
    if (CMainFrame* frame = Frame()) frame->FindNextCarInTree();
}

void CFindCarDlg::OnFindPrev() {
    if (CMainFrame* frame = Frame()) frame->FindPrevCarInTree();
}
