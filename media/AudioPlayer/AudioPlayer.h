#pragma once
// The three calls of the device family's audio decoder library, which decodes and
// plays the audio frames of its streams. The library itself is not ours and its
// codec is not known; this build carries a stand-in that plays nothing and records
// what it is given (see AudioPlayerRecord.h), so the stream decoder can be built,
// run and tested. A real decoder drops in behind the same calls.
#ifdef __cplusplus
extern "C" {
#endif

// A decoder handle, 0 when none could be opened.
int HI_AUDIO_OpenAudioDecoder(int value1, int value2);
// One payload of an audio frame; kind is the constant the stream decoder passes (2).
void HI_AUDIO_InputAudioBuffer(int handle, const unsigned char* payload, int length, int kind,
                               unsigned int timeStampLow, unsigned int timeStampHigh);
void HI_AUDIO_CloseAudioDecoder(int handle);

#ifdef __cplusplus
}
#endif
