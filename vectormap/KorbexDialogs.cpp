#include "KorbexDialogs.h"

#include "Log.h"
#include "WinApp.h"
#include "Wnd.h"

int CKorbexDialogs::MessageBox(CWnd* owner, const std::string& text, UINT type) {
    return ::MessageBox(owner ? owner->GetSafeHwnd() : nullptr, text.c_str(), nullptr, type);
}

// The dialog windows themselves come with the dialog resources of the control; until
// a host supplies them each one answers Cancel and says so in the log.
namespace {
bool NotAvailable(const char* what) {
    CLog::LogFormat(1, "Korbex: the %s is not available; taken as cancelled", what);
    return false;
}
}  // namespace

bool CKorbexDialogs::Zone(CWnd*, CAlertZoneInput&) { return NotAvailable("alert zone dialog"); }
bool CKorbexDialogs::SignName(CWnd*, CSignNameInput&) { return NotAvailable("sign name dialog"); }
bool CKorbexDialogs::Road(CWnd*, CRoadInput&) { return NotAvailable("road attribute dialog"); }
bool CKorbexDialogs::ChooseFont(CWnd*, std::string&, int&, COLORREF&) { return NotAvailable("font dialog"); }
void CKorbexDialogs::ShowFindSign(CKorbexCtrl&) { NotAvailable("find-sign dialog"); }
void CKorbexDialogs::ShowBusLines(CKorbexCtrl&) { NotAvailable("bus-line dialog"); }
bool CKorbexDialogs::ChooseSignCategories(CKorbexCtrl&) { return NotAvailable("sign dialog"); }
bool CKorbexDialogs::PickSign(CKorbexCtrl&, int, CMapSign&) { return NotAvailable("sign pick dialog"); }
bool CKorbexDialogs::PickFromList(CKorbexCtrl&, int, const ViewRect&, const std::string&, int, CMapSign&) {
    return NotAvailable("sign list dialog");
}
void CKorbexDialogs::CloseModeless() {}
