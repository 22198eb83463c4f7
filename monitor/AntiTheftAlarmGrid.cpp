/*
 * Lists anti-theft alarms, one message at a time. OnAlarmBug hands the record, the beep setting
 * and a callback to FileAlarm; the callback fills the time and the device code's text into the row
 * it is given.
 */
#include "AntiTheftAlarmGrid.h"

#include "CarInfo.h"
#include "ClientMessages.h"
#include "OrvekApp.h"

BEGIN_MESSAGE_MAP(CAntiTheftAlarmGrid, CListGrid)
    ON_MESSAGE(WM_ALARM_BUG, OnAlarmBug)
END_MESSAGE_MAP()

void CAntiTheftAlarmGrid::DefineColumns() {
    AddColumn("索引", 40);
    for (const char* title : {"车辆分类", "车辆牌号", "时间", "类型", "信息"}) AddColumn(title, 200);
}

const char* CAntiTheftAlarmGrid::CodeText(int code) {
    switch (code) {
    case 0x80: return "解除防盗";
    case 0x81: return "设定防盗";
    case 0x90: return "振动报警";
    case 0x91: return "车门被开";
    case 0x92: return "非法启动";
    case 0x93: return "汽车被抢";
    case 0x99: return "紧急求救";
    case 0xFF: return "无防盗器";
    default: return "";
    }
}

LRESULT CAntiTheftAlarmGrid::OnAlarmBug(WPARAM wParam, LPARAM) {
    COrvekApp* app = COrvekApp::GetApp();
    return FileAlarm(wParam, app ? app->m_nAlarmBeepBug : 0, "防盗器报警(%d)", "防盗器", [this](int row, const CCarInfo& car) {
        // Columns count from 索引 as 0, so 3 is 时间 and 4 is 类型; code 0x91 writes 车门被开.
        SetItemText(row, 3, ShortTimeText(car.Alarms().m_strGuardTime).c_str());
        SetItemText(row, 4, CodeText(car.Alarms().m_byGuardCode));
    });
}
