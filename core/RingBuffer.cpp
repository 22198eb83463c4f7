#include "RingBuffer.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {
constexpr std::int32_t kDefaultSize = 65536;
constexpr std::int32_t kMinSize = 4096;
constexpr std::int32_t kMaxSize = 10485760;
}  // namespace

CRingBuffer::CRingBuffer() : m_nSize(kDefaultSize) { m_pBuffer = new (std::nothrow) BYTE[kDefaultSize + 1]; }

CRingBuffer::CRingBuffer(std::int32_t size) {
    m_nSize = (size < kMinSize || size > kMaxSize) ? kDefaultSize : size;
    // Left uncleared, as the default size is: only written bytes are ever read, and
    // a cleared array of the main link's 10 MB would be resident from the start.
    m_pBuffer = new (std::nothrow) BYTE[static_cast<std::size_t>(m_nSize) + 1];
}

CRingBuffer::~CRingBuffer() { Free(); }

void CRingBuffer::Free() {
    delete[] m_pBuffer;
    m_pBuffer = nullptr;
}

void CRingBuffer::Clear() { m_nReadPos.store(m_nWritePos.load(std::memory_order_acquire), std::memory_order_release); }

std::int32_t CRingBuffer::GetDataSize() const {
    std::int32_t w = m_nWritePos.load(std::memory_order_acquire);
    std::int32_t r = m_nReadPos.load(std::memory_order_acquire);
    return w >= r ? w - r : m_nSize + w - r;
}

std::int32_t CRingBuffer::GetFreeSize() const { return m_nSize - GetDataSize() - 1; }

// Copies in at most two runs (up to the end of the array, then from its start) and
// publishes the new index once: the reader sees all of the bytes or none of them,
// which is what publishing after every byte gives it too, only cheaper.
std::int32_t CRingBuffer::Write(const BYTE* source, unsigned int count) {
    if (!m_pBuffer || !source || count == 0) return 0;
    std::int32_t w = m_nWritePos.load(std::memory_order_relaxed);
    std::int32_t r = m_nReadPos.load(std::memory_order_acquire);
    std::int32_t used = w >= r ? w - r : m_nSize + w - r;
    std::int32_t room = m_nSize - used - 1;
    std::int32_t n = static_cast<std::int32_t>(std::min<unsigned int>(count, static_cast<unsigned int>(room)));
    if (n <= 0) return 0;
    std::int32_t first = std::min(n, m_nSize - w);
    std::memcpy(m_pBuffer + w, source, static_cast<std::size_t>(first));
    if (n > first) std::memcpy(m_pBuffer, source + first, static_cast<std::size_t>(n - first));
    std::int32_t next = w + n;
    if (next >= m_nSize) next -= m_nSize;
    m_nWritePos.store(next, std::memory_order_release);
    return n;
}

std::int32_t CRingBuffer::Read(BYTE* destination, unsigned int count) {
    if (!m_pBuffer || !destination || count == 0) return 0;
    std::int32_t r = m_nReadPos.load(std::memory_order_relaxed);
    std::int32_t w = m_nWritePos.load(std::memory_order_acquire);
    std::int32_t avail = w >= r ? w - r : m_nSize + w - r;
    std::int32_t n = static_cast<std::int32_t>(std::min<unsigned int>(count, static_cast<unsigned int>(avail)));
    if (n <= 0) return 0;
    std::int32_t first = std::min(n, m_nSize - r);
    std::memcpy(destination, m_pBuffer + r, static_cast<std::size_t>(first));
    if (n > first) std::memcpy(destination + first, m_pBuffer, static_cast<std::size_t>(n - first));
    std::int32_t next = r + n;
    if (next >= m_nSize) next -= m_nSize;
    m_nReadPos.store(next, std::memory_order_release);
    return n;
}
