/*
 * Puts the decoder calls and CAviRecorder behind a table of plain function pointers with untyped
 * handles, reached through one exported function.
 */
#include "NetVideoPlay.h"

#include "AviRecorder.h"
#include "ZorfAVDecoder.h"

namespace {

// Filled by position: the entries must keep the order of the fields in NetVideoPlayTable. Lambdas
// without captures convert to plain function pointers.
const NetVideoPlayTable kFunctions = {
    [](void* window, std::int32_t* error) -> void* { return Zorf_AV_InitDecodeLib(window, error); },
    [](void* decoder) { Zorf_AV_CloseDecodeLib(decoder); },
    [](int on, void* decoder) { Zorf_AV_OpenSound(on, decoder); },
    [](const unsigned char* data, int length, void* decoder) { Zorf_AV_InputData(data, length, decoder); },
    [](const char* path) -> void* { return new CAviRecorder(path); },
    [](void* recorder, const std::uint8_t* data, std::size_t size) {
        static_cast<CAviRecorder*>(recorder)->Write(data, size);
    },
    [](void* recorder) {
        auto* r = static_cast<CAviRecorder*>(recorder);
        r->Finish();
        delete r;
    },
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const NetVideoPlayTable* NetVideoPlayFunctions() {
    return &kFunctions;
}
