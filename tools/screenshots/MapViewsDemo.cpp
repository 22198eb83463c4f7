// The geographic-information window "地理信息" over the demo city, with ticked
// areas and bus lines and the vehicles in them, for the screenshot script. The
// tile stand-in runs in this process; the pages come from the program folder.
// With "gis" the same information is shown by the picture-map GIS view over the
// Tavlin control instead (the control from the program folder's components.ini).
//   mapviewsdemo PROGRAM_FOLDER [gis]
#include "CarInfo.h"
#include "DemoCity.h"
#include "GbkText.h"
#include "GdiObjects.h"
#include "GisView.h"
#include "Tavlin.h"
#include "MapViewTestHost.h"
#include "OrvekApp.h"
#include "Paths.h"
#include "ProfileFile.h"
#include "TileServer.h"
#include "WebGisView.h"
#include "WinApp.h"

#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <thread>

namespace {

// A bus line along the demo streets: points every block, stations every other block.
void AddLine(CTestMapHost& host, const std::string& id, const std::string& name,
             const std::vector<std::pair<int, int>>& corners) {
    GisBusLine line;
    line.LineId = id;
    line.LineName = name;
    int station = 0;
    // With fewer than two corners the loop never runs. Writing c + 1 < size() also keeps an empty
    // list from wrapping around, as size() - 1 would.
    for (std::size_t c = 0; c + 1 < corners.size(); ++c) {
        auto [i0, j0] = corners[c];
        auto [i1, j1] = corners[c + 1];
        // The longer of the two distances, so a straight leg gets one point per block: {28, 40} to
        // {33, 40} has 5 steps, and s = 2 lands on {30, 40}. Two equal corners give 0 steps and a
        // single point; max(steps, 1) below then prevents a division by zero.
        const int steps = std::max(std::abs(i1 - i0), std::abs(j1 - j0));
        // Both ends are included, so a corner shared by two legs is entered once for each leg.
        for (int s = 0; s <= steps; ++s) {
            const int i = i0 + (i1 - i0) * s / std::max(steps, 1), j = j0 + (j1 - j0) * s / std::max(steps, 1);
            GisLinePoint p;
            p.Longitude = p.LongitudeOffset = CDemoCity::NorthSouthLng(j);
            p.Latitude = p.LatitudeOffset = CDemoCity::EastWestLat(i);
            line.points.push_back(p);
            if (s % 2 == 0) {
                // The counter runs on across the legs, which keeps the ids unique within the line.
                // The names can't do that: along one east-west street every station is named after
                // that street.
                const std::string sid = id + "-" + std::to_string(station++);
                line.stations.push_back(GisLineStation{0, sid, CDemoCity::EastWestName(i) + "站"});
                line.stationPositions[sid] = p;
            }
        }
    }
    // Stored before the id is ticked, so a ticked id always has its line.
    host.data.m_mapBusLine[id] = line;
    CAutoLock lock(host.ticks.m_csCheck);
    host.ticks.m_arrCheckedLines.push_back(id);
}

// The frame's vehicle icons from the program folder: green while moving, blue when
// parked, by heading.
class CIconHost : public CTestMapHost {
public:
    HICON GetCarIcon(const CCarInfo& car) override {
        // The remainder of a negative direction is negative, hence the added 360. The result is
        // rounded down to a multiple of 15 from 0 to 345: 100 gives 90, and -10 gives 350, then
        // 345.
        const int heading = ((car.m_nDirection % 360 + 360) % 360) / 15 * 15;
        const std::string file = paths::Join(paths::ProgramFolder(), std::string("GpsIcon/GpsCar/DefCar/") +
                                                                         (car.m_nSpeed > 0 ? "green/" : "blue/") +
                                                                         StrFormat("%03d.ico", heading));
        // A path seen for the first time gets a null entry here. If loading fails the entry stays
        // null, so the next call for that icon tries again.
        HICON& icon = m_icons[file];
        if (icon == nullptr) icon = LoadIconFromFile(file.c_str());
        return icon;
    }
    std::map<std::string, HICON> m_icons;
};

}  // namespace

