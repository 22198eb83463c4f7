/*
 * Turns each alarm message into a row through the inherited FileAlarm, whose callback fills
 * columns 3 to 5 with two times and the KindText of the alarm type.
 */
#include "AlarmListGrid.h"

#include "CarInfo.h"
#include "ClientMessages.h"
#include "GbkText.h"

BEGIN_MESSAGE_MAP(AlarmListGrid, CListGrid)
    ON_MESSAGE(WM_ALARM_LAWUSE, OnAlarmLawUse)
END_MESSAGE_MAP()

const char* AlarmListGrid::KindText(int kind) {
    switch (kind) {
    case 1: return "无合同用车";
    case 2: return "合同到期用车";
    case 3: return "修理报警";
    default: return "";
    }
}

LRESULT AlarmListGrid::OnAlarmLawUse(WPARAM wParam, LPARAM) {
    const auto* car = reinterpret_cast<const CCarInfo*>(wParam);
    // Rows are kept by plate, so a record without one cannot be filed.
    if (!car || car->m_strPlate.empty()) return 0;
    // This list plays no sound.
    return FileAlarm(wParam, 0, "非法用车报警(%d)", "非法用车", [this](int row, const CCarInfo& c) {
        SetItemText(row, 3, ShortTimeText(c.Alarms().m_strLawUseTime1).c_str());
        SetItemText(row, 4, ShortTimeText(c.Alarms().m_strLawUseTime2).c_str());
        SetItemText(row, 5, KindText(c.Alarms().m_byLawUseType));
    });
}
