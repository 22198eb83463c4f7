// The splitter on streams written out byte for byte: each row a stream, how it is
// cut into chunks, and the frames that must come out.
#include "StreamSplitter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

const std::string kVideo("\0\0\0\1", 4);

std::string Audio(const std::string& tag, const std::string& payload) {
    std::string head = tag + std::string(2, '\0');
    head.push_back(static_cast<char>(payload.size() & 0xFF));
    head.push_back(static_cast<char>(payload.size() >> 8));
    return head + std::string(8, '\0') + payload;
}

// Every frame that the splitter lets go of (all but the open last one).
std::vector<std::string> Split(const std::string& stream, const std::vector<size_t>& chunks) {
    CStreamSplitter s;
    size_t pos = 0;
    for (size_t c : chunks) {
        // A random last chunk may reach past the stream: only the stream is handed over.
        c = std::min(c, stream.size() - pos);
        s.Input(reinterpret_cast<const BYTE*>(stream.data()) + pos, c);
        pos += c;
    }
    if (pos < stream.size()) s.Input(reinterpret_cast<const BYTE*>(stream.data()) + pos, stream.size() - pos);
    std::vector<std::string> frames;
    while (auto f = s.TakeFirst()) frames.emplace_back(reinterpret_cast<const char*>(f->data.data()), f->length);
    return frames;
}

struct Case {
    const char* name;
    std::string stream;
    std::vector<size_t> chunks;
    std::vector<std::string> frames;
};

TEST(StreamSplitter, CutsFramesAtTheirMarkers) {
    const std::string unit1 = kVideo + std::string("\x67\x42\0\x1e", 4) + "sps-data";
    const std::string unit2 = kVideo + std::string("\x65\x88\x84\0", 4) + std::string(40, 'x');
    const std::string tone = Audio("01wb", std::string(320, '\xd5'));
    const std::string next = kVideo + std::string("\x41\x9a\0\0\0", 5);  // closes the frame before it
    const std::vector<Case> cases = {
        {"video units", unit1 + unit2 + next, {}, {unit1, unit2}},
        {"audio between video", unit1 + tone + unit2 + next, {}, {unit1, tone, unit2}},
        {"noise before the first marker is dropped", std::string(100, '\x11') + unit1 + next, {}, {unit1}},
        {"start code split 00 00 | 00 01", unit1 + unit2 + next, {unit1.size() + 2}, {unit1, unit2}},
        {"every chunk one byte", unit1 + tone + next,
         std::vector<size_t>(unit1.size() + tone.size() + 9, 1), {unit1, tone}},
        {"any byte then 1..8 w b", unit1 + Audio("\x7f" "8wb", "abc") + Audio("x9wb", "") + next, {},
         {unit1, Audio("\x7f" "8wb", "abc") + Audio("x9wb", "")}},
        {"marker in the last 8 bytes waits for the next chunk", unit1 + next + std::string("\0\0\0\1\x09\x10\0\0\0", 9),
         {unit1.size() + 4}, {unit1, next}},
        {"a frame needs its whole 8-byte head", unit1 + kVideo + "\x09\x10", {}, {}},
        {"a frame closes only at the next marker", unit1 + unit2, {}, {unit1}},
    };
    for (const auto& c : cases) EXPECT_EQ(Split(c.stream, c.chunks), c.frames) << c.name;
}

TEST(StreamSplitter, GivesTheSameFramesWhateverTheChunkSizes) {
    std::mt19937 rng(3);
    std::string stream;
    std::vector<std::string> expected;
    for (int i = 0; i < 200; ++i) {
        std::string f = (i % 3 == 2) ? Audio("01wb", std::string(rng() % 400, '\xd5'))
                                     : kVideo + std::string(1, '\x41') + std::string(5 + rng() % 3000, '\x80');
        expected.push_back(f);
        stream += f;
    }
    stream += kVideo + std::string(5, '\x0b');
    for (int round = 0; round < 20; ++round) {
        std::vector<size_t> chunks;
        for (size_t total = 0; total < stream.size();) {
            // The last chunk ends with the stream: bytes past its end are no part of it.
            size_t c = std::min<size_t>(1 + rng() % (round < 10 ? 20 : 70000), stream.size() - total);
            chunks.push_back(c);
            total += c;
        }
        ASSERT_EQ(Split(stream, chunks), expected) << "round " << round;
    }
}

