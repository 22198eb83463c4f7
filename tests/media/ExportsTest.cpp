// The exports' codes for missing arguments and handles, and the input brake.
#include "AudioPlayerRecord.h"
#include "Sync.h"
#include "TestStreams.h"
#include "ZorfAVDecoder.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

// The calls with a null handle come first, then the same exports with a live handle and bad
// arguments, so each code is tied to one cause.
TEST(ZorfAVDecoderExports, ReportMissingArgumentsAndHandlesWithTheirCodes) {
    int32_t error = 0;
    EXPECT_EQ(Zorf_AV_InitDecodeLib(nullptr, &error), nullptr);
    EXPECT_EQ(error, -1);
    CaptureInfo info{};
    // Path and handle are both missing here and the answer is -2, so the path is judged before the
    // handle.
    EXPECT_EQ(Zorf_AV_CaptureIamge(nullptr, &info, nullptr), -2);
    EXPECT_EQ(Zorf_AV_CaptureIamge("a.jpg", &info, nullptr), -3);
    unsigned char buffer[16];
    EXPECT_EQ(Zorf_AV_CaptureIamgeData(buffer, nullptr), 0);
    EXPECT_EQ(Zorf_AV_InputData(buffer, 16, nullptr), -1);
    Zorf_AV_CloseDecodeLib(nullptr);
    Zorf_AV_OpenSound(1, nullptr);

    int window = 0;
    // The setting outlives a test, and a failed audio open would make the init below report -3
    // instead of 0.
    audioplayer::SetOpenFails(false);
    ZORF_AV_HANDLE handle = Zorf_AV_InitDecodeLib(&window, &error);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(Zorf_AV_InputData(nullptr, 16, handle), -1);
    EXPECT_EQ(Zorf_AV_InputData(buffer, 0, handle), -1);
    EXPECT_EQ(Zorf_AV_InputData(buffer, 16, handle), 1);
    EXPECT_EQ(Zorf_AV_CaptureIamge(nullptr, &info, handle), -2);
    EXPECT_EQ(Zorf_AV_CaptureIamgeData(nullptr, handle), 0);
    EXPECT_EQ(Zorf_AV_CaptureIamgeData(buffer, handle), 0);  // no picture yet
    Zorf_AV_CloseDecodeLib(handle);
}

TEST(ZorfAVDecoderExports, CaptureBeforeTheFirstPictureWritesNoFile) {
    TempFolder dir;
    int window = 0;
    ZORF_AV_HANDLE handle = Zorf_AV_InitDecodeLib(&window, nullptr);
    ASSERT_NE(handle, nullptr);
    CaptureInfo info{};
    // Path, info and handle are all good, so -1 is left to mean that there is no picture to save.
    EXPECT_EQ(Zorf_AV_CaptureIamge(dir.File("early.jpg").c_str(), &info, handle), -1);
    EXPECT_FALSE(std::filesystem::exists(dir.File("early.jpg")));
    Zorf_AV_CloseDecodeLib(handle);
}

// A stream of `count` units: copies of a one-picture clip, whose units are its
// sequence parameter set and its picture parameter set with the key picture
// (behind 3-byte start codes). Each picture takes the decoder some milliseconds.
std::string SlowStream(const TestClip& clip, int count) {
    // One copy holds two units, so 520 asks for 260 copies; an odd count loses its last unit.
    std::string stream;
    for (int i = 0; i < count / 2; ++i) stream += clip.elementary;
    // The start code here marks where the last picture's unit ends. The length 9 is given because
    // the literal holds zero bytes, at which a plain C string would stop.
    return stream + std::string("\0\0\0\1\x0b\0\0\0\0", 9);
}

// Queues the whole stream with one call, then times only the second, small call. The checks are
// EXPECT because gtest's ASSERT needs a function returning void.
long long MillisecondsOfNextInput(int frames) {
    TempFolder dir;
    TestClip clip;
    EXPECT_TRUE(MakeClip(dir, 720, 576, 1, clip));
    const std::string stream = SlowStream(clip, frames);
    int window = 0;
    ZORF_AV_HANDLE handle = Zorf_AV_InitDecodeLib(&window, nullptr);
    EXPECT_EQ(Zorf_AV_InputData(reinterpret_cast<const unsigned char*>(stream.data()),
                                static_cast<int>(stream.size()), handle), 1);
    const auto start = std::chrono::steady_clock::now();
    const unsigned char more[9] = {0, 0, 0, 1, 0x0b, 0, 0, 0, 0};
    EXPECT_EQ(Zorf_AV_InputData(more, 9, handle), 1);
    // Taken before the close, so that shutting down with a backlog doesn't count.
    const auto elapsed = std::chrono::steady_clock::now() - start;
    Zorf_AV_CloseDecodeLib(handle);
    return std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
}

TEST(ZorfAVDecoderExports, ABacklogOverFiveHundredFramesPausesTheCaller) {
    // The 20 units above the limit leave room for those decoded before the second call looks at
    // the backlog.
    const long long ms = MillisecondsOfNextInput(520);
    EXPECT_GE(ms, 3000);
    EXPECT_LT(ms, 6000);
}

TEST(ZorfAVDecoderExports, ABacklogOfFiveHundredFramesDoesNotPause) {
    EXPECT_LT(MillisecondsOfNextInput(500), 1000);
}

}  // namespace
