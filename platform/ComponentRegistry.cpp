/*
 * Keeps an ini file that maps class ids to shared library names, and makes controls and property
 * pages from those entries. Entries are written through Register, which RegisterModule calls for
 * each id of a library. Creation runs the other way: LoadLibraryOf looks the id up with
 * FindLibrary, opens the library or reuses its handle, and CreateInstance or CreatePropertyPage
 * then calls the exported factory. Entries are looked up anew on each request; what stays in
 * memory is the loaded handles and the override path, both under one mutex.
 */
#include "ComponentRegistry.h"

#include "GbkText.h"
#include "Log.h"
#include "Paths.h"
#include "ProfileFile.h"

#include <dlfcn.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>

namespace {

constexpr const char* kSection = "Components";

// Guards both variables below. It is not recursive, so RegistryFile, and whatever calls it, must
// not run while it is held.
std::mutex g_libMutex;
std::map<std::string, void*> g_libs;  // full path -> handle, never closed
std::string g_registryOverride;

// Both kinds of slash are refused, so "sub/libA.so" and "..\libA.so" fail while "libA.so" passes.
bool IsBareFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos;
}

}  // namespace

std::string CComponentRegistry::RegistryFile() {
    {
        // The lock covers just the copy of the override.
        std::lock_guard<std::mutex> lock(g_libMutex);
        if (!g_registryOverride.empty()) return g_registryOverride;
    }
    return paths::Join(paths::ProgramFolder(), "components.ini");
}

void CComponentRegistry::SetRegistryFile(const std::string& path) {
    std::lock_guard<std::mutex> lock(g_libMutex);
    g_registryOverride = path;
}

HRESULT CComponentRegistry::RegisterModule(const void* pAddressInModule, const std::vector<const char*>& classIds) {
    Dl_info info {};
    if (pAddressInModule == nullptr || dladdr(pAddressInModule, &info) == 0 || info.dli_fname == nullptr) {
        CLog::LogString(0, "CComponentRegistry::RegisterModule the library's file is not known");
        return SELFREG_E_CLASS;
    }
    // Both sides are resolved through symbolic links before they are compared, so a link in the
    // folder to a library elsewhere counts as lying elsewhere.
    const std::filesystem::path file = std::filesystem::weakly_canonical(info.dli_fname);
    const std::filesystem::path folder = std::filesystem::weakly_canonical(paths::ToFsPath(paths::InstallFolder()));
    if (file.parent_path() != folder) {
        CLog::LogFormat(0, "CComponentRegistry::RegisterModule %s is not in the program folder", info.dli_fname);
        return SELFREG_E_CLASS;
    }
    const std::string name = paths::FromFsPath(file.filename());
    // Stops at the first id that fails; ids entered before it stay entered.
    for (const char* id : classIds)
        if (!Register(id, name.c_str())) return SELFREG_E_CLASS;
    return S_OK;
}

HRESULT CComponentRegistry::UnregisterModule(const std::vector<const char*>& classIds) {
    for (const char* id : classIds) {
        // A class that is not entered is unregistered already.
        if (!FindLibrary(id).empty() && !Unregister(id)) return SELFREG_E_CLASS;
    }
    return S_OK;
}

bool CComponentRegistry::IsClassId(const char* pszClassId) {
    if (pszClassId == nullptr || std::strlen(pszClassId) != 38) return false;
    if (pszClassId[0] != '{' || pszClassId[37] != '}') return false;
    // The length test above makes these fixed positions valid. Groups of 8, 4, 4, 4 and 12 digits
    // put the dashes at 1+8=9, then 14, 19 and 24, with the last digits at 25 to 36.
    for (int i = 1; i < 37; ++i) {
        const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
        if (dash ? pszClassId[i] != '-' : !std::isxdigit(static_cast<unsigned char>(pszClassId[i]))) return false;
    }
    return true;
}

std::string CComponentRegistry::FindLibrary(const char* pszClassId) {
    if (!IsClassId(pszClassId)) return std::string();
    return gbk::Trim(GetPrivateProfileStdString(kSection, pszClassId, "", RegistryFile()));
}

BOOL CComponentRegistry::Register(const char* pszClassId, const char* pszLibraryFile) {
    // The null test must precede IsBareFileName, whose std::string parameter cannot be built from
    // null.
    if (!IsClassId(pszClassId) || pszLibraryFile == nullptr || !IsBareFileName(pszLibraryFile)) {
        CLog::LogString(0, "CComponentRegistry::Register bad class id or library name");
        return FALSE;
    }
    return WritePrivateProfileStdString(kSection, pszClassId, pszLibraryFile, RegistryFile());
}