// Noise thick with the markers' fixed bytes (00, 01, 'w', 'b', digits), so that
// markers and near-markers fall at every place of the splitter's blocks; the frames
// must be those of looking at every byte in turn.
TEST(StreamSplitter, FindsMarkersAtEveryPlaceInNoise) {
    std::mt19937 rng(11);
    const char alphabet[] = {'\0', '\0', '\0', '\1', 'w', 'b', '1', '8'};
    for (int round = 0; round < 40; ++round) {
        std::string stream = kVideo + std::string(4, '\x41');
        const size_t size = 2000 + rng() % 6000;
        while (stream.size() < size) stream.push_back(alphabet[rng() % sizeof alphabet]);
        // Byte by byte: a marker whose 9-byte span fits, then past its 8-byte head.
        std::vector<size_t> starts;
        for (size_t i = 0; i + 9 <= stream.size();) {
            if (CStreamSplitter::MarkerAt(reinterpret_cast<const BYTE*>(stream.data()) + i) ==
                CStreamSplitter::Marker::None) {
                ++i;
                continue;
            }
            starts.push_back(i);
            i += 8;
        }
        std::vector<std::string> expected;
        for (size_t k = 0; k + 1 < starts.size(); ++k) expected.push_back(stream.substr(starts[k], starts[k + 1] - starts[k]));
        ASSERT_GT(expected.size(), 5u);
        std::vector<size_t> chunks;
        for (size_t total = 0; total < stream.size(); total += chunks.back()) chunks.push_back(1 + rng() % 700);
        ASSERT_EQ(Split(stream, chunks), expected) << "round " << round;
        ASSERT_EQ(Split(stream, {}), expected) << "round " << round << ", one chunk";
    }
}

// A backlog of small frames takes the memory of their bytes, not a full record each.
TEST(StreamSplitter, SmallFramesTakeSmallRecords) {
    CStreamSplitter s;
    std::string stream;
    for (int i = 0; i < 300; ++i) stream += kVideo + std::string(1, '\x41') + std::string(2000, '\x80');
    stream += kVideo + std::string(5, '\x0b');
    s.Input(reinterpret_cast<const BYTE*>(stream.data()), stream.size());
    ASSERT_EQ(s.Count(), 301u);
    while (auto f = s.TakeFirst()) {
        EXPECT_EQ(f->length, 2005u);
        EXPECT_LE(f->data.capacity(), 16384u);
        // Room past the bytes for a decoder that reads a little ahead.
        EXPECT_GE(f->data.capacity() + StreamFrameBytes::kPadding, f->length + StreamFrameBytes::kPadding);
    }
}

TEST(StreamSplitter, TakesAChunkLargerThanItsWorkBufferInPieces) {
    std::string big = kVideo + "\x65" + std::string(100000, '\x80');
    std::string stream = kVideo + "\x67" + std::string(10, 's') + big + kVideo + std::string(5, '\x0b');
    auto frames = Split(stream, {stream.size()});
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1], big);
}

TEST(StreamSplitter, CutsShortAFrameThatOutgrowsItsRecord) {
    std::string huge = kVideo + "\x65" + std::string(StreamFrame::kCapacity + 5000, '\x80');
    std::string stream = huge + kVideo + std::string(5, '\x0b');
    std::vector<size_t> chunks(stream.size() / 1000, 1000);
    auto frames = Split(stream, chunks);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_LE(frames[0].size(), StreamFrame::kCapacity);
    EXPECT_EQ(frames[0], huge.substr(0, frames[0].size()));  // a prefix, no gaps
}

TEST(StreamSplitter, CountsTheQueueWhenItCompletesAFrame) {
    CStreamSplitter s;
    std::string stream;
    for (int i = 0; i < 5; ++i) stream += kVideo + std::string(12, '\x41');
    EXPECT_EQ(s.Input(reinterpret_cast<const BYTE*>(stream.data()), stream.size()), 4u);
    EXPECT_EQ(s.CompletedCount(), 4u);
    EXPECT_EQ(s.Count(), 5u);
    EXPECT_EQ(s.Input(reinterpret_cast<const BYTE*>("zz"), 2), 0u);
}

}  // namespace
