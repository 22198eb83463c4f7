/*
 * Forwards each call to the main frame given at construction, which is not owned and must outlive
 * this object.
 */
#include "FrameMessageHost.h"

#include "MainFrame.h"

HWND CFrameMessageHost::GetMainWnd() { return m_pFrame->GetSafeHwnd(); }

CSocketManager* CFrameMessageHost::GetMessageLink() { return &m_pFrame->m_SocketManager; }

void CFrameMessageHost::AddSentMsgRecord(const std::string& record) { m_pFrame->AddSentMsgRecord(record); }

void CFrameMessageHost::AddAntiTheftMessage(const std::string& text) { m_pFrame->AddAntiTheftMessage(text); }
