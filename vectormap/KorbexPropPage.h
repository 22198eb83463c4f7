#pragma once
// The control's property page (template 200, tab "General"): host name, port, URL
// and map file, each an edit box exchanged with the property of that name.
#include <atomic>
#include <string>

#include "OlePropertyPage.h"

class CKorbexPropPage : public COlePropertyPage {
    DECLARE_DYNCREATE(CKorbexPropPage)

public:
    static constexpr const char* kClassId = "{F6E031AF-FFC6-4D5E-8AA7-AF19127F8F7B}";
    static constexpr const char* kProgId = "KORBEX.KorbexPropPage.1";
    CKorbexPropPage();
    ~CKorbexPropPage() override;
    // Pages of this library alive now, for its DllCanUnloadNow.
    static std::atomic<int> s_nLive;

    std::string m_strHostName;
    short m_nPort = 0;
    std::string m_strURL;
    std::string m_strMapFile;

    // Registers the page's class for the library (components.ini), or removes it.
    static BOOL UpdateRegistry(BOOL bRegister, const char* pszLibraryFile);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};
