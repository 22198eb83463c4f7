#pragma once
// Message records: one text per message with "#" between its fields (type, plate,
// text, time, status, answer, answer time, message ID), one list row each, and the
// files "MsgLog.txt" (eight fields) and "MsgRecv.txt" (four) that keep the rows of
// yesterday and today across restarts.
#include "WinTypes.h"

#include <ctime>
#include <string>
#include <vector>

class CMsgRecord {
public:
    // Local time as records carry it: "%d/%d/%d %.2d:%.2d:%.2d".
    static std::string FormatTime(const std::tm& t);
    static std::string Now();
    static std::string NowClock();  // "%.2d:%.2d:%.2d"

    // A text from outside made fit for a field: "#" becomes the full-width "＃" and
    // line breaks become blanks, so a field can never split a row or a line.
    static std::string Clean(const std::string& text);

    // The received-list record of a driver's text: "kind#plate#text#time", the time
    // made from date YYYYMMDD and time HHMMSS as the other records carry it.
    static std::string Received(int kind, const std::string& plate, const std::string& date,
                                const std::string& time, const std::string& text);

    // The fields of a record, split at every "#" (empty fields kept).
    static std::vector<std::string> Split(const std::string& record);
    static std::string Join(const std::vector<std::string>& fields);

    // Whether a row whose time field reads "Y/M/D h:m:s" is kept on saving: its date
    // is yesterday or later. A time without a readable date is dropped.
    static BOOL KeepOnSave(const std::string& timeField, const std::tm& today);
    // The same in two steps for many rows: yesterday's date as a number YYYYMMDD
    // (0 when it cannot be worked out, which keeps nothing), then each row against it.
    static int KeepLimit(const std::tm& today);
    static BOOL KeepFrom(const std::string& timeField, int limit);

    // Writes the lines, each ended by CR LF, to a temporary file beside the target and
    // renames it over the target, so the file is whole or as it was. FALSE on failure.
    static BOOL WriteLines(const std::string& gbkPath, const std::vector<std::string>& lines);
    // Every non-empty line of the file (byte-order mark honoured); empty when missing.
    static std::vector<std::string> ReadLines(const std::string& gbkPath);

    // "<program folder>\MsgLog.txt" and "...\MsgRecv.txt".
    static std::string SentLogPath();
    static std::string RecvLogPath();
};
