#include "DecodeRealStreamData.h"

#include "AudioPlayer.h"
#include "CaptureCard.h"
#include "ColorConversion.h"
#include "JpegStillWriter.h"
#include "Log.h"
#include "Paths.h"
#include "VideoPresenter.h"

#include <cstring>
#include <vector>

namespace {
constexpr std::size_t kAudioPayloadOffset = 16;
constexpr std::size_t kAudioLengthOffset = 6;
}  // namespace

int CDecodeRealStreamData::Init(void* window, int32_t* error) {
    if (!window) return 0;
    m_window = window;
    if (!m_video.Create(window)) {
        if (error) *error = -2;
        return 0;
    }
    // Asking for the window's size here, on the caller's thread (the UI thread, as a
    // rule), has the window system follow the window before the first picture.
    if (CVideoPresenter* presenter = CVideoPresenter::Current()) {
        int cx = 0, cy = 0;
        presenter->GetClientSize(window, cx, cy);
    }
    OpenAudio();
    if (error) *error = m_audio.handle ? 0 : -3;
    if (m_thread.joinable()) {
        m_bRunning = false;
        Wake();
        m_thread.join();
    }
    m_bWoken = false;
    m_bRunning = true;
    m_thread = std::thread([this] { ThreadLoop(); });
    return 1;
}

void CDecodeRealStreamData::ThreadLoop() {
    // A step that found work is followed by the next at once, so a stream that fell
    // behind catches up as fast as it decodes; an idle decoder sleeps until input
    // completes a frame (looking every few milliseconds would wake it hundreds of
    // times a second per channel for nothing).
    while (m_bRunning) {
        if (DecodeStep()) continue;
        std::unique_lock<std::mutex> lock(m_wakeMutex);
        m_wake.wait(lock, [this] { return m_bWoken || !m_bRunning; });
        m_bWoken = false;
    }
}

void CDecodeRealStreamData::Wake() {
    {
        std::lock_guard<std::mutex> lock(m_wakeMutex);
        m_bWoken = true;
    }
    m_wake.notify_one();
}

void CDecodeRealStreamData::SetDisplayInfo(const DisplayLabel* label, int rendererKind, BOOL show, BOOL opaque,
                                           const void* font) {
    m_video.SetDisplayInfo(label, rendererKind, show, opaque, font);
}

int CDecodeRealStreamData::InputData(const BYTE* data, std::size_t length) {
    if (!m_bRunning) return -2;
    // A decoder that lags slows its producer down rather than dropping frames.
    if (m_nBacklog > kBacklogLimit) {
        Sleep(kBacklogPauseMs);
        if (m_nBacklog > kBacklogLimit) Sleep(kBacklogPauseMs);
    }
    bool completed = false;
    {
        CLockGuard lock(m_lock);
        completed = m_splitter.Input(data, length) > 0;
        if (completed) m_nBacklog = m_splitter.CompletedCount();
    }
    if (completed) Wake();
    return 1;
}

BOOL CDecodeRealStreamData::DecodeStep() {
    {
        CLockGuard lock(m_lock);
        if (m_splitter.Count() >= 2 && m_decodeList.size() <= kDecodeListLimit) {
            DecodeEntry entry{m_splitter.TakeFirst()};
            // A frame is taken only once the next one has begun, so whether the next
            // unit goes on with this unit's picture is known without waiting for it.
            const StreamFrame* next = m_splitter.First();
            entry.next = CH264Decoder::NextOf(next ? next->data.data() : nullptr, next ? next->length : 0);
            m_decodeList.push_back(std::move(entry));
            m_nBacklog = m_splitter.Count();
        }
    }
    if (m_decodeList.empty()) return FALSE;
    DecodeEntry entry = std::move(m_decodeList.front());
    m_decodeList.pop_front();
    DecodeFrame(*entry.frame, entry.next);
    CLockGuard lock(m_lock);
    m_splitter.Recycle(std::move(entry.frame));
    return TRUE;
}

