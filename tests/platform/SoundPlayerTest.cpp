// Sounds: WAV files made by sox read as sox wrote them, a new sound cutting off
// the old one, and no device meaning silence rather than failure.
#include "AudioDevice.h"
#include "SoundPlayer.h"

#include "../MappedFiles.h"
#include "../TempFolder.h"
#include "ScopedVariable.h"
#include "TestThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>

namespace {

struct DeviceLog {
    std::mutex lock;
    std::vector<int> rates;
    std::atomic<long> bytes{0};
    std::atomic<int> closes{0};
};

// A sound card that takes a block every 5 ms.
class FakeDevice : public CAudioDevice {
public:
    explicit FakeDevice(DeviceLog* log) : m_log(log) {}
    BOOL OpenCapture(int, int, int, BlockCallback) override { return FALSE; }
    BOOL OpenPlayback(int rate, int, int, DoneCallback onDone) override {
        std::lock_guard<std::mutex> g(m_log->lock);
        m_log->rates.push_back(rate);
        m_done = std::move(onDone);
        return TRUE;
    }
    BOOL Write(const BYTE*, int bytes) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        m_log->bytes += bytes;
        m_done();
        return TRUE;
    }
    BOOL SetVolume(DWORD) override { return TRUE; }
    void Close() override { ++m_log->closes; }

private:
    DeviceLog* m_log;
    DoneCallback m_done;
};

