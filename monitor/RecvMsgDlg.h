#pragma once
// "收到的信息" (dialog 265): the messages the drivers sent, kept in "MsgRecv.txt".
#include "MsgListDlg.h"

class CRecvMsgDlg : public CMsgListDlg {
public:
    explicit CRecvMsgDlg(CWnd* pParent = nullptr, std::string logPath = std::string());

protected:
    void OnCancel() override { ShowWindow(SW_HIDE); }
};
