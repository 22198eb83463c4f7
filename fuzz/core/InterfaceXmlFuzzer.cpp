// Arbitrary "interface.xml" files.
#include "InterfaceConfig.h"

#include "FuzzTemp.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One folder serves the whole run; each input overwrites the same file, while the config
    // starts fresh.
    static FuzzTemp temp;
    CInterfaceConfig config;
    config.m_strPath = temp.Write("interface.xml", data, size);
    config.Load();
    return 0;
}
