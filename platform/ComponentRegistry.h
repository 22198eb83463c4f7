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
#include <vector>

// The self-registration results of a library.
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111);
constexpr HRESULT SELFREG_E_TYPELIB = static_cast<HRESULT>(0x80040200);
constexpr HRESULT SELFREG_E_CLASS = static_cast<HRESULT>(0x80040201);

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
    // Another registry file for this process (tests); empty: the program folder's.
    static void SetRegistryFile(const std::string& path);

    // The self-registration of a control library, for its DllRegisterServer and
    // DllUnregisterServer: the library that holds pAddressInModule enters its
    // classes (controls and property pages) under its own file name, or removes
    // them. S_OK; SELFREG_E_CLASS when a class cannot be (un)registered, among them
    // every class of a library that does not lie in the program folder (the registry
    // names only libraries there). There is no type library to register.
    static HRESULT RegisterModule(const void* pAddressInModule, const std::vector<const char*>& classIds);
    static HRESULT UnregisterModule(const std::vector<const char*>& classIds);
    // The class object of a library's DllGetClassObject, in this platform's form:
    // the factory that makes the class, its control factory for the control's id
    // and its page factory for the page's (case ignored). S_OK; E_POINTER without a
    // place for it; CLASS_E_CLASSNOTAVAILABLE, with a null factory, for a class the
    // library does not make.
    static HRESULT GetClassObject(const char* pszClassId, void** ppFactory, const char* pszControlId,
                                  const char* pszPageId, PFN_CREATECONTROL controlFactory,
                                  PFN_CREATEPROPPAGE pageFactory);
    // Makes a control of the class: loads its library (once) and calls its
    // factory. Null, logged, when any step fails.
    static COleControl* CreateInstance(const char* pszClassId);
    // Makes a property page of the class through its library's page factory
    // (ORVEK_PROPPAGE_FACTORY); null, logged, when any step fails.
    static COlePropertyPage* CreatePropertyPage(const char* pszClassId);

private:
    static void* LoadLibraryOf(const char* pszClassId, const char* pszCaller);
};
