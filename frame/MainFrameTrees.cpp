// CMainFrame: the vehicle trees of the tree bar, what the trees ask of the frame,
// and the find dialog's search.
#include "MainFrame.h"

#include "CarInfo.h"
#include "CarStateTree.h"
#include "DockTreePageBar.h"
#include "FindCarDlg.h"
#include "OrvekApp.h"

void CMainFrame::OpenCarView(const std::string& title, BOOL bVehicle) { OpenView(title, bVehicle); }

BOOL CMainFrame::IsLinkOpen() { return m_SocketManager.IsOpen(); }

std::vector<CarTreeMatch> CMainFrame::FindPlates(const std::string& text) {
    std::vector<CarTreeMatch> matches;
    CCarTableLock lock(m_SocketManager);
    for (const auto& [plate, id] : m_SocketManager.m_mapPlateToId) {
        if (plate.find(text) == std::string::npos) continue;
        auto it = m_SocketManager.m_mapCarList.find(id);
        if (it == m_SocketManager.m_mapCarList.end() || !it->second) continue;
        const CCarInfo& car = *it->second;
        matches.push_back({car.m_strPlate, {car.m_listClass.begin(), car.m_listClass.end()}});
    }
    return matches;
}

CarTreeCameras CMainFrame::GetCameras(const std::string& plate) {
    // The record holds no camera channels yet: a vehicle found has none.
    CarTreeCameras cameras;
    CCarTableLock lock(m_SocketManager);
    auto id = m_SocketManager.m_mapPlateToId.find(plate);
    cameras.found = id != m_SocketManager.m_mapPlateToId.end() &&
                    m_SocketManager.m_mapCarList.count(id->second) != 0;
    return cameras;
}

CarTreeRights CMainFrame::GetTreeRights() {
    CarTreeRights r;
    r.DeviceInfo = m_rights.DeviceInfo;
    r.SendMessage = m_rights.SendMessage;
    r.QueryGuradStatus = m_rights.QueryGuradStatus;
    r.LockCar = m_rights.LockCar;
    r.UnlockCar = m_rights.UnlockCar;
    r.CutCarGas = m_rights.CutCarGas;
    r.VEHICLE_CAMERA = m_rights.VEHICLE_CAMERA;
    return r;
}

std::string CMainFrame::GetHistoryViewFlag() {
    COrvekApp* app = COrvekApp::GetApp();
    return app ? app->m_strHistoryViewFlag : std::string();
}

std::string CMainFrame::GetGprsType() {
    COrvekApp* app = COrvekApp::GetApp();
    return app ? app->m_strGprsType : std::string();
}

CCarClassTree* CMainFrame::ActiveSearchTree() {
    if (m_pTreeBar && m_pTreeBar->GetSafeHwnd() && m_treeState) {
        const int active = m_pTreeBar->GetActivePage();
        if (active >= 0) {
            if (auto* page = m_pTreeBar->GetPageItem(active); page && page->window == m_treeState.get())
                return m_treeState.get();
        }
    }
    return m_treeClass.get();
}

void CMainFrame::FindCarInTree(const std::string& plate) {
    if (CCarClassTree* tree = ActiveSearchTree(); tree && tree->GetSafeHwnd()) tree->FindCar(plate);
}

void CMainFrame::FindNextCarInTree() {
    if (CCarClassTree* tree = ActiveSearchTree(); tree && tree->GetSafeHwnd()) tree->FindNext();
}

void CMainFrame::FindPrevCarInTree() {
    if (CCarClassTree* tree = ActiveSearchTree(); tree && tree->GetSafeHwnd()) tree->FindPrev();
}

void CMainFrame::OnFindCar() {
    // One dialog, shown again on every use.
    if (!m_pFindDlg || !m_pFindDlg->GetSafeHwnd()) {
        m_pFindDlg = std::make_unique<CFindCarDlg>(this);
        if (!m_pFindDlg->Create(167, this)) {
            m_pFindDlg.reset();
            return;
        }
    }
    m_pFindDlg->CenterWindow();
    m_pFindDlg->ShowWindow(SW_SHOW);
}
