/*
 * Keeps a combo box's list in step with the typed text by matching it against the link's plate
 * map.
 */
#include "PlateCombo.h"

#include "ComboBox.h"
#include "GdiObjects.h"
#include "MessageHost.h"
#include "SocketManager.h"
#include "WinApp.h"

std::vector<std::string> CPlateCombo::PlatesContaining(const std::string& part) {
    std::vector<std::string> plates;
    CMessageHost* host = CMessageHost::Get();
    CSocketManager* link = host ? host->GetMessageLink() : nullptr;
    if (!link) return plates;
    // The plates are copied out under the lock, which is released on return, before Refill touches
    // the combo box.
    CCarTableLock lock(*link);
    for (const auto& [plate, id] : link->m_mapPlateToId)
        if (plate.find(part) != std::string::npos) plates.push_back(plate);
    return plates;
}

void CPlateCombo::Refill(CComboBox& combo, const std::string& part) {
    // Deleting the list entries keeps the edit field's text.
    while (combo.GetCount() > 0) combo.DeleteString(0);
    for (const std::string& plate : PlatesContaining(part)) combo.AddString(plate.c_str());
}

void CPlateCombo::OnEditUpdate(CComboBox& combo, std::string& part) {
    combo.GetWindowText(part);
    // Text and selection are saved before the refill because dropping the list can change the edit
    // field. The low word is the selection's start and the high word its end.
    const DWORD selection = combo.GetEditSel();
    Refill(combo, part);
    if (!combo.GetDroppedState()) combo.ShowDropDown(TRUE);
    if (CWinApp* app = AfxGetApp()) ::SetCursor(app->LoadStandardCursor(IDC_ARROW));
    combo.SetWindowText(part.c_str());
    combo.SetEditSel(LOWORD(selection), HIWORD(selection));
}
