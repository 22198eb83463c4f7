#pragma once
// The socket of a stand-in control that speaks the video wire protocol: every
// notification goes straight to its owner (SocketConnected, SocketReadable,
// SocketClosed), on the user-interface thread.
#include "EventSocket.h"

#include <string>

template <class Owner>
class CWireSocketOf : public CEventSocket {
public:
    explicit CWireSocketOf(Owner* owner) : m_owner(owner) {}
    void OnConnect(int nErrorCode) override { m_owner->SocketConnected(this, nErrorCode); }
    void OnReceive(int) override { m_owner->SocketReadable(this); }
    void OnClose(int) override { m_owner->SocketClosed(this); }

    // Appends to buffer whatever has come.
    void ReceiveAll(std::string& buffer) {
        char chunk[65536];
        for (;;) {
            const int n = Receive(chunk, sizeof chunk);
            if (n <= 0) return;
            buffer.append(chunk, static_cast<std::size_t>(n));
        }
    }

private:
    Owner* m_owner;
};
