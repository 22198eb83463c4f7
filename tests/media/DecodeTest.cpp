// Device streams made from ffmpeg clips, split and decoded, against ffmpeg's own
// decode of the same clips; and the same streams through the exports.
#include "AudioPlayerRecord.h"
#include "ColorConversion.h"
#include "FakePresenter.h"
#include "H264Decoder.h"
#include "StreamSplitter.h"
#include "Sync.h"
#include "LastPicture.h"
#include "TestStreams.h"
#include "ZorfAVDecoder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>

namespace {

struct DecodeCase {
    int width, height;
    int slices;  // a picture's slices, each a unit of its own when more than one
    // 0: a picture's audio frame follows its last slice, as the wrapper writes it;
    // n: it follows the picture's slice n, between two slices of the picture.
    int audioAfterSlice = 0;
};

// The frames of a device stream, cut where the splitter cuts them.
std::vector<std::string> DeviceFrames(const std::string& device) {
    const BYTE* b = reinterpret_cast<const BYTE*>(device.data());
    std::vector<size_t> starts;
    for (size_t i = 0; i + 9 <= device.size(); ++i)
        if (CStreamSplitter::MarkerAt(b + i) != CStreamSplitter::Marker::None) starts.push_back(i), i += 7;
    std::vector<std::string> frames;
    for (size_t k = 0; k < starts.size(); ++k)
        frames.push_back(device.substr(starts[k], (k + 1 < starts.size() ? starts[k + 1] : device.size()) - starts[k]));
    return frames;
}

bool IsSlice(const std::string& frame) {
    const int type = frame[4] & 0x1F;
    return CStreamSplitter::MarkerAt(reinterpret_cast<const BYTE*>(frame.data())) == CStreamSplitter::Marker::Video &&
           (type == 1 || type == 5);
}

// A slice whose first_mb_in_slice is 0.
bool StartsPicture(const std::string& frame) { return IsSlice(frame) && (frame[5] & 0x80); }

// The device stream with each picture's audio frame moved from behind the
// picture's last slice to behind its slice `slice`, as a device that interleaves
// its audio with the units as they are made may send it.
std::string AudioAfterSlice(const std::string& device, int slice) {
    std::string out;
    std::vector<std::string> picture;  // the slices of the picture being read
    auto flush = [&](const std::string* audio) {
        for (size_t s = 0; s < picture.size(); ++s) {
            out += picture[s];
            if (audio && s + 1 == std::min(picture.size(), static_cast<size_t>(slice))) out += *audio;
        }
        picture.clear();
    };
    for (const std::string& frame : DeviceFrames(device)) {
        if (!IsSlice(frame) && frame.compare(0, 4, std::string("\0\0\0\1", 4)) != 0) {
            flush(&frame);  // an audio frame: it followed the picture's last slice
            continue;
        }
        if (!IsSlice(frame) || StartsPicture(frame)) flush(nullptr);
        if (IsSlice(frame))
            picture.push_back(frame);
        else
            out += frame;
    }
    flush(nullptr);
    return out;
}

// A device stream split and decoded as the decode thread does it, in chunks of
// random sizes; every picture that comes out as contiguous I420 planes.
void DecodeDeviceStream(const std::string& device, int w, int h, unsigned seed, std::vector<std::string>& pictures) {
    CStreamSplitter splitter;
    CH264Decoder decoder;
    ASSERT_TRUE(decoder.Create());
    std::mt19937 rng(seed);
    auto drain = [&] {
        while (auto frame = splitter.TakeFirst()) {
            const StreamFrame* following = splitter.First();
            const CH264Decoder::Next next = CH264Decoder::NextOf(following->data.data(), following->length);
            if (CStreamSplitter::MarkerAt(frame->data.data()) != CStreamSplitter::Marker::Video) {
                if (next != CH264Decoder::Next::Ends || !decoder.EndPicture()) continue;
            } else if (!decoder.DecodeAU(frame->data.data(), static_cast<int>(frame->length), next)) {
                continue;
            }
            ASSERT_EQ(decoder.PictureWidth(), w);
            ASSERT_EQ(decoder.PictureHeight(), h);
            const BYTE *y, *u, *v;
            int yStride = 0, uvStride = 0;
            ASSERT_TRUE(decoder.KeepPlanar(y, u, v, yStride, uvStride));
            ASSERT_GE(yStride, w);
            ASSERT_GE(uvStride, w / 2);
            std::string ours;
            for (int r = 0; r < h; ++r) ours.append(reinterpret_cast<const char*>(y) + r * yStride, w);
            for (const BYTE* plane : {u, v})
                for (int r = 0; r < h / 2; ++r) ours.append(reinterpret_cast<const char*>(plane) + r * uvStride, w / 2);
            pictures.push_back(std::move(ours));
        }
    };
    for (size_t pos = 0; pos < device.size();) {
        const size_t chunk = std::min<size_t>(1 + rng() % 5000, device.size() - pos);
        splitter.Input(reinterpret_cast<const BYTE*>(device.data()) + pos, chunk);
        pos += chunk;
        drain();
    }
}

class DecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTest, EveryPictureEqualsFfmpegsDecode) {
    const auto [w, h, slices, audioAfterSlice] = GetParam();
    TempFolder dir;
    TestClip clip;
    ASSERT_TRUE(MakeClip(dir, w, h, 30, clip, "testsrc2", slices));
    if (audioAfterSlice) clip.device = AudioAfterSlice(clip.device, audioAfterSlice);
    std::vector<std::string> pictures;
    DecodeDeviceStream(clip.device, w, h, static_cast<unsigned>(w), pictures);
    ASSERT_EQ(pictures.size(), clip.pictures.size());
    for (size_t p = 0; p < pictures.size(); ++p) ASSERT_TRUE(pictures[p] == clip.pictures[p]) << "picture " << p;
}

