#pragma once
// Corvath's client socket layer: connect, send and receive with a time-out on every
// wait, name resolution and a per-thread last error, as plain functions on socket
// handles. A handle is a CBlockingSocket of the platform; null stands for no socket.
// Results keep the layer's meaning: counts, 0 for success, -1 for failure with the
// cause in SockGetLastError (WinSock numbers).
#include "BlockingSocket.h"
#include "NetAddress.h"
#include "WinTypes.h"

#include <string>

using SOCKHANDLE = CBlockingSocket*;
constexpr DWORD SOCK_ADDR_NONE = 0xFFFFFFFF;  // INADDR_NONE
constexpr int WSAVERNOTSUPPORTED = 10092;

// Nothing needs starting on this system; kept so the program's start reads as before.
int SockStartup();
int SockGetLastError();
void SockSetLastError(int error);

// A stream socket, not yet connected (the platform creates the descriptor on
// connect); null when memory runs out.
SOCKHANDLE SockCreate();
// hard: closed at once. Otherwise our side is shut down, what the peer still sends
// is read and dropped until a 4000 ms wait brings nothing, then the socket closes.
// The handle is freed either way.
void SockClose(SOCKHANDLE sock, BOOL hard);
// Connects to an IPv4 address (host byte order) and port. 0 or -1.
int SockConnect(SOCKHANDLE sock, DWORD address, int port, DWORD timeoutMs);
// One send call: bytes accepted, or -1 (a wait that expired is WSAETIMEDOUT).
int SockSend(SOCKHANDLE sock, const void* data, int length, DWORD timeoutMs);
// Sends until all bytes went out or a send fails; the bytes sent.
int SockSendAll(SOCKHANDLE sock, const void* data, int length, DWORD timeoutMs);
// Bytes received (at least 1), or -1: time-out, the peer's close, an error.
int SockRecv(SOCKHANDLE sock, void* buffer, int length, DWORD timeoutMs);
// A dotted IPv4 text as it stands, else the first address the name resolves to;
// host byte order, SOCK_ADDR_NONE when it does not resolve. Lookups run on the
// calling thread: the system's resolver is thread-safe here.
DWORD SockResolve(const std::string& host);
int SockConnectHost(SOCKHANDLE sock, const std::string& host, int port, DWORD timeoutMs);
