#pragma once
// What the stand-in audio decoder was given, for tests and for trying the stream
// decoder by hand. Not part of the audio decoder's interface.
#include <cstdint>
#include <vector>

namespace audioplayer {

struct InputCall {
    int handle = 0;
    std::vector<unsigned char> payload;
    int kind = 0;
    std::uint64_t timeStamp = 0;
};

// Makes every later open fail (as with no audio decoder available) or succeed.
void SetOpenFails(bool fails);
int OpenCount();
int CloseCount();
int OpenHandles();
// The payloads given since the last call, oldest first; at most the last 4,096 are
// kept so a long run does not grow without end.
std::vector<InputCall> TakeInputCalls();

}  // namespace audioplayer
