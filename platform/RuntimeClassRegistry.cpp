/*
 * Keeps a map from class name to run-time class, so that objects can be made from a name held in
 * data. Registration fills the map and lookup reads it, both under one mutex; creation goes
 * through lookup and logs when it fails.
 */
#include "RuntimeClassRegistry.h"

#include "Log.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace {
std::mutex g_mutex;
std::map<std::string, const CRuntimeClass*>& Classes() {
    // Built on the first call, so classes registered by static initializers elsewhere find a ready
    // map whatever the initialization order.
    static std::map<std::string, const CRuntimeClass*> classes;
    return classes;
}
}  // namespace

void AfxRegisterRuntimeClass(const CRuntimeClass* pClass) {
    if (pClass == nullptr || pClass->m_lpszClassName == nullptr) return;
    std::lock_guard<std::mutex> lock(g_mutex);
    Classes()[pClass->m_lpszClassName] = pClass;
}

const CRuntimeClass* AfxFindRuntimeClass(const char* lpszClassName) {
    if (lpszClassName == nullptr) return nullptr;
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = Classes().find(lpszClassName);
    return it == Classes().end() ? nullptr : it->second;
}

CObject* AfxCreateObjectByName(const char* lpszClassName) {
    const CRuntimeClass* cls = AfxFindRuntimeClass(lpszClassName);
    if (cls == nullptr) {
        CLog::LogString(0, std::string("AfxCreateObjectByName unknown class ") + (lpszClassName ? lpszClassName : ""));
        return nullptr;
    }
    CObject* o = cls->CreateObject();
    if (o == nullptr) CLog::LogString(0, std::string("AfxCreateObjectByName cannot create ") + lpszClassName);
    return o;
}
