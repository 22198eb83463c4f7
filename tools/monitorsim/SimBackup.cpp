/*
 * Makes up history days for simulated vehicles and stores them as zip archives.
 * SimWriteMonthArchives walks the days of a month and the given names; for each pair a seeded
 * random drive from SimBackupDay becomes text through SimBackupText, and SimWriteBackupZip packs
 * it. No state is kept between calls, so the interval and the seed alone decide a day's points.
 */
#include "SimBackup.h"

#include "Paths.h"
#include "SimWire.h"

#include <zip.h>

#include <cmath>
#include <cstdio>
#include <random>

namespace {

void Hex(std::string& out, const std::string& bytes) {
    static const char* const kDigits = "0123456789ABCDEF";
    for (unsigned char c : bytes) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
}

}  // namespace

std::string SimBackupLine(const SimBackupPoint& p) {
    char clock[16];
    // 45296 seconds gives "123456"; the remainders hold each part to two digits, so the field is
    // exactly six characters.
    std::snprintf(clock, sizeof clock, "%02d%02d%02d", p.timeOfDay / 3600 % 100, p.timeOfDay / 60 % 60, p.timeOfDay % 60);
    CSimWriter w;
    w.Raw(std::string(clock, 6));
    if (p.located) w.Position(p.lat, p.lng);
    else w.Raw(std::string(8, '\xFF'));
    w.Word(p.speed).Word(p.direction).Byte(p.state);
    w.Byte(static_cast<int>(p.mileage >> 24)).Byte(static_cast<int>(p.mileage >> 16 & 0xFF));
    w.Byte(static_cast<int>(p.mileage >> 8 & 0xFF)).Byte(static_cast<int>(p.mileage & 0xFF));
    w.Byte(p.text.empty() ? 0 : 1);
    std::string line;
    // Only the fields become digit pairs; the text after the separator is appended as it is.
    Hex(line, w.Bytes());
    line += ' ';
    line += p.text;
    line += "\r\n";
    return line;
}

std::string SimBackupText(const std::vector<SimBackupPoint>& points) {
    std::string text = "TIME,POS,SPEED,DIR,STATE,MILEAGE,FLAG,TEXT\r\n";
    // A line without text takes 51 characters: 24 field bytes as 48 digits, the separator and CR
    // LF.
    text.reserve(points.size() * 56 + 64);
    for (const SimBackupPoint& p : points) text += SimBackupLine(p);
    return text;
}

std::vector<SimBackupPoint> SimBackupDay(int intervalSeconds, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<SimBackupPoint> points;
    // A step of zero or less would never bring t to the end of the day.
    if (intervalSeconds < 1) intervalSeconds = 1;
    double lat = 31.2, lng = 121.45, heading = 0;
    double metres = 0;
    for (int t = 0; t < 86400; t += intervalSeconds) {
        SimBackupPoint p;
        p.timeOfDay = t;
        const bool parked = t < 6 * 3600 || t > 22 * 3600;
        p.speed = parked ? 0 : static_cast<int>(random() % 70);
        if (random() % 40 == 0) heading = (random() % 4) * 90.0;
        // km/h over 3.6 is m/s: 36 km/h for 30 seconds adds 300 metres.
        const double step = p.speed / 3.6 * intervalSeconds;
        metres += step;
        lat += std::cos(heading * M_PI / 180) * step / 111000.0;
        // A degree of longitude is shorter than one of latitude: 111000 times cos 31.2° is about
        // 95000 metres.
        lng += std::sin(heading * M_PI / 180) * step / 95000.0;
        p.lat = lat;
        p.lng = lng;
        p.direction = static_cast<int>(heading);
        p.state = parked ? 0x01 : 0x00;
        p.mileage = static_cast<std::uint32_t>(metres);
        p.located = random() % 500 != 0;
        points.push_back(p);
    }
    return points;
}

BOOL SimWriteBackupZip(const std::string& zipPath, const std::string& entryName, const std::string& text) {
    zipFile zf = zipOpen(zipPath.c_str(), APPEND_STATUS_CREATE);
    if (!zf) return FALSE;
    zip_fileinfo info {};
    bool ok = zipOpenNewFileInZip(zf, entryName.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6) == ZIP_OK;
    if (ok) ok = zipWriteInFileInZip(zf, text.data(), static_cast<unsigned>(text.size())) == ZIP_OK;
    if (ok) ok = zipCloseFileInZip(zf) == ZIP_OK;
    // Closing runs even after a failed step, since it releases the handle; its own failure also
    // makes the result FALSE.
    if (zipClose(zf, nullptr) != ZIP_OK) ok = false;
    return ok ? TRUE : FALSE;
}

int SimWriteMonthArchives(const std::string& folder, const std::vector<std::string>& names, int year, int month,
                          int intervalSeconds) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return -1;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int days = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
    int written = 0;
    for (int day = 1; day <= days; ++day) {
        char dayFolder[32];
        std::snprintf(dayFolder, sizeof dayFolder, "/%04d/%02d/%02d/", year, month, day);
        const std::string target = folder + dayFolder;
        if (!paths::CreateFolders(target)) return -1;
        for (std::size_t i = 0; i < names.size(); ++i) {
            // Day 3 with name index 2 gives 3002, so seeds stay distinct within a month for up to
            // 1000 names.
            const auto seed = static_cast<std::uint32_t>(day * 1000 + i);
            if (!SimWriteBackupZip(target + names[i] + ".zip", names[i],
                                   SimBackupText(SimBackupDay(intervalSeconds, seed))))
                return -1;
            ++written;
        }
    }
    return written;
}
