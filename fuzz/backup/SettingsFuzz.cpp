// Corvath's "config.dat": the folder the backups are saved in.
#include "BackupRun.h"

#include "FuzzFiles.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static CBackupRun& run = []() -> CBackupRun& {
        auto* r = new CBackupRun;
        r->SetProgramFolder(FuzzFolder().Path(""));
        return *r;
    }();
    WriteFuzzFile("config.dat", {reinterpret_cast<const char*>(data), size});
    run.ReadSettings();
    return 0;
}
