// Talk audio through a device double that records the blocks it is given and lets
// the test decide when the card reports them done; and the exports against the
// system's device layer.
#include "AudioMain.h"
#include "G711.h"
#include "Sync.h"
#include "ZorfAudioInOut.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Drives CAudioMain without a sound card, then calls the ZORF_AUDIO exports on the system's device
// layer. The fixture installs a factory whose fake devices share one log, so a test can read back
// what was written, opened and closed. Playback runs from InputData through A-law decoding to the
// fake's Write, and a buffer becomes free again when the test calls the stored onDone. Capture
// runs the other way: the test calls the stored onBlock, and the encoded packet arrives in a
// Packets collector. A direction has to be started before its stored callback exists to be called.
struct DeviceLog {
    bool openFails = false;
    int opened = 0;
    int closed = 0;
    std::vector<std::vector<BYTE>> written;
    DWORD volume = 0;
    CAudioDevice::BlockCallback onBlock;
    CAudioDevice::DoneCallback onDone;
};

class CFakeDevice : public CAudioDevice {
public:
    explicit CFakeDevice(DeviceLog& log) : m_log(log) {}
    BOOL OpenCapture(int, int, int, BlockCallback onBlock) override {
        // A refused open returns before the counter, so `opened` counts successful opens of both
        // directions together.
        if (m_log.openFails) return FALSE;
        ++m_log.opened;
        // The callback stays in the log after Close, which lets a test deliver a block to a
        // direction that has already stopped.
        m_log.onBlock = std::move(onBlock);
        return TRUE;
    }
    BOOL OpenPlayback(int, int, int, DoneCallback onDone) override {
        if (m_log.openFails) return FALSE;
        ++m_log.opened;
        m_log.onDone = std::move(onDone);
        return TRUE;
    }
    BOOL Write(const BYTE* data, int bytes) override {
        // Copies the bytes, so a recorded block stays as it was even if the caller reuses its
        // buffer.
        m_log.written.emplace_back(data, data + bytes);
        return TRUE;
    }
    BOOL SetVolume(DWORD volume) override {
        m_log.volume = volume;
        return TRUE;
    }
    void Close() override { ++m_log.closed; }

private:
    DeviceLog& m_log;
};

class AudioMainTest : public ::testing::Test {
protected:
    void SetUp() override {
        audio.SetDeviceFactory([this] { return std::make_unique<CFakeDevice>(log); });
    }
    // Frames of 336 bytes whose A-law bytes are all `code`, the bytes around them 0xEE.
    static std::vector<BYTE> Frames(int count, BYTE code = 0xD5) {
        // With 336-byte frames, 12 bytes lead and 4 trail the 320 A-law bytes. The 0xEE filler
        // around them would show up as a wrong sample if decoding began or ended at the wrong
        // offset. The code rises by one per frame, so Frames(2, 0x10) holds 0x10 and then 0x11,
        // and a test can tell which frame reached the device.
        std::vector<BYTE> data(static_cast<size_t>(count) * CAudioMain::kFrameBytes, 0xEE);
        for (int f = 0; f < count; ++f)
            std::memset(&data[f * CAudioMain::kFrameBytes + 12], code + f, 320);
        return data;
    }
    // Declared before `audio`, so it is destroyed after it: a fake device closed during the
    // destruction of `audio` still has a log to write to.
    DeviceLog log;
    CAudioMain audio;
};

TEST_F(AudioMainTest, PlaysEachFrameAsOneDecodedBlock) {
    ASSERT_EQ(audio.StartPlayback(), TRUE);
    auto data = Frames(2, 0x10);
    ASSERT_EQ(audio.InputData(data.data(), static_cast<int>(data.size())), TRUE);
    ASSERT_EQ(log.written.size(), 2u);
    for (int f = 0; f < 2; ++f) {
        ASSERT_EQ(log.written[f].size(), 640u);
        std::int16_t sample;
        // 320 samples of two bytes make 640, so offset 638 is the last sample; checking it shows
        // that the whole frame was decoded.
        std::memcpy(&sample, &log.written[f][638], 2);
        EXPECT_EQ(sample, ALawToLinear(static_cast<std::uint8_t>(0x10 + f)));
    }
    EXPECT_EQ(audio.InputFill(), 0);
}

TEST_F(AudioMainTest, KeepsAPartialFrameUntilItIsComplete) {
    ASSERT_EQ(audio.StartPlayback(), TRUE);
    auto data = Frames(1);
    ASSERT_EQ(audio.InputData(data.data(), 100), TRUE);
    EXPECT_TRUE(log.written.empty());
    EXPECT_EQ(audio.InputFill(), 100);
    ASSERT_EQ(audio.InputData(data.data() + 100, 236), TRUE);
    EXPECT_EQ(log.written.size(), 1u);
    EXPECT_EQ(audio.InputFill(), 0);
}

