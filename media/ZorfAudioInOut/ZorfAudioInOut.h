#pragma once
// Two-way talk audio of one device family: 8 kHz mono G.711 A-law.
// Every function returns 1 for success and 0 for failure.
//
// Capture packets (to the callback): 324 bytes, 00 01 A0 00 then 320 A-law bytes,
// one every 40 ms. Playback frames (to ZORF_AUDIO_InputAudioData_G711): 336 bytes
// each, back to back, with 320 A-law bytes at offset 12.
#if defined(ZORF_AUDIO_BUILD)
#define ZORF_AUDIO_API __attribute__((visibility("default")))
#else
#define ZORF_AUDIO_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

// The callback's result is not used; it must not call the Stop or Start functions.
typedef int (*ZORF_AUDIO_IN_CALLBACK)(unsigned char* packet, int length, void* user);

ZORF_AUDIO_API int ZORF_AUDIO_InputAudioData_G711(const unsigned char* data, int length);
ZORF_AUDIO_API int ZORF_AUDIO_SetAudioInCallback_G711(ZORF_AUDIO_IN_CALLBACK callback, void* user);
ZORF_AUDIO_API int ZORF_AUDIO_SetAudioVolume_G711(unsigned int volume);
ZORF_AUDIO_API int ZORF_AUDIO_StartAudioIn_G711(void);
ZORF_AUDIO_API int ZORF_AUDIO_StartPlay_G711(void);
ZORF_AUDIO_API int ZORF_AUDIO_StopAudioIn_G711(void);
ZORF_AUDIO_API int ZORF_AUDIO_StopPlay_G711(void);

#ifdef __cplusplus
}
#endif
