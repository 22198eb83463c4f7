/*
 * Shows the control's dialogs and carries values between them and the caller. The modal ones copy
 * the input in, run, and copy back only after OK, so a cancelled dialog leaves the caller's data
 * as it was. The sign search and the bus line window are modeless; their objects are kept in
 * members until CloseModeless or, for the search, until the next opening.
 */
#include "KorbexDialogs.h"

#include "AlertZoneDlg.h"
#include "BusLineDlg.h"
#include "FindSignDlg.h"
#include "RoadPropDlg.h"
#include "KorbexCtrl.h"
#include "SignDlg.h"
#include "SignListDlg.h"
#include "SignNameDlg.h"

#include "FontDialog.h"
#include "WinApp.h"
#include "Wnd.h"

CKorbexDialogs::CKorbexDialogs() = default;
CKorbexDialogs::~CKorbexDialogs() { CloseModeless(); }

int CKorbexDialogs::MessageBox(CWnd* owner, const std::string& text, UINT type) {
    // The :: is needed, since the member of the same name hides the API function. The null caption
    // leaves the title to the system's default.
    return ::MessageBox(owner ? owner->GetSafeHwnd() : nullptr, text.c_str(), nullptr, type);
}

bool CKorbexDialogs::Zone(CWnd* owner, CAlertZoneInput& input) {
    CAlertZoneDlg dlg(owner);
    dlg.m_strName = input.name;
    dlg.m_strCode = input.code;
    dlg.m_nColour = input.colour;
    if (dlg.DoModal() != IDOK) return false;
    input.name = dlg.m_strName;
    input.code = dlg.m_strCode;
    // The cast keeps the low 16 bits, so 65537 would come back as 1.
    input.colour = static_cast<WORD>(dlg.m_nColour);
    return true;
}

bool CKorbexDialogs::SignName(CWnd* owner, CSignNameInput& input) {
    CSignNameDlg dlg(owner);
    // An empty prompt leaves the dialog's own text in place.
    if (!input.prompt.empty()) dlg.m_strPrompt = input.prompt;
    dlg.m_strName = input.name;
    dlg.m_nCategory = input.category;
    if (dlg.DoModal() != IDOK) return false;
    input.name = dlg.m_strName;
    input.category = dlg.m_nCategory;
    return true;
}

bool CKorbexDialogs::Road(CWnd* owner, CRoadInput& input) {
    CRoadPropDlg dlg(owner);
    dlg.m_strLetter = input.letter;
    dlg.m_nNumber = static_cast<int>(input.number);
    dlg.m_strName = input.name;
    dlg.m_nSpeedLimit = input.speedLimit;
    dlg.m_nNameLevel = input.nameLevel;
    dlg.m_nRoadLevel = input.roadLevel;
    dlg.m_nDirection = input.direction;
    dlg.m_nLaneType = input.laneType;
    dlg.m_nRoadType = input.roadType;
    dlg.m_nRoadHeight = input.roadHeight;
    if (dlg.DoModal() != IDOK) return false;
    input.letter = dlg.m_strLetter;
    input.number = dlg.m_nNumber;
    input.name = dlg.m_strName;
    input.speedLimit = dlg.m_nSpeedLimit;
    input.nameLevel = dlg.m_nNameLevel;
    input.roadLevel = dlg.m_nRoadLevel;
    input.direction = dlg.m_nDirection;
    input.laneType = dlg.m_nLaneType;
    input.roadType = dlg.m_nRoadType;
    input.roadHeight = dlg.m_nRoadHeight;
    return true;
}
bool CKorbexDialogs::ChooseFont(CWnd* owner, LOGFONT& font, COLORREF& colour) {
    // CF_INITTOLOGFONTSTRUCT opens the dialog on the font passed in, and CF_EFFECTS brings the
    // colour choice, whose starting value has to be set before DoModal.
    CFontDialog dlg(&font, CF_SCREENFONTS | CF_EFFECTS | CF_INITTOLOGFONTSTRUCT, nullptr, owner);
    dlg.m_cf.rgbColors = colour;
    if (dlg.DoModal() != IDOK) return false;
    dlg.GetCurrentFont(&font);
    colour = dlg.GetColor();
    return true;
}
void CKorbexDialogs::ShowFindSign(CKorbexCtrl& ctrl) {
    // The search is rebuilt at each call, and the old window is destroyed before its object. If
    // Create fails, the member stays null and the new object is freed on return.
    if (m_pFindSign && m_pFindSign->GetSafeHwnd()) m_pFindSign->DestroyWindow();
    m_pFindSign.reset();
    auto dlg = std::make_unique<CFindSignDlg>(ctrl, 0, &ctrl);
    if (!dlg->Create(214, &ctrl)) return;
    dlg->ShowWindow(SW_SHOW);
    m_pFindSign = std::move(dlg);
}
void CKorbexDialogs::ShowBusLines(CKorbexCtrl& ctrl) {
    // Unlike the search, this object is created once, and later calls show the same one again.
    if (!m_pBusLines) {
        auto dlg = std::make_unique<CBusLineDlg>(ctrl, &ctrl);
        if (!dlg->Create(247, &ctrl)) return;
        m_pBusLines = std::move(dlg);
    }
    m_pBusLines->ShowWindow(SW_SHOW);
}
bool CKorbexDialogs::ChooseSignCategories(CKorbexCtrl& ctrl) {
    CSignDlg dlg(ctrl, 0, &ctrl);
    if (dlg.DoModal() != IDOK) return false;
    for (int type = 1; type <= 18; ++type) ctrl.m_bCategoryShown[type] = dlg.m_nSwitch[type] != 0;
    return true;
}

bool CKorbexDialogs::PickSign(CKorbexCtrl& ctrl, int dictate, CMapSign& picked) {
    // For 1 the search dialog's own flag decides and its closing code is ignored. Other values
    // need both OK and a picked sign.
    if (dictate == 1) {
        CFindSignDlg find(ctrl, 1, &ctrl);
        find.DoModal();
        if (!find.m_bPicked) return false;
        picked = find.m_picked;
        return true;
    }
    CSignDlg dlg(ctrl, 1, &ctrl);
    if (dlg.DoModal() != IDOK || !dlg.m_bPicked) return false;
    picked = dlg.m_picked;
    return true;
}
bool CKorbexDialogs::PickFromList(CKorbexCtrl& ctrl, int mode, const ViewRect& rect, const std::string& text,
                                  int category, CMapSign& chosen) {
    CSignListDlg dlg(ctrl.m_lstViewSigns, rect, text, category, mode, &ctrl, &ctrl);
    // The lambda captures nothing and gets the control back through a void pointer. The cast must
    // name CKorbexCtrl, the type that went in, because a class with two bases can have more than
    // one address.
    dlg.SetIcons([](void* owner, int c) { return static_cast<CKorbexCtrl*>(owner)->SignIcon(c, 16); }, &ctrl,
                 ctrl.DialogIcon());
    if (dlg.DoModal() != IDOK || !dlg.m_bChosen) return false;
    chosen = dlg.m_chosen;
    return true;
}
void CKorbexDialogs::CloseModeless() {
    // Each window is destroyed before its object is freed. Afterwards both pointers are null, so
    // the second call, from the destructor, finds nothing to do.
    if (m_pBusLines && m_pBusLines->GetSafeHwnd()) m_pBusLines->DestroyWindow();
    m_pBusLines.reset();
    if (m_pFindSign && m_pFindSign->GetSafeHwnd()) m_pFindSign->DestroyWindow();
    m_pFindSign.reset();
}