TEST_F(AudioMainTest, TakesALargeFeedInPiecesAndDropsWhatFindsNoBuffer) {
    ASSERT_EQ(audio.StartPlayback(), TRUE);
    auto data = Frames(26);
    ASSERT_EQ(audio.InputData(data.data(), 200), TRUE);
    // Nothing calls onDone here, so the six buffers stay taken. The other 18 of the 24 whole
    // frames are dropped but still consumed, which leaves 8,392 - 24 x 336 = 328 bytes waiting.
    ASSERT_EQ(audio.InputData(data.data() + 200, 8192), TRUE);
    // 8,392 bytes are 24 whole frames and 328 bytes; six blocks go to the device.
    EXPECT_EQ(log.written.size(), 6u);
    EXPECT_EQ(audio.InputFill(), 328);
    EXPECT_EQ(audio.FreeBuffers(), 0);
}

TEST_F(AudioMainTest, DropsTheSeventhFrameUntilTheDeviceReportsOneDone) {
    ASSERT_EQ(audio.StartPlayback(), TRUE);
    auto data = Frames(8);
    ASSERT_EQ(audio.InputData(data.data(), 7 * 336), TRUE);
    ASSERT_EQ(log.written.size(), 6u);
    // Frees one buffer. The next block written must carry code 0xD5 + 7, from the eighth frame;
    // 0xD5 + 6 would mean that the seventh had been queued instead of dropped.
    log.onDone();
    ASSERT_EQ(audio.InputData(data.data() + 7 * 336, 336), TRUE);
    ASSERT_EQ(log.written.size(), 7u);
    std::int16_t sample;
    std::memcpy(&sample, log.written[6].data(), 2);
    EXPECT_EQ(sample, ALawToLinear(0xD5 + 7));
}

TEST_F(AudioMainTest, RefusesInputAndVolumeWhilePlaybackIsClosed) {
    auto data = Frames(1);
    EXPECT_EQ(audio.InputData(data.data(), 336), FALSE);
    EXPECT_EQ(audio.SetVolume(0x80008000), FALSE);
    ASSERT_EQ(audio.StartPlayback(), TRUE);
    // Zero bytes are accepted while playback is open; the refusals in this test come from the
    // closed state.
    EXPECT_EQ(audio.InputData(data.data(), 0), TRUE);
    EXPECT_EQ(audio.SetVolume(0x80008000), TRUE);
    EXPECT_EQ(log.volume, 0x80008000u);
    EXPECT_EQ(audio.StopPlayback(), TRUE);
    EXPECT_EQ(log.closed, 1);
    EXPECT_EQ(audio.InputData(data.data(), 336), FALSE);
    // Stopping twice succeeds, but the device is closed once.
    EXPECT_EQ(audio.StopPlayback(), TRUE);
    EXPECT_EQ(log.closed, 1);
}

TEST_F(AudioMainTest, StartingAnOpenDirectionRestartsItEmpty) {
    ASSERT_EQ(audio.StartPlayback(), TRUE);
    auto data = Frames(1);
    // Leaves 50 bytes of an unfinished frame, which the restart must discard; otherwise the next
    // frame would be joined to stale data.
    audio.InputData(data.data(), 50);
    ASSERT_EQ(audio.StartPlayback(), TRUE);
    EXPECT_EQ(log.opened, 2);
    EXPECT_EQ(log.closed, 1);
    EXPECT_EQ(audio.InputFill(), 0);
    EXPECT_EQ(audio.FreeBuffers(), 6);
}

TEST_F(AudioMainTest, ADeviceThatDoesNotOpenLeavesTheDirectionClosed) {
    log.openFails = true;
    EXPECT_EQ(audio.StartPlayback(), FALSE);
    EXPECT_EQ(audio.PlaybackState(), CAudioMain::kStateClosed);
    EXPECT_EQ(audio.StartCapture(), FALSE);
    EXPECT_EQ(audio.CaptureState(), CAudioMain::kStateClosed);
}

// Collects packets through a plain function pointer, with `user` carrying the object. The object
// therefore has to outlive any capture that can still call back.
struct Packets {
    std::vector<std::vector<BYTE>> got;
    static int Callback(unsigned char* packet, int length, void* user) {
        static_cast<Packets*>(user)->got.emplace_back(packet, packet + length);
        return 0;
    }
};