// A picture of several units whose last unit never came is shown as far as it
// came, once, and the stream goes on: from the next key picture every picture is
// whole again. Whether the picture's audio follows the lost slice, comes between
// two of the slices that came, or sits where the lost slice was.
class LostSliceTest : public ::testing::TestWithParam<int> {};

TEST_P(LostSliceTest, ShowsAPictureWhoseLastSliceIsLostAndGoesOn) {
    TempFolder dir;
    TestClip clip;
    ASSERT_TRUE(MakeClip(dir, 352, 288, 15, clip, "testsrc2", 4));  // key pictures 0 and 12
    std::vector<std::string> frames = DeviceFrames(GetParam() ? AudioAfterSlice(clip.device, GetParam()) : clip.device);
    auto lost = frames.end();
    int picture = -1, slice = 0;
    for (auto f = frames.begin(); f != frames.end() && lost == frames.end(); ++f) {
        if (!IsSlice(*f)) continue;
        if (StartsPicture(*f)) ++picture, slice = 0;
        if (picture == 5 && ++slice == 4) lost = f;
    }
    ASSERT_NE(lost, frames.end());
    frames.erase(lost);
    std::string device;
    for (const std::string& f : frames) device += f;
    std::vector<std::string> pictures;
    DecodeDeviceStream(device, 352, 288, 5, pictures);
    ASSERT_EQ(pictures.size(), clip.pictures.size());
    for (size_t p = 0; p < pictures.size(); ++p)
        if (p < 5 || p >= 12) {
            EXPECT_TRUE(pictures[p] == clip.pictures[p]) << "picture " << p;
        }
    EXPECT_FALSE(pictures[5] == clip.pictures[5]);
}

INSTANTIATE_TEST_SUITE_P(AudioPlaces, LostSliceTest, ::testing::Values(0, 1, 3), [](const auto& info) {
    return info.param ? "AudioAfterSlice" + std::to_string(info.param) : std::string("AudioAfterThePicture");
});

