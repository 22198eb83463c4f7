#pragma once
// History backup days as the backup tool keeps them on disk: "<vehicle ID>.zip"
// holding one entry named by the vehicle ID; the entry is a header line, then one
// point a line in hexadecimal digit pairs: time of day (six ASCII digits), position
// (two four-byte coordinates, or FF bytes when not located), speed and direction
// (16 bits, high byte first), state byte, mileage counter (32 bits, high byte
// first), text flag, one separator character and the text, ended by CR LF.
#include "WinTypes.h"

#include <cstdint>
#include <string>
#include <vector>

struct SimBackupPoint {
    int timeOfDay = 0;  // seconds since midnight
    bool located = true;
    double lat = 31.2, lng = 121.4;
    int speed = 0, direction = 0;
    BYTE state = 0;
    std::uint32_t mileage = 0;
    std::string text;
};

std::string SimBackupLine(const SimBackupPoint& point);
// Header line plus every point's line.
std::string SimBackupText(const std::vector<SimBackupPoint>& points);
// A vehicle's day driving around the demo city: one point every interval seconds.
std::vector<SimBackupPoint> SimBackupDay(int intervalSeconds, std::uint32_t seed);
// Writes "<folder>/<vehicle ID>.zip" with the entry; FALSE on failure.
BOOL SimWriteBackupZip(const std::string& zipPath, const std::string& entryName, const std::string& text);
// Writes "<folder>/<yyyy>/<mm>/<dd>/<name>.zip", its entry called by the name, for
// every name (a vehicle's archive identifier) and every day of the month, as the
// archive server holds them for the backup tool; the number of archives written, -1
// when one could not be.
int SimWriteMonthArchives(const std::string& folder, const std::vector<std::string>& names, int year, int month,
                          int intervalSeconds);
