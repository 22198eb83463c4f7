#pragma once
// The receive buffer of one connection: a ring the socket is read into in bulk, from
// which bytes, lines and blocks are handed out without further system calls.
#include "Sock.h"

#include <vector>

class CSockReader {
public:
    SOCKHANDLE m_socket = nullptr;
    int m_nCapacity = 0;
    std::vector<unsigned char> m_data;
    int m_nCount = 0;     // bytes buffered and not yet read
    int m_nReadPos = 0;   // both wrap to 0 at the capacity
    int m_nWritePos = 0;
};

// A zeroed reader over the socket; null for no socket, a capacity below 1, or no memory.
CSockReader* SockReaderCreate(SOCKHANDLE sock, int capacity);
// Frees the reader. With closeSocket the socket is closed gracefully and null comes
// back; otherwise the socket is handed back to the caller.
SOCKHANDLE SockReaderFree(CSockReader* reader, BOOL closeSocket);
// The next byte (0..255); 256 when the ring is empty and a refill brings nothing.
int SockReadByte(CSockReader* reader, DWORD timeoutMs);
// Reads up to a line feed into buffer (size bytes with the ending zero). The line
// feed and a carriage return just before it are dropped and completion becomes 0;
// a line longer than size - 1 comes back cut with completion 1, its rest with the
// next call. 0, or -1 (completion -1) when the stream ends before a line feed.
int SockReadLine(CSockReader* reader, char* buffer, int size, int& completion, DWORD timeoutMs);
// Refills once when the ring is empty (0 when that brings nothing), then hands out
// what is buffered, at most size bytes.
int SockReadBlock(CSockReader* reader, void* buffer, int size, DWORD timeoutMs);
