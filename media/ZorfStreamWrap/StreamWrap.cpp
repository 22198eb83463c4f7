/*
 * Builds a test-sized or full stream by copying the video unit by unit and placing a tagged audio
 * frame after each complete picture while audio lasts. CountFrames goes the other way and counts
 * what CStreamSplitter finds in a stream.
 */
#include "StreamWrap.h"

#include "H264Decoder.h"
#include "StreamSplitter.h"

#include <cstddef>
#include <utility>

namespace {

using StreamWrap::Bytes;
using std::size_t;

// Gives the start and length of each unit, start code included. Bytes ahead of the first start
// code belong to no unit and are left out.
std::vector<std::pair<size_t, size_t>> Units(const Bytes& es) {
    std::vector<size_t> starts;
    for (size_t i = 0; i + 4 <= es.size(); ++i)
        if (es[i] == 0 && es[i + 1] == 0 && es[i + 2] == 0 && es[i + 3] == 1) starts.push_back(i), i += 3;
    std::vector<std::pair<size_t, size_t>> units;
    for (size_t k = 0; k < starts.size(); ++k)
        units.emplace_back(starts[k], (k + 1 < starts.size() ? starts[k + 1] : es.size()) - starts[k]);
    return units;
}

// A unit may hold several NAL units behind 3-byte start codes (an encoder writes
// the parameter sets, SEI and the slice of a key picture that way).
bool CarriesPicture(const Bytes& es, size_t start, size_t length) {
    // The 3-byte pattern also matches inside a 4-byte start code, one byte in. Types 1 and 5 are
    // picture slices: 0x65 gives 5, while 0x67 gives 7, a parameter set.
    for (size_t i = start; i + 3 < start + length; ++i)
        if (es[i] == 0 && es[i + 1] == 0 && es[i + 2] == 1) {
            const int type = es[i + 3] & 0x1F;
            if (type == 1 || type == 5) return true;
        }
    return false;
}

void AppendAudioFrame(Bytes& out, const unsigned char* payload, size_t length) {
    // The length is stored low byte first, so 320 becomes 0x40 0x01.
    const unsigned char head[16] = {'0', '1', 'w', 'b', 0, 0, static_cast<unsigned char>(length & 0xFF),
                                    static_cast<unsigned char>(length >> 8), 0, 0, 0, 0, 0, 0, 0, 0};
    out.insert(out.end(), head, head + 16);
    out.insert(out.end(), payload, payload + length);
}

}  // namespace

StreamWrap::Bytes StreamWrap::Wrap(const Bytes& video, const Bytes& audio, std::size_t* expectedFrames) {
    constexpr size_t kAudioPerPicture = 320;
    Bytes out;
    size_t audioPos = 0, frames = 0;
    const auto units = Units(video);
    for (size_t k = 0; k < units.size(); ++k) {
        const auto [start, length] = units[k];
        out.insert(out.end(), video.begin() + static_cast<long>(start), video.begin() + static_cast<long>(start + length));
        ++frames;
        // The audio of a picture sent as several units (a slice each) follows its last.
        const bool goesOn = k + 1 < units.size() &&
                            CH264Decoder::ContinuesPicture(video.data() + units[k + 1].first, units[k + 1].second);
        // A remainder under 320 bytes is not sent: 800 bytes of audio make two frames and leave
        // 160.
        if (!goesOn && CarriesPicture(video, start, length) && audioPos + kAudioPerPicture <= audio.size()) {
            AppendAudioFrame(out, audio.data() + audioPos, kAudioPerPicture);
            audioPos += kAudioPerPicture;
            ++frames;
        }
    }
    // The closing unit is not included in expectedFrames.
    const unsigned char endOfStream[9] = {0, 0, 0, 1, 0x0B, 0, 0, 0, 0};
    out.insert(out.end(), endOfStream, endOfStream + sizeof endOfStream);
    if (expectedFrames) *expectedFrames = frames;
    return out;
}

std::size_t StreamWrap::CountFrames(const Bytes& stream) {
    CStreamSplitter splitter;
    splitter.Input(stream.data(), stream.size());
    size_t frames = 0;
    while (splitter.TakeFirst()) ++frames;
    return frames;
}
