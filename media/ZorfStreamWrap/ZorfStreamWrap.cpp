// ZorfStreamWrap: wraps an H.264 elementary stream (Annex B) and raw A-law audio
// into the device stream that ZorfAVDecoder takes, for tests and for trying the
// library by hand.
//
//   ZorfStreamWrap VIDEO.h264 [AUDIO.alaw] OUT.stream
//
// Each video unit (cut at 00 00 00 01) is copied as it is; after every unit that
// carries a picture (the last of a picture sent as several units) comes one audio
// frame "01wb" with the next 320 A-law bytes (40 ms, one 25 fps picture's worth)
// while audio lasts. The stream ends with an
// end-of-stream unit, so the decoder sees the last picture complete.
//
// Exit status 0; 1 on bad arguments or files; 2 when the result holds bytes that
// a decoder would take for a marker inside a unit or a payload (the device format
// has no escaping; such a stream would be cut in the wrong places).
#include "StreamWrap.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using StreamWrap::Bytes;

bool ReadFile(const char* path, Bytes& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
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

    size_t expectedFrames = 0;
    const Bytes out = StreamWrap::Wrap(video, audio, &expectedFrames);
    std::ofstream file(outPath, std::ios::binary);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<long>(out.size()));
    if (!file.flush()) {
        std::fprintf(stderr, "cannot write %s\n", outPath);
        return 1;
    }

    // Split the result as the decoder will and compare the number of frames.
    const size_t frames = StreamWrap::CountFrames(out);
    if (frames != expectedFrames) {
        std::fprintf(stderr, "%s: %zu frames expected, a decoder finds %zu: the data holds marker bytes\n", outPath,
                     expectedFrames, frames);
        return 2;
    }
    return 0;
}
