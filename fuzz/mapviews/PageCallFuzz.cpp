// What the map pages hand their views: window.external calls (the first line of the
// input is the method, each further line an argument), the event texts behind them,
// the bounds reply of a page function, and the MapBar page's event addresses. The
// views have no window, so every event is parsed and then finds no page to answer.
#include "MapBarView.h"
#include "OrvekView.h"
#include "ShowMapView.h"
#include "WebGisView.h"

#include "FuzzFiles.h"
#include "ui/UiFuzzSupport.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

template <class View>
class CFuzzView : public View {
public:
    void Call(const std::string& method, const std::vector<std::string>& args) {
        this->OnExternalCall(method.c_str(), args);
        this->OnEventPending(0, 0);
    }
};

// Positions of vehicles as the views project them after the page's bounds.
void Project(CWebGisView& view) {
    const double places[][2] = {{121.5, 31.2}, {0, 0}, {-180, -90}, {180, 90}, {1e6, -1e6}};
    for (const auto& p : places) {
        POINT pt {};
        view.GeoToScreen(&p[0], &p[1], &pt);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    static CWnd& ui = FuzzParentWindow();
    (void)ui;
    const std::vector<std::string> lines = FuzzLines(input);
    const std::string method = lines.front();
    const std::vector<std::string> args(lines.begin() + 1, lines.end());
    const std::string text(input);

    CFuzzView<CWebGisView> gis;
    gis.EnableMapEvents(3);
    gis.Call(method, args);
    gis.OnMapEvent(text);
    gis.ParseMapType(text);
    gis.SetLngLatVal(text);
    Project(gis);

    CFuzzView<COrvekView> vehicle;
    vehicle.EnableMapEvents(1);
    vehicle.Call(method, args);
    vehicle.OnMapEvent(text);
    Project(vehicle);

    CFuzzView<CShowMapView> multi;
    multi.EnableMapEvents(2);
    multi.Call(method, args);
    multi.OnMapEvent(text);
    Project(multi);

    CMapBarView bar;
    BOOL cancel = FALSE;
    bar.OnBeforeNavigate2(("http://containevent/?" + text).c_str(), 0, nullptr, {}, nullptr, &cancel);
    bar.Project(121.5, 31.2);
    bar.Project(-1e6, 1e6);
    return 0;
}
