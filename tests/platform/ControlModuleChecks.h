#pragma once
// What every control library answers through its exports, checked the same way for
// each: the registration exports against a components.ini of the test's own, the
// class objects, and the unload answer while an object of the library lives; and
// the property frame over a control, driven as a user would through its buttons.
#include "ComponentRegistry.h"
#include "Messages.h"
#include "OlePropertyPage.h"
#include "Paths.h"
#include "ProfileFile.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

// The library file of the program folder (a bare name) and the classes it makes.
inline void ExpectRegistrationExports(const std::string& libraryName, const char* controlId, const char* pageId) {
    namespace fs = std::filesystem;
    TempFolder dir;
    const std::string ini = dir.File("components.ini");
    CComponentRegistry::SetRegistryFile(ini);
    struct Restore {
        ~Restore() { CComponentRegistry::SetRegistryFile(""); }
    } restore;
    const std::string path = paths::Join(paths::ProgramFolder(), libraryName);
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    using Call = HRESULT (*)();
    using GetClass = HRESULT (*)(const char*, void**);
    auto reg = reinterpret_cast<Call>(dlsym(library, "DllRegisterServer"));
    auto unreg = reinterpret_cast<Call>(dlsym(library, "DllUnregisterServer"));
    auto canUnload = reinterpret_cast<Call>(dlsym(library, "DllCanUnloadNow"));
    auto getClass = reinterpret_cast<GetClass>(dlsym(library, "DllGetClassObject"));
    ASSERT_TRUE(reg && unreg && canUnload && getClass);
    auto entry = [&](const char* id) { return GetPrivateProfileStdString("Components", id, "", ini); };

    EXPECT_EQ(reg(), S_OK);
    EXPECT_EQ(entry(controlId), libraryName);
    EXPECT_EQ(entry(pageId), libraryName);

    void* factory = nullptr;
    EXPECT_EQ(getClass(controlId, &factory), S_OK);
    EXPECT_EQ(factory, dlsym(library, ORVEK_CONTROL_FACTORY));
    EXPECT_EQ(getClass(pageId, &factory), S_OK);
    EXPECT_EQ(factory, dlsym(library, ORVEK_PROPPAGE_FACTORY));
    EXPECT_EQ(getClass("{00000000-0000-0000-0000-000000000001}", &factory), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(factory, nullptr);
    EXPECT_EQ(getClass(controlId, nullptr), E_POINTER);

    // Nothing of the library lives: it may go; a control or a page it made keeps it.
    EXPECT_EQ(canUnload(), S_OK);
    auto whileAlive = [&](CObject* object) {
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(canUnload(), S_FALSE);
        delete object;
        EXPECT_EQ(canUnload(), S_OK);
    };
    getClass(controlId, &factory);
    whileAlive(reinterpret_cast<PFN_CREATECONTROL>(factory)(controlId));
    getClass(pageId, &factory);
    whileAlive(reinterpret_cast<PFN_CREATEPROPPAGE>(factory)(pageId));

    // A registry that cannot be written: the class result, and the entries stay.
    fs::permissions(ini, fs::perms::owner_read);
    EXPECT_EQ(unreg(), SELFREG_E_CLASS);
    fs::permissions(ini, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(entry(controlId), libraryName);
    EXPECT_EQ(unreg(), S_OK);
    EXPECT_EQ(entry(controlId), "");
    EXPECT_EQ(entry(pageId), "");
    EXPECT_EQ(unreg(), S_OK);  // nothing left to remove

    // A copy outside the program folder cannot be named by the registry.
    const std::string copy = dir.File(libraryName);
    fs::copy_file(path, copy);
    void* outside = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(outside, nullptr) << dlerror();
    EXPECT_EQ(reinterpret_cast<Call>(dlsym(outside, "DllRegisterServer"))(), SELFREG_E_CLASS);
    EXPECT_EQ(entry(controlId), "");
}

// Shows the property frame over the control of pSite and, once its window
// "<caption> 属性" is up, hands its first page to `look` and then presses OK.
// Answers what the frame answered.
inline INT_PTR RunPropertyFrame(CWnd* pSite, const char* caption, const std::function<void(COlePropertyPage*)>& look) {
    std::atomic<bool> done {false};
    std::thread user([&] {
        for (int i = 0; i < 300 && !done; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            const LRESULT acted = RunOnUiThread([&]() -> LRESULT {
                CWnd* sheet = CWnd::FindWindow(nullptr, (std::string(caption) + " 属性").c_str());
                if (!sheet) return 0;
                COlePropertyPage* page = nullptr;
                for (CWnd* w = sheet->GetWindow(GW_CHILD); w && !page; w = w->GetWindow(GW_HWNDNEXT))
                    page = dynamic_cast<COlePropertyPage*>(w);
                if (!page) return 0;
                look(page);
                sheet->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                return 1;
            });
            if (acted) break;
        }
    });
    const INT_PTR result = OleShowControlPropertyPages(pSite, caption);
    done = true;
    user.join();
    return result;
}
