// A grid's data file (separated fields, the first line the headings), as a user
// keeps and edits it.
#include "GridCtrl.h"

#include "UiFuzzSupport.h"
#include "core/FuzzTemp.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static FuzzTemp temp;
    if (size > 16384) return 0;  // every line becomes a row of cells
    // One grid for the whole run (a load starts by deleting every item): a window
    // made per input leaves caches behind that read as a leak to check.
    static CGridCtrl& grid = []() -> CGridCtrl& {
        CWnd& parent = FuzzParentWindow();  // the application first: a grid has fonts
        auto* g = new CGridCtrl;
        g->Create(CRect(0, 0, 200, 100), &parent, 101, WS_CHILD);
        return *g;
    }();
    const std::string file = temp.Write("grid.csv", data, size);
    for (char separator : {',', '\t'}) {
        if (!grid.Load(file.c_str(), separator)) continue;
        for (int r = 0; r < grid.GetRowCount() && r < 50; ++r) grid.GetItemText(r, 0);
    }
    return 0;
}
