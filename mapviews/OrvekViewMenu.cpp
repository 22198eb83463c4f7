// COrvekView: the right-button menu and the commands the window handles itself.
#include "OrvekView.h"

#include "CarInfo.h"
#include "GisLayerData.h"
#include "GisTreeSelection.h"
#include "MapViewHost.h"
#include "Menu.h"
#include "OrvekApp.h"
#include "OwnerDrawMenu.h"
#include "SocketManager.h"
#include "WinApp.h"

#include <cstdio>

// Builds the right-button menu out of the window's mode and the user's rights, shows it, and
// carries out some of its commands. Both mouse paths meet in ShowContextMenu, which has
// BuildCarMenu fill an empty popup and then tracks it with the main frame as owner, so the chosen
// command goes there. The host object carries the current vehicle and the report plate between the
// menu and that command. The toggles flip a flag that the next menu reads back for its wording.
void COrvekView::BuildCarMenu(CMenu* menu) {
    CMapViewHost* host = CMapViewHost::Get();
    if (!host || !menu) return;
    COrvekApp* app = COrvekApp::GetApp();
    const bool standard = !app || app->m_strSpecialCarNum.empty();
    // The separator depends on the call's result, so a vehicle that adds no video entries does not
    // get a menu opening with a bare line.
    if (m_pCarInfo && host->Append3GVideoMenu(menu, m_pCarInfo->m_strCarID)) menu->AppendMenu(MF_SEPARATOR);
    if (m_pCarInfo) host->AppendGlobalEyeMenu(menu, m_pCarInfo->m_strCarID);
    if (standard) menu->AppendMenu(MF_STRING, 33014, m_bShowSpeedChart ? "隐藏速度图" : "显示速度图");
    if (m_bHistoryMode) {
        if (m_nTrackStyle == 2 && standard) {
            menu->AppendMenu(MF_STRING, 33067, "设置轨迹速度颜色表");
            menu->AppendMenu(MF_SEPARATOR);
        }
        menu->AppendMenu(MF_STRING, 33003, "取消历史回放");
        // History mode ends here: the live entries below are not offered and the report plate is
        // not set.
        return;
    }
    // The plate is stored before the menu is shown, because the command may run as soon as an
    // entry is chosen. ShowContextMenu takes it back on a dismissal.
    host->SetReportPlate(host->GetCurCarView());
    if (standard) {
        menu->AppendMenu(MF_STRING, 1236, m_bShowAllCars ? "隐藏其它车辆" : "显示其它车辆");
        menu->AppendMenu(MF_STRING, 1242, m_bShowLabel ? "隐藏车辆车牌" : "显示车辆车牌");
    }
    if (m_nTrackStyle == 2) {
        menu->AppendMenu(MF_SEPARATOR);
        menu->AppendMenu(MF_STRING, 33002, "历史数据回放");
        if (standard) menu->AppendMenu(MF_STRING, 33067, "设置轨迹速度颜色表");
        menu->AppendMenu(MF_SEPARATOR);
    } else {
        menu->AppendMenu(MF_STRING, 33002, "历史数据回放");
    }
    menu->AppendMenu(MF_STRING, 33047, "轨迹报表");
    const MapViewRights rights = host->GetRights();
    if (rights.SendMessage) {
        char text[128];
        std::snprintf(text, sizeof text, "发送%s信息", app ? app->m_strGprsType.c_str() : "");
        menu->AppendMenu(MF_STRING, 1251, text);
    }
    if (standard) {
        if (rights.QueryGuradStatus) {
            menu->AppendMenu(MF_SEPARATOR);
            menu->AppendMenu(MF_STRING, 1324, "防盗器状态");
        }
        if (rights.LockCar) menu->AppendMenu(MF_STRING, 1325, "远程锁车");
        if (rights.UnlockCar) menu->AppendMenu(MF_STRING, 1326, "远程解锁");
        if (rights.CutCarGas) menu->AppendMenu(MF_STRING, 1327, "远程断油");
        if (rights.SendDestAddress) menu->AppendMenu(MF_STRING, 1355, "发送目标地址");
    }
    menu->AppendMenu(MF_STRING, 1356, m_bTrafficOn ? "取消交通流量" : "显示交通流量");
    menu->AppendMenu(MF_STRING, 1357, g_bBindGeoInfo ? "取消绑定" : "绑定地理信息");
}

