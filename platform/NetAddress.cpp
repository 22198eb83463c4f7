/*
 * Turns host and service texts into IPv4 addresses and ports through the system resolver,
 * addresses back into dotted text, and errno values into WinSock numbers. Addresses are passed in
 * and out in host byte order, so ntohl and htonl stand right where the system structures are read
 * or filled. The last error is a separate value per thread: the resolving and mapping functions do
 * not set it, so a caller that wants it kept calls SetLastError.
 */
#include "NetAddress.h"

#include "Log.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

#include <climits>

namespace net {

namespace {
thread_local int t_lastError = 0;
}

int GetLastError() { return t_lastError; }

void SetLastError(int error) { t_lastError = error; }

BOOL ResolveHost(const char* host, DWORD* address) {
    if (!address) return FALSE;
    std::string name;
    if (host && *host) {
        name = host;
    } else {
        // The array is zeroed and gethostname is told one byte less than its size, so the name
        // stays terminated even when it is cut.
        char local[HOST_NAME_MAX + 1] = {};
        if (gethostname(local, sizeof(local) - 1) != 0) {
            CLog::LogString(0, "net::ResolveHost gethostname failed");
            return FALSE;
        }
        name = local;
    }
    in_addr direct{};
    // inet_aton takes the same dotted forms as the original's inet_addr, and unlike
    // inet_addr it can tell "255.255.255.255" from a failure.
    if (inet_aton(name.c_str(), &direct)) {
        *address = ntohl(direct.s_addr);
        return TRUE;
    }
    addrinfo hints{};
    // Asking for IPv4 only is what makes the cast of ai_addr to sockaddr_in below valid.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    int rc = getaddrinfo(name.c_str(), nullptr, &hints, &result);
    if (rc != 0 || !result) {
        CLog::LogFormat(0, "net::ResolveHost cannot resolve %s: %s", name.c_str(), gai_strerror(rc));
        return FALSE;
    }
    *address = ntohl(reinterpret_cast<const sockaddr_in*>(result->ai_addr)->sin_addr.s_addr);
    freeaddrinfo(result);
    return TRUE;
}

int ResolvePort(std::string_view service) {
    if (service.empty()) return 0;
    std::string text(service);
    if (text[0] >= '0' && text[0] <= '9') {
        // Parsing stops at the first character that is no digit, so "80/tcp" gives 80; "70000" is
        // out of range and gives 0.
        long port = std::strtol(text.c_str(), nullptr, 10);
        if (port < 0 || port > 65535) {
            CLog::LogFormat(0, "net::ResolvePort %s is no port number", text.c_str());
            return 0;
        }
        return static_cast<int>(port);
    }
    servent entry{};
    servent* found = nullptr;
    char buffer[1024];
    // The _r form writes into the buffers given here and not into shared static storage, so
    // threads can look up names at the same time.
    if (getservbyname_r(text.c_str(), "tcp", &entry, buffer, sizeof(buffer), &found) != 0 || !found) return 0;
    return ntohs(static_cast<uint16_t>(found->s_port));
}

std::string AddressToText(DWORD address) {
    in_addr a{};
    a.s_addr = htonl(address);
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a, text, sizeof(text));
    return text;
}

int ErrorFromErrno(int err) {
    switch (err) {
    case 0: return 0;
    case EINTR: return WSAEINTR;
    case EACCES: return WSAEACCES;
    case EFAULT: return WSAEFAULT;
    case EINVAL: return WSAEINVAL;
    case EMFILE: case ENFILE: return WSAEMFILE;
    // On Linux EWOULDBLOCK has the same value as EAGAIN, so a label of its own would be a
    // duplicate case.
    case EAGAIN: return WSAEWOULDBLOCK;
    case EINPROGRESS: return WSAEINPROGRESS;
    case EALREADY: return WSAEALREADY;
    case EBADF: case ENOTSOCK: return WSAENOTSOCK;
    case EADDRINUSE: return WSAEADDRINUSE;
    case EADDRNOTAVAIL: return WSAEADDRNOTAVAIL;
    case ENETDOWN: return WSAENETDOWN;
    case ENETUNREACH: return WSAENETUNREACH;
    case ENETRESET: return WSAENETRESET;
    case ECONNABORTED: return WSAECONNABORTED;
    // A send into a connection the peer has reset fails with EPIPE here and with
    // WSAECONNRESET on the original.
    case ECONNRESET: case EPIPE: return WSAECONNRESET;
    case ENOBUFS: case ENOMEM: return WSAENOBUFS;
    case EISCONN: return WSAEISCONN;
    case ENOTCONN: return WSAENOTCONN;
    case ESHUTDOWN: return WSAESHUTDOWN;
    case ETIMEDOUT: return WSAETIMEDOUT;
    case ECONNREFUSED: return WSAECONNREFUSED;
    case EHOSTUNREACH: case EHOSTDOWN: return WSAEHOSTUNREACH;
    default: return err;
    }
}

}  // namespace net
