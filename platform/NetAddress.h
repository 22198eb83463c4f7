#pragma once
// Host and service names as the original's socket code resolved them, and the
// WinSock error numbers the suite's code compares against. System errors are mapped
// onto these numbers, so a test such as "== WSAECONNRESET" keeps its meaning.
#include "WinTypes.h"

#include <string>
#include <string_view>

using SOCKET = int;
constexpr SOCKET INVALID_SOCKET = -1;
constexpr int SOCKET_ERROR = -1;

constexpr int WSAEINTR = 10004;
constexpr int WSAEACCES = 10013;
constexpr int WSAEFAULT = 10014;
constexpr int WSAEINVAL = 10022;
constexpr int WSAEMFILE = 10024;
constexpr int WSAEWOULDBLOCK = 10035;
constexpr int WSAEINPROGRESS = 10036;
constexpr int WSAEALREADY = 10037;
constexpr int WSAENOTSOCK = 10038;
constexpr int WSAEADDRINUSE = 10048;
constexpr int WSAEADDRNOTAVAIL = 10049;
constexpr int WSAENETDOWN = 10050;
constexpr int WSAENETUNREACH = 10051;
constexpr int WSAENETRESET = 10052;
constexpr int WSAECONNABORTED = 10053;
constexpr int WSAECONNRESET = 10054;
constexpr int WSAENOBUFS = 10055;
constexpr int WSAEISCONN = 10056;
constexpr int WSAENOTCONN = 10057;
constexpr int WSAESHUTDOWN = 10058;
constexpr int WSAETIMEDOUT = 10060;
constexpr int WSAECONNREFUSED = 10061;
constexpr int WSAEHOSTUNREACH = 10065;
// recv saw the peer's orderly close.
constexpr int WSAEDISCON = 10101;
constexpr int WSAHOST_NOT_FOUND = 11001;

namespace net {

// The IPv4 address of a host, in host byte order. A null or empty host means this
// machine's own name; dotted text is taken as it stands ("255.255.255.255" too);
// anything else is looked up by name and the first IPv4 address is used. FALSE when
// the name does not resolve.
BOOL ResolveHost(const char* host, DWORD* address);

// The port of a service text: text starting with a decimal digit is a number;
// anything else is looked up as a TCP service name. 0 when not found or out of range.
int ResolvePort(std::string_view service);

// "a.b.c.d" of an address in host byte order.
std::string AddressToText(DWORD address);

// The WinSock number for a system error number (errno); unknown ones pass as they are.
int ErrorFromErrno(int err);

// The last socket error of the calling thread, as WSAGetLastError keeps it; shared
// by CBlockingSocket and CEventSocket.
int GetLastError();
void SetLastError(int error);

}  // namespace net
