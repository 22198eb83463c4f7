// The resource scripts (".rc" notation) in the program folder's resources, and the
// tool-bar resources beside them: both are files an installation may replace. The
// first byte chooses the reader; the rest is its file.
#include "ResourceData.h"
#include "ToolBar.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const bool toolbar = data[0] & 1;
    ++data;
    --size;
    if (toolbar) {
        CToolBarData bar;
        bar.Parse(data, size);
        return 0;
    }
    CResourceData resources;
    if (resources.LoadText(std::string(reinterpret_cast<const char*>(data), size), "fuzz.rc")) {
        for (UINT id : {100u, 101u, 102u, 128u, 1000u}) {
            resources.FindDialog(id);
            resources.FindMenu(id);
        }
    }
    return 0;
}
