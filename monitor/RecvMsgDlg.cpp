/*
 * Sets up four list columns and takes CMsgRecord's path when logPath is empty.
 */
#include "RecvMsgDlg.h"

#include "MsgRecord.h"

CRecvMsgDlg::CRecvMsgDlg(CWnd* pParent, std::string logPath)
    : CMsgListDlg(265, 1341, {{"类型", 0}, {"车牌号", 80}, {"消息内容", 180}, {"时间", 140}},
                  logPath.empty() ? CMsgRecord::RecvLogPath() : logPath, pParent) {}
