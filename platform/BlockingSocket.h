#pragma once
// A TCP stream socket for links that own their threads: every wait has a time-out,
// and another thread can end any wait at once with Shutdown (or Close).
//
// Results keep the original's meaning (bytes, 0, SOCKET_ERROR) while GetLastError
// tells the 0s apart:
//   Receive  > 0 bytes read
//            0   WSAETIMEDOUT nothing arrived in time
//                WSAEDISCON   the peer closed the connection in order
//                WSAESHUTDOWN Shutdown or Close from this side ended the wait
//                WSAEINVAL    null buffer or size 0
//            -1  WSAECONNRESET the peer reset the connection; other numbers: errors
//   Send     > 0 bytes accepted by one send call (may be fewer than asked)
//            0   WSAETIMEDOUT not writable in time; WSAESHUTDOWN; WSAEINVAL
//            -1  the error (WSAESHUTDOWN after ShutdownSend)
// GetLastError is kept per thread, as WinSock keeps it, so the receiving thread and
// a sending thread never see each other's numbers.
//
// Threads: one thread receives, another may send at the same time; Shutdown and
// Close may come from any thread. Close waits until no other thread is inside a
// call on this socket before it gives the descriptor back to the system, so a
// receiving thread never reads from a number that already names another file.
#include "NetAddress.h"
#include "WinTypes.h"

#include <memory>
#include <string>
#include <string_view>

class CBlockingSocket {
public:
    CBlockingSocket();
    ~CBlockingSocket();
    CBlockingSocket(const CBlockingSocket&) = delete;
    CBlockingSocket& operator=(const CBlockingSocket&) = delete;

    // Creates a stream socket and connects it to host:service (see net::ResolveHost
    // and net::ResolvePort), waiting at most timeoutMs (INFINITE: the system's own
    // limit). The local port is chosen by the system. FALSE when the socket is
    // already open or the connect fails; the new socket is then closed again. A
    // socket that was shut down is closed first.
    BOOL Connect(const char* host, std::string_view service, DWORD timeoutMs = INFINITE);
    // The same with an address in host byte order.
    BOOL Connect(DWORD address, int port, DWORD timeoutMs = INFINITE);

    BOOL IsOpen() const;
    SOCKET GetSocket() const;

    int Receive(void* buffer, int size, DWORD timeoutMs);
    int Send(const void* data, int length, DWORD timeoutMs);
    // Sends everything, as many send calls as it takes, within timeoutMs in all.
    // FALSE when not all of it went out.
    BOOL SendAll(const void* data, int length, DWORD timeoutMs);

    // Ends our direction only (the peer sees an orderly close) while the reply can
    // still be read: the graceful close of a client that drains what is left.
    BOOL ShutdownSend();
    // Any thread: shuts the connection down in both directions and wakes every wait
    // on it, a connect in progress too. The socket stays allocated until Close.
    void Shutdown();
    // Shutdown, then gives the socket back; the handle becomes INVALID_SOCKET.
    void Close();

    // The peer's address as dotted text and its port.
    BOOL GetPeerName(std::string& address, UINT& port) const;
    // The peer's address in the 16-byte socket-address layout (family, port and
    // address in network order, 8 zero bytes).
    BOOL GetPeerName(void* sockaddr16) const;

    static int GetLastError();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
