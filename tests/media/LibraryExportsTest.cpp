// The two shared libraries as the outside video control loads them: only their
// exported functions, against a stream made by ffmpeg.
#include "AudioPlayerRecord.h"
#include "Sync.h"
#include "TestStreams.h"
#include "ZorfAVDecoder.h"
#include "ZorfAudioInOut.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace {

// The whole stream goes in with one call, and the test then polls for a picture instead of
// expecting one at once. The still, the sound call and the close follow on the same handle, which
// must not be used after the close.
TEST(SharedLibraries, DecodeAStreamAndCaptureItThroughTheExports) {
    TempFolder dir;
    TestClip clip;
    ASSERT_TRUE(MakeClip(dir, 704, 576, 5, clip));
    int window = 0;
    // Starts at 1 so that the 0 expected below must have been written by the library.
    int32_t error = 1;
    ZORF_AV_HANDLE handle = Zorf_AV_InitDecodeLib(&window, &error);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(error, 0);
    ASSERT_EQ(Zorf_AV_InputData(reinterpret_cast<const unsigned char*>(clip.device.data()),
                                static_cast<int>(clip.device.size()), handle), 1);
    std::vector<unsigned char> picture(704 * 576 * 3);
    int got = 0;
    // Waits 500 times 10 ms at most, about 5 seconds. A nonzero result of either sign ends the
    // loop, so an error code reaches the check below at once.
    for (int i = 0; i < 500 && !got; ++i) {
        got = Zorf_AV_CaptureIamgeData(picture.data(), handle);
        if (!got) Sleep(10);
    }
    EXPECT_EQ(got, 1);
    CaptureInfo info{};
    EXPECT_EQ(Zorf_AV_CaptureIamge(dir.File("still.jpg").c_str(), &info, handle), 1);
    // FF D8 starts a JPEG and FF E1 opens an APP1 segment. Its length, 01 0A, is big-endian: 266,
    // two bytes for the length itself and 264 for the record.
    EXPECT_EQ(dir.Read("still.jpg").substr(0, 6), std::string("\xFF\xD8\xFF\xE1\x01\x0A", 6));
    Zorf_AV_OpenSound(0, handle);
    Zorf_AV_CloseDecodeLib(handle);
    EXPECT_EQ(audioplayer::OpenHandles(), 0);
}

// The functions a shared library exports, as nm lists them.
std::vector<std::string> Exports(const std::string& library, const TempFolder& dir) {
    const std::string list = dir.File("exports.txt");
    // T marks global symbols in the code section. The names are not demangled, so a C++ function
    // would show up under its mangled name, and sorting makes the order comparable with a written
    // list. The shell reports the status of sort, so a failing nm gives an empty list, which
    // matches neither expectation.
    if (!RunCommand("nm -D --defined-only " + library + " | awk '$2 == \"T\" {print $3}' | sort > " + list)) return {};
    std::vector<std::string> names;
    std::istringstream in(dir.Read("exports.txt"));
    for (std::string line; std::getline(in, line);) names.push_back(line);
    return names;
}

TEST(SharedLibraries, ExportNothingButTheirFunctions) {
    TempFolder dir;
    EXPECT_EQ(Exports(ZORF_AV_LIBRARY, dir),
              (std::vector<std::string>{"Zorf_AV_CaptureIamge", "Zorf_AV_CaptureIamgeData", "Zorf_AV_CaptureIamgeDataEx",
                                        "Zorf_AV_CloseDecodeLib", "Zorf_AV_InitDecodeLib", "Zorf_AV_InputData",
                                        "Zorf_AV_OpenSound"}));
    EXPECT_EQ(Exports(ZORF_AUDIO_LIBRARY, dir),
              (std::vector<std::string>{"ZORF_AUDIO_InputAudioData_G711", "ZORF_AUDIO_SetAudioInCallback_G711",
                                        "ZORF_AUDIO_SetAudioVolume_G711", "ZORF_AUDIO_StartAudioIn_G711",
                                        "ZORF_AUDIO_StartPlay_G711", "ZORF_AUDIO_StopAudioIn_G711",
                                        "ZORF_AUDIO_StopPlay_G711"}));
}

// Output lines of a shell command.
std::vector<std::string> Lines(const std::string& command, const TempFolder& dir) {
    // Gives an empty list when the command fails, which for a pipe ending in grep includes finding
    // no line.
    if (!RunCommand(command + " > " + dir.File("lines.txt"))) return {};
    std::vector<std::string> lines;
    std::istringstream in(dir.Read("lines.txt"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Neither library carries a platform layer of its own: the window layer's functions
// stay undefined in them, to be taken from the loading program, and neither needs
// Qt or ALSA itself.
TEST(SharedLibraries, TakeThePlatformLayerFromTheirHost) {
    TempFolder dir;
    struct Case {
        const char* library;
        const char* undefined;  // a platform function the library calls
    } cases[] = {{ZORF_AV_LIBRARY, "ShowWindowPicture("}, {ZORF_AV_LIBRARY, "CLog::LogString("},
                 {ZORF_AUDIO_LIBRARY, "CAudioDevice::CreateSystemDevice("}};
    for (const Case& c : cases) {
        // Demangled names carry their parameter lists, so the opening bracket in each needle ends
        // the function name: a longer name with the same beginning does not match.
        const auto undefined = Lines(std::string("nm -DC --undefined-only ") + c.library, dir);
        EXPECT_TRUE(std::any_of(undefined.begin(), undefined.end(),
                                [&](const std::string& l) { return l.find(c.undefined) != std::string::npos; }))
            << c.library << " " << c.undefined;
        const auto defined = Lines(std::string("nm -DC --defined-only ") + c.library, dir);
        for (const std::string& l : defined) EXPECT_EQ(l.find("CLog::"), std::string::npos) << c.library << ": " << l;
        const auto needed = Lines(std::string("readelf -d ") + c.library + " | grep NEEDED", dir);
        // Without this an empty list would let the loop below pass with nothing looked at.
        ASSERT_FALSE(needed.empty());
        for (const std::string& l : needed) {
            EXPECT_EQ(l.find("libQt"), std::string::npos) << c.library << ": " << l;
            EXPECT_EQ(l.find("libasound"), std::string::npos) << c.library << ": " << l;
        }
    }
}

TEST(SharedLibraries, TalkAudioFailsCleanlyWithoutASoundDevice) {
    // The last argument replaces a value already set, so opening fails even on a machine that has
    // a sound card. It has to come before the first audio call.
    setenv("ORVEK_AUDIO_DEVICE", "hw:CARD=NoSuchCardHere", 1);
    EXPECT_EQ(ZORF_AUDIO_StartPlay_G711(), 0);
    EXPECT_EQ(ZORF_AUDIO_StartAudioIn_G711(), 0);
    EXPECT_EQ(ZORF_AUDIO_SetAudioVolume_G711(0xFFFF), 0);
    // Stopping reports success although the start failed, so a host may stop without keeping
    // track.
    EXPECT_EQ(ZORF_AUDIO_StopPlay_G711(), 1);
}

}  // namespace
