#pragma once
// One day of a vehicle from a history backup archive on disk: "<vehicle ID>.zip" in
// the day's folder, holding one entry named by the vehicle ID. The entry is text: a
// header line, then one point a line as hexadecimal digit pairs (time of day,
// position, speed, direction, state, mileage counter, text flag, then a separator
// and the point's text).
#include "WinTypes.h"

#include <functional>
#include <string>
#include <string_view>

class CCarInfo;

class CBackupTrackReader {
public:
    // Entries larger than this are refused rather than read (a day of one point a
    // second is about 6 MB).
    static constexpr std::size_t kMaxEntryBytes = 64u << 20;

    // Seconds since midnight of characters 8-13 of a 14-digit time text; -1 when they
    // are not six digits.
    static int TimeOfDay(const std::string& stamp);
    // A vehicle ID that can name a file in the day folder: no separators, no "..",
    // no control characters, not empty.
    static bool IsSafeName(const std::string& carId);
    // Reads the entry named by the vehicle ID into text. FALSE with the reason logged
    // when the archive cannot be opened, has no such entry, or the entry is refused.
    static BOOL LoadEntry(const std::string& archivePath, const std::string& carId, std::string& text);
    // Decodes the used lines in order: every line after the first with at least 48
    // characters (its terminator counted) whose time of day lies in [start, end).
    // Each used line updates record (fields a line does not set keep their values) and
    // is handed to sink. Answers the number of points.
    static int ReadPoints(std::string_view text, int startTod, int endTod, CCarInfo& record,
                          const std::function<void(const CCarInfo&)>& sink);
};
