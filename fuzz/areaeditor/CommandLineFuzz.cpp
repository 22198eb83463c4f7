// Pandrel's command line: host, port, path, user and where the password is.
#include "CommandLineInput.h"
#include "PandrelCommandLine.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CPandrelCommandLine line;
    line.Parse(FuzzCommandLine({reinterpret_cast<const char*>(data), size}));
    return 0;
}