void COrvekView::ShowContextMenu(POINT pt) {
    CWnd* main = AfxGetMainWnd();
    if (!main) return;
    COwnerDrawMenu menu;
    if (!menu.CreatePopupMenu()) return;
    BuildCarMenu(&menu);
    // The entries must all be in place by now: conversion and state update work on the menu as it
    // stands at the call.
    menu.ConvertToOwnerDraw(&menu);
    menu.UpdateMenuState(&menu, main);
    CPoint screen(pt);
    // TrackPopupMenu wants screen coordinates, while the mouse handlers pass client ones.
    ClientToScreen(&screen);
    // A menu closed without a choice leaves no plate for the frame's next command.
    if (!menu.TrackPopupMenu(TPM_RIGHTBUTTON, screen.x, screen.y, main))
        if (CMapViewHost* host = CMapViewHost::Get()) host->SetReportPlate(std::string());
}

void COrvekView::OnRButtonDown(UINT, CPoint point) {
    CMapViewHost* host = CMapViewHost::Get();
    if (host && g_bCarListReady) {
        // Set ahead of the menu, since BuildCarMenu copies the host's current vehicle into the
        // report plate.
        host->SetCurCarView(m_strCarName);
        ShowContextMenu(point);
    }
    Default();
}

void COrvekView::OnLButtonDblClk(UINT, CPoint point) {
    CMapViewHost* host = CMapViewHost::Get();
    if (host && m_bPageReady && m_bShowAllCars) {
        // A double click that hits no vehicle opens nothing and just falls through to the default
        // handling.
        if (auto car = HitTestCar(point.x, point.y)) host->OpenMapView(car->m_strPlate, TRUE);
    }
    Default();
}

void COrvekView::OnToggleTraffic() {
    m_bTrafficOn = !m_bTrafficOn;
    CallPageFunction(m_bTrafficOn ? "addTrafic" : "removeTrafic");
}

void COrvekView::OnToggleGeoBinding() {
    CMapViewHost* host = CMapViewHost::Get();
    if (!host) return;
    // Only switching the binding on needs data to bind; switching it off skips the check.
    if (!g_bBindGeoInfo) {
        CGisTreeSelection* ticks = host->GetGisSelection();
        bool any = false;
        if (ticks) {
            // The lock covers just the two reads and is released before the message box, which
            // would otherwise hold it until the user answers.
            CAutoLock lock(ticks->m_csCheck);
            any = !ticks->m_arrCheckedAreas.empty() || !ticks->m_arrCheckedLines.empty();
        }
        if (!any) {
            MessageBox("绑定地理信息数据不存在，请先打开地理信息，并勾选所需要显示的信息", nullptr, MB_OK);
            return;
        }
    }
    g_bBindGeoInfo = !g_bBindGeoInfo;
    if (!m_bHistoryMode) RedrawMap();
}

void COrvekView::OnSendDestination() {
    // A coordinate of exactly 0 counts as a destination not set yet.
    if (m_bHistoryMode || m_fDestLng == 0 || m_fDestLat == 0 || !m_pCarInfo) return;
    PageStartRoute(static_cast<float>(m_pCarInfo->m_dLng2), static_cast<float>(m_pCarInfo->m_dLat2), m_fDestLng,
                   m_fDestLat);
    EnsureSendDestDlg();
    ShowSendDestDialog("");
}

void COrvekView::OnSpeedColorTable() {
    CMapViewHost* host = CMapViewHost::Get();
    if (!host || host->RunSpeedColorDialog() != IDOK) return;
    // The file is replaced whole by the dialog: it can be read at once.
    m_bSpeedColorReported = FALSE;
    LoadSpeedColorTable();
    RedrawMap();
}

void COrvekView::OnGlobalEyeChannel(UINT nID) {
    CMapViewHost* host = CMapViewHost::Get();
    if (!host) return;
    // The menu is gone: the map is whole again before the player starts.
    UpdateWindow();
    // Command ids count up from 1445, which is channel 0; id 1447 therefore plays channel 2.
    host->PlayGlobalEyeChannel(static_cast<int>(nID) - 1445);
}
