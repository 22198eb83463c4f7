#pragma once
// Writes a card as a baseline JPEG (quality 80) and puts the capture's information
// record into it: in an APP1 segment right after the start marker, or, when no
// temporary file can be made for that, appended after the JPEG data.
#include "WinTypes.h"
#include "ZorfAVDecoder.h"

#include <array>
#include <string>

class CJpegStillWriter {
public:
    static constexpr int kQuality = 80;
    static constexpr std::size_t kRecordBytes = 264;
    using Record = std::array<BYTE, kRecordBytes>;

    static Record BuildRecord(const CaptureInfo& info);
    // The temporary file's name: the path up to and including the last "." of its
    // file name, then "bak"; empty for a file name without ".".
    static std::string TemporaryName(const std::string& path);

    // rgb: width x height pixels, top row first, R G B. path is GBK.
    static BOOL Write(const std::string& path, const BYTE* rgb, int width, int height, const CaptureInfo& info);

private:
    static BOOL Compress(FILE* file, const BYTE* rgb, int width, int height);
};
