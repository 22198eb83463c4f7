// ZorfStreamWrap: wraps an H.264 elementary stream (Annex B) and raw A-law audio
// into the device stream that ZorfAVDecoder takes, for tests and for trying the
// library by hand.
//
//   ZorfStreamWrap VIDEO.h264 [AUDIO.alaw] OUT.stream
//
// Each video unit (cut at 00 00 00 01) is copied as it is; after every unit that
// carries a picture comes one audio frame "01wb" with the next 320 A-law bytes
// (40 ms, one 25 fps picture's worth) while audio lasts. The stream ends with an
// end-of-stream unit, so the decoder sees the last picture complete.
//
// Exit status 0; 1 on bad arguments or files; 2 when the result holds bytes that
// a decoder would take for a marker inside a unit or a payload (the device format
// has no escaping; such a stream would be cut in the wrong places).
#include "StreamSplitter.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

bool ReadFile(const char* path, Bytes& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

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
    for (size_t i = start; i + 3 < start + length; ++i)
        if (es[i] == 0 && es[i + 1] == 0 && es[i + 2] == 1) {
            const int type = es[i + 3] & 0x1F;
            if (type == 1 || type == 5) return true;
        }
    return false;
}

void AppendAudioFrame(Bytes& out, const unsigned char* payload, size_t length) {
    const unsigned char head[16] = {'0', '1', 'w', 'b', 0, 0, static_cast<unsigned char>(length & 0xFF),
                                    static_cast<unsigned char>(length >> 8), 0, 0, 0, 0, 0, 0, 0, 0};
    out.insert(out.end(), head, head + 16);
    out.insert(out.end(), payload, payload + length);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s VIDEO.h264 [AUDIO.alaw] OUT.stream\n", argv[0]);
        return 1;
    }
    Bytes video, audio;
    if (!ReadFile(argv[1], video)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    if (argc == 4 && !ReadFile(argv[2], audio)) {
        std::fprintf(stderr, "cannot read %s\n", argv[2]);
        return 1;
    }
    const char* outPath = argv[argc - 1];

    constexpr size_t kAudioPerPicture = 320;
    Bytes out;
    size_t audioPos = 0, expectedFrames = 0;
    for (const auto& [start, length] : Units(video)) {
        out.insert(out.end(), video.begin() + static_cast<long>(start), video.begin() + static_cast<long>(start + length));
        ++expectedFrames;
        if (CarriesPicture(video, start, length) && audioPos + kAudioPerPicture <= audio.size()) {
            AppendAudioFrame(out, audio.data() + audioPos, kAudioPerPicture);
            audioPos += kAudioPerPicture;
            ++expectedFrames;
        }
    }
    const unsigned char endOfStream[9] = {0, 0, 0, 1, 0x0B, 0, 0, 0, 0};
    out.insert(out.end(), endOfStream, endOfStream + sizeof endOfStream);

    std::ofstream file(outPath, std::ios::binary);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<long>(out.size()));
    if (!file.flush()) {
        std::fprintf(stderr, "cannot write %s\n", outPath);
        return 1;
    }

    // Split the result as the decoder will and compare the number of frames.
    CStreamSplitter splitter;
    splitter.Input(out.data(), out.size());
    size_t frames = 0;
    while (splitter.TakeFirst()) ++frames;
    if (frames != expectedFrames) {
        std::fprintf(stderr, "%s: %zu frames expected, a decoder finds %zu: the data holds marker bytes\n", outPath,
                     expectedFrames, frames);
        return 2;
    }
    return 0;
}