BOOL CComponentRegistry::Unregister(const char* pszClassId) {
    if (!IsClassId(pszClassId)) return FALSE;
    return DeletePrivateProfileKey(kSection, pszClassId, RegistryFile());
}

HRESULT CComponentRegistry::GetClassObject(const char* pszClassId, void** ppFactory, const char* pszControlId,
                                           const char* pszPageId, PFN_CREATECONTROL controlFactory,
                                           PFN_CREATEPROPPAGE pageFactory) {
    if (ppFactory == nullptr) return E_POINTER;
    *ppFactory = nullptr;
    if (pszClassId == nullptr) return CLASS_E_CLASSNOTAVAILABLE;
    // The control is tried first, so it wins if both ids are equal. The pointer loses its type
    // here, and the caller must cast it back to the factory type that belongs to the id.
    if (pszControlId && controlFactory && gbk::CompareNoCase(pszClassId, pszControlId) == 0)
        *ppFactory = reinterpret_cast<void*>(controlFactory);
    else if (pszPageId && pageFactory && gbk::CompareNoCase(pszClassId, pszPageId) == 0)
        *ppFactory = reinterpret_cast<void*>(pageFactory);
    return *ppFactory ? S_OK : CLASS_E_CLASSNOTAVAILABLE;
}

// The library registered for the class, loaded once; null, logged, when any step fails.
void* CComponentRegistry::LoadLibraryOf(const char* pszClassId, const char* pszCaller) {
    if (!IsClassId(pszClassId)) {
        CLog::LogFormat(0, "%s bad class id %s", pszCaller, pszClassId ? pszClassId : "(null)");
        return nullptr;
    }
    const std::string file = FindLibrary(pszClassId);
    if (file.empty()) {
        CLog::LogFormat(0, "%s %s is not registered", pszCaller, pszClassId);
        return nullptr;
    }
    // Tested again on reading, since the ini file can be edited without going through Register.
    if (!IsBareFileName(file)) {
        CLog::LogFormat(0, "%s %s names %s outside the program folder", pszCaller, pszClassId, file.c_str());
        return nullptr;
    }
    const std::string path = paths::Join(paths::ProgramFolder(), file);
    // Taken after FindLibrary, which locks the same mutex, and held across dlopen so that two
    // threads asking for one library load it once.
    std::lock_guard<std::mutex> lock(g_libMutex);
    auto it = g_libs.find(path);
    if (it != g_libs.end()) return it->second;
    // RTLD_NOW makes an unresolved symbol fail here and not at a later call; RTLD_LOCAL keeps the
    // factory names that libraries share from clashing.
    void* handle = dlopen(paths::ToFsPath(path).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* err = dlerror();
        CLog::LogFormat(0, "%s cannot load %s: %s", pszCaller, file.c_str(), err ? err : "");
        return nullptr;
    }
    // Only successes are stored, so a failed load is tried again on the next request.
    g_libs.emplace(path, handle);
    return handle;
}

COleControl* CComponentRegistry::CreateInstance(const char* pszClassId) {
    void* handle = LoadLibraryOf(pszClassId, "CComponentRegistry::CreateInstance");
    if (handle == nullptr) return nullptr;
    // Needed just for the log lines; the handle is already settled.
    const std::string file = FindLibrary(pszClassId);
    auto factory = reinterpret_cast<PFN_CREATECONTROL>(dlsym(handle, ORVEK_CONTROL_FACTORY));
    if (factory == nullptr) {
        CLog::LogFormat(0, "CComponentRegistry::CreateInstance %s exports no " ORVEK_CONTROL_FACTORY, file.c_str());
        return nullptr;
    }
    COleControl* ctrl = factory(pszClassId);
    if (ctrl == nullptr) CLog::LogFormat(0, "CComponentRegistry::CreateInstance %s does not make %s", file.c_str(), pszClassId);
    return ctrl;
}

COlePropertyPage* CComponentRegistry::CreatePropertyPage(const char* pszClassId) {
    void* handle = LoadLibraryOf(pszClassId, "CComponentRegistry::CreatePropertyPage");
    if (handle == nullptr) return nullptr;
    // A missing export and a factory that returns null end in the same log line.
    auto factory = reinterpret_cast<PFN_CREATEPROPPAGE>(dlsym(handle, ORVEK_PROPPAGE_FACTORY));
    COlePropertyPage* page = factory != nullptr ? factory(pszClassId) : nullptr;
    if (page == nullptr)
        CLog::LogFormat(0, "CComponentRegistry::CreatePropertyPage %s makes no page %s", FindLibrary(pszClassId).c_str(),
                        pszClassId);
    return page;
}
