/*
 * Runs talk audio in both directions over devices made by m_factory. A captured block is encoded
 * into m_packet and given to the callback; bytes from the caller gather in m_inputBuffer until
 * they make whole frames, which are decoded and written to the playback device. Each direction has
 * its own lock and its own state, and the atomic states let a device's callback check them without
 * a lock. Starting a direction that is already open closes it and opens it afresh.
 */
#include "AudioMain.h"

#include "G711.h"
#include "Log.h"

#include <algorithm>
#include <cstring>

namespace {
const BYTE kPacketHeader[4] = {0x00, 0x01, 0xA0, 0x00};
constexpr int kSampleRate = 8000;
}  // namespace

CAudioMain::CAudioMain() : m_factory([] { return CAudioDevice::CreateSystemDevice(); }) {
    // The header is written once; encoding later fills only the bytes behind it.
    std::memcpy(m_packet.data(), kPacketHeader, sizeof kPacketHeader);
}

CAudioMain::~CAudioMain() {
    StopCapture();
    StopPlayback();
}

CAudioMain& CAudioMain::Instance() {
    static CAudioMain instance;
    return instance;
}

void CAudioMain::SetDeviceFactory(DeviceFactory factory) { m_factory = std::move(factory); }

BOOL CAudioMain::StartCapture() {
    std::lock_guard<std::mutex> lock(m_captureLock);
    if (m_nCaptureState == kStateOpen) {
        // The state leaves open before Close, so a block that arrives while the device shuts down
        // is dropped by the check in the capture callback.
        m_nCaptureState = kStateClosing;
        m_pCapture->Close();
        m_pCapture.reset();
        m_nCaptureState = kStateClosed;
    }
    auto device = m_factory();
    // Blocks that come before the state is set to open below are dropped as well.
    if (!device || !device->OpenCapture(kSampleRate, 1, kBlockBytes, [this](const BYTE* data, int bytes) {
            if (m_nCaptureState == kStateOpen) OnCapturedBlock(data, bytes);
        })) {
        CLog::LogString(0, "CAudioMain::StartCapture the capture device did not open");
        return FALSE;
    }
    m_pCapture = std::move(device);
    m_nCaptureState = kStateOpen;
    return TRUE;
}

BOOL CAudioMain::StopCapture() {
    std::lock_guard<std::mutex> lock(m_captureLock);
    if (m_nCaptureState != kStateOpen) return TRUE;
    m_nCaptureState = kStateClosing;
    m_pCapture->Close();
    m_pCapture.reset();
    m_nCaptureState = kStateClosed;
    return TRUE;
}

void CAudioMain::SetCallback(ZORF_AUDIO_IN_CALLBACK callback, void* user) {
    std::lock_guard<std::mutex> lock(m_callbackLock);
    m_pCallback = callback;
    m_pUser = user;
}

void CAudioMain::OnCapturedBlock(const unsigned char* samples, int bytes) {
    // A short block carries no whole packet; the device keeps going.
    if (bytes != kBlockBytes) return;
    ZORF_AUDIO_IN_CALLBACK callback;
    void* user;
    {
        // The pair is copied under the lock and called outside it, so the callback may itself call
        // SetCallback. A call already under way still uses the old pair.
        std::lock_guard<std::mutex> lock(m_callbackLock);
        callback = m_pCallback;
        user = m_pUser;
    }
    if (!callback) return;
    std::int16_t pcm[kBlockBytes / 2];
    std::memcpy(pcm, samples, kBlockBytes);
    EncodeALaw(pcm, kBlockBytes / 2, m_packet.data() + 4);
    // The packet buffer is reused for the next block, so the callback must copy whatever it wants
    // to keep.
    callback(m_packet.data(), kPacketBytes, user);
}

