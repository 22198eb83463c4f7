// "SpeedColorTable.xml", as the map views read it and as the speed colour dialog
// loads it, edits nothing and writes it back.
#include "SpeedColorTable.h"

#include "FuzzFiles.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = WriteFuzzFile("SpeedColorTable.xml", {reinterpret_cast<const char*>(data), size});
    std::string error;
    ReadSpeedColorTable(path, &error);
    CSpeedColorFile file;
    if (file.Load(path)) {
        std::array<std::string, 5> speeds;
        for (std::size_t i = 0; i < speeds.size(); ++i) speeds[i] = file.m_rows[i].speed;
        CSpeedColorFile::IsAscending(speeds);
        file.Save();
    }
    return 0;
}
