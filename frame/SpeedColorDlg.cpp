/*
 * Edits the speed bands and their colours held in m_file. OnInitDialog loads the file and spreads
 * its rows over the edits and colour buttons; OnOK reads the edits, checks them, copies speeds and
 * colours back into m_file and saves, closing only when that worked. The confirm and cancel
 * buttons have ids of their own and are routed to OnOK and OnCancel.
 */
#include "SpeedColorDlg.h"

#include "ColorPickerButton.h"
#include "Log.h"

namespace {

constexpr UINT kEdits[5] = {1355, 1356, 1357, 1358, 1359};
constexpr UINT kButtons[6] = {1343, 1344, 1345, 1348, 1349, 1350};
constexpr UINT kConfirm = 1346;
constexpr UINT kCancel = 1347;

}  // namespace

BEGIN_MESSAGE_MAP(CSpeedColorDlg, CDialog)
    ON_BN_CLICKED(kConfirm, OnConfirm)
    ON_BN_CLICKED(kCancel, OnClose)
END_MESSAGE_MAP()

CSpeedColorDlg::CSpeedColorDlg(CWnd* pParent, std::string path) : CDialog(308, pParent), m_strPath(std::move(path)) {}

CSpeedColorDlg::~CSpeedColorDlg() = default;

void CSpeedColorDlg::ShowMessage(const std::string& text) { MessageBox(text.c_str(), nullptr, MB_OK); }

CWnd* CSpeedColorDlg::SpeedEdit(int row) { return row >= 1 && row <= 5 ? GetDlgItem(kEdits[row - 1]) : nullptr; }

CColorPickerButton* CSpeedColorDlg::ColorButton(int row) {
    // Rows count from 1, so row 6 is m_buttons[5], the default colour; a row outside 1 to 6 gives
    // null.
    return row >= 1 && row <= 6 ? m_buttons[static_cast<std::size_t>(row - 1)].get() : nullptr;
}

BOOL CSpeedColorDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    for (std::size_t i = 0; i < 6; ++i) {
        // Made even when the dialog lacks the control, because the loops here and in OnOK use
        // every button without a null check.
        m_buttons[i] = std::make_unique<CColorPickerButton>();
        if (CWnd* item = GetDlgItem(kButtons[i])) m_buttons[i]->SubclassWindow(item->m_hWnd);
    }
    // A failed load is only reported and the dialog stays open; OnOK then refuses to save through
    // IsLoaded.
    if (!m_file.Load(m_strPath)) {
        CLog::LogString(0, "CSpeedColorDlg::OnInitDialog 无法获取配置文件！");
        ShowMessage("无法获取配置文件！");
    }
    for (std::size_t i = 0; i < 5; ++i) {
        const CSpeedColorFile::Row& row = m_file.m_rows[i];
        m_strSpeeds[i] = row.speed;
        if (CWnd* edit = GetDlgItem(kEdits[i])) {
            edit->SetWindowText(row.speed.c_str());
            // A row the file has no element for would not be saved: it is not offered.
            edit->EnableWindow(row.present);
        }
        if (row.present) m_buttons[i]->SetColor(row.color);
        m_buttons[i]->EnableWindow(row.present);
    }
    if (m_file.m_hasDefault) m_buttons[5]->SetColor(m_file.m_clrDefault);
    m_buttons[5]->EnableWindow(m_file.m_hasDefault);
    return TRUE;
}

void CSpeedColorDlg::OnConfirm() { OnOK(); }
void CSpeedColorDlg::OnClose() { OnCancel(); }

void CSpeedColorDlg::OnOK() {
    for (std::size_t i = 0; i < 5; ++i) {
        std::string text;
        if (CWnd* edit = GetDlgItem(kEdits[i])) edit->GetWindowText(text);
        m_strSpeeds[i] = text;
    }
    // m_file is not touched until this check and the next have passed, so refused entries stay in
    // the edits and in m_strSpeeds only.
    if (!CSpeedColorFile::IsAscending(m_strSpeeds)) {
        ShowMessage("配置错误！\r\n请按速度从小到大的顺序设置！");
        return;
    }
    if (!m_file.IsLoaded()) {
        ShowMessage("无法获取配置文件！");
        return;
    }
    for (std::size_t i = 0; i < 5; ++i) {
        m_file.m_rows[i].speed = m_strSpeeds[i];
        m_file.m_rows[i].color = m_buttons[i]->GetColor();
    }
    m_file.m_clrDefault = m_buttons[5]->GetColor();
    // After a failed save the dialog stays open with the entries, so the user can confirm again.
    if (!m_file.Save()) {
        ShowMessage("无法保存配置文件: " + m_strPath);
        return;
    }
    EndDialog(IDOK);
}

void CSpeedColorDlg::OnCancel() { EndDialog(IDCANCEL); }
