/*
 * Keeps the list of sent messages and finds the row of a message when its answer comes. Each row
 * gets a serial from m_ranks, and m_mapIdSerials maps a message id to the serials of its rows.
 * AddSentRecord extends both, OnDeleteRow shrinks them and OnRowsChanged rebuilds them from the
 * list, so that list, ranks and map stay in step. SetAnswered goes from id to serial to current
 * row.
 */
#include "SentMsgDlg.h"

#include "FixedColumnListCtrl.h"
#include "ListCtrl.h"
#include "MsgRecord.h"
#include "WinApp.h"

#include <cstdlib>

namespace {
constexpr UINT IDC_SENT_LIST = 1292;
constexpr UINT IDC_CLEAR = 1291;
constexpr UINT IDC_DELETE = 1293;
constexpr UINT IDC_FORWARD = 1294;
}  // namespace

BEGIN_MESSAGE_MAP(CSentMsgDlg, CMsgListDlg)
    ON_BN_CLICKED(IDC_CLEAR, OnClearAll)
    ON_BN_CLICKED(IDC_DELETE, OnDeleteRow)
    ON_BN_CLICKED(IDC_FORWARD, OnForward)
END_MESSAGE_MAP()

CSentMsgDlg::CSentMsgDlg(CWnd* pParent, std::string logPath)
    : CMsgListDlg(230, IDC_SENT_LIST,
                  {{"类型", 0}, {"车牌号", 80}, {"消息内容", 180}, {"时间", 140}, {"状态", 200}, {"应答", 200},
                   {"应答时间", 200}, {"消息ID", 0}},
                  logPath.empty() ? CMsgRecord::SentLogPath() : logPath, pParent) {}

CSentMsgDlg::~CSentMsgDlg() = default;

void CSentMsgDlg::PrepareList() {
    CWnd* old = GetDlgItem(IDC_SENT_LIST);
    if (!old) return;
    RECT rc {};
    old->GetWindowRect(&rc);
    ScreenToClient(&rc);
    const DWORD style = old->GetStyle();
    old->DestroyWindow();
    m_pList = std::make_unique<CFixedColumnListCtrl>();
    if (!m_pList->Create(style, rc, this, IDC_SENT_LIST)) {
        m_pList.reset();
        return;
    }
    m_pList->SetFixedColumn(0);
}

int CSentMsgDlg::AddSentRecord(const std::string& record) {
    const int row = AddRecord(record);
    if (row >= 0) {
        // Append numbers a row at the end, so this relies on AddRecord placing new rows last.
        const std::uint32_t serial = m_ranks.Append();
        const std::string id = GetList()->GetItemText(row, 7);
        // Rows without an id still take a serial, or the places of later rows would be off.
        if (!id.empty()) m_mapIdSerials[id].push_back(serial);
    }
    return row;
}

void CSentMsgDlg::OnRowsChanged() {
    m_mapIdSerials.clear();
    m_ranks.Clear();
    CListCtrl* list = GetList();
    if (!list) return;
    for (int row = 0; row < list->GetItemCount(); ++row) {
        const std::uint32_t serial = m_ranks.Append();
        const std::string id = list->GetItemText(row, 7);
        if (!id.empty()) m_mapIdSerials[id].push_back(serial);
    }
}

int CSentMsgDlg::RowOfMessage(const std::string& messageId) const {
    auto it = m_mapIdSerials.find(messageId);
    if (it == m_mapIdSerials.end() || it->second.empty()) return -1;
    // An id used by several rows stands for the one added last.
    return m_ranks.RowOf(it->second.back());
}

BOOL CSentMsgDlg::SetAnswered(const std::string& answer, const std::string& messageId) {
    if (messageId.empty()) return FALSE;
    const int row = RowOfMessage(messageId);
    CListCtrl* list = GetList();
    if (row < 0 || !list || row >= list->GetItemCount()) return FALSE;
    list->SetItemText(row, 5, "已应答");
    list->SetItemText(row, 6, CMsgRecord::Clean(answer).c_str());
    return TRUE;
}

void CSentMsgDlg::OnClearAll() {
    CListCtrl* list = GetList();
    if (!list || list->GetItemCount() == 0) return;
    if (MessageBox("确定要清空所有消息记录吗？", "提示", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    list->DeleteAllItems();
    // With the list empty this only clears the serials and the id map.
    OnRowsChanged();
}

void CSentMsgDlg::OnDeleteRow() {
    CListCtrl* list = GetList();
    if (!list || list->GetSelectedCount() != 1) return;
    const int row = list->GetSelectionMark();
    // SerialAt needs a row that m_ranks knows, so its count is checked as well as the list's.
    if (row < 0 || row >= list->GetItemCount() || row >= m_ranks.GetCount()) return;
    // Read now, because the text is gone once the row is deleted.
    const std::string id = list->GetItemText(row, 7);
    if (!list->DeleteItem(row)) return;
    // Later answers must find their rows where they now are.
    const std::uint32_t serial = m_ranks.SerialAt(row);
    // Of serials 0, 1 and 2, deleting row 1 removes serial 1; serial 2 then has one live serial
    // below it and so sits at row 1.
    m_ranks.Remove(serial);
    auto it = m_mapIdSerials.find(id);
    if (it != m_mapIdSerials.end()) {
        std::erase(it->second, serial);
        if (it->second.empty()) m_mapIdSerials.erase(it);
    }
}

void CSentMsgDlg::OnForward() {
    CListCtrl* list = GetList();
    if (!list || list->GetSelectedCount() != 1) return;
    const int row = list->GetSelectionMark();
    // An empty type column also gives 0 and is not forwarded.
    if (std::atoi(list->GetItemText(row, 0).c_str()) == 0) return;  // destinations are not forwarded
    if (m_onForward) m_onForward(list->GetItemText(row, 2));
}

void CSentMsgDlg::OnCancel() {
    // The window is only hidden, so rows and serials are kept for answers still to come.
    ShowWindow(SW_HIDE);
    if (m_onHide) m_onHide();
}
