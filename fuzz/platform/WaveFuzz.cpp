// Alarm sounds are files a user may replace: any bytes as a RIFF WAVE.
#include "SoundPlayer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CSoundPlayer::Wave wave;
    if (CSoundPlayer::ParseWave(data, size, wave)) {
        if (wave.channels < 1 || wave.sampleRate < 1 || wave.pcm16.size() % 2 != 0) std::abort();
    }
    return 0;
}
