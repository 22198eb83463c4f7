// The exports of libKorbex.so: the control and its property page, by class id.
#include "GbkText.h"
#include "KorbexCtrl.h"
#include "KorbexPropPage.h"

extern "C" __attribute__((visibility("default"))) COleControl* OrvekCreateControl(const char* pszClassId) {
    if (!pszClassId || gbk::CompareNoCase(pszClassId, CKorbexCtrl::kClassId) != 0) return nullptr;
    return new CKorbexCtrl();
}

extern "C" __attribute__((visibility("default"))) COlePropertyPage* OrvekCreatePropertyPage(const char* pszClassId) {
    if (!pszClassId || gbk::CompareNoCase(pszClassId, CKorbexPropPage::kClassId) != 0) return nullptr;
    return new CKorbexPropPage();
}
