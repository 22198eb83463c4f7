// Talk audio from the device: A-law frames handed to the audio library in pieces
// of any size, played through a device that takes every block.
#include "AudioMain.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

class CNullDevice : public CAudioDevice {
public:
    BOOL OpenCapture(int, int, int, BlockCallback) override { return TRUE; }
    BOOL OpenPlayback(int, int, int, DoneCallback onDone) override {
        m_onDone = std::move(onDone);
        return TRUE;
    }
    // Each block is played at once.
    BOOL Write(const BYTE*, int) override {
        if (m_onDone) m_onDone();
        return TRUE;
    }
    BOOL SetVolume(DWORD) override { return TRUE; }
    void Close() override {}

private:
    DoneCallback m_onDone;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    CAudioMain audio;
    audio.SetDeviceFactory([] { return std::make_unique<CNullDevice>(); });
    audio.StartPlayback();
    // The first byte chooses the size of the pieces.
    const std::size_t piece = 1 + data[0] * 3;
    ++data;
    --size;
    for (std::size_t at = 0; at < size; at += piece)
        audio.InputData(data + at, static_cast<int>(size - at < piece ? size - at : piece));
    audio.StopPlayback();
    return 0;
}
