// Track reports and local backups: a report of 1,000,000 points written as CSV and as
// HTML (places already known, so only the writing is measured), beside the same
// rows written the original way (one fprintf per row) and the raw write of the
// bytes; and a day of 86,400 points read from a backup archive into track points,
// beside the inflate of the same entry alone.
// Run: build/bench/monitor_report_bench [points]
#include "BackupTrackReader.h"
#include "BenchArgs.h"
#include "CarInfo.h"
#include "CsvReportFile.h"
#include "HtmlReportFile.h"
#include "SimBackup.h"
#include "TrackPoint.h"
#include "Unzipper.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Fills the points from the index alone, with no random source, so every run writes the same rows
// and its figures can be set beside those of another run.
std::vector<TrackPoint> MakePoints(int count) {
    std::vector<TrackPoint> points(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        TrackPoint& p = points[static_cast<std::size_t>(i)];
        p.strPlate = "沪A12345";
        p.strCompany = "强生出租";
        p.strBranch = "一车队";
        char date[16], time[16];
        // One point a second: the day rises every 86,400 points and wraps after 28, so the date
        // stays valid in any month. Point 90061 becomes day 02 at 01:01:01.
        std::snprintf(date, sizeof date, "202403%02d", 1 + i / 86400 % 28);
        std::snprintf(time, sizeof time, "%02d:%02d:%02d", i / 3600 % 24, i / 60 % 60, i % 60);
        p.strGpsDate = date;
        p.strGpsTime = time;
        p.strState = i % 7 ? "行驶" : "熄火";
        // Speeds run from 0 to 89 against a limit of 80, so 10 rows in every 90 (80 to 89) count
        // as over the limit in the reference below.
        p.nSpeed = static_cast<std::int16_t>(i % 90);
        p.bySpeedLimit = 80;
        p.fMileage = static_cast<float>(i) * 0.01f;
        p.strRegion = "上海市";
        // 500 different road texts, repeated in turn, so the rows vary in content and length.
        p.strRoad = "南京西路" + std::to_string(i % 500) + "号";
        p.strCrossing = "南京西路—石门一路";
        p.byFlag = 1;
    }
    return points;
}

// Puts in a lookup that returns at once and leaves its three strings untouched, so no search for
// places can enter the measured time.
void NoLookup(CReportFile& f) {
    f.GetStatistics()->SetAddressLookup([](double, double, std::string&, std::string&, std::string&) {});
}

}  // namespace