TEST_F(AudioMainTest, HandsEachCapturedBlockOverAsAnALawPacket) {
    Packets packets;
    audio.SetCallback(&Packets::Callback, &packets);
    EXPECT_EQ(audio.StopCapture(), TRUE);  // closed: nothing to do
    ASSERT_EQ(audio.StartCapture(), TRUE);
    std::vector<std::int16_t> pcm(320);
    // A ramp from -32000 to 31800 in steps of 200, which stays within 16 bits and covers both
    // signs.
    for (int i = 0; i < 320; ++i) pcm[i] = static_cast<std::int16_t>(i * 200 - 32000);
    log.onBlock(reinterpret_cast<const BYTE*>(pcm.data()), 640);
    log.onBlock(reinterpret_cast<const BYTE*>(pcm.data()), 320);  // short: no packet
    ASSERT_EQ(packets.got.size(), 1u);
    const auto& p = packets.got[0];
    // Four header bytes plus one A-law byte for each of the 320 samples.
    ASSERT_EQ(p.size(), 324u);
    EXPECT_EQ(std::vector<BYTE>(p.begin(), p.begin() + 4), (std::vector<BYTE>{0x00, 0x01, 0xA0, 0x00}));
    for (int i = 0; i < 320; ++i) ASSERT_EQ(p[4 + i], LinearToALaw(pcm[i])) << i;
    EXPECT_EQ(audio.StopCapture(), TRUE);
    EXPECT_EQ(audio.CaptureState(), CAudioMain::kStateClosed);
    log.onBlock(reinterpret_cast<const BYTE*>(pcm.data()), 640);  // after stop: left
    EXPECT_EQ(packets.got.size(), 1u);
}

// The exports take no handle, so successive calls work on shared state. With both directions
// closed, volume and input return 0, while setting the callback and stopping still return 1.
TEST(ZorfAudioInOut, ExportsFailCleanlyWithoutASoundDevice) {
    // A device name that no system has: the opens fail as with no sound card.
    setenv("ORVEK_AUDIO_DEVICE", "hw:CARD=NoSuchCardHere", 1);
    EXPECT_EQ(ZORF_AUDIO_SetAudioVolume_G711(0xFFFFFFFF), 0);
    EXPECT_EQ(ZORF_AUDIO_StartPlay_G711(), 0);
    EXPECT_EQ(ZORF_AUDIO_StartAudioIn_G711(), 0);
    unsigned char frame[336] = {};
    EXPECT_EQ(ZORF_AUDIO_InputAudioData_G711(frame, 336), 0);
    EXPECT_EQ(ZORF_AUDIO_SetAudioInCallback_G711(nullptr, nullptr), 1);
    EXPECT_EQ(ZORF_AUDIO_StopAudioIn_G711(), 1);
    EXPECT_EQ(ZORF_AUDIO_StopPlay_G711(), 1);
}

TEST(ZorfAudioInOut, PlaysAndCapturesThroughTheNullDevice) {
    // ALSA's null device takes and gives silence at the real pace.
    setenv("ORVEK_AUDIO_DEVICE", "null", 1);
    Packets packets;
    ASSERT_EQ(ZORF_AUDIO_SetAudioInCallback_G711(&Packets::Callback, &packets), 1);
    ASSERT_EQ(ZORF_AUDIO_StartPlay_G711(), 1);
    EXPECT_EQ(ZORF_AUDIO_SetAudioVolume_G711(0x40004000), 1);
    std::vector<unsigned char> frames(336 * 3, 0xD5);
    EXPECT_EQ(ZORF_AUDIO_InputAudioData_G711(frames.data(), static_cast<int>(frames.size())), 1);
    ASSERT_EQ(ZORF_AUDIO_StartAudioIn_G711(), 1);
    // Blocks arrive in real time, so this polls for up to 100 x 20 ms, about two seconds, and
    // leaves early once two packets are in.
    for (int i = 0; i < 100 && packets.got.size() < 2; ++i) Sleep(20);
    EXPECT_EQ(ZORF_AUDIO_StopAudioIn_G711(), 1);
    EXPECT_EQ(ZORF_AUDIO_StopPlay_G711(), 1);
    ASSERT_GE(packets.got.size(), 1u);
    EXPECT_EQ(packets.got[0].size(), 324u);
    // Clears the registration before `packets` goes out of scope, since the exports would
    // otherwise keep a pointer to a dead local.
    EXPECT_EQ(ZORF_AUDIO_SetAudioInCallback_G711(nullptr, nullptr), 1);
}

}  // namespace
