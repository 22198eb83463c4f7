#pragma once
// Readers of the fields of the monitoring server's records. A parser keeps a cursor
// (an offset into the record) and the record length L. No reader ever reads at or
// past L: a text cut by the end of the record is returned as far as it goes, and a
// number that stands beyond the end reads as 0.
//
// Coordinates are four bytes b0 b1 b2 b3: whole degrees; whole minutes with bit 7 as
// the sign; ten-thousandths of a minute, high byte first. 0xFF or 0xFC in b0 means
// no position: the reader then writes none of that coordinate's targets.
// The first coordinate of a position is the latitude, the second the longitude.
#include "WinTypes.h"

#include <ctime>
#include <string>

class CCarInfo;
class CCarStatusItem;
class CCarStatusRecord;

// Up to n characters from the start offset, ending early at a zero byte or at the
// end of the record. Nothing is moved.
std::string ReadFixedString(const BYTE* record, int n, int start, int length);
// 1 unless A is at least `limit` seconds after B (both 14-character date-and-time
// texts); a text of another length also gives 1.
int CompareTime(const std::string& a, const std::string& b, int limit);

// The record parsers' base: the server link derives from it, so its parsers call
// these as CSocketManager::ReadZString and so on.
class CRecordFieldReader {
public:
    struct Coordinate {
        double degrees = 0;  // decimal degrees, rounded up at the seventh decimal
        double number = 0;   // degrees * 100 + minutes, from the raw minute byte
        std::string text;    // "%d°%d′%d″", from the raw minute byte
    };
    // FALSE for the no-position marks.
    static BOOL DecodeCoordinate(const BYTE* p, Coordinate& out);

    // When the cursor is inside the record: the characters up to the next zero byte
    // (or the end), the cursor then past the zero (or at the end). Otherwise empty
    // and the cursor unchanged.
    static std::string ReadZString(const BYTE* record, int& cursor, int length);
    static void ReadZStringInto(const BYTE* record, int& cursor, int length, std::string& out);
    static BYTE ReadByteAt(const BYTE* record, int offset, int length);
    static WORD ReadWordAt(const BYTE* record, int offset, int length);    // high byte first
    static DWORD ReadDwordAt(const BYTE* record, int offset, int length);  // low byte first

    // When the separator occurs at a position above 0: the text before and behind its
    // first occurrence. Otherwise left = the whole text and right stays as it was.
    static void SplitAt(const std::string& text, const std::string& separator, std::string& left,
                        std::string& right);
    // Local time of a YYYYMMDD date and an H:M:S time; months and days out of range
    // fall back to 1 January 2000, years before 1970 to 1970.
    static std::time_t MakeGpsTime(const std::string& date, const std::string& time);
    // A ddmm.mmmm (or dddmm.mmmm with threeDigit) number back to decimal degrees;
    // -1.0 when the number has neither shape.
    static double ParseDdmmValue(double value, BOOL threeDigit);
    // Hundredths of a metre between two points in decimal degrees, rounded up.
    static int GetDistance(double lng1, double lat1, double lng2, double lat2);

    // The position readers. Each returns 1 only when both coordinates were read and
    // neither was marked as no position; each read coordinate moves the cursor by 4.
    static int ReadCarPosition(const BYTE* record, int& cursor, int length, CCarInfo* car);
    static int ReadLatLngValues(const BYTE* record, int& cursor, int length, double& latNumber, double& lngNumber,
                                double& lat, double& lng, std::string& latText, std::string& lngText);
    static int ReadBinaryLatLng(const BYTE* record, int& cursor, int length, CCarInfo* car);
    static int ReadThirdPosition(const BYTE* record, int& cursor, int length, CCarInfo* car);
    static int ReadFourthPosition(const BYTE* record, int& cursor, int length, CCarInfo* car);
    static int ReadStatusPosition(const BYTE* record, int& cursor, int length, CCarStatusItem* item);
    // The same into a record the link keeps.
    static int ReadStatusPosition(const BYTE* record, int& cursor, int length, CCarStatusRecord* item);
};