int main(int argc, char** argv) {
    const int count = CountArgument(argc, argv, 1, 1000000);
    const auto dir = std::filesystem::temp_directory_path() / "orvek-report-bench";
    std::filesystem::create_directories(dir);
    std::vector<TrackPoint> points = MakePoints(count);
    std::vector<TrackPoint*> list;
    // The list points into the vector, so points must not grow or be destroyed while a report may
    // still be written from it.
    for (TrackPoint& p : points) list.push_back(&p);
    CReportFile::SetQuiet(TRUE);

    // Only WriteReport lies between the two clock readings; the lookup is replaced before them and
    // the file's size is read after them. MB here means 1,000,000 bytes.
    auto run = [&](const char* name, CReportFile& writer, const std::string& file) {
        NoLookup(writer);
        const auto t0 = Clock::now();
        const BOOL ok = writer.WriteReport(file, list);
        const double s = Seconds(Clock::now() - t0);
        const double mb = static_cast<double>(std::filesystem::file_size(file)) / 1e6;
        std::printf("%-34s %s %8.1f MB in %6.3f s = %7.1f MB/s\n", name, ok ? "ok  " : "FAIL", mb, s, mb / s);
        return mb;
    };
    CCsvReportFile csv;
    csv.m_nExportLngLat = 0;
    const std::string csvPath = (dir / "r.csv").string();
    // This has to run before the raw write below, which reads the finished CSV back from csvPath.
    run("CSV report (CCsvReportFile)", csv, csvPath);
    CHtmlReportFile html;
    run("HTML report (CHtmlReportFile)", html, (dir / "r.html").string());

    {
        // Reference: the same CSV rows the original's way, one fprintf per row.
        const auto t0 = Clock::now();
        std::FILE* f = std::fopen((dir / "ref.csv").c_str(), "wb");
        for (const TrackPoint& p : points)
            std::fprintf(f, "%s,%s,%s,%d km/h,%s,%.1f km,%s,%s,%s\r\n", p.strGpsDate.c_str(), p.strGpsTime.c_str(),
                         p.strState.c_str(), p.nSpeed, p.nSpeed < p.bySpeedLimit ? "否" : "是",
                         static_cast<double>(p.fMileage), p.strRegion.c_str(), p.strRoad.c_str(), p.strCrossing.c_str());
        // Closed before the clock is read, so the rows still in the stdio buffer are counted too.
        std::fclose(f);
        const double s = Seconds(Clock::now() - t0);
        const double mb = static_cast<double>(std::filesystem::file_size(dir / "ref.csv")) / 1e6;
        std::printf("%-34s      %8.1f MB in %6.3f s = %7.1f MB/s\n", "reference: fprintf per row", mb, s, mb / s);
    }
    {
        // Reference: the finished CSV's bytes in one write (the disk's part).
        std::string bytes;
        {
            // Read into memory before the clock starts, so only the write is measured. A short
            // read empties the buffer, and the line printed then shows 0.0 MB.
            std::FILE* in = std::fopen(csvPath.c_str(), "rb");
            bytes.resize(std::filesystem::file_size(csvPath));
            if (std::fread(bytes.data(), 1, bytes.size(), in) != bytes.size()) bytes.clear();
            std::fclose(in);
        }
        const auto t0 = Clock::now();
        std::FILE* f = std::fopen((dir / "raw.csv").c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        const double s = Seconds(Clock::now() - t0);
        std::printf("%-34s      %8.1f MB in %6.3f s = %7.1f MB/s\n", "reference: one fwrite of the bytes",
                    static_cast<double>(bytes.size()) / 1e6, s, static_cast<double>(bytes.size()) / 1e6 / s);
    }

    // A day of one point a second from a backup archive.
    const std::string zip = (dir / "V1.zip").string();
    // The folder's name is fixed, so an interrupted run may have left its archive here; when there
    // is none, this does nothing.
    std::filesystem::remove(zip);
    SimWriteBackupZip(zip, "V1", SimBackupText(SimBackupDay(1, 7)));
    for (int round = 0; round < 3; ++round) {
        const auto t0 = Clock::now();
        std::string text;
        // The entry's name must be the one given to SimWriteBackupZip above.
        CBackupTrackReader::LoadEntry(zip, "V1", text);
        const auto t1 = Clock::now();
        std::vector<std::unique_ptr<TrackPoint>> track;
        // Room for a whole day, 24 x 3600 points, so the vector's regrowth is not part of the
        // time.
        track.reserve(86400);
        CCarInfo record;
        // Each car handed to the callback becomes a TrackPoint of its own on the heap, so the
        // total holds one allocation a point besides the decoding.
        const int n = CBackupTrackReader::ReadPoints(text, 0, 86400, record, [&](const CCarInfo& car) {
            track.push_back(std::make_unique<TrackPoint>(TrackPoint::FromCar(car)));
        });
        const auto t2 = Clock::now();
        CCarInfo again;
        // The same text decoded again with an empty callback and a fresh record. With 50 ms in
        // total, 20 ms of inflate and 25 ms here, about 5 ms would be the building of the track
        // points. This pass lies outside the printed total, which ends at t2.
        CBackupTrackReader::ReadPoints(text, 0, 86400, again, [](const CCarInfo&) {});
        const auto t3 = Clock::now();
        std::printf("backup day: %d points in %6.1f ms (inflate of the entry alone %5.1f ms, %zu bytes; decoding "
                    "alone %5.1f ms)\n",
                    n, Seconds(t2 - t0) * 1000, Seconds(t1 - t0) * 1000, text.size(), Seconds(t3 - t2) * 1000);
    }
    std::filesystem::remove_all(dir);
    return 0;
}
