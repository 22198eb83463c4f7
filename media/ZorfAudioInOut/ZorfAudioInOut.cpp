/*
 * Plain C entry points that pass each call to the process's single CAudioMain, which is made on
 * first use, and return its BOOL as the result.
 */
#include "ZorfAudioInOut.h"

#include "AudioMain.h"

extern "C" {

int ZORF_AUDIO_InputAudioData_G711(const unsigned char* data, int length) {
    return CAudioMain::Instance().InputData(data, length);
}

// A null callback also succeeds; capture then keeps running but its blocks are dropped.
int ZORF_AUDIO_SetAudioInCallback_G711(ZORF_AUDIO_IN_CALLBACK callback, void* user) {
    CAudioMain::Instance().SetCallback(callback, user);
    return 1;
}

int ZORF_AUDIO_SetAudioVolume_G711(unsigned int volume) { return CAudioMain::Instance().SetVolume(volume); }

int ZORF_AUDIO_StartAudioIn_G711(void) { return CAudioMain::Instance().StartCapture(); }

int ZORF_AUDIO_StartPlay_G711(void) { return CAudioMain::Instance().StartPlayback(); }

int ZORF_AUDIO_StopAudioIn_G711(void) { return CAudioMain::Instance().StopCapture(); }

int ZORF_AUDIO_StopPlay_G711(void) { return CAudioMain::Instance().StopPlayback(); }

}  // extern "C"
