/*
 * Turns the text of a stored day track into a series of vehicle states. LoadEntry brings the
 * archive entry into memory, and ReadPoints splits that text into lines, filters them by time of
 * day and has UsePoint decode each one that is left. One CCarInfo is updated in place for the
 * whole run, so the sink sees a running state and must copy what it wants to keep.
 */
#include "BackupTrackReader.h"

#include "CarInfo.h"
#include "Log.h"
#include "RecordFieldReader.h"
#include "GbkText.h"
#include "Unzipper.h"

#include <cctype>
#include <cstdio>

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The byte of the digit pair at character i; a pair that is not hexadecimal gives 0xFF.
BYTE PairAt(std::string_view line, std::size_t i) {
    int hi = HexDigit(line[i]), lo = HexDigit(line[i + 1]);
    return hi < 0 || lo < 0 ? 0xFF : static_cast<BYTE>(hi << 4 | lo);
}

// Reads fixed character offsets: time at 0, position at 12, speed at 28, direction at 32, state at
// 36, mileage at 38 and text flag at 46. The last pair ends at character 47, so this relies on the
// caller passing at least 48 characters.
void UsePoint(std::string_view line, CCarInfo& car) {
    char t[6];
    for (int k = 0; k < 6; ++k) t[k] = static_cast<char>(PairAt(line, 2 * std::size_t(k)));
    car.m_strGpsTime = std::string(t, 2) + ":" + std::string(t + 2, 2) + ":" + std::string(t + 4, 2);
    BYTE pos[8];
    for (int k = 0; k < 8; ++k) pos[k] = PairAt(line, 12 + 2 * std::size_t(k));
    // A first byte of 0xFF, which PairAt also gives for bad digits, or 0xFC means no position. The
    // record then keeps its earlier coordinates while the other fields still change.
    const bool located = pos[0] != 0xFF && pos[0] != 0xFC;
    if (located) {
        int cursor = 0;
        double lat = car.m_dRawLat, lng = car.m_dRawLng;
        std::string latText = car.m_strLatText, lngText = car.m_strLngText;
        CRecordFieldReader::ReadLatLngValues(pos, cursor, 8, car.m_dLatDM, car.m_dLngDM, lat, lng, latText, lngText);
        car.m_strLatText = latText;
        car.m_strLngText = lngText;
        car.m_dRawLat = car.m_dLat2 = lat;
        car.m_dRawLng = car.m_dLng2 = lng;
    }
    car.m_nSpeed = static_cast<std::int16_t>(PairAt(line, 28) << 8 | PairAt(line, 30));
    car.m_nDirection = static_cast<std::int16_t>(PairAt(line, 32) << 8 | PairAt(line, 34));
    const BYTE state = PairAt(line, 36);
    car.m_byState = state;
    // The order decides: a missing position hides both state bits, and bit 0 goes before bit 4, so
    // a located point with state 0x11 reads 熄火.
    car.m_strStateText = !located ? "未定位" : (state & 0x01) ? "熄火" : (state & 0x10) ? "断电" : "正常";
    std::uint32_t mileage = 0;
    for (int k = 0; k < 4; ++k) mileage = mileage << 8 | PairAt(line, 38 + 2 * std::size_t(k));
    car.m_nListValue = static_cast<std::int32_t>(mileage);
    const BYTE textFlag = PairAt(line, 46);
    // A line of 48 characters has no separator and no text: what follows it is the
    // next line's, never this point's.
    if (textFlag > 0 && line.size() > 48 && line[48] != '\0') car.EditDispatch().m_strExtraText = std::string(line.substr(49));
}

}  // namespace

// For "20240115083000" the characters from 8 on are 08, 30 and 00, giving 8 * 3600 + 30 * 60 =
// 30600.
int CBackupTrackReader::TimeOfDay(const std::string& stamp) {
    if (stamp.size() < 14) return -1;
    int v[3];
    for (int k = 0; k < 3; ++k) {
        char a = stamp[8 + 2 * std::size_t(k)], b = stamp[9 + 2 * std::size_t(k)];
        if (a < '0' || a > '9' || b < '0' || b > '9') return -1;
        v[k] = (a - '0') * 10 + (b - '0');
    }
    return v[0] * 3600 + v[1] * 60 + v[2];
}

bool CBackupTrackReader::IsSafeName(const std::string& carId) {
    if (carId.empty() || carId == "." || carId == ".." || carId.find("..") != std::string::npos) return false;
    // The unsigned type matters: as signed char, bytes from 0x80 up would be negative, fall below
    // 0x20 and get names with Chinese characters refused.
    for (unsigned char c : carId)
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':') return false;
    return true;
}

BOOL CBackupTrackReader::LoadEntry(const std::string& archivePath, const std::string& carId, std::string& text) {
    text.clear();
    if (!IsSafeName(carId)) {
        CLog::LogString(0, "CMainFrame::PlayLocalBackup vehicle ID is no file name");
        return FALSE;
    }
    CUnzipper zip;
    if (!zip.OpenZip(archivePath.c_str())) {
        CLog::LogFormat(0, "CMainFrame::PlayLocalBackup cannot open %s", archivePath.c_str());
        return FALSE;
    }
    // Only the entry the day's archive is made for is read, and only into memory:
    // nothing of the archive reaches the disk.
    BOOL ok = zip.LocateFile(carId) && zip.ReadFile(text, kMaxEntryBytes);
    if (!ok) CLog::LogFormat(0, "CMainFrame::PlayLocalBackup no readable entry %s in %s", carId.c_str(), archivePath.c_str());
    zip.CloseZip();
    return ok;
}

int CBackupTrackReader::ReadPoints(std::string_view text, int startTod, int endTod, CCarInfo& record,
                                   const std::function<void(const CCarInfo&)>& sink) {
    int points = 0;
    int lineNo = 0;
    std::size_t begin = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Both characters of a CR LF pair end a line; the second yields a one-character line that
        // the length test drops.
        if (c != '\r' && c != '\n') continue;
        // The line with its terminator: [begin, i].
        std::string_view line = text.substr(begin, i - begin + 1);
        const int number = lineNo++;
        begin = i + 1;
        if (number == 0 || line.size() < 48) continue;
        // The time of day: six bytes that are ASCII digits (hh, mm, ss).
        int tod = 0;
        for (int k = 0; k < 6 && tod >= 0; ++k) {
            const BYTE d = PairAt(line, 2 * std::size_t(k));
            tod = d < '0' || d > '9' ? -1 : tod * 10 + (d - '0');
        }
        // The six digits were gathered as one decimal number: 083015 is 83015, which splits into
        // 8, 30 and 15 and becomes 30615 seconds.
        if (tod >= 0) tod = tod / 10000 * 3600 + tod / 100 % 100 * 60 + tod % 100;
        // A line without a valid time has -1 here and is dropped only for lying below the start,
        // so startTod must not be negative.
        if (tod < startTod || tod >= endTod) continue;
        UsePoint(line, record);
        sink(record);
        ++points;
    }
    return points;
}
