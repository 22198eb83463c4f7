#pragma once
// The backup dialog's date range: its first values and the checks made when a
// picker's calendar closes and when tasks are added. Days only; times play no part.
#include <chrono>
#include <string>

class CBackupDates {
public:
    using Date = std::chrono::year_month_day;

    // The first and the last day of the month before today's.
    static void DefaultRange(Date today, Date& start, Date& end);
    // A picked day of today or later becomes yesterday, with the warning text
    // (caption "日期错误"); TRUE when it was changed.
    static bool ClampToYesterday(Date today, Date& picked, std::string& warning);
    // An end before the start is refused with its warning; equal days are valid.
    static bool CheckDates(Date start, Date end, std::string& warning);
};