// The sound library is opened with the first device, not at the start of every
// program; its calls then reach the device. ALSA's "null" device takes what it is
// given at once.
TEST(AudioDevice, TheSoundLibraryIsOpenedWithTheFirstDevice) {
    EXPECT_FALSE(LibraryMapped("libasound.so"));
    ScopedVariable device("ORVEK_AUDIO_DEVICE", "null");
    EXPECT_TRUE(CAudioDevice::HasPlaybackDevice());
    EXPECT_TRUE(LibraryMapped("libasound.so"));
    std::atomic<int> done{0};
    auto out = CAudioDevice::CreateSystemDevice();
    ASSERT_TRUE(out->OpenPlayback(8000, 1, 320, [&done] { ++done; }));
    const std::vector<BYTE> block(320, 0);
    EXPECT_TRUE(out->Write(block.data(), static_cast<int>(block.size())));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (done == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    out->Close();
    EXPECT_EQ(done.load(), 1);
}

std::string Sox(const TempFolder& dir, const std::string& name, const std::string& format) {
    const std::string path = dir.File(name);
    const std::string cmd = "sox -n " + format + " " + path + " synth 0.5 sine 440 2>/dev/null";
    if (std::system(cmd.c_str()) != 0) return {};
    return path;
}

TEST(SoundPlayer, ReadsWavesMadeBySox) {
    TempFolder dir;
    const struct {
        const char* name;
        const char* format;
        int rate;
        int channels;
        std::size_t bytes;  // 16-bit samples after reading
    } cases[] = {
        {"s16.wav", "-r 8000 -c 1 -b 16 -e signed-integer", 8000, 1, 8000},
        {"u8.wav", "-r 11025 -c 2 -b 8 -e unsigned-integer", 11025, 2, 22052},
    };
    for (const auto& c : cases) {
        const std::string path = Sox(dir, c.name, c.format);
        ASSERT_FALSE(path.empty()) << "sox failed for " << c.name;
        std::ifstream in(path, std::ios::binary);
        std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        CSoundPlayer::Wave wave;
        ASSERT_TRUE(CSoundPlayer::ParseWave(bytes.data(), bytes.size(), wave)) << c.name;
        EXPECT_EQ(wave.sampleRate, c.rate) << c.name;
        EXPECT_EQ(wave.channels, c.channels) << c.name;
        EXPECT_NEAR(static_cast<double>(wave.pcm16.size()), static_cast<double>(c.bytes), 4.0) << c.name;
    }
    // Not PCM, cut short, or not a wave at all.
    const std::string alaw = Sox(dir, "alaw.wav", "-r 8000 -c 1 -e a-law");
    ASSERT_FALSE(alaw.empty());
    std::ifstream in(alaw, std::ios::binary);
    std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CSoundPlayer::Wave wave;
    EXPECT_FALSE(CSoundPlayer::ParseWave(bytes.data(), bytes.size(), wave));
    const std::string s16 = dir.File("s16.wav");
    std::ifstream in2(s16, std::ios::binary);
    std::vector<BYTE> good((std::istreambuf_iterator<char>(in2)), std::istreambuf_iterator<char>());
    // A header claiming more data than there is.
    std::vector<BYTE> cut(good.begin(), good.begin() + 60);
    EXPECT_FALSE(CSoundPlayer::ParseWave(cut.data(), cut.size(), wave));
    const BYTE junk[] = "RIFX....WAVE";
    EXPECT_FALSE(CSoundPlayer::ParseWave(junk, sizeof junk, wave));
    EXPECT_FALSE(PlaySound(dir.File("missing.wav").c_str(), nullptr, SND_FILENAME | SND_ASYNC));
}

TEST(SoundPlayer, NewSoundCutsOffTheOld) {
    TempFolder dir;
    DeviceLog log;
    CSoundPlayer& player = CSoundPlayer::Instance();
    player.SetDeviceFactory([&log] { return std::make_unique<FakeDevice>(&log); });
    const std::string a = Sox(dir, "a.wav", "-r 8000 -c 1 -b 16 -e signed-integer");
    const std::string b = Sox(dir, "b.wav", "-r 16000 -c 1 -b 16 -e signed-integer");
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());

    // Looping forever until the next sound comes.
    ASSERT_TRUE(PlaySound(a.c_str(), nullptr, SND_FILENAME | SND_ASYNC | SND_LOOP));
    // Playing once the player's thread has opened the device for it, however busy
    // the machine.
    auto opened = [&log] {
        std::lock_guard<std::mutex> g(log.lock);
        return log.rates.size();
    };
    for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
         opened() == 0 && std::chrono::steady_clock::now() < deadline;)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(player.IsPlaying());
    // From memory, synchronously: returns once played out.
    std::ifstream in(b, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const long before = log.bytes;
    ASSERT_TRUE(PlaySound(bytes.data(), nullptr, SND_MEMORY | SND_SYNC));
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_GE(log.bytes - before, 16000);  // all of the half second at 16 kHz, 16-bit
    {
        std::lock_guard<std::mutex> g(log.lock);
        ASSERT_EQ(log.rates.size(), 2u);
        EXPECT_EQ(log.rates[0], 8000);
        EXPECT_EQ(log.rates[1], 16000);
    }
    EXPECT_EQ(log.closes, 2);
    ASSERT_TRUE(PlaySound(nullptr, nullptr, 0));
    player.SetDeviceFactory(nullptr);
}

