#include "StreamSplitter.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
// A marker is looked for only where it and the 5 bytes after it are present, so a
// frame always starts with its whole 8-byte head.
constexpr std::size_t kMarkerSpan = 9;
constexpr std::size_t kHeadBytes = 8;
// The first place from i on where a marker stands with its span inside the n
// bytes, else n. Both markers have their fourth byte fixed (0x01, 'b'): only the
// places before such a byte are looked at, sixteen bytes at a time.
std::size_t NextMarker(const BYTE* b, std::size_t i, std::size_t n) {
    if (n < kMarkerSpan) return n;
    const std::size_t last = n - kMarkerSpan;
#if defined(__SSE2__)
    const __m128i one = _mm_set1_epi8(1), bee = _mm_set1_epi8('b');
    while (i + 16 <= last + 1) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i + 3));
        unsigned mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, one), _mm_cmpeq_epi8(v, bee))));
        while (mask != 0) {
            const std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(mask));
            if (CStreamSplitter::MarkerAt(b + at) != CStreamSplitter::Marker::None) return at;
            mask &= mask - 1;
        }
        i += 16;
    }
#endif
    for (; i <= last; ++i)
        if (CStreamSplitter::MarkerAt(b + i) != CStreamSplitter::Marker::None) return i;
    return n;
}

}  // namespace

void StreamFrameBytes::Reserve(std::size_t n, std::size_t kept) {
    if (n <= m_capacity) return;
    // Doubling from a size that holds most pictures of a small channel whole.
    std::size_t capacity = std::max<std::size_t>(m_capacity ? m_capacity : 16384, 16384);
    while (capacity < n) capacity *= 2;
    capacity = std::max(n, std::min(capacity, StreamFrame::kCapacity));
    std::unique_ptr<BYTE[]> bytes(new BYTE[capacity + kPadding]);
    if (kept) std::memcpy(bytes.get(), m_bytes.get(), kept);
    std::memset(bytes.get() + capacity, 0, kPadding);
    m_bytes = std::move(bytes);
    m_capacity = capacity;
}

CStreamSplitter::Marker CStreamSplitter::MarkerAt(const BYTE* b) {
    if (b[0] == 0 && b[1] == 0 && b[2] == 0 && b[3] == 1) return Marker::Video;
    if (b[1] >= '1' && b[1] <= '8' && b[2] == 'w' && b[3] == 'b') return Marker::Audio;
    return Marker::None;
}

std::size_t CStreamSplitter::Input(const BYTE* bytes, std::size_t length) {
    if (!bytes) return 0;
    std::size_t completed = 0;
    // The work buffer holds the carried bytes and at most the rest of its size.
    const std::size_t piece = kWorkBytes - kCarryBytes;
    for (std::size_t done = 0; done < length; done += piece)
        completed += Split(bytes + done, std::min(piece, length - done));
    return completed;
}

std::size_t CStreamSplitter::Split(const BYTE* chunk, std::size_t length) {
    std::size_t completed = 0;
    std::size_t n = 0;
    std::memcpy(m_work.data(), m_carry.data(), m_carryLength);
    n += m_carryLength;
    std::memcpy(m_work.data() + n, chunk, length);
    n += length;
    m_carryLength = 0;

    std::size_t pos = 0;
    for (std::size_t i = 0; i + kMarkerSpan <= n;) {
        i = NextMarker(m_work.data(), i, n);
        if (i + kMarkerSpan > n) break;
        if (HasOpenFrame()) {
            Append(&m_work[pos], i - pos);
            m_frames.back()->complete = true;
            m_completedCount = m_frames.size();
            ++completed;
        }
        std::unique_ptr<StreamFrame> frame;
        if (m_spare.empty()) {
            frame.reset(new StreamFrame);  // the data needs no clearing: length says what is stored
        } else {
            frame = std::move(m_spare.back());
            m_spare.pop_back();
        }
        frame->data.Reserve(kHeadBytes, 0);
        std::memcpy(frame->data.data(), &m_work[i], kHeadBytes);
        frame->length = kHeadBytes;
        frame->complete = false;
        frame->overflow = false;
        m_frames.push_back(std::move(frame));
        i += kHeadBytes;
        pos = i;
    }
    // The tail that may hold the start of a marker waits for the next chunk. Bytes
    // already stored in a frame are never carried, so none is stored twice.
    const std::size_t carryFrom = std::max(pos, n > kCarryBytes ? n - kCarryBytes : 0);
    if (HasOpenFrame()) Append(&m_work[pos], carryFrom - pos);
    m_carryLength = n - carryFrom;
    std::memcpy(m_carry.data(), &m_work[carryFrom], m_carryLength);
    return completed;
}

void CStreamSplitter::Append(const BYTE* bytes, std::size_t length) {
    StreamFrame& frame = *m_frames.back();
    if (length == 0 || frame.overflow) return;
    if (length > StreamFrame::kCapacity - frame.length) {
        frame.overflow = true;
        return;
    }
    frame.data.Reserve(frame.length + length, frame.length);
    std::memcpy(frame.data.data() + frame.length, bytes, length);
    frame.length += static_cast<std::uint32_t>(length);
}

std::unique_ptr<StreamFrame> CStreamSplitter::TakeFirst() {
    if (m_frames.size() < 2) return nullptr;
    auto frame = std::move(m_frames.front());
    m_frames.pop_front();
    return frame;
}

void CStreamSplitter::Recycle(std::unique_ptr<StreamFrame> frame) {
    constexpr std::size_t kMaxSpare = 16;
    if (frame && m_spare.size() < kMaxSpare) m_spare.push_back(std::move(frame));
}

void CStreamSplitter::Clear() {
    while (!m_frames.empty()) {
        Recycle(std::move(m_frames.front()));
        m_frames.pop_front();
    }
    m_carryLength = 0;
    m_completedCount = 0;
}
