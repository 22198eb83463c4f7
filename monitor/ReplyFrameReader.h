#pragma once
// Reads the replies of the destination and anti-theft connections one frame at a
// time: the 5-byte head (AA BC, big-endian length, reply code), then exactly the
// length - 1 payload bytes the head announces, so bytes of the next frame stay in
// the socket for the next notification. A reply buffer holds 1024 bytes: a frame
// announcing more than 1019 payload bytes, or a length of 0, is refused before a
// byte of it is stored.
#include "WinTypes.h"

#include <string>
#include <vector>

class CReplyFrameReader {
public:
    static constexpr int kHead = 5;
    static constexpr int kBufferSize = 1024;
    static constexpr int kMaxPayload = kBufferSize - kHead;

    enum State { Incomplete, Complete, Refused };

    // How many bytes to read next to finish the head or the frame; 0 once complete.
    int Want() const;
    // Takes at most Want() bytes (the rest is ignored).
    State Feed(const BYTE* data, int count);
    State GetState() const { return m_state; }
    void Reset();

    BYTE Code() const { return m_frame.size() > 4 ? m_frame[4] : 0; }
    // The bytes after the reply code (from offset 5 to the end of the frame).
    std::string Payload() const;
    // The payload up to its first zero byte.
    std::string PayloadText() const;
    const std::vector<BYTE>& Frame() const { return m_frame; }

private:
    int Announced() const;
    std::vector<BYTE> m_frame;
    State m_state = Incomplete;
};
