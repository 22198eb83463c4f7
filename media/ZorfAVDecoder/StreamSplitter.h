#pragma once
// Cuts the device stream into frames at its markers: a video unit starts at
// 00 00 00 01, an audio frame at any byte followed by "1".."8", "w", "b". A frame
// runs from its marker to the next one. Chunks arrive in any size, so the tail of a
// chunk that may hold the start of a marker is carried over to the next one.
#include "WinTypes.h"

#include <array>
#include <cstddef>
#include <deque>
#include <memory>
#include <vector>

// The bytes of a frame: room for what is stored, grown as pieces come (up to the
// record's capacity) and kept when the record is used again, so a backlog of
// frames takes the memory of their bytes, not of the largest frame each. The
// decoder may read a few bytes past a unit's end: there is always room for them.
class StreamFrameBytes {
public:
    static constexpr std::size_t kPadding = 64;
    BYTE* data() { return m_bytes.get(); }
    const BYTE* data() const { return m_bytes.get(); }
    BYTE& operator[](std::size_t i) { return m_bytes[i]; }
    const BYTE& operator[](std::size_t i) const { return m_bytes[i]; }
    std::size_t capacity() const { return m_capacity; }
    // Room for n bytes, the first kept of them already stored.
    void Reserve(std::size_t n, std::size_t kept);

private:
    std::unique_ptr<BYTE[]> m_bytes;
    std::size_t m_capacity = 0;
};

struct StreamFrame {
    static constexpr std::size_t kCapacity = 131072;
    std::uint32_t length = 0;
    bool complete = false;
    // Set once a piece did not fit: later pieces are dropped too, so a frame that
    // outgrew its record is cut short rather than stitched from pieces with gaps.
    bool overflow = false;
    StreamFrameBytes data;
};

class CStreamSplitter {
public:
    static constexpr std::size_t kWorkBytes = 65536;
    static constexpr std::size_t kCarryBytes = 8;

    enum class Marker { None, Video, Audio };
    // The marker at b[0..3], given at least 4 bytes.
    static Marker MarkerAt(const BYTE* b);

    // Splits a chunk of any size; the number of frames it completed.
    std::size_t Input(const BYTE* bytes, std::size_t length);
    // The first frame, once another one follows it (only the last can still grow).
    std::unique_ptr<StreamFrame> TakeFirst();
    // The frame TakeFirst would give next (it may still grow), or null.
    const StreamFrame* First() const { return m_frames.empty() ? nullptr : m_frames.front().get(); }
    // Gives a frame's record back for reuse: records are large, and taking them new
    // for every frame costs more than splitting does.
    void Recycle(std::unique_ptr<StreamFrame> frame);
    std::size_t Count() const { return m_frames.size(); }
    // The queue's length when a frame was last completed.
    std::size_t CompletedCount() const { return m_completedCount; }
    void Clear();

private:
    std::size_t Split(const BYTE* chunk, std::size_t length);
    void Append(const BYTE* bytes, std::size_t length);
    bool HasOpenFrame() const { return !m_frames.empty() && !m_frames.back()->complete; }

    std::array<BYTE, kWorkBytes> m_work;
    std::array<BYTE, kCarryBytes> m_carry{};
    std::size_t m_carryLength = 0;
    std::deque<std::unique_ptr<StreamFrame>> m_frames;
    std::vector<std::unique_ptr<StreamFrame>> m_spare;
    std::size_t m_completedCount = 0;
};
