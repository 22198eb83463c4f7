/*
 * Builds, sends and decodes the messages of a SOCKS proxy handshake. Builders return the raw bytes
 * as a string, the sending functions pass that string to SendMessageBytes, and SocksReadReply
 * fills a SOCKS_REPLY that SocksCheckReply then judges. The caller drives the order: SOCKS 4 and
 * 4a take one request and one answer, while SOCKS 5 takes a greeting, a user name and password
 * exchange if the proxy picks that method, and then the request. Answers must be read through the
 * reader that later serves the payload, since a refill may already have buffered bytes that follow
 * the answer.
 */
#include "Socks.h"

namespace {

// High byte first, whatever the machine's own order: port 1080 (0x0438) goes out as 04 38.
void PutPort(std::string& out, WORD port) {
    out += static_cast<char>(port >> 8);
    out += static_cast<char>(port & 0xFF);
}

void PutAddress(std::string& out, DWORD address) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((address >> shift) & 0xFF);
}

int SendMessageBytes(SOCKHANDLE sock, const std::string& message, DWORD timeoutMs) {
    // The SOCKS 5 builders return an empty string for arguments that do not fit the format. It is
    // caught here, so nothing reaches the proxy and the caller sees WSAEINVAL.
    if (message.empty()) {
        SockSetLastError(WSAEINVAL);
        return -1;
    }
    const int length = static_cast<int>(message.size());
    return SockSendAll(sock, message.data(), length, timeoutMs) == length ? 0 : -1;
}

// Reads n bytes; false when the stream ends first.
bool ReadBytes(CSockReader* reader, std::string& out, int n, DWORD timeoutMs) {
    out.clear();
    for (int i = 0; i < n; ++i) {
        const int c = SockReadByte(reader, timeoutMs);
        if (c == 256) {
            // An end of stream may leave no error behind; a cause is filled in so that the failure
            // does not read as error 0. An error already set is kept.
            if (SockGetLastError() == 0) SockSetLastError(WSAECONNABORTED);
            return false;
        }
        out += static_cast<char>(c);
    }
    return true;
}

}  // namespace

std::string BuildSocks4Request(BYTE command, WORD port, DWORD address, const std::string& userId) {
    std::string out;
    out += '\x04';
    out += static_cast<char>(command);
    PutPort(out, port);
    PutAddress(out, address);
    // The field ends at its first zero byte on the wire. Going through c_str() cuts the text
    // there, so a zero inside it cannot push stray bytes into what follows.
    out += userId.c_str();
    out += '\0';
    return out;
}

std::string BuildSocks4aRequest(BYTE command, WORD port, const std::string& host, const std::string& userId) {
    std::string out;
    out += '\x04';
    out += static_cast<char>(command);
    PutPort(out, port);
    PutAddress(out, 1);  // 0.0.0.1: the proxy resolves the name that follows
    out += userId.c_str();
    out += '\0';
    out += host.c_str();
    out += '\0';
    return out;
}

std::string BuildSocks5Greeting(int methodCount, const BYTE* methods) {
    // The count travels in one byte. A count of 0 is accepted, and methods is then not read.
    if (methodCount < 0 || methodCount > 255) return {};
    std::string out;
    out += '\x05';
    out += static_cast<char>(methodCount);
    for (int i = 0; i < methodCount; ++i) out += static_cast<char>(methods[i]);
    return out;
}

std::string BuildSocks5Auth(const std::string& user, const std::string& password) {
    // Each length must fit its single byte. A longer text is refused rather than cut, because a
    // wrapped length, such as 256 sent as 0, would make the proxy misread the rest.
    if (user.size() > 255 || password.size() > 255) return {};
    std::string out;
    // This exchange carries its own version number, 1, not the 5 of the messages around it.
    out += '\x01';
    out += static_cast<char>(user.size());
    out += user;
    out += static_cast<char>(password.size());
    out += password;
    return out;
}

std::string BuildSocks5Request(BYTE command, BYTE addressType, const std::string& address, WORD port) {
    std::string out;
    out += '\x05';
    out += static_cast<char>(command);
    out += '\0';
    out += static_cast<char>(addressType);
    switch (addressType) {
    case SOCKS5_ATYP_IPV4:
        if (address.size() != 4) return {};
        out += address;
        break;
    case SOCKS5_ATYP_NAME:
        if (address.empty() || address.size() > 255) return {};
        out += static_cast<char>(address.size());
        out += address;
        break;
    case SOCKS5_ATYP_IPV6:
        if (address.size() != 16) return {};
        out += address;
        break;
    default:
        break;
    }
    PutPort(out, port);
    return out;
}

int Socks4Connect(SOCKHANDLE sock, BYTE command, WORD port, DWORD address, const std::string& userId,
                  DWORD timeoutMs) {
    return SendMessageBytes(sock, BuildSocks4Request(command, port, address, userId), timeoutMs);
}

