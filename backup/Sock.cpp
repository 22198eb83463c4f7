/*
 * Puts a thin, uniform result convention over the platform's blocking sockets. Handles come from
 * SockCreate and end in SockClose, which also deletes them, so a handle must not be used
 * afterwards. Connecting by name goes through SockResolve first, then the same path as connecting
 * by address. The calls that connect, send or receive turn a null handle into -1 with WSAENOTSOCK
 * instead of dereferencing it.
 */
#include "Sock.h"

#include <new>

int SockStartup() { return 0; }

int SockGetLastError() { return net::GetLastError(); }

void SockSetLastError(int error) { net::SetLastError(error); }

SOCKHANDLE SockCreate() {
    SOCKHANDLE sock = new (std::nothrow) CBlockingSocket();
    if (!sock) SockSetLastError(WSAENOBUFS);
    return sock;
}

void SockClose(SOCKHANDLE sock, BOOL hard) {
    if (!sock) return;
    if (!hard && sock->IsOpen()) {
        sock->ShutdownSend();
        char drain[256];
        // The loop ends on the peer's close, an error or 4000 ms of silence. The limit applies to
        // each wait, so a peer that keeps sending keeps the caller here.
        while (sock->Receive(drain, sizeof(drain), 4000) > 0) {
        }
    }
    sock->Close();
    delete sock;
}

int SockConnect(SOCKHANDLE sock, DWORD address, int port, DWORD timeoutMs) {
    if (!sock) {
        SockSetLastError(WSAENOTSOCK);
        return -1;
    }
    return sock->Connect(address, port, timeoutMs) ? 0 : -1;
}

int SockSend(SOCKHANDLE sock, const void* data, int length, DWORD timeoutMs) {
    if (!sock) {
        SockSetLastError(WSAENOTSOCK);
        return -1;
    }
    const int n = sock->Send(data, length, timeoutMs);
    // A count of 0 also becomes -1, so callers have one failure value to test and SockSendAll
    // cannot spin without progress.
    return n > 0 ? n : -1;
}

int SockSendAll(SOCKHANDLE sock, const void* data, int length, DWORD timeoutMs) {
    const char* p = static_cast<const char*>(data);
    int sent = 0;
    while (sent < length) {
        const int n = SockSend(sock, p + sent, length - sent, timeoutMs);
        if (n <= 0) break;
        sent += n;
    }
    // On failure this is a partial count, not -1; callers compare it with length.
    return sent;
}

int SockRecv(SOCKHANDLE sock, void* buffer, int length, DWORD timeoutMs) {
    if (!sock) {
        SockSetLastError(WSAENOTSOCK);
        return -1;
    }
    const int n = sock->Receive(buffer, length, timeoutMs);
    return n > 0 ? n : -1;
}

DWORD SockResolve(const std::string& host) {
    DWORD address = 0;
    if (host.empty() || !net::ResolveHost(host.c_str(), &address)) {
        SockSetLastError(WSAHOST_NOT_FOUND);
        return SOCK_ADDR_NONE;
    }
    return address;
}

int SockConnectHost(SOCKHANDLE sock, const std::string& host, int port, DWORD timeoutMs) {
    const DWORD address = SockResolve(host);
    if (address == SOCK_ADDR_NONE) return -1;
    return SockConnect(sock, address, port, timeoutMs);
}
