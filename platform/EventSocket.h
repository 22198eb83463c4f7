#pragma once
// A stream socket whose notifications (connected, data to read, room to write,
// closed) arrive as calls of its virtual On... operations on the thread that created
// it, from that thread's event loop: the user-interface thread for the login,
// request, message and command sockets. Subclasses override the notifications they
// need, as with the class library's asynchronous sockets.
//
// The socket never blocks the thread: Receive and Send return SOCKET_ERROR with
// GetLastError() == WSAEWOULDBLOCK when they would have to wait; OnReceive and OnSend
// follow when they can go on. As on the original, OnReceive comes again only after
// Receive was called, so a handler that reads nothing hears nothing more.
// OnClose(0) reports the peer's orderly close, OnClose(WSAECONNRESET) a reset; what
// arrived before the close is offered through OnReceive first.
//
// A handler may Close the socket or delete it (a socket that deletes itself on close).
// Every operation must come from the creating thread.
#include "NetAddress.h"
#include "WinTypes.h"

#include <memory>
#include <string>

class CEventSocket {
public:
    CEventSocket();
    virtual ~CEventSocket();
    CEventSocket(const CEventSocket&) = delete;
    CEventSocket& operator=(const CEventSocket&) = delete;

    // Makes the socket; the calling thread, which must run an event loop, receives the
    // notifications. The local port is chosen by the system. FALSE when the socket
    // already exists or the thread has no event loop.
    BOOL Create();
    // Starts connecting. TRUE when connected at once; otherwise FALSE with
    // GetLastError() == WSAEWOULDBLOCK while the connect goes on (OnConnect tells
    // the outcome), or another error when it failed at once. A failed connect leaves
    // the socket closed: Create again before the next try.
    BOOL Connect(const char* host, UINT port);
    // Connects and waits at most timeoutMs for the outcome while the thread's event
    // loop keeps running: timers, window messages and other sockets' notifications
    // are served meanwhile, so the caller must expect to be re-entered (and even
    // closed or deleted, in which case FALSE is returned). OnConnect is not called.
    BOOL ConnectAndWait(const char* host, UINT port, DWORD timeoutMs);

    int Receive(void* buffer, int size);
    int Send(const void* data, int length);
    void Close();

    BOOL IsOpen() const;
    BOOL IsConnected() const;
    SOCKET GetSocket() const;
    BOOL GetPeerName(std::string& address, UINT& port) const;

    static int GetLastError();

protected:
    // nErrorCode is 0 on success, else a WinSock error number.
    virtual void OnConnect(int nErrorCode);
    virtual void OnReceive(int nErrorCode);
    virtual void OnSend(int nErrorCode);
    virtual void OnClose(int nErrorCode);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
