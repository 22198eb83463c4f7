// ZorfStreamWrap's input files: any bytes as the H.264 stream and the A-law audio
// (the first byte tells how many 64-byte pieces of the rest are audio), wrapped and
// split again as the decoder splits them.
#include "StreamWrap.h"

#include <algorithm>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t audioBytes = std::min<std::size_t>(size - 1, std::size_t(data[0]) * 64);
    const StreamWrap::Bytes audio(data + 1, data + 1 + audioBytes);
    const StreamWrap::Bytes video(data + 1 + audioBytes, data + size);
    std::size_t expected = 0;
    const StreamWrap::Bytes stream = StreamWrap::Wrap(video, audio, &expected);
    StreamWrap::CountFrames(stream);
    return 0;
}
