/*
 * Saves an RGB picture as a JPEG that carries a capture record. Write compresses into the target
 * path first, then builds a sibling copy with the record inserted behind the JPEG's first two
 * bytes and renames it over the target. When no sibling can be named or opened, the record is
 * appended to the JPEG instead. An error inside libjpeg jumps back into Compress, which returns
 * FALSE so that Write removes the partial file.
 */
#include "JpegStillWriter.h"

#include "Log.h"
#include "Paths.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

extern "C" {
#include <jpeglib.h>
}

namespace {

// libjpeg's error exit must not return; it jumps back to the writer, which then
// cleans up and reports the failure.
struct JumpingErrorManager {
    // Must stay the first member: ErrorExit gets a pointer to this part and casts it to the whole
    // structure.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

void ErrorExit(j_common_ptr cinfo) {
    auto* manager = reinterpret_cast<JumpingErrorManager*>(cinfo->err);
    char message[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, message);
    CLog::LogFormat(0, "CJpegStillWriter::Write libjpeg: %s", message);
    std::longjmp(manager->jump, 1);
}

// Replaces libjpeg's default, which prints its messages to stderr.
void OutputMessage(j_common_ptr) {}

constexpr char kTag[] = "zorf vision";

}  // namespace

CJpegStillWriter::Record CJpegStillWriter::BuildRecord(const CaptureInfo& info) {
    // Zero-filled, so the bytes between the 11-byte tag and offset 52 stay 0. The three ids then
    // follow each other without a gap, 16 bytes each, up to offset 99.
    Record record{};
    std::memcpy(record.data(), kTag, sizeof kTag - 1);
    std::memcpy(record.data() + 52, info.vehicleId, 16);
    std::memcpy(record.data() + 68, info.deviceId, 16);
    std::memcpy(record.data() + 84, info.driverId, 16);
    return record;
}

std::string CJpegStillWriter::TemporaryName(const std::string& path) {
    // Only a "." of the file name counts: one in a folder name makes no extension.
    const std::size_t slash = path.find_last_of("\\/");
    const std::size_t dot = path.rfind('.');
    // An empty result tells Write to append the record. "a/still.jpg" gives "a/still.bak", while
    // "a.b/still" gives nothing, as its dot comes before the slash.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
    return path.substr(0, dot + 1) + "bak";
}

BOOL CJpegStillWriter::Compress(FILE* file, const BYTE* rgb, int width, int height) {
    // Nothing with a destructor lives in this frame: the error exit jumps over it.
    jpeg_compress_struct cinfo;
    JumpingErrorManager error;
    cinfo.err = jpeg_std_error(&error.pub);
    error.pub.error_exit = ErrorExit;
    error.pub.output_message = OutputMessage;
    // Returns 0 when set and 1 when ErrorExit jumps here. It has to come before the first libjpeg
    // call that can fail; the file stays open for the caller to close.
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&cinfo);
        return FALSE;
    }
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, kQuality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // Rows lie back to back without padding, so row 2 of a 704-pixel-wide picture starts at
        // byte 4224.
        JSAMPROW row = const_cast<BYTE*>(rgb + static_cast<size_t>(cinfo.next_scanline) * width * 3);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return TRUE;
}

BOOL CJpegStillWriter::Write(const std::string& path, const BYTE* rgb, int width, int height,
                             const CaptureInfo& info) {
    if (!rgb || width <= 0 || height <= 0) return FALSE;
    const std::filesystem::path fsPath = paths::ToFsPath(path);
    // Opened for reading as well, since the finished JPEG is read back below; an existing file is
    // emptied at once.
    FILE* jpeg = std::fopen(fsPath.c_str(), "w+b");
    if (!jpeg) {
        std::fprintf(stderr, "can't open %s\n", path.c_str());
        CLog::LogString(0, "CJpegStillWriter::Write cannot open " + path);
        return FALSE;
    }
    // The flush brings out a write error still hidden in the stdio buffer, such as a full disk,
    // while the file can still be discarded.
    if (!Compress(jpeg, rgb, width, height) || std::fflush(jpeg) != 0) {
        // A still cut short is no picture: it is not left under the still's name.
        std::fclose(jpeg);
        std::error_code ec;
        if (std::filesystem::is_regular_file(fsPath, ec)) std::filesystem::remove(fsPath, ec);
        CLog::LogString(0, "CJpegStillWriter::Write cannot write the JPEG data of " + path);
        return FALSE;
    }
    const Record record = BuildRecord(info);

    const std::string tempName = TemporaryName(path);
    FILE* temp = nullptr;
    std::filesystem::path fsTemp;
    if (!tempName.empty()) {
        fsTemp = paths::ToFsPath(tempName);
        temp = std::fopen(fsTemp.c_str(), "wb");
    }
    if (!temp) {
        const bool ok = std::fseek(jpeg, 0, SEEK_END) == 0 &&
                        std::fwrite(record.data(), 1, record.size(), jpeg) == record.size();
        // Closing can fail on the last buffered bytes, so its result counts towards success.
        const bool closed = std::fclose(jpeg) == 0;
        if (!ok || !closed) CLog::LogString(0, "CJpegStillWriter::Write cannot append the record to " + path);
        return ok && closed;
    }

    std::fseek(jpeg, 0, SEEK_END);
    const long size = std::ftell(jpeg);
    std::vector<BYTE> data(size > 1 ? static_cast<size_t>(size) : 0);
    // At least two bytes are needed, because the data is split behind the start-of-image marker.
    bool ok = size > 1 && std::fseek(jpeg, 0, SEEK_SET) == 0 && std::fread(data.data(), 1, data.size(), jpeg) == data.size();
    if (ok) {
        // An APP1 marker and its big-endian length: 0x010A is 266, which counts its own two bytes
        // and leaves 264 for the payload. Readers that don't know the segment skip it by this
        // length.
        static const BYTE segment[4] = {0xFF, 0xE1, 0x01, 0x0A};
        ok = std::fwrite(data.data(), 1, 2, temp) == 2 && std::fwrite(segment, 1, 4, temp) == 4 &&
             std::fwrite(record.data(), 1, record.size(), temp) == record.size() &&
             std::fwrite(data.data() + 2, 1, data.size() - 2, temp) == data.size() - 2;
    }
    // fclose stands first so that the file is closed even when a write has already failed.
    ok = (std::fclose(temp) == 0) && ok;
    std::fclose(jpeg);
    std::error_code ec;
    // On failure only the sibling is removed; the JPEG written earlier stays under its name
    // without the record.
    if (!ok) {
        std::filesystem::remove(fsTemp, ec);
        CLog::LogString(0, "CJpegStillWriter::Write cannot write " + tempName);
        return FALSE;
    }
    // Both files are closed by now, and the target is replaced only by a completely written copy.
    std::filesystem::rename(fsTemp, fsPath, ec);
    if (ec) {
        std::filesystem::remove(fsTemp, ec);
        CLog::LogString(0, "CJpegStillWriter::Write cannot rename " + tempName);
        return FALSE;
    }
    return TRUE;
}
