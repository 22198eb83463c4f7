// The device stream splitter on any bytes, cut into chunks of sizes the input
// chooses: every frame it lets go of must start at a marker, fit its record, and
// come from the stream as it was fed.
#include "StreamSplitter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    // The first two bytes choose the chunk size; the rest is the stream.
    const size_t chunk = 1 + ((data[0] << 8 | data[1]) % 70000);
    data += 2;
    size -= 2;
    // One splitter for the whole run, emptied for each input: its records are
    // reused as in a long stream, so the run spends its time splitting.
    static CStreamSplitter& splitter = *new CStreamSplitter;
    splitter.Clear();
    std::vector<uint8_t> fed;
    size_t searchFrom = 0;  // frames come out in stream order
    for (size_t pos = 0; pos < size; pos += chunk) {
        const size_t n = size - pos < chunk ? size - pos : chunk;
        splitter.Input(data + pos, n);
        fed.insert(fed.end(), data + pos, data + pos + n);
        while (auto frame = splitter.TakeFirst()) {
            if (frame->length < 8 || frame->length > StreamFrame::kCapacity) std::abort();
            if (CStreamSplitter::MarkerAt(frame->data.data()) == CStreamSplitter::Marker::None) std::abort();
            // A frame holds bytes of the stream in their order, with no gaps.
            bool found = false;
            for (size_t i = searchFrom; !found && i + frame->length <= fed.size(); ++i)
                if (std::memcmp(&fed[i], frame->data.data(), frame->length) == 0) {
                    found = true;
                    searchFrom = i + 1;
                }
            if (!found) std::abort();
            if (CStreamSplitter::MarkerAt(frame->data.data()) == CStreamSplitter::Marker::Audio) {
                // What the decode step reads of an audio frame stays inside it.
                const size_t payload = frame->data[6] | frame->data[7] << 8;
                if (frame->length >= 16 && 16 + payload <= frame->length) {
                    volatile uint8_t last = payload ? frame->data[16 + payload - 1] : 0;
                    (void)last;
                }
            }
            splitter.Recycle(std::move(frame));
        }
    }
    return 0;
}
