/*
 * Shows the edition's control name and version in the page's label, and counts live pages through
 * the constructor and destructor.
 */
#include "TavlinVer2PropPage.h"

#include "TavlinVer2Ctrl.h"

IMPLEMENT_DYNCREATE(CTavlinVer2PropPage, COlePropertyPage)

std::atomic<int> CTavlinVer2PropPage::s_nLive {0};

// The two editions return different class ids, so both libraries can be registered on one machine
// without clashing.
const char* CTavlinVer2PropPage::ClassId() {
    return kTavlinFirstEdition ? "{096F8315-0426-4F64-A983-59A5E36716A8}" : "{00321824-F97C-45C5-8611-B5545AE96FA4}";
}

CTavlinVer2PropPage::CTavlinVer2PropPage() : COlePropertyPage(kTemplateId, 200) { ++s_nLive; }

CTavlinVer2PropPage::~CTavlinVer2PropPage() { --s_nLive; }

BOOL CTavlinVer2PropPage::OnInitDialog() {
    COlePropertyPage::OnInitDialog();
    const std::string name = kTavlinFirstEdition ? "Tavlin Control" : "TavlinVer2 Control";
    SetDlgItemText(kNameId, (name + "  " + CTavlinVer2Ctrl::VersionText()).c_str());
    return TRUE;
}
