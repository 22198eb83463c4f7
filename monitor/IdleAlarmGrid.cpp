/*
 * Files each alarm through FileAlarm, one row per plate, and adds only the two stop times in
 * columns 3 and 4, left blank when ShortTimeText gets a text not 14 characters long.
 */
#include "IdleAlarmGrid.h"

#include "CarInfo.h"
#include "ClientMessages.h"
#include "OrvekApp.h"

BEGIN_MESSAGE_MAP(CIdleAlarmGrid, CListGrid)
    ON_MESSAGE(WM_ALARM_STOP, OnAlarmStop)
END_MESSAGE_MAP()

LRESULT CIdleAlarmGrid::OnAlarmStop(WPARAM wParam, LPARAM) {
    COrvekApp* app = COrvekApp::GetApp();
    return FileAlarm(wParam, app ? app->m_nAlarmBeepStop : 0, "怠速报警(%d)", "怠速报警", [this](int row, const CCarInfo& car) {
        SetItemText(row, 3, ShortTimeText(car.Alarms().m_strStopTime1).c_str());
        SetItemText(row, 4, ShortTimeText(car.Alarms().m_strStopTime2).c_str());
    });
}
