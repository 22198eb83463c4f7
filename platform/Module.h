#pragma once
// Libraries opened while the program runs (the web engine's module, the parts of a
// control that only some windows need), kept loaded to the end of the process.
#include <string>

namespace modules {

// Opens the library at the GBK path once more (the loader counts, so a second
// open is the same library). Null when it cannot be loaded; error then holds the
// loader's reason.
void* Open(const std::string& gbkPath, std::string& error);
// The symbol of an opened library; null, with the reason in error, when it has none.
void* Find(void* library, const char* symbol, std::string& error);
// Takes the function of that name from an opened library into fn; false, with the
// reason in error, when the library is null or has none.
template <class Fn>
bool Take(void* library, Fn*& fn, const char* name, std::string& error) {
    fn = reinterpret_cast<Fn*>(Find(library, name, error));
    return fn != nullptr;
}
// The folder (GBK, without a trailing separator) of the library or program whose
// code holds the address; empty when it is not known.
std::string FolderOf(const void* address);

}  // namespace modules