int Socks4aConnect(SOCKHANDLE sock, BYTE command, WORD port, const std::string& host, const std::string& userId,
                   DWORD timeoutMs) {
    return SendMessageBytes(sock, BuildSocks4aRequest(command, port, host, userId), timeoutMs);
}

int Socks5Greeting(SOCKHANDLE sock, int methodCount, const BYTE* methods, DWORD timeoutMs) {
    return SendMessageBytes(sock, BuildSocks5Greeting(methodCount, methods), timeoutMs);
}

int Socks5Auth(SOCKHANDLE sock, const std::string& user, const std::string& password, DWORD timeoutMs) {
    return SendMessageBytes(sock, BuildSocks5Auth(user, password), timeoutMs);
}

int Socks5Connect(SOCKHANDLE sock, BYTE command, BYTE addressType, const std::string& address, WORD port,
                  DWORD timeoutMs) {
    return SendMessageBytes(sock, BuildSocks5Request(command, addressType, address, port), timeoutMs);
}

int SocksReadReply(CSockReader* reader, SocksReplyKind kind, SOCKS_REPLY& reply, DWORD timeoutMs) {
    // Cleared first, so fields that this kind of answer does not carry read as zero or empty
    // instead of keeping an earlier answer's values.
    reply = SOCKS_REPLY{};
    std::string bytes;
    switch (kind) {
    case SOCKS_REPLY_V4:
    case SOCKS_REPLY_V4A:
        if (!ReadBytes(reader, bytes, 8, timeoutMs)) return -1;
        reply.version = static_cast<BYTE>(bytes[0]);
        reply.status = static_cast<BYTE>(bytes[1]);
        // The casts to BYTE come before the shift because char may be signed, and a byte such as
        // 0x90 would otherwise extend its sign over the high byte. 1F 90 gives 8080.
        reply.port = static_cast<WORD>((static_cast<BYTE>(bytes[2]) << 8) | static_cast<BYTE>(bytes[3]));
        reply.address = (static_cast<DWORD>(static_cast<BYTE>(bytes[4])) << 24) |
                        (static_cast<DWORD>(static_cast<BYTE>(bytes[5])) << 16) |
                        (static_cast<DWORD>(static_cast<BYTE>(bytes[6])) << 8) | static_cast<BYTE>(bytes[7]);
        return 0;
    case SOCKS_REPLY_V5_METHOD:
    case SOCKS_REPLY_V5_AUTH:
        if (!ReadBytes(reader, bytes, 2, timeoutMs)) return -1;
        reply.version = static_cast<BYTE>(bytes[0]);
        reply.status = static_cast<BYTE>(bytes[1]);
        return 0;
    case SOCKS_REPLY_V5: {
        if (!ReadBytes(reader, bytes, 4, timeoutMs)) return -1;
        reply.version = static_cast<BYTE>(bytes[0]);
        reply.status = static_cast<BYTE>(bytes[1]);
        reply.reserved = static_cast<BYTE>(bytes[2]);
        reply.addressType = static_cast<BYTE>(bytes[3]);
        // A refusal is still a successful read: 0 comes back and SocksCheckReply turns it down.
        // The address and port are left unread in the stream, so the connection cannot simply
        // carry on from here.
        if (reply.status != 0) return 0;
        int length = 0;
        if (reply.addressType == SOCKS5_ATYP_IPV4) length = 4;
        else if (reply.addressType == SOCKS5_ATYP_IPV6) length = 16;
        else if (reply.addressType == SOCKS5_ATYP_NAME) {
            // A name comes with its length in front, one byte, so it has at most 255 bytes;
            // boundAddress receives the name without that byte.
            const int c = SockReadByte(reader, timeoutMs);
            if (c == 256) return -1;
            length = c;
        }
        if (!ReadBytes(reader, reply.boundAddress, length, timeoutMs)) return -1;
        if (!ReadBytes(reader, bytes, 2, timeoutMs)) return -1;
        reply.port = static_cast<WORD>((static_cast<BYTE>(bytes[0]) << 8) | static_cast<BYTE>(bytes[1]));
        return 0;
    }
    }
    return -1;
}

bool SocksCheckReply(const SOCKS_REPLY& reply, SocksReplyKind kind) {
    switch (kind) {
    case SOCKS_REPLY_V4:
    case SOCKS_REPLY_V4A:
        return reply.status == 90;
    case SOCKS_REPLY_V5_METHOD:
        // For this kind the status is the number of the chosen method. Passing means only that it
        // is 0 to 3; the caller must look at reply.status to learn whether a login has to follow.
        // The answer 0xFF, no acceptable method, fails.
        return reply.status <= 3;
    case SOCKS_REPLY_V5_AUTH:
    case SOCKS_REPLY_V5:
        return reply.status == 0;
    }
    return false;
}