// A picture that lost a slice in its middle, its audio behind its last slice as
// the wrapper writes it: every picture is the one ffmpeg makes of the same stream,
// the lost slice's part concealed as ffmpeg conceals it.
TEST(ZorfAVDecoder, ConcealsALostMiddleSliceAsFfmpegDoes) {
    TempFolder dir;
    TestClip clip;
    ASSERT_TRUE(MakeClip(dir, 352, 288, 15, clip, "testsrc2", 4));
    // The same slice taken out of the device stream and out of the elementary stream.
    auto dropSlice = [](const std::vector<std::string>& frames) {
        std::string out;
        int picture = -1, slice = 0;
        for (const std::string& f : frames) {
            if (StartsPicture(f)) ++picture, slice = 0;
            if (IsSlice(f) && picture == 5 && ++slice == 2) continue;
            out += f;
        }
        return out;
    };
    const std::string device = dropSlice(DeviceFrames(clip.device));
    ASSERT_LT(device.size(), clip.device.size());
    std::vector<std::string> units;  // every unit behind a 4-byte start code of its own
    for (size_t i = 0, next; i < clip.elementary.size(); i = next) {
        next = clip.elementary.find(std::string("\0\0\0\1", 4), i + 4);
        if (next == std::string::npos) next = clip.elementary.size();
        units.push_back(clip.elementary.substr(i, next - i));
    }
    dir.Write("damaged.h264", dropSlice(units));
    ASSERT_TRUE(RunCommand("ffmpeg -nostdin -v quiet -y -threads 1 -i " + dir.File("damaged.h264") +
                           " -f rawvideo -pix_fmt yuv420p " + dir.File("damaged.yuv")));
    const std::string reference = dir.Read("damaged.yuv");
    const size_t bytes = 352 * 288 * 3 / 2;
    std::vector<std::string> pictures;
    DecodeDeviceStream(device, 352, 288, 7, pictures);
    ASSERT_EQ(pictures.size(), clip.pictures.size());
    ASSERT_EQ(reference.size(), pictures.size() * bytes);
    for (size_t p = 0; p < pictures.size(); ++p)
        EXPECT_TRUE(pictures[p] == reference.substr(p * bytes, bytes)) << "picture " << p;
    EXPECT_FALSE(pictures[5] == clip.pictures[5]);
}

// A stream with B pictures gives each picture later than the unit that ends it:
// the audio behind each picture ends it, and every picture comes out once, in its
// order; only the last ones are still held by the decoder at the stream's end.
TEST(ZorfAVDecoder, DecodesEachPictureOfAStreamThatReordersItsPicturesOnce) {
    TempFolder dir;
    const std::string h264 = dir.File("b.h264"), al = dir.File("b.al"), dev = dir.File("b.zorf"), yuv = dir.File("b.yuv");
    ASSERT_TRUE(RunCommand("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=352x288:rate=25 -frames:v 20 "
                           "-pix_fmt yuv420p -c:v libx264 -bf 2 -g 12 -threads 1 -f h264 " + h264));
    ASSERT_TRUE(RunCommand("sox -n -r 8000 -c 1 -e a-law -b 8 -t raw " + al + " synth 1 sine 440 vol 0.5"));
    ASSERT_TRUE(RunCommand(std::string(ZORF_STREAM_WRAP) + " " + h264 + " " + al + " " + dev));
    ASSERT_TRUE(RunCommand("ffmpeg -nostdin -v error -y -i " + h264 + " -f rawvideo -pix_fmt yuv420p " + yuv));
    const std::string all = dir.Read("b.yuv");
    const size_t bytes = 352 * 288 * 3 / 2;
    ASSERT_EQ(all.size(), 20 * bytes);
    std::vector<std::string> pictures;
    DecodeDeviceStream(dir.Read("b.zorf"), 352, 288, 3, pictures);
    ASSERT_LE(pictures.size(), 20u);
    ASSERT_GE(pictures.size(), 17u);
    for (size_t p = 0; p < pictures.size(); ++p) EXPECT_TRUE(pictures[p] == all.substr(p * bytes, bytes)) << "picture " << p;
}

INSTANTIATE_TEST_SUITE_P(Sizes, DecodeTest,
                         ::testing::Values(DecodeCase{352, 288, 1}, DecodeCase{704, 576, 1}, DecodeCase{720, 576, 1},
                                           DecodeCase{352, 288, 4}, DecodeCase{352, 288, 4, 1},
                                           DecodeCase{352, 288, 4, 3}),
                         [](const auto& info) {
                             const DecodeCase& c = info.param;
                             return std::to_string(c.width) + "x" + std::to_string(c.height) +
                                    (c.slices > 1 ? "_" + std::to_string(c.slices) + "SlicesEachAUnit" : "") +
                                    (c.audioAfterSlice ? "_AudioAfterSlice" + std::to_string(c.audioAfterSlice) : "");
                         });

