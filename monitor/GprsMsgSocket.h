#pragma once
// One text message to one or more vehicles. The server answers with a status frame
// per vehicle and ends with BA CB; each status becomes a record for the
// sent-messages list and a status line for the send dialog, which gets
// WM_GPRSMSG_STATUS per status and WM_GPRSMSG_SOCKET_DONE at the end (it then closes
// and deletes the socket). A connection that closes, answers something unreadable
// or stays silent ends the same way, with a status line that says so.
#include "CommandSocket.h"
#include "GprsReplyScanner.h"

#include <string>

class CWnd;

class CGprsMsgSocket : public CCommandSocket {
public:
    explicit CGprsMsgSocket(CWnd* owner);
    ~CGprsMsgSocket() override;

    BOOL IsConnected() const { return m_bConnected; }
    void SetConnected(BOOL connected) { m_bConnected = connected; }
    // Sends a built frame and starts waiting for the replies.
    BOOL SendFrame(const std::vector<BYTE>& frame);

    // The record and status line of one status reply; reply time as records carry it.
    static std::string BuildRecord(const std::string& plate, const std::string& text, const std::string& time,
                                   const std::string& status, const std::string& messageId);

    std::string m_strMsgText;
    std::string m_strPlate;
    std::string m_strStatusText;
    std::string m_strRecord;

protected:
    void OnReceive(int nErrorCode) override;
    void OnClose(int nErrorCode) override;
    void OnDeadline() override;

private:
    void HandleStatus(const CGprsReplyScanner::Event& e, const std::string& time);
    // Ends the exchange with a status line (no record); the owner deletes the socket.
    void EndWith(const std::string& status);
    void NotifyOwner(UINT message);

    HWND m_hOwner = nullptr;
    BOOL m_bConnected = FALSE;
    BOOL m_bDone = FALSE;
    CGprsReplyScanner m_scanner;
};
