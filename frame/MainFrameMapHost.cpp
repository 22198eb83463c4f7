// CMainFrame: what the map views ask of the frame, and the map commands.
#include "MainFrame.h"

#include "CarInfo.h"

#include "GisInfoTree.h"
#include "GisLayerData.h"
#include "GisTreeSelection.h"
#include "Log.h"
#include "MapServerDlg.h"
#include "MultiCarFilterBar.h"
#include "OrvekApp.h"
#include "SendDestDlg.h"

// Serves the map views with what they need from the frame: shared layer data and tree selection,
// vehicle icons, rights, and helper dialogs. The layer data and the selection are built on first
// request and stay owned by the frame, so callers get plain pointers they must not delete. Icon
// requests go to the vehicle state table, while the two dialog factories hand ownership to the
// caller.
CGisLayerData* CMainFrame::GetGisLayerData() {
    if (!m_pGisLayers) m_pGisLayers = std::make_unique<CGisLayerData>();
    return m_pGisLayers.get();
}

CGisTreeSelection* CMainFrame::GetGisSelection() {
    if (!m_pGisSelection) m_pGisSelection = std::make_unique<CGisTreeSelection>();
    return m_pGisSelection.get();
}

// The taxi set is keyed by state text, dispatch state and direction, the ordinary set by state
// text, a list byte and direction.
HICON CMainFrame::GetCarIcon(const CCarInfo& car) {
    // The taxi icons when the picture-map server flag and a count text are set.
    COrvekApp* app = COrvekApp::GetApp();
    if (app && app->m_strServerFlag == "1" && !app->m_strCount.empty())
        return m_stateTable.GetTaxiIcon(car.m_strStateText, car.Dispatch().m_strDispatchState, car.m_nDirection);
    return m_stateTable.GetCarIcon(car.m_strStateText, car.m_byListByte1, car.m_nDirection);
}

// With no CCarInfo at hand this uses the ordinary car set, even where GetCarIcon would pick a taxi
// icon.
HICON CMainFrame::GetStateIcon(const std::string& state, int type, int heading) {
    return m_stateTable.GetCarIcon(state, type, heading);
}

HICON CMainFrame::GetDirectionIcon(int heading) { return m_stateTable.GetDirectionIcon(heading); }

BOOL CMainFrame::IsLargeIcon(BYTE iconKind) { return CVehicleStateTable::IsLargeIcon(iconKind) ? TRUE : FALSE; }

// Returns a copy, so a later change to m_rights reaches a view only when it asks again.
MapViewRights CMainFrame::GetRights() {
    MapViewRights r;
    r.SendMessage = m_rights.SendMessage;
    r.SendDestAddress = m_rights.SendDestAddress;
    r.QueryGuradStatus = m_rights.QueryGuradStatus;
    r.LockCar = m_rights.LockCar;
    r.UnlockCar = m_rights.UnlockCar;
    r.CutCarGas = m_rights.CutCarGas;
    r.GLOBAL_EYE = m_rights.GLOBAL_EYE;
    r.SpeedCurveMode = m_rights.SpeedCurveMode;
    return r;
}



std::unique_ptr<CDialog> CMainFrame::CreateSendDestDlg() {
    auto dlg = std::make_unique<CSendDestDlg>();
    // Null tells the caller that the window could not be created.
    if (!dlg->Create(231, nullptr)) return nullptr;
    return dlg;
}

void CMainFrame::ShowSendDestDlg(CDialog* dlg, const SendDestPoint& p) {
    // A null pointer or another kind of dialog fails the cast and is ignored.
    if (auto* dest = dynamic_cast<CSendDestDlg*>(dlg))
        dest->ShowFor(p.plate, p.text, p.lngDegrees, p.lngMinutes, p.lngSeconds, p.latDegrees, p.latMinutes,
                      p.latSeconds);
}

void CMainFrame::OpenGeoInfoView() { OpenView("地理信息", FALSE); }

void CMainFrame::OnGeoInfoView() { OpenGeoInfoView(); }

void CMainFrame::OnMapServer() {
    CMapServerDlg dlg(this);
    dlg.DoModal();
}

std::unique_ptr<CMultiCarFilter> CMainFrame::CreateMultiCarFilterBar(CWnd* parent) {
    auto bar = std::make_unique<CMultiCarFilterBar>(parent);
    if (!bar->Create(CMultiCarFilterBar::IDD, parent)) return nullptr;
    // The bar starts hidden; whoever asked for it shows it.
    bar->ShowWindow(SW_HIDE);
    return bar;
}

// Unticks each root and its children, then empties the selection's checked lists so that they
// agree with the images.
void CMainFrame::ClearGisTreeTicks() {
    CGisInfoTree* tree = m_treeGisInfo.get();
    if (!tree || !tree->GetSafeHwnd()) return;
    for (HTREEITEM root = tree->GetRootItem(); root; root = tree->GetNextSiblingItem(root)) {
        tree->SetItemImage(root, CGisInfoTree::kUnticked, CGisInfoTree::kUnticked);
        tree->SetChildrenCheck(root, CGisInfoTree::kUnticked);
    }
    tree->Selection().ClearCheckedLists();
}
