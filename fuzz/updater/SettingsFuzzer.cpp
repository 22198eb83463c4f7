// Quillon's "config.dat": the update server's name and the update list's address.
#include "UpdaterApp.h"

#include "FuzzFiles.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    WriteFuzzFile("config.dat", {reinterpret_cast<const char*>(data), size});
    std::string server, url;
    CUpdaterApp::ReadSettings(FuzzFolder().Path(""), server, url);
    return 0;
}