// Door alarms ask for the same file many times a second: the caller never waits,
// the last sound asked for is the one heard, and every device opened is closed.
TEST(SoundPlayer, ABurstOfSoundsEndsWithTheLastAndClosesEveryDevice) {
    TempFolder dir;
    DeviceLog log;
    CSoundPlayer& player = CSoundPlayer::Instance();
    player.SetDeviceFactory([&log] { return std::make_unique<FakeDevice>(&log); });
    const std::string a = Sox(dir, "a.wav", "-r 8000 -c 1 -b 16 -e signed-integer");
    const std::string b = Sox(dir, "b.wav", "-r 22050 -c 1 -b 16 -e signed-integer");
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    for (int i = 0; i < 300; ++i) ASSERT_TRUE(PlaySound(a.c_str(), nullptr, SND_FILENAME | SND_ASYNC));
    ASSERT_TRUE(PlaySound(b.c_str(), nullptr, SND_FILENAME | SND_SYNC));
    EXPECT_FALSE(player.IsPlaying());
    {
        std::lock_guard<std::mutex> g(log.lock);
        ASSERT_FALSE(log.rates.empty());
        EXPECT_EQ(log.rates.back(), 22050);
        EXPECT_LE(log.rates.size(), 301u);
        EXPECT_EQ(log.closes, static_cast<int>(log.rates.size()));
    }
    // A file written anew under the same name is read anew.
    ASSERT_EQ(Sox(dir, "a.wav", "-r 16000 -c 2 -b 16 -e signed-integer"), a);
    ASSERT_TRUE(PlaySound(a.c_str(), nullptr, SND_FILENAME | SND_SYNC));
    {
        std::lock_guard<std::mutex> g(log.lock);
        EXPECT_EQ(log.rates.back(), 16000);
    }
    // A synchronous sound returns whether it played out or was stopped from
    // another thread meanwhile.
    ASSERT_TRUE(PlaySound(a.c_str(), nullptr, SND_FILENAME | SND_ASYNC | SND_LOOP));
    CTestThread later([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        PlaySound(nullptr, nullptr, 0);
    });
    ASSERT_TRUE(PlaySound(b.c_str(), nullptr, SND_FILENAME | SND_SYNC));
    later.Join();
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_EQ(log.closes, static_cast<int>(log.rates.size()));
    player.SetDeviceFactory(nullptr);
}

TEST(SoundPlayer, WithoutDeviceStaysSilent) {
    TempFolder dir;
    CSoundPlayer& player = CSoundPlayer::Instance();
    player.SetDeviceFactory([] { return std::unique_ptr<CAudioDevice>(); });
    const std::string a = Sox(dir, "a.wav", "-r 8000 -c 1 -b 16 -e signed-integer");
    ASSERT_FALSE(a.empty());
    EXPECT_TRUE(PlaySound(a.c_str(), nullptr, SND_FILENAME | SND_SYNC));
    EXPECT_FALSE(player.IsPlaying());
    player.SetDeviceFactory(nullptr);
}

// Alarms ask for a sound many times a second. Without a device each try costs the
// sound system's set-up and a log line, so it is tried again only after a while,
// and a new device is tried at once.
TEST(SoundPlayer, WithoutDeviceLooksForOneOnlyNowAndThen) {
    TempFolder dir;
    CSoundPlayer& player = CSoundPlayer::Instance();
    std::atomic<int> tries{0};
    player.SetDeviceFactory([&tries] {
        ++tries;
        return std::unique_ptr<CAudioDevice>();
    });
    const std::string a = Sox(dir, "a.wav", "-r 8000 -c 1 -b 16 -e signed-integer");
    ASSERT_FALSE(a.empty());
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    for (int i = 0; i < 50; ++i) EXPECT_TRUE(PlaySound(a.c_str(), nullptr, SND_FILENAME | SND_SYNC));
    const auto burst = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    EXPECT_LE(tries.load(), 1 + burst / 1000) << "50 sounds in " << burst << " ms";

    // Looked for again after about a second, not before.
    const int before = tries;
    while (tries == before && Clock::now() - start < std::chrono::seconds(10)) {
        PlaySound(a.c_str(), nullptr, SND_FILENAME | SND_SYNC);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(tries.load(), before + 1);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(900));

    // A device given now is used by the next sound.
    DeviceLog log;
    player.SetDeviceFactory([&log] { return std::make_unique<FakeDevice>(&log); });
    EXPECT_TRUE(PlaySound(a.c_str(), nullptr, SND_FILENAME | SND_SYNC));
    {
        std::lock_guard<std::mutex> g(log.lock);
        EXPECT_EQ(log.rates.size(), 1u);
    }
    EXPECT_GT(log.bytes.load(), 0);
    player.SetDeviceFactory(nullptr);
}

}  // namespace
