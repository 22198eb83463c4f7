#pragma once
// The byte queue between the thread that receives a link's bytes and the thread that
// parses them. No lock: exactly one thread writes and only it moves the write index;
// exactly one thread reads and only it moves the read index. Each index is published
// with a release store after the bytes it covers, and loaded with an acquire load,
// so the other side never sees an index ahead of its bytes.
#include "WinTypes.h"

#include <atomic>
#include <cstdint>

class CRingBuffer {
public:
    // 65536 usable positions, the array left uncleared.
    CRingBuffer();
    // A size below 4096 or above 10485760 becomes 65536, the array left uncleared. A
    // failed allocation leaves the buffer without storage: it then takes and gives
    // no bytes.
    explicit CRingBuffer(std::int32_t size);
    ~CRingBuffer();
    CRingBuffer(const CRingBuffer&) = delete;
    CRingBuffer& operator=(const CRingBuffer&) = delete;

    void Free();
    // Drops every unread byte. Only while no Read runs (the owner has stopped the reader).
    void Clear();
    std::int32_t GetDataSize() const;
    // One position always stays empty: a buffer of size N holds at most N - 1 bytes.
    std::int32_t GetFreeSize() const;
    // Appends as many bytes as fit; returns how many. Bytes that do not fit are not taken.
    std::int32_t Write(const BYTE* source, unsigned int count);
    // Removes up to count bytes in order; 0 when empty.
    std::int32_t Read(BYTE* destination, unsigned int count);

    std::int32_t GetSize() const { return m_nSize; }

private:
    std::atomic<std::int32_t> m_nWritePos {0};
    std::atomic<std::int32_t> m_nReadPos {0};
    std::int32_t m_nSize = 65536;
    BYTE* m_pBuffer = nullptr;
};
