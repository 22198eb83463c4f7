#pragma once
// A connection of the backup tool's socket layer to the loopback peer, which sends
// the current input and ends the stream: the readers see it as they see a server.
#include "Sock.h"
#include "SockReader.h"

#include "LoopbackReply.h"

#include <string>

class CFuzzConnection {
public:
    CFuzzConnection(CLoopbackReply& peer, int capacity) {
        m_socket = SockCreate();
        if (m_socket && SockConnectHost(m_socket, "127.0.0.1", peer.Port(), 2000) == 0)
            reader = SockReaderCreate(m_socket, capacity);
    }
    ~CFuzzConnection() {
        if (reader) SockClose(SockReaderFree(reader, FALSE), TRUE);
        else if (m_socket) SockClose(m_socket, TRUE);
    }
    CFuzzConnection(const CFuzzConnection&) = delete;
    CFuzzConnection& operator=(const CFuzzConnection&) = delete;
    CSockReader* reader = nullptr;

private:
    SOCKHANDLE m_socket = nullptr;
};

inline CLoopbackReply& FuzzPeer() {
    static CLoopbackReply& peer = *new CLoopbackReply;  // runs to the process's end
    SockStartup();
    return peer;
}
