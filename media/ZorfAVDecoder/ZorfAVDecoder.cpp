#include "ZorfAVDecoder.h"

#include "DecodeRealStreamData.h"
#include "Log.h"
#include "WindowVideoPresenter.h"

#include <cstdio>
#include <new>

namespace {

// What the caller holds: the window, whether the decoder came up, and the decoder.
struct DecodeLibHandle {
    void* window = nullptr;
    int32_t ready = 0;
    CDecoderBase* decoder = nullptr;
};

// The raw copy's buffer has always been sized for the largest picture the device
// family sent before 720-wide streams; the two-argument export writes no more.
constexpr std::size_t kLegacyCaptureBytes = 704 * 576 * 3;

DecodeLibHandle* Ready(ZORF_AV_HANDLE handle) {
    auto* h = static_cast<DecodeLibHandle*>(handle);
    return h && h->ready == 1 && h->decoder ? h : nullptr;
}

}  // namespace

extern "C" {

int Zorf_AV_CaptureIamge(const char* path, const CaptureInfo* info, ZORF_AV_HANDLE handle) {
    if (!path) return -2;
    DecodeLibHandle* h = Ready(handle);
    if (!h) return -3;
    return h->decoder->CaptureImage(path, info);
}

int Zorf_AV_CaptureIamgeData(unsigned char* buffer, ZORF_AV_HANDLE handle) {
    DecodeLibHandle* h = Ready(handle);
    if (!h || !buffer) return 0;
    return h->decoder->CaptureImageData(buffer, kLegacyCaptureBytes, nullptr, nullptr) == 1 ? 1 : 0;
}

int Zorf_AV_CaptureIamgeDataEx(unsigned char* buffer, int size, int* width, int* height, ZORF_AV_HANDLE handle) {
    DecodeLibHandle* h = Ready(handle);
    if (!h || !buffer || size <= 0) return 0;
    return h->decoder->CaptureImageData(buffer, static_cast<std::size_t>(size), width, height) == 1 ? 1 : 0;
}

void Zorf_AV_CloseDecodeLib(ZORF_AV_HANDLE handle) {
    auto* h = static_cast<DecodeLibHandle*>(handle);
    if (!h) return;
    if (h->decoder) {
        h->decoder->Close();
        delete h->decoder;
    }
    delete h;
}

ZORF_AV_HANDLE Zorf_AV_InitDecodeLib(void* window, int32_t* error) {
    if (!window) {
        if (error) *error = -1;
        return nullptr;
    }
    // Pictures go to the caller's window through the window layer, unless the host
    // installed a presenter of its own.
    CWindowVideoPresenter::InstallForProcess();
    auto* h = new (std::nothrow) DecodeLibHandle;
    auto* decoder = new (std::nothrow) CDecodeRealStreamData;
    if (!h || !decoder) {
        delete h;
        delete decoder;
        if (error) *error = -2;
        return nullptr;
    }
    h->decoder = decoder;
    int32_t code = 0;
    if (decoder->Init(window, &code) != 1) {
        decoder->Close();
        delete decoder;
        delete h;
        if (error) *error = code;
        return nullptr;
    }
    if (error) *error = code;
    h->window = window;
    h->ready = 1;
    CLog::LogString(2, "Zorf_AV_InitDecodeLib Init");
    return h;
}

int Zorf_AV_InputData(const unsigned char* data, int length, ZORF_AV_HANDLE handle) {
    DecodeLibHandle* h = Ready(handle);
    if (!h || !data || length <= 0) return -1;
    if (h->decoder->InputData(data, static_cast<std::size_t>(length)) != 1) {
        // Reported, not hidden: the bytes were not taken.
        CLog::LogString(0, "Zorf_AV_InputData the decoder has stopped; the bytes were refused");
        return -1;
    }
    return 1;
}

void Zorf_AV_OpenSound(int on, ZORF_AV_HANDLE handle) {
    if (DecodeLibHandle* h = Ready(handle)) h->decoder->SetSound(on);
}

}  // extern "C"