void CDecodeRealStreamData::DecodeFrame(const StreamFrame& frame, CH264Decoder::Next next) {
    const BYTE* d = frame.data.data();
    const CStreamSplitter::Marker marker = frame.length >= 8 ? CStreamSplitter::MarkerAt(d) : CStreamSplitter::Marker::None;
    // An audio frame between two slices of a picture leaves the picture open; the
    // unit after the last audio frame says whether it went on.
    if (marker != CStreamSplitter::Marker::Video && next == CH264Decoder::Next::Ends) m_video.EndPicture();
    switch (marker) {
        case CStreamSplitter::Marker::Video: m_video.DecodeUnit(d, static_cast<int>(frame.length), next); break;
        case CStreamSplitter::Marker::Audio: {
            if (!m_bSound || !m_audio.handle || frame.length < kAudioPayloadOffset) return;
            const std::size_t payload = d[kAudioLengthOffset] | d[kAudioLengthOffset + 1] << 8;
            // The length comes from the stream: a payload that runs past the frame is
            // not passed on.
            if (payload == 0 || kAudioPayloadOffset + payload > frame.length) return;
            HI_AUDIO_InputAudioBuffer(m_audio.handle, d + kAudioPayloadOffset, static_cast<int>(payload), 2,
                                      static_cast<unsigned>(m_audio.timeStamp),
                                      static_cast<unsigned>(m_audio.timeStamp >> 32));
            break;
        }
        case CStreamSplitter::Marker::None: break;
    }
}

void CDecodeRealStreamData::OpenAudio() {
    CloseAudio();
    m_audio.handle = HI_AUDIO_OpenAudioDecoder(m_audio.openValue1, m_audio.openValue2);
    if (!m_audio.handle) CLog::LogString(0, "CDecodeRealStreamData::OpenAudio the audio decoder did not open");
}

void CDecodeRealStreamData::CloseAudio() {
    if (m_audio.handle) HI_AUDIO_CloseAudioDecoder(m_audio.handle);
    m_audio.handle = 0;
}

void CDecodeRealStreamData::Close() {
    m_bRunning = false;
    Wake();
    if (m_thread.joinable()) m_thread.join();
    m_video.Destroy();
    CloseAudio();
    CLockGuard lock(m_lock);
    m_splitter.Clear();
    m_decodeList.clear();
    m_nBacklog = 0;
}

int CDecodeRealStreamData::CaptureImage(const char* path, const CaptureInfo* info) {
    CAutoLock capture(m_video.CaptureLock());
    if (!path || !*path) return -2;
    const std::string still(path);
    const std::size_t slash = still.find_last_of("\\/");
    if (slash != std::string::npos && slash > 0 && !paths::FolderExists(still.substr(0, slash)) &&
        !paths::CreateFolders(still.substr(0, slash))) {
        CLog::LogString(0, "CDecodeRealStreamData::CaptureImage cannot make the folders of " + still);
        return -2;
    }
    std::vector<BYTE> bgr;
    int w = 0, h = 0;
    if (!m_video.GetPicture([&](const BYTE* yuy2, int width, int height) {
            w = width;
            h = height;
            bgr.resize(static_cast<std::size_t>(w) * h * 3);
            Yuy2ToBgr24(w, bgr.data(), yuy2, h);
        }))
        return -1;
    CaptureInfo empty{};
    std::vector<BYTE> card;
    int cw = 0, ch = 0;
    if (!CCaptureCard::Build(bgr.data(), w, h, info ? *info : empty, card, cw, ch)) return -1;
    return CJpegStillWriter::Write(still, card.data(), cw, ch, info ? *info : empty) ? 1 : -1;
}

int CDecodeRealStreamData::CaptureImageData(BYTE* buffer, std::size_t size, int* width, int* height) {
    if (!buffer) return 0;
    CAutoLock capture(m_video.CaptureLock());
    bool fits = false;
    const BOOL got = m_video.GetPicture([&](const BYTE* yuy2, int w, int h) {
        if (width) *width = w;
        if (height) *height = h;
        fits = static_cast<std::size_t>(w) * h * 3 <= size;
        if (fits) Yuy2ToBgr24(w, buffer, yuy2, h);
    });
    if (got && !fits) CLog::LogString(0, "CDecodeRealStreamData::CaptureImageData the buffer is too small");
    return got && fits ? 1 : 0;
}
