/*
 * Loads shared libraries by GBK path, finds symbols in them and tells which folder the code at an
 * address came from, passing load and lookup failures back as text.
 */
#include "Module.h"

#include "Paths.h"

#include <dlfcn.h>

namespace modules {

namespace {

std::string LoaderError(const std::string& fallback) {
    const char* text = dlerror();
    return text != nullptr ? text : fallback;
}

}  // namespace

void* Open(const std::string& gbkPath, std::string& error) {
    void* library = dlopen(paths::ToFsPath(gbkPath).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) error = LoaderError(gbkPath);
    return library;
}

void* Find(void* library, const char* symbol, std::string& error) {
    // Clears any older loader error, so a null library, for which dlsym is not called, reports the
    // symbol's name and not a stale reason.
    dlerror();
    void* found = library != nullptr ? dlsym(library, symbol) : nullptr;
    if (found == nullptr) error = LoaderError(symbol);
    return found;
}

std::string FolderOf(const void* address) {
    Dl_info info{};
    if (address == nullptr || dladdr(address, &info) == 0 || info.dli_fname == nullptr) return {};
    return paths::FromFsPath(std::filesystem::path(info.dli_fname).parent_path());
}

}  // namespace modules
