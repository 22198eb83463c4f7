#pragma once
// One remote anti-theft command (query the device, lock, unlock, cut fuel) to one
// vehicle: the 92-byte frame 0x0C, then the server's result, which goes to the
// anti-theft message centre. The server closes the connection when it is done; a
// socket made with delete-on-close then deletes itself. A result is reported only
// from the server's reply; a refused or missing reply is reported as such.
#include "CommandSocket.h"
#include "ReplyFrameReader.h"

#include <ctime>
#include <string>

class CAntiTheftSocket : public CCommandSocket {
public:
    static constexpr BYTE kQuery = 0x00;
    static constexpr BYTE kLock = 0x21;
    static constexpr BYTE kUnlock = 0x22;
    static constexpr BYTE kCutFuel = 0x23;

    explicit CAntiTheftSocket(BOOL deleteOnClose);
    ~CAntiTheftSocket() override;

    // Sends the command. FALSE when nothing could be sent (no main window, a plate
    // without vehicle ID, no connection, a frame cut short); the user has been told
    // and the socket is closed, and the caller still owns it.
    BOOL SendCommand(const std::string& plate, BYTE code);

    // "发送指令:上锁指令\r\n" and the like; empty for an unknown code.
    static std::string CommandText(BYTE code);
    // The message centre's text for a result.
    std::string ResultText(const std::string& result) const;
    // The result text of a complete reply; FALSE for codes other than 0x13 and 0x10.
    static BOOL ReplyResult(const CReplyFrameReader& reply, std::string& result);

protected:
    void OnReceive(int nErrorCode) override;
    void OnClose(int nErrorCode) override;
    void OnDeadline() override;
    // The error box; replaceable in tests.
    virtual void ShowError(const std::string& text);

private:
    void Report(const std::string& result);
    void Finish();

    BOOL m_bDeleteOnClose;
    std::string m_strPlate;
    BYTE m_byCode = 0;
    std::tm m_sendTime {};
    CReplyFrameReader m_reader;
    BOOL m_bAnswered = FALSE;
};
