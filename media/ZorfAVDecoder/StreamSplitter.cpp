#include "StreamSplitter.h"

#include <algorithm>
#include <cstring>

namespace {
// A marker is looked for only where it and the 5 bytes after it are present, so a
// frame always starts with its whole 8-byte head.
constexpr std::size_t kMarkerSpan = 9;
constexpr std::size_t kHeadBytes = 8;
}  // namespace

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
        if (MarkerAt(&m_work[i]) == Marker::None) {
            ++i;
            continue;
        }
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
