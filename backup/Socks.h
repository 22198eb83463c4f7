#pragma once
// The client side of the SOCKS 4, SOCKS 4a and SOCKS 5 handshakes (SOCKS 5 as RFC
// 1928 has it, with RFC 1929's user name and password). Each request is built in one
// buffer and sent whole; answers are read through the connection's reader.
#include "SockReader.h"

#include <string>

enum SocksReplyKind {
    SOCKS_REPLY_V4 = 0,
    SOCKS_REPLY_V4A = 1,
    SOCKS_REPLY_V5_METHOD = 2,
    SOCKS_REPLY_V5_AUTH = 3,
    SOCKS_REPLY_V5 = 4,
};

constexpr BYTE SOCKS_CMD_CONNECT = 1;
constexpr BYTE SOCKS5_ATYP_IPV4 = 1;
constexpr BYTE SOCKS5_ATYP_NAME = 3;
constexpr BYTE SOCKS5_ATYP_IPV6 = 4;

struct SOCKS_REPLY {
    BYTE version = 0;
    BYTE status = 0;  // SOCKS 4 CD, SOCKS 5 METHOD, STATUS or REP
    WORD port = 0;    // SOCKS 4: the answer's port; SOCKS 5: the bound port
    DWORD address = 0;  // SOCKS 4: the answer's address (host byte order)
    BYTE reserved = 0;
    BYTE addressType = 0;
    std::string boundAddress;  // SOCKS 5: the bound address's bytes (or name)
};

// The request bytes, as they go on the wire (address in host byte order).
std::string BuildSocks4Request(BYTE command, WORD port, DWORD address, const std::string& userId);
std::string BuildSocks4aRequest(BYTE command, WORD port, const std::string& host, const std::string& userId);
std::string BuildSocks5Greeting(int methodCount, const BYTE* methods);
std::string BuildSocks5Auth(const std::string& user, const std::string& password);
// address: 4 bytes for type 1, the name for type 3 (its length byte is added), 16
// bytes for type 4. Empty when a name or a credential is longer than 255 bytes.
std::string BuildSocks5Request(BYTE command, BYTE addressType, const std::string& address, WORD port);

// Each sends its request; 0, or -1 when not all of it went out.
int Socks4Connect(SOCKHANDLE sock, BYTE command, WORD port, DWORD address, const std::string& userId,
                  DWORD timeoutMs);
int Socks4aConnect(SOCKHANDLE sock, BYTE command, WORD port, const std::string& host, const std::string& userId,
                   DWORD timeoutMs);
int Socks5Greeting(SOCKHANDLE sock, int methodCount, const BYTE* methods, DWORD timeoutMs);
int Socks5Auth(SOCKHANDLE sock, const std::string& user, const std::string& password, DWORD timeoutMs);
int Socks5Connect(SOCKHANDLE sock, BYTE command, BYTE addressType, const std::string& address, WORD port,
                  DWORD timeoutMs);

// Reads one answer of the kind; 0, or -1 when the stream ends inside it.
int SocksReadReply(CSockReader* reader, SocksReplyKind kind, SOCKS_REPLY& reply, DWORD timeoutMs);
// Whether the answer grants the request.
bool SocksCheckReply(const SOCKS_REPLY& reply, SocksReplyKind kind);
