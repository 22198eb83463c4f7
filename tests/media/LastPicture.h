#pragma once
// Feeding a whole test stream through the exports and waiting for its last picture.
#include "ColorConversion.h"
#include "Sync.h"
#include "TestStreams.h"
#include "ZorfAVDecoder.h"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

// The B, G, R picture a still or raw copy shows for an I420 picture.
inline std::string ExpectedBgr(const std::string& i420, int w, int h) {
    std::vector<BYTE> yuy2(static_cast<size_t>(w) * h * 2);
    const BYTE* y = reinterpret_cast<const BYTE*>(i420.data());
    I420ToYuy2(yuy2.data(), w * 2, y, y + w * h, y + w * h * 5 / 4, w, w / 2, w, h);
    std::string bgr(static_cast<size_t>(w) * h * 3, '\0');
    Yuy2ToBgr24(w, reinterpret_cast<BYTE*>(bgr.data()), yuy2.data(), h);
    return bgr;
}

// Feeds the whole stream and waits until the last picture shows in a raw copy.
inline bool FeedAndWaitForLastPicture(ZORF_AV_HANDLE handle, const TestClip& clip, unsigned seed) {
    std::mt19937 rng(seed);
    for (size_t pos = 0; pos < clip.device.size();) {
        const int chunk = static_cast<int>(std::min<size_t>(1 + rng() % 3000, clip.device.size() - pos));
        if (Zorf_AV_InputData(reinterpret_cast<const unsigned char*>(clip.device.data()) + pos, chunk, handle) != 1)
            return false;
        pos += chunk;
    }
    const std::string expected = ExpectedBgr(clip.pictures.back(), clip.width, clip.height);
    std::string got(expected.size(), '\0');
    for (int i = 0; i < 1500; ++i) {  // up to 30 s on a loaded machine
        int w = 0, h = 0;
        if (Zorf_AV_CaptureIamgeDataEx(reinterpret_cast<unsigned char*>(got.data()), static_cast<int>(got.size()), &w,
                                       &h, handle) == 1 &&
            got == expected)
            return true;
        Sleep(20);
    }
    return false;
}

