#pragma once
// Receiver of the capture device's filled blocks.
class CAudioInInterface {
public:
    virtual ~CAudioInInterface() = default;
    // samples: 16-bit PCM; bytes: how many bytes the block holds.
    virtual void OnCapturedBlock(const unsigned char* samples, int bytes) = 0;
};
