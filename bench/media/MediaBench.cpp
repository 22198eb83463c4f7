// The media libraries against references in the same run: colour conversion
// against libswscale, stream decoding through the exports against the ffmpeg
// command decoding the same stream to null (and libavcodec called directly), and
// G.711 throughput; and the cost of showing a picture with its label in a window of
// the window layer (run with QT_QPA_PLATFORM=offscreen where there is no display).
#include "AudioPlayerRecord.h"
#include "ColorConversion.h"
#include "G711.h"
#include "ReferenceDecode.h"
#include "Sync.h"
#include "VideoSurface.h"
#include "WinApp.h"
#include "WindowVideoPresenter.h"
#include "Wnd.h"
#include "ZorfAVDecoder.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
}

namespace {

// Even sides, as 4:2:0 needs: each chroma plane is 360 x 288, so a quarter of the 414,720 luma
// samples, 103,680.
constexpr int kW = 720, kH = 576;

// One I420 picture of noise. The generator has a fixed seed and fills y, u and v in that order, so
// the converters get the same bytes in every run.
struct Planes {
    std::vector<uint8_t> y, u, v;
    Planes() : y(kW * kH), u(kW * kH / 4), v(kW * kH / 4) {
        std::mt19937 rng(1);
        for (auto* p : {&y, &u, &v})
            for (auto& b : *p) b = static_cast<uint8_t>(rng());
    }
};

// Filled at the first call, which the conversion cases make before their timed loops, and then
// shared read-only, so a conversion and its reference work on identical input.
const Planes& Picture() {
    static const Planes planes;
    return planes;
}

void BM_I420ToRgb32(benchmark::State& state) {
    const Planes& p = Picture();
    // Four bytes a pixel: rows of 2,880 bytes, 1,658,880 for the picture.
    std::vector<uint8_t> out(kW * kH * 4);
    for (auto _ : state) {
        I420ToRgb32(out.data(), kW * 4, p.y.data(), p.u.data(), p.v.data(), kW, kW / 2, kW, kH);
        // Makes the compiler treat the output as read, so the writes of a pass can't be dropped as
        // overwritten by the next.
        benchmark::ClobberMemory();
    }
    // An item is one picture, so the rate reads as pictures a second and compares directly with
    // the swscale case.
    state.SetItemsProcessed(state.iterations());
}

void BM_SwscaleI420ToBgra(benchmark::State& state) {
    const Planes& p = Picture();
    std::vector<uint8_t> out(kW * kH * 4);
    // Source and target sizes are equal, so only the pixel format changes, and SWS_POINT asks for
    // the nearest sample instead of a smoothing filter. The context is made before the loop to
    // keep its set-up out of the timing.
    SwsContext* sws = sws_getContext(kW, kH, AV_PIX_FMT_YUV420P, kW, kH, AV_PIX_FMT_BGRA, SWS_POINT, nullptr,
                                     nullptr, nullptr);
    const uint8_t* src[3] = {p.y.data(), p.u.data(), p.v.data()};
    const int srcStride[3] = {kW, kW / 2, kW / 2};
    uint8_t* dst[1] = {out.data()};
    const int dstStride[1] = {kW * 4};
    for (auto _ : state) {
        // One slice from row 0 with all 576 rows: the whole picture in a single call.
        sws_scale(sws, src, srcStride, 0, kH, dst, dstStride);
        benchmark::ClobberMemory();
    }
    sws_freeContext(sws);
    state.SetItemsProcessed(state.iterations());
}

void BM_I420ToYuy2(benchmark::State& state) {
    const Planes& p = Picture();
    std::vector<uint8_t> out(kW * kH * 2);
    for (auto _ : state) {
        I420ToYuy2(out.data(), kW * 2, p.y.data(), p.u.data(), p.v.data(), kW, kW / 2, kW, kH);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_SwscaleI420ToYuyv(benchmark::State& state) {
    const Planes& p = Picture();
    std::vector<uint8_t> out(kW * kH * 2);
    // YUYV422 is libswscale's name for the YUY2 byte order (Y U Y V), two bytes a pixel, hence the
    // 1,440-byte rows on both sides.
    SwsContext* sws = sws_getContext(kW, kH, AV_PIX_FMT_YUV420P, kW, kH, AV_PIX_FMT_YUYV422, SWS_POINT, nullptr,
                                     nullptr, nullptr);
    const uint8_t* src[3] = {p.y.data(), p.u.data(), p.v.data()};
    const int srcStride[3] = {kW, kW / 2, kW / 2};
    uint8_t* dst[1] = {out.data()};
    const int dstStride[1] = {kW * 2};
    for (auto _ : state) {
        sws_scale(sws, src, srcStride, 0, kH, dst, dstStride);
        benchmark::ClobberMemory();
    }
    sws_freeContext(sws);
    state.SetItemsProcessed(state.iterations());
}

void BM_G711Encode(benchmark::State& state) {
    std::vector<int16_t> pcm(1 << 20);
    std::mt19937 rng(2);
    for (auto& s : pcm) s = static_cast<int16_t>(rng());
    std::vector<uint8_t> codes(pcm.size());
    for (auto _ : state) {
        EncodeALaw(pcm.data(), pcm.size(), codes.data());
        benchmark::ClobberMemory();
    }
    // Counts the PCM side, two bytes a sample: 2,097,152 bytes a pass for 1,048,576 samples.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(pcm.size() * 2));
}

void BM_G711Decode(benchmark::State& state) {
    std::vector<uint8_t> codes(1 << 20);
    std::mt19937 rng(3);
    for (auto& c : codes) c = static_cast<uint8_t>(rng());
    std::vector<int16_t> pcm(codes.size());
    for (auto _ : state) {
        DecodeALaw(codes.data(), codes.size(), pcm.data());
        benchmark::ClobberMemory();
    }
    // Counts the A-law side, one byte a sample. At equal samples a second this figure is therefore
    // half the encoder's; double it before comparing the two.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(codes.size()));
}

// 200 pictures (8 s) of 720 x 576 at 25 fps, with A-law after each picture: few
// enough frames that feeding all at once stays under the decoder's input brake.
constexpr int kPictures = 200;

// The test stream on disk and in memory. The folder stays until the object goes at exit, because
// the ffmpeg command case reads the .h264 file again in every pass.
struct Clip {
    std::string folder, h264, device;
    std::string elementary, stream;
    bool ok = false;
    Clip() {
        // The random number keeps two runs at the same time out of each other's folder.
        folder = (std::filesystem::temp_directory_path() / ("zorf-bench-" + std::to_string(std::random_device()()))).string();
        std::filesystem::create_directories(folder);
        h264 = folder + "/clip.h264";
        device = folder + "/clip.zorf";
        const std::string al = folder + "/tone.al";
        // The commands are chained, so a failing one stops the rest and leaves ok false. The tone
        // is longer than the pictures: 10 s at 8,000 bytes a second is 80,000 bytes, where 8 s of
        // pictures span 64,000. Without B-frames (-bf 0) pictures are decoded in the order they
        // are shown.
        ok = std::system(("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=720x576:rate=25 -frames:v " +
                          std::to_string(kPictures) + " -pix_fmt yuv420p -c:v libx264 -bf 0 -g 50 -threads 1 -f h264 " +
                          h264)
                             .c_str()) == 0 &&
             std::system(("sox -n -r 8000 -c 1 -e a-law -b 8 -t raw " + al + " synth 10 sine 440 vol 0.5").c_str()) ==
                 0 &&
             std::system((std::string(ZORF_STREAM_WRAP) + " " + h264 + " " + al + " " + device).c_str()) == 0;
        // A file that can't be opened reads as an empty string, so the cases test ok before they
        // use either stream.
        elementary = Read(h264);
        stream = Read(device);
    }
    ~Clip() {
        // The error_code overload reports a failed removal without throwing, which a destructor
        // must not do.
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

// Built at the first call. Each decoding case calls this before its loop, so making the clip is
// never timed.
const Clip& TheClip() {
    static const Clip clip;
    return clip;
}

void BM_DecodeThroughExports(benchmark::State& state) {
    const Clip& clip = TheClip();
    if (!clip.ok) return state.SkipWithError("no clip: ffmpeg, sox or the wrapping tool failed");
    int window = 0;
    for (auto _ : state) {
        // Takes away the audio calls recorded before this pass; left in place, they would count
        // towards its 200 and end the wait early.
        audioplayer::TakeInputCalls();
        ZORF_AV_HANDLE handle = Zorf_AV_InitDecodeLib(&window, nullptr);
        // Feeds pieces of 4,096 bytes that ignore frame borders, the last one shorter: 10,000
        // bytes would go in as 4,096, 4,096 and 1,808.
        for (size_t pos = 0; pos < clip.stream.size(); pos += 4096) {
            const int n = static_cast<int>(std::min<size_t>(4096, clip.stream.size() - pos));
            Zorf_AV_InputData(reinterpret_cast<const unsigned char*>(clip.stream.data()) + pos, n, handle);
        }
        // The audio frame after the last picture marks the end of the stream.
        size_t audio = 0;
        // Feeding can return before decoding is finished, so the pass waits until 200 audio calls
        // are counted, one for each picture. The 1 ms sleep bounds how finely the end is noticed.
        while (audio < kPictures) {
            audio += audioplayer::TakeInputCalls().size();
            if (audio < kPictures) Sleep(1);
        }
        // Opening and closing the decoder are inside the timing, as they are in the libavcodec
        // cases.
        Zorf_AV_CloseDecodeLib(handle);
    }
    state.SetItemsProcessed(state.iterations() * kPictures);
}

void BM_FfmpegCommandToNull(benchmark::State& state) {
    const Clip& clip = TheClip();
    if (!clip.ok) return state.SkipWithError("no clip");
    // Ahead of -i, -threads 1 applies to the decoder, matching the single thread of the libavcodec
    // reference. The time includes starting the process and reading the file.
    const std::string command = "ffmpeg -nostdin -v error -threads 1 -i " + clip.h264 + " -f null -";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) return state.SkipWithError("ffmpeg failed");
    state.SetItemsProcessed(state.iterations() * kPictures);
}

void BM_LibavcodecDirect(benchmark::State& state) {
    const Clip& clip = TheClip();
    if (!clip.ok) return state.SkipWithError("no clip");
    for (auto _ : state) {
        const int pictures = DecodeWithLibavcodec(clip.elementary, [](const AVFrame&) {});
        benchmark::DoNotOptimize(pictures);
    }
    state.SetItemsProcessed(state.iterations() * kPictures);
}

// The same, measured as the exports are: the library decodes each stream on a
// thread of its own, started with the stream and joined at its end, where the case
// above decodes on the benchmark's own long-running thread.
void BM_LibavcodecDirectOnAThreadPerStream(benchmark::State& state) {
    const Clip& clip = TheClip();
    if (!clip.ok) return state.SkipWithError("no clip");
    for (auto _ : state) {
        int pictures = 0;
        std::thread decoder([&] { pictures = DecodeWithLibavcodec(clip.elementary, [](const AVFrame&) {}); });
        // The join must come before pictures is read: it ends the thread that writes it.
        decoder.join();
        benchmark::DoNotOptimize(pictures);
    }
    state.SetItemsProcessed(state.iterations() * kPictures);
}

}  // namespace

// Starts the window layer once for both window cases; later calls get the first answer again, a
// failure included. The application object is declared first so that it exists when AfxWinInit
// runs.
bool StartUi() {
    static CWinApp app("media_bench");
    static const BOOL started = [] {
        char arg0[] = "media_bench";
        char* argv[] = {arg0, nullptr};
        return AfxWinInit(1, argv);
    }();
    return started != FALSE;
}

// The label over a 720 x 576 picture: the text's box goes through the drawing layer.
void BM_LabelOnPicture(benchmark::State& state) {
    if (!StartUi()) {
        state.SkipWithError("no window system");
        return;
    }
    CWindowVideoPresenter presenter;
    CVideoSurface surface;
    surface.Create(kW, kH, CVideoSurface::Rgb32);
    VideoTextStyle style;
    style.opaque = true;
    // The three colour bytes are equal, so the grey is the same in RGB or BGR order.
    style.background = 0x474747;
    for (auto _ : state) benchmark::DoNotOptimize(presenter.DrawText(surface, 15, 10, "粤B12345 通道 1", style));
}

// A finished 720 x 576 picture handed over and shown in a window of that size: the
// copy on the calling thread and the UI thread's drawing into the back buffer.
void BM_PresentAndShowPicture(benchmark::State& state) {
    if (!StartUi()) {
        state.SkipWithError("no window system");
        return;
    }
    CWnd wnd;
    // A popup without caption or border, so the client area is the full 720 x 576 of the picture.
    wnd.CreateEx(0, nullptr, "video", WS_POPUP | WS_VISIBLE, CRect(0, 0, kW, kH), nullptr, 0);
    CWindowVideoPresenter presenter;
    CVideoSurface surface;
    surface.Create(kW, kH, CVideoSurface::Rgb32);
    for (auto _ : state) {
        presenter.Present(wnd.m_hWnd, surface);
        // The window belongs to this thread, so its drawing waits for this pump; without it only
        // the handing over would be timed.
        PumpWaitingMessages();
    }
    wnd.DestroyWindow();
}

BENCHMARK(BM_I420ToRgb32);
BENCHMARK(BM_SwscaleI420ToBgra);
BENCHMARK(BM_I420ToYuy2);
BENCHMARK(BM_SwscaleI420ToYuyv);
BENCHMARK(BM_G711Encode);
BENCHMARK(BM_G711Decode);
// Wall time for the decoding cases: the work may run on another thread or in another process,
// whose CPU time the benchmark thread's own clock would miss.
BENCHMARK(BM_DecodeThroughExports)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_FfmpegCommandToNull)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_LibavcodecDirect)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_LibavcodecDirectOnAThreadPerStream)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_LabelOnPicture);
BENCHMARK(BM_PresentAndShowPicture)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
