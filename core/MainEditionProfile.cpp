/*
 * Supplies the list columns, the tip texts and the window title of this edition. BuildListColumns
 * sets the headings and ApplyListColumns the widths, matched by position alone, so both tables
 * must keep the same order and length. The tip texts are left to the tip source or the car.
 */
#include "MainEditionProfile.h"

#include "CarInfo.h"
#include "GbkText.h"
#include "OrvekApp.h"
#include "Paths.h"
#include "ProfileFile.h"

namespace {
const int kWidths[] = {40, 140, 90, 80, 80, 80, 62, 136, 50, 50, 150, 150, 160, 100, 100, 150, 100};  // 7: a whole time
}

void CMainEditionProfile::BuildListColumns() {
    if (!m_pListView) return;
    const COrvekApp* app = COrvekApp::GetApp();
    std::string plate = app && !app->m_strSpecialCarNum.empty() ? app->m_strSpecialCarNum : std::string("车牌号");
    // Read now, not at start-up: the distance city is not one of the settings members.
    std::string configFile = app ? app->GetConfigPath() : paths::Join(paths::ProgramFolder(), "config.dat");
    std::string city = GetPrivateProfileStdString("Distance", "CityName", "", configFile);
    std::string distance = city.empty() ? std::string("离上海距离(km)") : StrFormat("离%s距离(km)", city.c_str());
    m_pListView->m_nBandHeight = 30;
    m_pListView->m_arrColumnNames = {"索引",   "公司名",     "" /*plate*/, "监控状态", "3G视频状态", "开关门状态",
                                     "速度(km/h)", "时间",   "超速",       "怠速",     "" /*distance*/, "驾驶员",
                                     "驾驶员手机", "IC卡号", "供应商",     "位置",     "路口"};
    // The two empty headings above are filled here by index; moving a column means changing 2 or
    // 10 as well.
    m_pListView->m_arrColumnNames[2] = plate;
    m_pListView->m_arrColumnNames[10] = distance;
}

void CMainEditionProfile::ApplyListColumns() { ApplyColumnWidths(kWidths, static_cast<int>(std::size(kWidths))); }

// Offers no filter: the index becomes -1 and the text is empty.
std::string CMainEditionProfile::GetSelectedStateFilter(int& index) {
    index = -1;
    return {};
}

int CMainEditionProfile::BuildTipText(std::string& out) {
    if (!m_pTipSource) return 0;
    m_pTipSource->BuildTipText(out);
    return 1;
}

// The text comes from the car, yet a tip source must be set too; otherwise the result is 0 and out
// is untouched.
int CMainEditionProfile::BuildInfoText(std::string& out, const CCarInfo* car) {
    if (!m_pTipSource || !car) return 0;
    car->BuildTipText(out);
    return 1;
}

int CMainEditionProfile::BuildDetailText(std::string& out) {
    if (!m_pTipSource) return 0;
    m_pTipSource->BuildDispatchTipText(out);
    return 1;
}

// A configured title "Fleet" with version "3.05" gives "Fleet V3.05"; without one the built-in
// name is used.
void CMainEditionProfile::GetWindowTitle(std::string& title, const std::string& version) {
    const COrvekApp* app = COrvekApp::GetApp();
    if (app && !app->m_strTitleName.empty()) title = app->m_strTitleName + " V" + version;
    else title = "GPS|GSM|GIS 实时监控业务管理系统 KVPL 700 QJ V" + version;
}
