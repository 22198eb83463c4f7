#pragma once
// Test streams made here with ffmpeg (libx264) and sox, wrapped into the device
// format by ZorfStreamWrap, with ffmpeg's own decode of each clip as the reference.
#include "TempFolder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

struct TestClip {
    int width = 0;
    int height = 0;
    std::string elementary;  // the H.264 stream
    std::string device;      // wrapped with 320 A-law bytes after every picture
    std::string alaw;        // the audio that went in
    std::vector<std::string> pictures;  // ffmpeg's decode: I420, contiguous planes
};

// Runs an outside tool. Its messages are kept and shown only when it fails; a
// tool that fails on a heavily loaded machine gets two more tries, since what is
// under test is our code, not the tool's start-up.
inline bool RunCommand(const std::string& command) {
    std::string output;
    for (int attempt = 0; attempt < 3; ++attempt) {
        output.clear();
        // Only the messages come through the pipe; what the command writes goes where it says.
        FILE* pipe = popen(("( " + command + " ) 2>&1 >/dev/null").c_str(), "r");
        if (pipe == nullptr) continue;
        char buffer[512];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
        if (pclose(pipe) == 0) return true;
    }
    std::fprintf(stderr, "command failed: %s\n%s\n", command.c_str(), output.c_str());
    return false;
}

// Every NAL unit of an H.264 stream behind a 4-byte start code, as a device that
// writes each slice as a unit of its own sends it (libx264 writes the later slices
// of a picture behind 3-byte ones).
inline std::string EveryUnitOwnStartCode(const std::string& es) {
    std::string out;
    out.reserve(es.size() + es.size() / 64);
    for (size_t i = 0; i < es.size(); ++i) {
        if (i + 3 <= es.size() && es.compare(i, 3, std::string("\0\0\1", 3)) == 0 && (i == 0 || es[i - 1] != '\0'))
            out.push_back('\0');
        out.push_back(es[i]);
    }
    return out;
}

// A clip of `frames` pictures of one of ffmpeg's test sources (a moving test
// pattern by default). slices > 1: that many slices a picture, each a unit of its
// own.
inline bool MakeClip(const TempFolder& dir, int width, int height, int frames, TestClip& clip,
                     const std::string& source = "testsrc2", int slices = 1) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    const std::string h264 = dir.File("clip" + size + ".h264"), al = dir.File("tone.al"),
                      dev = dir.File("clip" + size + ".zorf"), yuv = dir.File("clip" + size + ".yuv");
    // A source given with options of its own ("gradients=seed=7") takes the size after them.
    const char* joint = source.find('=') == std::string::npos ? "=" : ":";
    if (!RunCommand("ffmpeg -nostdin -v error -y -f lavfi -i " + source + joint + "size=" + size +
                    ":rate=25 -frames:v " + std::to_string(frames) +
                    " -pix_fmt yuv420p -c:v libx264 -bf 0 -g 12 -threads 1" +
                    (slices > 1 ? " -x264-params slices=" + std::to_string(slices) : std::string()) + " -f h264 " + h264))
        return false;
    if (slices > 1) dir.Write("clip" + size + ".h264", EveryUnitOwnStartCode(dir.Read("clip" + size + ".h264")));
    if (!RunCommand("sox -n -r 8000 -c 1 -e a-law -b 8 -t raw " + al + " synth 4 sine 440 vol 0.5")) return false;
    if (!RunCommand(std::string(ZORF_STREAM_WRAP) + " " + h264 + " " + al + " " + dev)) return false;
    if (!RunCommand("ffmpeg -nostdin -v error -y -i " + h264 + " -f rawvideo -pix_fmt yuv420p " + yuv)) return false;
    clip.width = width;
    clip.height = height;
    clip.elementary = dir.Read("clip" + size + ".h264");
    clip.device = dir.Read("clip" + size + ".zorf");
    clip.alaw = dir.Read("tone.al");
    const std::string all = dir.Read("clip" + size + ".yuv");
    const size_t pictureBytes = static_cast<size_t>(width) * height * 3 / 2;
    for (size_t p = 0; p + pictureBytes <= all.size(); p += pictureBytes) clip.pictures.push_back(all.substr(p, pictureBytes));
    return !clip.pictures.empty();
}
