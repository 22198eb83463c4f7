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
// The folder (GBK, without a trailing separator) of the library or program whose
// code holds the address; empty when it is not known.
std::string FolderOf(const void* address);

}  // namespace modules
