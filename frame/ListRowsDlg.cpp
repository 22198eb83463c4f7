/*
 * Shows the application's row setting less one in an edit box and, on OK, stores the checked entry
 * plus one: a setting of 21 appears as 20 and goes back as 21.
 */
#include "ListRowsDlg.h"

#include "GbkText.h"
#include "OrvekApp.h"

#include <cerrno>
#include <cstdlib>

namespace {
constexpr UINT kRowsEdit = 1270;
// The limit is also written out in the message of OnOK; change both together.
constexpr int kMaxRows = 3000;
}  // namespace

CListRowsDlg::CListRowsDlg(CWnd* pParent) : CDialog(192, pParent) {}

void CListRowsDlg::ShowMessage(const std::string& text, const std::string& caption) {
    MessageBox(text.c_str(), caption.c_str(), MB_OK);
}

int CListRowsDlg::ParseRows(const std::string& text) {
    const std::string t = gbk::Trim(text);
    if (t.empty()) return 0;
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(t.c_str(), &end, 10);
    // The whole trimmed text must be a number: "12a" stops at the "a" and gives 0, as do 3001 and
    // a value that overflows long.
    if (errno != 0 || end == nullptr || *end != '\0' || n < 1 || n > kMaxRows) return 0;
    return static_cast<int>(n);
}

BOOL CListRowsDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    const COrvekApp* app = COrvekApp::GetApp();
    const int rows = app ? app->m_nRowCount - 1 : 0;
    SetDlgItemText(kRowsEdit, std::to_string(rows).c_str());
    return TRUE;
}

void CListRowsDlg::OnOK() {
    std::string text;
    GetDlgItemText(kRowsEdit, text);
    const int rows = ParseRows(text);
    if (rows == 0) {
        ShowMessage("请确认列表行数在1－3000范围内!", "设置列表行数");
        return;
    }
    if (COrvekApp* app = COrvekApp::GetApp()) app->m_nRowCount = rows + 1;
    EndDialog(IDOK);
}
