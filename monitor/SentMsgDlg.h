#pragma once
// "已发消息" (dialog 230): the text messages and destinations sent, their status,
// and the driver's answer when one comes, kept in "MsgLog.txt". A row is found
// again by its message ID (eighth field) when the answer arrives.
#include "MsgListDlg.h"
#include "RowRanks.h"

#include <functional>
#include <memory>
#include <map>
#include <string>
#include <vector>

class CFixedColumnListCtrl;

class CSentMsgDlg : public CMsgListDlg {
public:
    explicit CSentMsgDlg(CWnd* pParent = nullptr, std::string logPath = std::string());
    ~CSentMsgDlg() override;

    int AddSentRecord(const std::string& record);
    // Marks the row of the message ID "已应答" with the answer's time; FALSE when no
    // row carries that ID.
    BOOL SetAnswered(const std::string& answer, const std::string& messageId);
    int RowOfMessage(const std::string& messageId) const;

    // 转发: the frame opens the send dialog with the row's text; 退出: the frame's
    // shown flag is cleared.
    std::function<void(const std::string& text)> m_onForward;
    std::function<void()> m_onHide;

protected:
    void PrepareList() override;
    void OnRowsChanged() override;
    void OnCancel() override;
    afx_msg void OnClearAll();
    afx_msg void OnDeleteRow();
    afx_msg void OnForward();
    DECLARE_MESSAGE_MAP()

private:
    // The hidden type column cannot be dragged open.
    std::unique_ptr<CFixedColumnListCtrl> m_pList;
    // Message ID -> the serials of its rows in m_ranks (oldest first; the newest
    // one takes the answer). Rows are added at the end and deleted anywhere, so a
    // row's place is its rank among the serials still there: deleting a row
    // renumbers nothing.
    std::map<std::string, std::vector<std::uint32_t>> m_mapIdSerials;
    CRowRanks m_ranks;
};
