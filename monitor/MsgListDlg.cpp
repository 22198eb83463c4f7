/*
 * Turns "#"-separated records into list rows and back, and ties the list to its log file. Records
 * can be added or loaded only once the dialog has created its list control, and the rows are saved
 * when the window is destroyed.
 */
#include "MsgListDlg.h"

#include "ListCtrl.h"
#include "MsgRecord.h"
#include "Time.h"

#include <ctime>

BEGIN_MESSAGE_MAP(CMsgListDlg, CDialog)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CMsgListDlg::CMsgListDlg(UINT templateId, UINT listId, std::vector<Column> columns, std::string logPath, CWnd* pParent)
    : CDialog(templateId, pParent), m_nListId(listId), m_columns(std::move(columns)), m_strLogPath(std::move(logPath)) {}

CMsgListDlg::~CMsgListDlg() = default;

CListCtrl* CMsgListDlg::GetList() const { return dynamic_cast<CListCtrl*>(GetDlgItem(static_cast<int>(m_nListId))); }

// PrepareList runs first because a derived list may replace the control, so GetList must look it
// up afterwards.
BOOL CMsgListDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    PrepareList();
    if (CListCtrl* list = GetList()) {
        list->SetExtendedStyle(list->GetExtendedStyle() | LVS_EX_FULLROWSELECT);
        for (std::size_t i = 0; i < m_columns.size(); ++i)
            list->InsertColumn(static_cast<int>(i), m_columns[i].title, LVCFMT_LEFT, m_columns[i].width);
    }
    return TRUE;
}

// Fields beyond the last column are dropped and missing ones stay blank. RowText writes every
// column, so with four columns "1#A" is saved as "1#A##".
int CMsgListDlg::AddRecord(const std::string& record) {
    CListCtrl* list = GetList();
    if (!list) return -1;
    const std::vector<std::string> fields = CMsgRecord::Split(record);
    const int row = list->InsertItem(list->GetItemCount(), fields.empty() ? "" : fields[0].c_str());
    if (row < 0) return -1;
    for (std::size_t i = 1; i < fields.size() && i < m_columns.size(); ++i)
        list->SetItemText(row, static_cast<int>(i), fields[i].c_str());
    return row;
}

std::string CMsgListDlg::RowText(int row) const {
    CListCtrl* list = GetList();
    std::vector<std::string> fields;
    for (std::size_t i = 0; i < m_columns.size(); ++i)
        fields.push_back(list ? list->GetItemText(row, static_cast<int>(i)) : std::string());
    return CMsgRecord::Join(fields);
}

void CMsgListDlg::LoadMsgLog() {
    for (const std::string& line : CMsgRecord::ReadLines(m_strLogPath)) AddRecord(line);
    OnRowsChanged();
}

// Column 3 holds the time that decides whether a row is kept. Without a list control it stops
// before writing, which leaves the old file as it is.
BOOL CMsgListDlg::SaveMsgLog() {
    CListCtrl* list = GetList();
    if (!list) return FALSE;
    const std::time_t now = CTime::GetCurrentTime().GetTime();
    std::tm today {};
    localtime_r(&now, &today);
    const int limit = CMsgRecord::KeepLimit(today);
    std::vector<std::string> lines;
    for (int row = 0; row < list->GetItemCount(); ++row) {
        if (!CMsgRecord::KeepFrom(list->GetItemText(row, 3), limit)) continue;
        lines.push_back(RowText(row));
    }
    return CMsgRecord::WriteLines(m_strLogPath, lines);
}

// Saves before the base class runs, while the list control still exists; m_bSaved keeps a second
// destroy from saving again.
void CMsgListDlg::OnDestroy() {
    if (!m_bSaved) {
        m_bSaved = TRUE;
        SaveMsgLog();
    }
    CDialog::OnDestroy();
}
