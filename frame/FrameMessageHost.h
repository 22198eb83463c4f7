#pragma once
// The main frame as the message and command sockets see it.
#include "MessageHost.h"

class CMainFrame;

class CFrameMessageHost : public CMessageHost {
public:
    explicit CFrameMessageHost(CMainFrame* frame) : m_pFrame(frame) {}
    HWND GetMainWnd() override;
    CSocketManager* GetMessageLink() override;
    void AddSentMsgRecord(const std::string& record) override;
    void AddAntiTheftMessage(const std::string& text) override;

private:
    CMainFrame* m_pFrame;
};
