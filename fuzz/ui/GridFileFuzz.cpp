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
    CWnd& parent = FuzzParentWindow();
    const std::string file = temp.Write("grid.csv", data, size);
    CGridCtrl grid;
    grid.Create(CRect(0, 0, 200, 100), &parent, 101, WS_CHILD);
    for (char separator : {',', '\t'}) {
        if (!grid.Load(file.c_str(), separator)) continue;
        for (int r = 0; r < grid.GetRowCount() && r < 50; ++r) grid.GetItemText(r, 0);
    }
    grid.DestroyWindow();
    return 0;
}
