// A picture of the local tile folder, as the multi-vehicle map's loader reads it
// and draws it: any bytes in place of every cell's picture of an area of one cell.
#include "LocalTileCache.h"

#include "DC.h"
#include "FuzzFiles.h"
#include "GdiObjects.h"
#include "ui/UiFuzzSupport.h"

#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static CWnd& ui = FuzzParentWindow();
    (void)ui;
    static CBitmap bitmap;
    static CDC& dc = []() -> CDC& {
        static CDC memory;
        memory.CreateCompatibleDC(nullptr);
        bitmap.CreateBitmap(300, 300, 1, 32, nullptr);
        memory.SelectObject(&bitmap);
        return memory;
    }();
    const std::string_view picture(reinterpret_cast<const char*>(data), size);
    WriteFuzzFile("tiles/normal/" + CLocalTileCache::NormalName(0, 0, 0), picture);
    WriteFuzzFile("tiles/effect/" + CLocalTileCache::EffectName(0, 0, 0), picture);
    CLocalTileCache cache;
    const LONG left = CLocalTileCache::kLeft, top = CLocalTileCache::kTop;
    cache.StartLoad(FuzzFolder().Path("tiles"), 1, left, left + 255, top, top + 255, nullptr);
    cache.WaitLoaded();
    cache.Draw(&dc, left, top, 0, 300, 300);
    cache.SetEffect(0);
    cache.Draw(&dc, left, top, 0, 300, 300);
    return 0;
}
