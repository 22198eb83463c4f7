/*
 * Builds, splits and filters message records and moves them to and from their log files. Text from
 * outside goes through Clean before Join, since Split cannot tell a "#" inside a field from a
 * separator. On saving, KeepLimit gives the oldest date to keep, KeepFrom tests each row against
 * it, and WriteLines replaces the file.
 */
#include "MsgRecord.h"

#include "GbkText.h"
#include "Log.h"
#include "OrvekApp.h"
#include "Paths.h"
#include "TextFileReader.h"
#include "Time.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <system_error>

// tm_year counts from 1900 and tm_mon from 0. Month and day are not padded, so KeepFrom reads them
// as numbers instead of at fixed positions.
std::string CMsgRecord::FormatTime(const std::tm& t) {
    return StrFormat("%d/%d/%d %.2d:%.2d:%.2d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min,
                     t.tm_sec);
}

std::string CMsgRecord::Now() {
    const std::time_t now = CTime::GetCurrentTime().GetTime();
    std::tm t {};
    localtime_r(&now, &t);
    return FormatTime(t);
}

std::string CMsgRecord::NowClock() {
    const std::time_t now = CTime::GetCurrentTime().GetTime();
    std::tm t {};
    localtime_r(&now, &t);
    return StrFormat("%.2d:%.2d:%.2d", t.tm_hour, t.tm_min, t.tm_sec);
}

// Walks by GBK character, so a double-byte character is copied whole and only single bytes are
// replaced. CR LF becomes two blanks.
std::string CMsgRecord::Clean(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = gbk::CharLength(text, i);
        if (n == 1 && text[i] == '#') out += "＃";
        else if (n == 1 && (text[i] == '\r' || text[i] == '\n')) out += ' ';
        else out.append(text, i, n);
        i += n;
    }
    return out;
}

std::string CMsgRecord::Received(int kind, const std::string& plate, const std::string& date,
                                 const std::string& time, const std::string& text) {
    // A piece that runs past the end counts as 0. The date "2024" thus becomes "2024/0/0", which
    // KeepFrom later refuses because of its month.
    auto number = [](const std::string& s, std::size_t at, std::size_t n) {
        return at + n <= s.size() ? std::atoi(s.substr(at, n).c_str()) : 0;
    };
    std::tm t {};
    t.tm_year = number(date, 0, 4) - 1900;
    t.tm_mon = number(date, 4, 2) - 1;
    t.tm_mday = number(date, 6, 2);
    t.tm_hour = number(time, 0, 2);
    t.tm_min = number(time, 2, 2);
    t.tm_sec = number(time, 4, 2);
    return Join({std::to_string(kind), Clean(plate), Clean(text), FormatTime(t)});
}

std::vector<std::string> CMsgRecord::Split(const std::string& record) { return gbk::Split(record, '#'); }

std::string CMsgRecord::Join(const std::vector<std::string>& fields) {
    std::string out;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) out += '#';
        out += fields[i];
    }
    return out;
}

// mktime carries day 0 back into the month before: for 2024/3/1 the result is 20240229.
int CMsgRecord::KeepLimit(const std::tm& today) {
    // Yesterday by the calendar, worked out through noon so that a change of summer
    // time moves nothing; once per save, not per row.
    std::tm yesterday {};
    yesterday.tm_year = today.tm_year;
    yesterday.tm_mon = today.tm_mon;
    yesterday.tm_mday = today.tm_mday - 1;
    yesterday.tm_hour = 12;
    yesterday.tm_isdst = -1;
    if (std::mktime(&yesterday) == static_cast<std::time_t>(-1)) return 0;
    return (yesterday.tm_year + 1900) * 10000 + (yesterday.tm_mon + 1) * 100 + yesterday.tm_mday;
}

// Numbers of the form YYYYMMDD sort like their dates, so one comparison is enough: 2024/2/29 gives
// 20240229 and passes a limit of 20240229, while 2024/2/28 does not. The clock time after the day
// is not read.
BOOL CMsgRecord::KeepFrom(const std::string& timeField, int limit) {
    int year = 0, month = 0, day = 0;
    char slash1 = 0, slash2 = 0;
    if (limit <= 0) return FALSE;
    if (std::sscanf(timeField.c_str(), "%d%c%d%c%d", &year, &slash1, &month, &slash2, &day) != 5) return FALSE;
    if (slash1 != '/' || slash2 != '/' || month < 1 || month > 12 || day < 1 || day > 31 || year < 1900) return FALSE;
    return year * 10000 + month * 100 + day >= limit ? TRUE : FALSE;
}

BOOL CMsgRecord::KeepOnSave(const std::string& timeField, const std::tm& today) {
    return KeepFrom(timeField, KeepLimit(today));
}

BOOL CMsgRecord::WriteLines(const std::string& gbkPath, const std::vector<std::string>& lines) {
    const std::filesystem::path target = paths::ToFsPath(gbkPath);
    std::filesystem::path temp = target;
    // The temporary file lies in the target's folder, so the rename stays within one file system.
    temp += ".part";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) {
            CLog::LogFormat(0, "CMsgRecord::WriteLines cannot create %s", gbkPath.c_str());
            return FALSE;
        }
        for (const std::string& line : lines) out << line << "\r\n";
        // Flushing brings out write errors still held in the buffer before the old file is
        // replaced; the block then closes the stream ahead of the rename.
        out.flush();
        if (!out) {
            out.close();
            std::error_code ec;
            std::filesystem::remove(temp, ec);
            CLog::LogFormat(0, "CMsgRecord::WriteLines cannot write %s", gbkPath.c_str());
            return FALSE;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, target, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        CLog::LogFormat(0, "CMsgRecord::WriteLines cannot replace %s", gbkPath.c_str());
        return FALSE;
    }
    return TRUE;
}

// A missing file and an empty one both give an empty list, so the caller cannot tell them apart.
std::vector<std::string> CMsgRecord::ReadLines(const std::string& gbkPath) {
    std::vector<std::string> lines;
    CTextFileReader reader(paths::MapWindowsPath(gbkPath));
    if (reader.IsOpen()) reader.ReadLines(lines);
    return lines;
}

// The path is in Windows form; WriteLines and ReadLines convert it through the paths functions
// before opening the file.
std::string CMsgRecord::SentLogPath() {
    COrvekApp* app = COrvekApp::GetApp();
    return (app ? app->m_strAppPath : paths::ProgramFolder()) + "\\MsgLog.txt";
}

std::string CMsgRecord::RecvLogPath() {
    COrvekApp* app = COrvekApp::GetApp();
    return (app ? app->m_strAppPath : paths::ProgramFolder()) + "\\MsgRecv.txt";
}
