#pragma once
// Live streams of one device family: H.264 video units led by 00 00 00 01 and
// audio frames led by a tag "?1wb".."?8wb", split, decoded, shown in the caller's
// window, and captured as JPEG stills or raw pictures.
//
// A handle serves one stream in one window; handles share nothing.
#if defined(ZORF_AV_BUILD)
#define ZORF_AV_API __attribute__((visibility("default")))
#else
#define ZORF_AV_API
#endif

#ifdef __cplusplus
#include <cstdint>
extern "C" {
#else
#include <stdint.h>
#endif

// The details printed on a still and stored in its information record. The id
// fields need not end with a zero byte.
typedef struct CaptureInfo {
    char driverId[16];
    char deviceId[16];
    char vehicleId[16];
    int8_t year;  // after 2000
    int8_t month;
    int8_t day;
    int8_t hour;
    int8_t minute;
    int8_t second;
    int8_t reserved[2];
    float speed;
    int32_t channel;  // from 0
    float longitude;
} CaptureInfo;

typedef void* ZORF_AV_HANDLE;

// Writes the current picture as a JPEG card to path (GBK; folders are made).
// 1 written; -1 no picture yet or writing failed; -2 no path or folders not made;
// -3 null or not-ready handle.
ZORF_AV_API int Zorf_AV_CaptureIamge(const char* path, const CaptureInfo* info, ZORF_AV_HANDLE handle);
// Copies the current picture, top row first, B G R per pixel: width x height x 3
// bytes. The buffer must hold 704 x 576 x 3 bytes; a larger picture is refused
// (use Zorf_AV_CaptureIamgeDataEx). 1 copied, 0 otherwise.
ZORF_AV_API int Zorf_AV_CaptureIamgeData(unsigned char* buffer, ZORF_AV_HANDLE handle);
// Closes and frees the handle; null is ignored.
ZORF_AV_API void Zorf_AV_CloseDecodeLib(ZORF_AV_HANDLE handle);
// A handle for the window, or null. *error: 0 ready; -1 no window; -2 the video
// decoder was not made; -3 no audio decoder (the handle plays without sound).
ZORF_AV_API ZORF_AV_HANDLE Zorf_AV_InitDecodeLib(void* window, int32_t* error);
// Takes stream bytes of any chunk size. 1 taken; -1 null data, zero length, null
// or not-ready handle, or the decoder has stopped.
ZORF_AV_API int Zorf_AV_InputData(const unsigned char* data, int length, ZORF_AV_HANDLE handle);
// Sound on (non-zero) or off; while off, audio frames are dropped.
ZORF_AV_API void Zorf_AV_OpenSound(int on, ZORF_AV_HANDLE handle);
// As Zorf_AV_CaptureIamgeData with the buffer's size: 0 also when the picture does
// not fit. *width and *height (when not null) receive the picture size.
ZORF_AV_API int Zorf_AV_CaptureIamgeDataEx(unsigned char* buffer, int size, int* width, int* height,
                                           ZORF_AV_HANDLE handle);

#ifdef __cplusplus
}
static_assert(sizeof(CaptureInfo) == 68, "CaptureInfo is the callers' 68-byte record");
#endif
