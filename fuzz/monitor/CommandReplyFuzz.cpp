// What the destination, anti-theft and text-message connections receive, cut into
// arbitrary chunks: the frame reader of the first two (a frame at a time, never more
// than it asked for), the reply scanner of the third, and the message records made
// of what they answer.
#include "AntiTheftSocket.h"
#include "GprsReplyScanner.h"
#include "MsgRecord.h"
#include "ReplyFrameReader.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::size_t chunk = 1 + data[0] % 61;
    const std::uint8_t* bytes = data + 1;
    const std::size_t count = size - 1;

    CReplyFrameReader reader;
    for (std::size_t p = 0; p < count;) {
        const int want = reader.Want();
        if (want <= 0) break;
        const std::size_t n = std::min({chunk, count - p, static_cast<std::size_t>(want)});
        std::vector<BYTE> piece(bytes + p, bytes + p + n);
        p += n;
        const CReplyFrameReader::State state = reader.Feed(piece.data(), static_cast<int>(piece.size()));
        if (state == CReplyFrameReader::Refused) break;
        if (state == CReplyFrameReader::Complete) {
            std::string result;
            CAntiTheftSocket::ReplyResult(reader, result);
            reader.PayloadText();
            reader.Reset();
        }
    }

    CGprsReplyScanner scanner;
    for (std::size_t p = 0; p < count; p += chunk) {
        std::vector<BYTE> piece(bytes + p, bytes + std::min(count, p + chunk));
        bool stop = false;
        for (const auto& event : scanner.Feed(piece.data(), piece.size())) {
            std::string id, status;
            CGprsReplyScanner::SplitStatus(event.field1, id, status);
            const std::vector<std::string> fields = CMsgRecord::Split(CMsgRecord::Clean(status) + "#" + event.field2);
            CMsgRecord::Join(fields);
            stop = stop || event.kind != CGprsReplyScanner::Event::Status;
        }
        if (scanner.Kept() > CGprsReplyScanner::kCapacity) __builtin_trap();
        if (stop) break;
    }
    // A record line as read back from the message files.
    CMsgRecord::Split(std::string(reinterpret_cast<const char*>(bytes), count));
    return 0;
}
