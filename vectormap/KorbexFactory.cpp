// The exports of libKorbex.so: the control and its property page, by class id, and
// the registration, class and unload answers of a control library.
#include "ComponentRegistry.h"
#include "GbkText.h"
#include "KorbexCtrl.h"
#include "KorbexPropPage.h"

// Creates the control and its property page by class id, compared without regard to case; a null
// or foreign id gives null. The registration calls name the same two ids, and the class object
// call passes both creators on to the registry, so a new class must be added in all of these
// places. The objects come from plain new.
extern "C" __attribute__((visibility("default"))) COleControl* OrvekCreateControl(const char* pszClassId) {
    if (!pszClassId || gbk::CompareNoCase(pszClassId, CKorbexCtrl::kClassId) != 0) return nullptr;
    return new CKorbexCtrl();
}

extern "C" __attribute__((visibility("default"))) COlePropertyPage* OrvekCreatePropertyPage(const char* pszClassId) {
    if (!pszClassId || gbk::CompareNoCase(pszClassId, CKorbexPropPage::kClassId) != 0) return nullptr;
    return new CKorbexPropPage();
}

extern "C" __attribute__((visibility("default"))) HRESULT DllRegisterServer() {
    return CComponentRegistry::RegisterModule(reinterpret_cast<const void*>(&OrvekCreateControl),
                                              {CKorbexCtrl::kClassId, CKorbexPropPage::kClassId});
}

extern "C" __attribute__((visibility("default"))) HRESULT DllUnregisterServer() {
    return CComponentRegistry::UnregisterModule({CKorbexCtrl::kClassId, CKorbexPropPage::kClassId});
}

// A live control or page of either class keeps the library loaded, because its code is still
// needed.
extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
    return CKorbexCtrl::s_nLive == 0 && CKorbexPropPage::s_nLive == 0 ? S_OK : S_FALSE;
}

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(const char* pszClassId, void** ppFactory) {
    return CComponentRegistry::GetClassObject(pszClassId, ppFactory, CKorbexCtrl::kClassId, CKorbexPropPage::kClassId,
                                              &OrvekCreateControl, &OrvekCreatePropertyPage);
}
