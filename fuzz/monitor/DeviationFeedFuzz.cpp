// The route-deviation feed's reply as the view reads it every ten seconds: objects
// of quoted values, each value formatted (start time, duration) and filtered.
#include "DevationView.h"

#include <cstdint>
#include <string>

namespace {

// Plates come from the link's table in Orvek; here every vehicle ID is its own plate.
class CFuzzDevationView : public CDevationView {
public:
    std::string LookupPlate(const std::string& vehicleId) override { return vehicleId; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static CFuzzDevationView* view = new CFuzzDevationView;  // a view with no window
    const std::string reply(reinterpret_cast<const char*>(data), size);
    view->ParseReply(reply);
    for (const auto& record : view->m_arrRecords)
        if (record.plate.empty()) __builtin_trap();  // a record without a plate is never listed
    CDevationView::FormatStartTime(reply);
    CDevationView::FormatDuration(reply);
    return 0;
}
