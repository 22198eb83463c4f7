// Any bytes as a ".geo" file, read into a document and written back out.
#include "GeoDocument.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const CMapProjection projection;
    CGeoDocument doc;
    doc.LoadText(std::string_view(reinterpret_cast<const char*>(data), size), projection);
    for (int i = 0; i < doc.GetObjectCount(); ++i) doc.GetObjectAt(i)->WriteLines();
    doc.DrawHitCanvas(64, 48, 28098973, 13710336, 3);
    doc.HitTest(10, 10);
    return 0;
}
