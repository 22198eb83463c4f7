/*
 * Buffers a connection's input in a ring, so that protocol code can read single bytes, lines or
 * blocks from bulk receives. The read functions call Refill only when the ring is empty; it
 * advances the write position and the count, and they advance the read position and lower the
 * count. Bytes received beyond the current request stay in the ring, so everything read from a
 * connection has to go through the same reader.
 */
#include "SockReader.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Receives at most the room left in the ring, straight into it at the write
// position; where the free space wraps, this call fills up to the ring's end and the
// next one goes on from its start. The bytes received, or -1.
int Refill(CSockReader* reader, DWORD timeoutMs) {
    const int room = reader->m_nCapacity - reader->m_nCount;
    if (room <= 0) return 0;
    // With capacity 10, write position 8 and 4 bytes buffered, the room is 6 but the run is 2; the
    // position then wraps to 0 for the next call.
    const int run = std::min(room, reader->m_nCapacity - reader->m_nWritePos);
    const int n = SockRecv(reader->m_socket, reader->m_data.data() + reader->m_nWritePos, run, timeoutMs);
    if (n <= 0) return -1;
    reader->m_nWritePos = (reader->m_nWritePos + n) % reader->m_nCapacity;
    reader->m_nCount += n;
    return n;
}

}  // namespace

CSockReader* SockReaderCreate(SOCKHANDLE sock, int capacity) {
    if (!sock || capacity < 1) return nullptr;
    CSockReader* reader = new (std::nothrow) CSockReader();
    if (!reader) return nullptr;
    try {
        // The vector reports lack of memory by throwing, which is turned into the same null result
        // as a failed new.
        reader->m_data.assign(static_cast<std::size_t>(capacity), 0);
    } catch (const std::bad_alloc&) {
        delete reader;
        return nullptr;
    }
    reader->m_socket = sock;
    reader->m_nCapacity = capacity;
    return reader;
}

SOCKHANDLE SockReaderFree(CSockReader* reader, BOOL closeSocket) {
    if (!reader) return nullptr;
    SOCKHANDLE sock = reader->m_socket;
    // Bytes still buffered are lost here, even when the socket itself is handed back.
    delete reader;
    if (closeSocket) {
        SockClose(sock, FALSE);
        return nullptr;
    }
    return sock;
}

int SockReadByte(CSockReader* reader, DWORD timeoutMs) {
    if (!reader) return 256;
    if (reader->m_nCount == 0 && Refill(reader, timeoutMs) <= 0) return 256;
    // The ring holds unsigned bytes, so 0xFF is returned as 255 and stays distinct from the end
    // mark 256.
    const int c = reader->m_data[static_cast<std::size_t>(reader->m_nReadPos)];
    reader->m_nReadPos = (reader->m_nReadPos + 1) % reader->m_nCapacity;
    --reader->m_nCount;
    return c;
}

int SockReadLine(CSockReader* reader, char* buffer, int size, int& completion, DWORD timeoutMs) {
    completion = 1;
    if (size <= 1) {
        if (buffer && size == 1) buffer[0] = '\0';
        return 0;
    }
    int stored = 0;
    while (stored < size - 1) {
        const int c = SockReadByte(reader, timeoutMs);
        if (c == 256) {
            // The part of the line read so far stays in buffer, terminated, although the call
            // reports failure.
            buffer[stored] = '\0';
            completion = -1;
            return -1;
        }
        if (c == '\n') {
            if (stored > 0 && buffer[stored - 1] == '\r') --stored;
            buffer[stored] = '\0';
            completion = 0;
            return 0;
        }
        buffer[stored++] = static_cast<char>(c);
    }
    buffer[stored] = '\0';
    return 0;
}

int SockReadBlock(CSockReader* reader, void* buffer, int size, DWORD timeoutMs) {
    if (!reader || size <= 0) return 0;
    if (reader->m_nCount == 0 && Refill(reader, timeoutMs) <= 0) return 0;
    const int n = std::min(size, reader->m_nCount);
    // A block may span the ring's end. With capacity 10, read position 8, 5 bytes buffered and
    // size 4, two bytes come from position 8 and two from position 0, leaving the position at 2
    // and one byte buffered. Without a wrap the second copy has length 0.
    const int firstRun = std::min(n, reader->m_nCapacity - reader->m_nReadPos);
    unsigned char* out = static_cast<unsigned char*>(buffer);
    std::memcpy(out, reader->m_data.data() + reader->m_nReadPos, static_cast<std::size_t>(firstRun));
    std::memcpy(out + firstRun, reader->m_data.data(), static_cast<std::size_t>(n - firstRun));
    reader->m_nReadPos = (reader->m_nReadPos + n) % reader->m_nCapacity;
    reader->m_nCount -= n;
    return n;
}