TEST(ZorfAVDecoder, DecodesAStreamFedInChunksAndPassesItsAudioOn) {
    TempFolder dir;
    TestClip clip;
    ASSERT_TRUE(MakeClip(dir, 352, 288, 20, clip));
    audioplayer::SetOpenFails(false);
    audioplayer::TakeInputCalls();
    int window = 0;
    int32_t error = 99;
    ZORF_AV_HANDLE handle = Zorf_AV_InitDecodeLib(&window, &error);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(error, 0);
    ASSERT_TRUE(FeedAndWaitForLastPicture(handle, clip, 1));
    // The raw copy with the legacy buffer takes a 352 x 288 picture.
    std::vector<unsigned char> legacy(704 * 576 * 3);
    EXPECT_EQ(Zorf_AV_CaptureIamgeData(legacy.data(), handle), 1);
    EXPECT_EQ(std::string(legacy.begin(), legacy.begin() + 352 * 288 * 3), ExpectedBgr(clip.pictures.back(), 352, 288));
    // A buffer too small for the picture is refused.
    EXPECT_EQ(Zorf_AV_CaptureIamgeDataEx(legacy.data(), 352 * 288 * 3 - 1, nullptr, nullptr, handle), 0);
    Sleep(100);  // the last audio frame follows the last picture
    Zorf_AV_CloseDecodeLib(handle);

    std::string audio;
    for (const auto& call : audioplayer::TakeInputCalls()) {
        EXPECT_EQ(call.kind, 2);
        EXPECT_EQ(call.timeStamp, 0u);
        audio.append(call.payload.begin(), call.payload.end());
    }
    for (size_t i = 0; i < audio.size(); i += 320)
        EXPECT_TRUE(audio.substr(i, 320) == clip.alaw.substr(i, 320)) << "frame " << i / 320;
    ASSERT_EQ(audio.size(), 20u * 320);
    EXPECT_TRUE(audio == clip.alaw.substr(0, 20 * 320));
    EXPECT_EQ(audioplayer::OpenHandles(), 0);
}

// The process's threads by id.
std::set<std::string> Threads() {
    std::set<std::string> ids;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
        ids.insert(task.path().filename().string());
    return ids;
}

// Voluntary context switches of the given threads: how often they slept.
long long ThreadSleeps(const std::set<std::string>& ids) {
    long long sum = 0;
    for (const std::string& id : ids) {
        std::ifstream status("/proc/self/task/" + id + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0) sum += std::atoll(line.c_str() + 24);
    }
    return sum;
}

TEST(ZorfAVDecoder, AnIdleDecoderSleepsUntilInputCompletesAFrame) {
    TempFolder dir;
    TestClip clip;
    ASSERT_TRUE(MakeClip(dir, 176, 144, 5, clip));
    int window = 0;
    const std::set<std::string> before = Threads();
    ZORF_AV_HANDLE handle = Zorf_AV_InitDecodeLib(&window, nullptr);
    ASSERT_NE(handle, nullptr);
    // The decoder's own threads: those that came with it.
    std::set<std::string> decoder;
    for (const std::string& id : Threads())
        if (!before.count(id)) decoder.insert(id);
    ASSERT_FALSE(decoder.empty());
    ASSERT_TRUE(FeedAndWaitForLastPicture(handle, clip, 3));
    // Half a second without input: a decoder that looked for work every few
    // milliseconds would have woken a hundred times.
    const long long sleeps = ThreadSleeps(decoder);
    Sleep(500);
    EXPECT_LT(ThreadSleeps(decoder) - sleeps, 10);
    // Input wakes it at once.
    ASSERT_TRUE(FeedAndWaitForLastPicture(handle, clip, 4));
    Zorf_AV_CloseDecodeLib(handle);
}