BOOL CAudioMain::StartPlayback() {
    std::lock_guard<std::mutex> lock(m_playLock);
    if (m_nPlaybackState == kStateOpen) {
        m_nPlaybackState = kStateClosing;
        m_pPlayback->Close();
        m_pPlayback.reset();
        m_nPlaybackState = kStateClosed;
    }
    // Everything the done callback and PlayFrame use is reset before the device opens; an
    // incomplete frame from the last session is discarded.
    m_nInputFill = 0;
    m_playBlocks.assign(kBlocks, {});
    m_lFreeBuffers = kBlocks;
    m_nNextBuffer = 0;
    auto device = m_factory();
    if (!device || !device->OpenPlayback(kSampleRate, 1, kBlockBytes, [this] { OnPlaybackDone(); })) {
        m_playBlocks.clear();
        CLog::LogString(0, "CAudioMain::StartPlayback the playback device did not open");
        return FALSE;
    }
    m_pPlayback = std::move(device);
    m_nPlaybackState = kStateOpen;
    return TRUE;
}

BOOL CAudioMain::StopPlayback() {
    std::lock_guard<std::mutex> lock(m_playLock);
    if (m_nPlaybackState != kStateOpen) return TRUE;
    m_nPlaybackState = kStateClosing;
    m_pPlayback->Close();
    m_pPlayback.reset();
    m_nPlaybackState = kStateClosed;
    m_playBlocks.clear();
    return TRUE;
}

// Takes no lock, so the device can report a finished block even while StopPlayback holds
// m_playLock and waits in Close.
void CAudioMain::OnPlaybackDone() { ++m_lFreeBuffers; }

// Runs with m_playLock held by InputData.
void CAudioMain::PlayFrame(const BYTE* alaw) {
    std::int16_t pcm[kBlockBytes / 2];
    DecodeALaw(alaw, kBlockBytes / 2, pcm);
    // At most six blocks wait at the device; a frame beyond them is dropped, which
    // keeps the talk delay bounded when the sender runs ahead of the sound card.
    if (m_nPlaybackState != kStateOpen || m_lFreeBuffers <= 0) return;
    auto& block = m_playBlocks[m_nNextBuffer];
    std::memcpy(block.data(), pcm, kBlockBytes);
    // A refused block changes neither the index nor the free count, so the next frame reuses the
    // same slot.
    if (!m_pPlayback->Write(block.data(), kBlockBytes)) {
        CLog::LogString(0, "CAudioMain::PlayFrame the device refused a block");
        return;
    }
    m_nNextBuffer = (m_nNextBuffer + 1) % kBlocks;
    --m_lFreeBuffers;
}

// Accepts chunks of any size. After 1000 bytes, two frames of 336 are played and 328 bytes stay,
// so 8 more complete the third. TRUE means the bytes were taken, even if frames were dropped.
BOOL CAudioMain::InputData(const BYTE* data, int length) {
    std::lock_guard<std::mutex> lock(m_playLock);
    if (m_nPlaybackState != kStateOpen) return FALSE;
    if (length <= 0 || !data) return TRUE;
    int taken = 0;
    while (taken < length) {
        // Less than one frame remains after each pass, so at least 7857 of the 8192 bytes are free
        // and the loop always advances.
        const int piece = std::min(length - taken, kInputBufferBytes - m_nInputFill);
        std::memcpy(m_inputBuffer.data() + m_nInputFill, data + taken, piece);
        m_nInputFill += piece;
        taken += piece;
        int pos = 0;
        for (; m_nInputFill - pos >= kFrameBytes; pos += kFrameBytes)
            PlayFrame(m_inputBuffer.data() + pos + kFrameAudioOffset);
        std::memmove(m_inputBuffer.data(), m_inputBuffer.data() + pos, m_nInputFill - pos);
        m_nInputFill -= pos;
    }
    return TRUE;
}

BOOL CAudioMain::SetVolume(DWORD volume) {
    std::lock_guard<std::mutex> lock(m_playLock);
    // A volume set while playback is closed is refused and not remembered for the next start.
    if (m_nPlaybackState != kStateOpen) return FALSE;
    return m_pPlayback->SetVolume(volume);
}

int CAudioMain::InputFill() const {
    std::lock_guard<std::mutex> lock(m_playLock);
    return m_nInputFill;
}
