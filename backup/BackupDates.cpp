/*
 * Computes the default backup range and checks picked days, comparing them as day counts.
 */
#include "BackupDates.h"

using namespace std::chrono;

void CBackupDates::DefaultRange(Date today, Date& start, Date& end) {
    // 2024-03-15 gives 2024-02-01 to 2024-02-29; a day in January gives December of the year
    // before.
    const year_month previous = year_month{today.year(), today.month()} - months{1};
    start = previous / day{1};
    end = year_month_day{previous / last};
}

bool CBackupDates::ClampToYesterday(Date today, Date& picked, std::string& warning) {
    if (sys_days(picked) < sys_days(today)) return false;
    picked = year_month_day{sys_days(today) - days{1}};
    warning = "备份数据截至日期必须是今天之前的数据!";
    return true;
}

bool CBackupDates::CheckDates(Date start, Date end, std::string& warning) {
    if (sys_days(end) < sys_days(start)) {
        warning = "备份数据截至日期必须大于起始日期!";
        return false;
    }
    return true;
}