TEST(ZorfAVDecoder, DropsAudioWhileSoundIsOffAndVideoGoesOn) {
    TempFolder dir;
    TestClip clip;
    ASSERT_TRUE(MakeClip(dir, 352, 288, 10, clip));
    audioplayer::SetOpenFails(false);
    int window = 0;
    ZORF_AV_HANDLE handle = Zorf_AV_InitDecodeLib(&window, nullptr);
    ASSERT_NE(handle, nullptr);
    audioplayer::TakeInputCalls();
    Zorf_AV_OpenSound(0, handle);
    ASSERT_TRUE(FeedAndWaitForLastPicture(handle, clip, 2));
    Zorf_AV_CloseDecodeLib(handle);
    EXPECT_TRUE(audioplayer::TakeInputCalls().empty());
}

TEST(ZorfAVDecoder, PlaysWithoutSoundWhenNoAudioDecoderOpens) {
    TempFolder dir;
    TestClip clip;
    ASSERT_TRUE(MakeClip(dir, 352, 288, 10, clip));
    audioplayer::SetOpenFails(true);
    int window = 0;
    int32_t error = 0;
    ZORF_AV_HANDLE handle = Zorf_AV_InitDecodeLib(&window, &error);
    audioplayer::SetOpenFails(false);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(error, -3);
    audioplayer::TakeInputCalls();
    ASSERT_TRUE(FeedAndWaitForLastPicture(handle, clip, 3));
    Zorf_AV_CloseDecodeLib(handle);
    EXPECT_TRUE(audioplayer::TakeInputCalls().empty());
}

TEST(ZorfAVDecoder, TwoHandlesDecodeTheirOwnStreams) {
    TempFolder dir;
    TestClip small, large;
    ASSERT_TRUE(MakeClip(dir, 352, 288, 10, small));
    ASSERT_TRUE(MakeClip(dir, 704, 576, 10, large));
    int windows[2] = {};
    ZORF_AV_HANDLE a = Zorf_AV_InitDecodeLib(&windows[0], nullptr);
    ZORF_AV_HANDLE b = Zorf_AV_InitDecodeLib(&windows[1], nullptr);
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(FeedAndWaitForLastPicture(a, small, 4));
    EXPECT_TRUE(FeedAndWaitForLastPicture(b, large, 5));
    int w = 0, h = 0;
    std::vector<unsigned char> buffer(720 * 576 * 3);
    EXPECT_EQ(Zorf_AV_CaptureIamgeDataEx(buffer.data(), static_cast<int>(buffer.size()), &w, &h, a), 1);
    EXPECT_EQ(w * 1000 + h, 352288);
    Zorf_AV_CloseDecodeLib(a);
    Zorf_AV_CloseDecodeLib(b);
}

TEST(ZorfAVDecoder, RefusesThe720WidePictureToTheLegacyRawCopy) {
    TempFolder dir;
    TestClip clip;
    ASSERT_TRUE(MakeClip(dir, 720, 576, 5, clip));
    int window = 0;
    ZORF_AV_HANDLE handle = Zorf_AV_InitDecodeLib(&window, nullptr);
    ASSERT_TRUE(FeedAndWaitForLastPicture(handle, clip, 6));
    // 720 x 576 x 3 bytes would overrun the 704 x 576 x 3 the callers allocate.
    std::vector<unsigned char> legacy(704 * 576 * 3 + 64, 0xA5);
    EXPECT_EQ(Zorf_AV_CaptureIamgeData(legacy.data(), handle), 0);
    EXPECT_EQ(legacy.back(), 0xA5);
    Zorf_AV_CloseDecodeLib(handle);
}

}  // namespace

