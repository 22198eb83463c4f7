// The sign export's degree files, as they lie in the export folder between the
// export, the sort and the merge: any bytes as a degree file (sorted and indexed),
// and as the index the merge reads of another degree.
#include "KorbexEngine.h"

#include "core/FuzzTemp.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static FuzzTemp temp;
    if (size < 2) return 0;
    // The first two bytes name the degree; the rest is its file.
    const unsigned a = data[0] % 360, b = (data[0] * 7u + data[1]) % 360;
    data += 2;
    size -= 2;
    temp.Clear("export");
    std::filesystem::create_directories(temp.Path("export"));
    const std::string folder = temp.Path("export") + "/";
    const std::string name = CKorbexEngine::DegreeFileName("", a, b);
    temp.Write("export/" + name, data, size);
    // Another degree whose index is the input itself.
    const std::string other = CKorbexEngine::DegreeFileName("", (a + 1) % 360, b);
    temp.Write("export/" + other, data, 0);
    temp.Write("export/" + other + ".fen", data, size);

    ResetKorbexProcessState();
    CKorbexEngine engine;
    engine.m_strExportFolder = folder;
    engine.SortDegreeFiles();
    engine.MergeDegreeFiles();
    return 0;
}
