#pragma once
// Writes the H.264 units a player receives into an AVI file as they come: the
// pictures are found with libavcodec's H.264 parser, the file starts with the
// first key picture and every picture after it becomes one frame (25 a second).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct AVCodecContext;
struct AVCodecParserContext;
struct AVFormatContext;
struct AVStream;

class CAviRecorder {
public:
    // path: the file name in the file system's encoding.
    explicit CAviRecorder(std::string path);
    ~CAviRecorder();
    CAviRecorder(const CAviRecorder&) = delete;
    CAviRecorder& operator=(const CAviRecorder&) = delete;

    void Write(const std::uint8_t* data, std::size_t size);
    // Writes the last picture and the index; the file is complete afterwards.
    // FALSE when nothing could be written.
    bool Finish();
    int GetFrames() const { return m_frames; }

private:
    void TakeFrame(const std::uint8_t* data, int size, bool key, int width, int height);
    bool Open(int width, int height);

    std::string m_path;
    AVCodecParserContext* m_parser = nullptr;
    AVCodecContext* m_parseContext = nullptr;
    AVFormatContext* m_output = nullptr;
    AVStream* m_stream = nullptr;
    bool m_failed = false;
    bool m_finished = false;
    int m_frames = 0;
    // The parser reads a little past the end of what it is given: the input is
    // copied here with zeroed padding behind it.
    std::vector<std::uint8_t> m_padded;
};