namespace {

TEST(ZorfAVDecoder, FollowsAStreamThatChangesItsPictureSize) {
    TempFolder dir;
    TestClip small, large;
    ASSERT_TRUE(MakeClip(dir, 352, 288, 5, small));
    ASSERT_TRUE(MakeClip(dir, 720, 576, 5, large));
    int window = 0;
    ZORF_AV_HANDLE handle = Zorf_AV_InitDecodeLib(&window, nullptr);
    ASSERT_TRUE(FeedAndWaitForLastPicture(handle, small, 8));
    ASSERT_TRUE(FeedAndWaitForLastPicture(handle, large, 9));
    int w = 0, h = 0;
    std::vector<unsigned char> buffer(720 * 576 * 3);
    EXPECT_EQ(Zorf_AV_CaptureIamgeDataEx(buffer.data(), static_cast<int>(buffer.size()), &w, &h, handle), 1);
    EXPECT_EQ(w * 1000 + h, 720576);
    Zorf_AV_CloseDecodeLib(handle);
}

struct DisplayCase {
    bool yuy2;   // the window system converts YUY2 itself (the first renderer)
    int slices;  // a picture's slices, each a unit of its own when more than one
    int audioAfterSlice = 0;  // as in DecodeCase
};

class DisplayPathTest : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(DisplayPathTest, ShowsEveryDecodedPictureThroughTheWindowSystem) {
    const auto [yuy2, slices, audioAfterSlice] = GetParam();
    TempFolder dir;
    TestClip clip;
    ASSERT_TRUE(MakeClip(dir, 352, 288, slices > 1 ? 10 : 8, clip, "testsrc2", slices));
    if (audioAfterSlice) clip.device = AudioAfterSlice(clip.device, audioAfterSlice);
    audioplayer::SetOpenFails(false);
    audioplayer::TakeInputCalls();
    CFakePresenter presenter;
    presenter.yuy2 = yuy2;
    presenter.clientWidth = 400;
    presenter.clientHeight = 300;
    int window = 0;
    ZORF_AV_HANDLE handle = Zorf_AV_InitDecodeLib(&window, nullptr);
    ASSERT_TRUE(FeedAndWaitForLastPicture(handle, clip, 10));
    Zorf_AV_CloseDecodeLib(handle);
    if (audioAfterSlice) {
        // Every picture's audio came before the picture's last slice: all of it was
        // handed on, in its order, by the time the last picture showed.
        std::string audio;
        for (const auto& call : audioplayer::TakeInputCalls()) audio.append(call.payload.begin(), call.payload.end());
        EXPECT_TRUE(audio == clip.alaw.substr(0, clip.pictures.size() * 320));
    }
    std::lock_guard<std::mutex> lock(presenter.lock);
    ASSERT_EQ(presenter.presented.size(), clip.pictures.size());
    const CVideoSurface& last = presenter.presented.back();
    if (yuy2) {
        // The first renderer hands each picture over as it is: YUY2 at its own size.
        ASSERT_EQ(last.Format(), CVideoSurface::Yuy2);
        ASSERT_EQ(last.Width(), 352);
        std::vector<BYTE> expected(352 * 288 * 2);
        for (size_t p = 0; p < clip.pictures.size(); ++p) {
            const BYTE* y = reinterpret_cast<const BYTE*>(clip.pictures[p].data());
            I420ToYuy2(expected.data(), 704, y, y + 352 * 288, y + 352 * 288 * 5 / 4, 352, 176, 352, 288);
            for (int r = 0; r < 288; ++r)
                ASSERT_EQ(std::memcmp(presenter.presented[p].Row(r), &expected[r * 704], 704), 0) << p << " " << r;
        }
    } else {
        // The second converts and scales to the client area.
        ASSERT_EQ(last.Format(), CVideoSurface::Rgb32);
        EXPECT_EQ(last.Width(), 400);
        EXPECT_EQ(last.Height(), 300);
    }
}

INSTANTIATE_TEST_SUITE_P(Renderers, DisplayPathTest,
                         ::testing::Values(DisplayCase{true, 1}, DisplayCase{false, 1}, DisplayCase{true, 4},
                                           DisplayCase{true, 4, 1}),
                         [](const auto& info) {
                             const DisplayCase& c = info.param;
                             return std::string(c.yuy2 ? "Yuy2" : "Software") +
                                    (c.slices > 1 ? "_" + std::to_string(c.slices) + "SlicesEachAUnit" : "") +
                                    (c.audioAfterSlice ? "_AudioAfterSlice" + std::to_string(c.audioAfterSlice) : "");
                         });

}  // namespace
