#pragma once
// The picture-map control's property page (template 5200, tab "General"), made by
// the control's library under the page's class id. The control has no persistent
// properties: the page names the control and its version and edits nothing. Built
// once per edition, like the control; the first edition calls it CTavlinPropPage.
#include "OlePropertyPage.h"

#include <atomic>

class CTavlinVer2PropPage : public COlePropertyPage {
    DECLARE_DYNCREATE(CTavlinVer2PropPage)

public:
    static constexpr UINT kTemplateId = 5200;
    static constexpr UINT kNameId = 5201;
    static const char* ClassId();
    CTavlinVer2PropPage();
    ~CTavlinVer2PropPage() override;
    BOOL OnInitDialog() override;

    // Pages of this library alive now, for its DllCanUnloadNow.
    static std::atomic<int> s_nLive;
};

#ifdef TAVLIN_FIRST_EDITION
using CTavlinPropPage = CTavlinVer2PropPage;
#endif
