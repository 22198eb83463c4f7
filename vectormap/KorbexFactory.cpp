// The one export of libKorbex.so: the control for its class id.
#include "GbkText.h"
#include "KorbexCtrl.h"

extern "C" __attribute__((visibility("default"))) COleControl* OrvekCreateControl(const char* pszClassId) {
    if (!pszClassId || gbk::CompareNoCase(pszClassId, CKorbexCtrl::kClassId) != 0) return nullptr;
    return new CKorbexCtrl();
}
