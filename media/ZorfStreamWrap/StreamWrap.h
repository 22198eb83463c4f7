#pragma once
// The wrapping of ZorfStreamWrap: an H.264 elementary stream (Annex B) and raw A-law
// audio into the device stream ZorfAVDecoder takes (see ZorfStreamWrap.cpp).
#include <cstddef>
#include <vector>

namespace StreamWrap {

using Bytes = std::vector<unsigned char>;

// The device stream; *expectedFrames, when given, the frames it was made of (the
// video units, the audio frames, not the end-of-stream unit).
Bytes Wrap(const Bytes& video, const Bytes& audio, std::size_t* expectedFrames);
// The frames a decoder finds in a device stream.
std::size_t CountFrames(const Bytes& stream);

}  // namespace StreamWrap