int main(int argc, char* argv[]) {
    // The final 0 keeps a value that is already set in the environment.
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox", 0);
    const std::string folder = argc > 1 ? argv[1] : ".";
    COrvekApp app;
    AfxWinInit(argc, argv);
    CTileServer tiles;
    tiles.Start(0);
    app.m_strAppPath = folder;
    app.m_strConfigFile = "mapviewsdemo.ini";
    // Written on each run, after Start, because the port is only known then.
    WritePrivateProfileString("MapSelect", "TileUrl",
                              ("http://127.0.0.1:" + std::to_string(tiles.GetPort()) + "/demo/{z}/{x}/{y}.gif").c_str(),
                              app.GetConfigPath().c_str());
    app.m_strMapPage = "mapabc\\mapabc.html";
    app.m_nMapZoom = 14;
    CIconHost host;
    host.CreateEx(0, nullptr, "地理信息", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{0, 0, 1600, 900}, nullptr, 0);
    app.m_pMainWnd = &host;
    // Two districts, a park and two bus lines, all ticked.
    auto lng = CDemoCity::NorthSouthLng, lat = CDemoCity::EastWestLat;
    host.AddTickedArea("A1", {{lng(28), lat(30)}, {lng(36), lat(30)}, {lng(36), lat(23)}, {lng(28), lat(23)}}, "中山片区");
    host.AddTickedArea("A2", {{lng(37), lat(28)}, {lng(45), lat(28)}, {lng(46), lat(22)}, {lng(38), lat(21)}}, "江滨片区");
    AddLine(host, "L1", "71路", {{24, 26}, {28, 26}, {28, 40}, {33, 40}});
    AddLine(host, "L2", "隧道三线", {{32, 27}, {22, 27}, {22, 38}});
    // Static flags, set before a view exists.
    CWebGisView::s_bShowLineInfo = TRUE;
    CWebGisView::s_bShowStations = TRUE;
    // Vehicles on the streets around the centre.
    std::mt19937 random(3);
    std::uniform_int_distribution<int> street(22, 33), cross(26, 45), speed(0, 70), along(0, 9);
    for (int k = 0; k < 60; ++k) {
        const bool eastWest = k % 2 == 0;
        // Even k drives along an east-west street and odd k along a north-south one. The shift
        // along the street is 0 to 9 times 0.0005, at most 0.0045 degrees.
        const double x = eastWest ? lng(cross(random)) + along(random) * 0.0005 : lng(cross(random));
        const double y = eastWest ? lat(street(random)) : lat(street(random)) + along(random) * 0.0005;
        auto car = host.AddCar(std::to_string(10000001 + k), "沪A" + std::to_string(10000 + k), x, y, speed(random), 60);
        car->m_nDirection = static_cast<std::int16_t>(eastWest ? 90 : 0);
        // Picks k = 0, 7, 14 up to 56. Odd ones such as 7 go to L1, even ones such as 14 to L2.
        if (k % 7 == 0) host.data.m_mapLineCars.emplace(k % 2 ? "L1" : "L2", car->m_strCarID);
    }
    if (argc > 2 && std::string(argv[2]) == "gis") {
        app.m_strProxyIP = "127.0.0.1";
        app.m_nProxyPort = tiles.GetPort();
        auto* gis = new CGisView;
        RECT client;
        host.GetClientRect(&client);
        gis->Create(nullptr, "", WS_CHILD | WS_VISIBLE, client, &host, AFX_IDW_PANE_FIRST);
        gis->OnInitialUpdate();
        gis->SendMessage(WM_SIZE, 0, MAKELPARAM(client.right, client.bottom));
        for (UINT command : {1393u, 1395u, 1396u, 1397u, 1398u}) gis->OnToggleSwitch(command);
        // Without a map control the demo still runs, just not centred.
        if (CTavlin* map = gis->GetMap()) {
            map->setCenter(lng(33) + 0.001, lat(27));
            map->setZoom(3);
        }
        std::printf("mapviewsdemo: the GIS view, tiles on 127.0.0.1:%u\n", tiles.GetPort());
        // The loop below never ends, so without the flush a script reading through a pipe could
        // wait forever for this line.
        std::fflush(stdout);
        for (;;) {
            PumpWaitingMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    auto* view = new CWebGisView;
    RECT rc;
    host.GetClientRect(&rc);
    view->Create(nullptr, "", WS_CHILD | WS_VISIBLE, rc, &host, AFX_IDW_PANE_FIRST);
    // The centre is in place before OnInitialUpdate, whereas the GIS branch moves its map
    // afterwards.
    view->m_dCenterLng = lng(33) + 0.001;
    view->m_dCenterLat = lat(27);
    view->OnInitialUpdate();
    std::printf("mapviewsdemo: tiles on 127.0.0.1:%u\n", tiles.GetPort());
    std::fflush(stdout);
    // Runs until the process is ended from outside; the sleep keeps the loop from using a whole
    // processor core.
    for (;;) {
        PumpWaitingMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}
