// Corvath's command line: host, port, path, download base, user and password.
#include "BackupCommandLine.h"
#include "CommandLineInput.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CBackupCommandLine line;
    line.Parse(FuzzCommandLine({reinterpret_cast<const char*>(data), size}));
    return 0;
}
