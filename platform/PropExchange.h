#pragma once
// Persistent properties of a control: DoPropExchange names each property with its
// default; loading takes the stored value or the default, saving records the
// value. The stored form is text, one "name=value" line per property (GBK;
// backslash, CR and LF escaped), in the order the control exchanges them, after
// the line "_Version=<major.minor as hex>".
#include "WinTypes.h"

#include <map>
#include <string>
#include <vector>

class CPropExchange {
public:
    // Loading from stored text (empty: a new control, every property its default).
    explicit CPropExchange(const std::string& stored);
    // Saving.
    CPropExchange();

    BOOL IsLoading() const { return m_bLoading; }
    // The version of the stored set; a new control gets dwVersionDefault.
    BOOL ExchangeVersion(DWORD& dwVersionLoaded, DWORD dwVersionDefault, BOOL bConvert = TRUE);
    // The saved text.
    std::string GetText() const;

    // For the PX_ functions: the stored value of a property, or null.
    const std::string* Find(const std::string& name) const;
    void Put(const std::string& name, const std::string& value);

private:
    bool m_bLoading;
    std::map<std::string, std::string> m_values;
    std::vector<std::pair<std::string, std::string>> m_saved;
};

BOOL PX_String(CPropExchange* pPX, const char* pszPropName, std::string& value, const char* pszDefault = "");
BOOL PX_Long(CPropExchange* pPX, const char* pszPropName, LONG& value, LONG lDefault = 0);
BOOL PX_Short(CPropExchange* pPX, const char* pszPropName, short& value, short sDefault = 0);
BOOL PX_Bool(CPropExchange* pPX, const char* pszPropName, BOOL& value, BOOL bDefault = FALSE);
