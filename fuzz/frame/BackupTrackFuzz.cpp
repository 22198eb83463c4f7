// A vehicle's day from a local backup: any text decoded line by line over the whole
// day and over a window of it, as a replay reads it.
#include "BackupTrackReader.h"
#include "CarInfo.h"

#include <cstdint>
#include <string_view>
#include <utility>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const auto& [start, end] : {std::pair{0, 86400}, std::pair{3600, 7200}}) {
        CCarInfo record;
        int seen = 0;
        const int points = CBackupTrackReader::ReadPoints(text, start, end, record, [&](const CCarInfo&) { ++seen; });
        if (points != seen) __builtin_trap();
    }
    CBackupTrackReader::TimeOfDay(std::string(text.substr(0, 14)));
    CBackupTrackReader::IsSafeName(std::string(text.substr(0, 32)));
    return 0;
}
