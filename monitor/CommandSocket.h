#pragma once
// The base of the short command connections to the monitoring server (text
// message, destination, anti-theft command): connecting with a bounded wait,
// sending a frame whole, and a reply deadline. A connection whose reply does not
// come in time is told so through OnDeadline, which the main frame's timer drives
// (CheckDeadlines), so a silent server never leaves a command waiting for good.
#include "EventSocket.h"
#include "WinMessages.h"

#include <string>
#include <vector>

class CCommandSocket : public CEventSocket {
public:
    CCommandSocket();
    ~CCommandSocket() override;

    // Makes the socket and connects it, serving the event loop meanwhile.
    BOOL ConnectToServer(const std::string& host, UINT port);
    // TRUE when every byte went out.
    BOOL SendWhole(const std::vector<BYTE>& frame);

    // Runs OnDeadline for every connection whose deadline has passed. Interface
    // thread; handlers may delete their socket.
    static void CheckDeadlines();
    // How long a connection waits for a reply, and for its connect (tests shorten them).
    static void SetTimeouts(DWORD replyMs, DWORD connectMs);
    static DWORD ReplyTimeout();
    static DWORD ConnectTimeout();

protected:
    void ArmDeadline(DWORD ms);
    void DisarmDeadline();
    virtual void OnDeadline() {}

private:
    long long m_deadline = 0;  // steady milliseconds; 0 none
};
