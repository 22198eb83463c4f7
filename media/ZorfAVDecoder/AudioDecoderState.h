#pragma once
// The stream's audio decoder: its handle and what it is opened and fed with.
#include <cstdint>

struct AudioDecoderState {
    int handle = 0;  // 0 while closed
    // The two values the decoder is opened with; nothing sets them, so it opens
    // with its own defaults.
    int openValue1 = 0;
    int openValue2 = 0;
    // Passed with every payload. The device family's decoder has always been given
    // 0 here, so it is kept at 0.
    std::uint64_t timeStamp = 0;
};
