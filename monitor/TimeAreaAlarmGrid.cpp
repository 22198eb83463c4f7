/*
 * Files a time or area alarm through the base grid's FileAlarm, handing it the beep setting, the
 * wording and a callback that writes the alarm's own columns, 3 to 5: the two times and the kind.
 */
#include "TimeAreaAlarmGrid.h"

#include "CarInfo.h"
#include "ClientMessages.h"
#include "OrvekApp.h"

BEGIN_MESSAGE_MAP(CTimeAreaAlarmGrid, CListGrid)
    ON_MESSAGE(WM_ALARM_TIMEAREA, OnAlarmTimeArea)
END_MESSAGE_MAP()

const char* CTimeAreaAlarmGrid::KindText(int kind) {
    switch (kind) {
    case 0: return "时间报警";
    case 1: return "区域报警";
    default: return "";
    }
}

LRESULT CTimeAreaAlarmGrid::OnAlarmTimeArea(WPARAM wParam, LPARAM) {
    // With no application object the beep setting passed on is 0.
    COrvekApp* app = COrvekApp::GetApp();
    return FileAlarm(wParam, app ? app->m_nAlarmBeepTimeArea : 0, "时间区域报警(%d)", "时间区域",
                     [this](int row, const CCarInfo& car) {
                         SetItemText(row, 3, ShortTimeText(car.Alarms().m_strAreaTime1).c_str());
                         SetItemText(row, 4, ShortTimeText(car.Alarms().m_strAreaTime2).c_str());
                         SetItemText(row, 5, KindText(car.Alarms().m_byAreaAlarmType));
                     });
}
