#pragma once
// The component registry: "components.ini" in the program folder, section
// [Components], one line per class, key = class id "{XXXXXXXX-XXXX-XXXX-XXXX-
// XXXXXXXXXXXX}" (case ignored), value = the file name of the shared library in the
// program folder that makes it, e.g.
//
//     [Components]
//     {C6EB1B52-6DAE-4200-98E0-03C43B2E2131}=libTavlinVer2.so
//
// The updater writes these entries where the original registered downloaded
// controls with the system. A value is a bare file name: a path, "." or ".." is
// refused, so an entry can only name a library that lies in the program folder.
// Libraries stay loaded until the process ends.
#include "OleControl.h"
#include "OlePropertyPage.h"
#include "WinTypes.h"

#include <string>

class CComponentRegistry {
public:
    // Full path of the registry file.
    static std::string RegistryFile();
    // Well-formed class id text (braces, 8-4-4-4-12 hex digits).
    static bool IsClassId(const char* pszClassId);
    // The library file name registered for the class, or empty.
    static std::string FindLibrary(const char* pszClassId);
    static BOOL Register(const char* pszClassId, const char* pszLibraryFile);
    static BOOL Unregister(const char* pszClassId);
    // Makes a control of the class: loads its library (once) and calls its
    // factory. Null, logged, when any step fails.
    static COleControl* CreateInstance(const char* pszClassId);
    // Makes a property page of the class through its library's page factory
    // (ORVEK_PROPPAGE_FACTORY); null, logged, when any step fails.
    static COlePropertyPage* CreatePropertyPage(const char* pszClassId);

private:
    static void* LoadLibraryOf(const char* pszClassId, const char* pszCaller);
};
