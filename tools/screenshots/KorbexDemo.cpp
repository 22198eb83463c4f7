// A host of the Korbex control for pictures and for trying it by hand: the control is
// created by its class id from libKorbex.so (components.ini of the program folder),
// given the generated city of tools/mapgen as its map, and driven only through its
// dispatch members, as a host does: the view on the city, a route, vehicles, a line
// and a marked sign. The window is the small host of tools/korbexdemo: its buttons
// open the control's dialogs and draw routes, and the map pans and zooms by mouse
// and keys. With an output folder it photographs the screen (ImageMagick's `import`)
// and ends; without one it stays until closed.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "CityGenerator.h"
#include "KorbexDemoHost.h"
#include "DC.h"
#include "GdiObjects.h"
#include "MapWriter.h"
#include "Messages.h"
#include "OlePropertyPage.h"
#include "OleVariant.h"
#include "Paths.h"
#include "WinApp.h"
#include "Wnd.h"

namespace fs = std::filesystem;

namespace {

volatile std::sig_atomic_t g_bStop = 0;

void Pump(int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        PumpWaitingMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void Photograph(const std::string& file) {
    Pump(400);
    const std::string command = "import -window root '" + file + "'";
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "korbexdemo: %s failed\n", command.c_str());
}

// Runs a modal window (run) while another thread photographs the screen once it is
// up and then closes the window of that caption.
template <class Run>
void PhotographModal(const std::string& file, const char* caption, Run&& run) {
    std::thread photographer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        const std::string command = "import -window root '" + file + "'";
        if (std::system(command.c_str()) != 0) std::fprintf(stderr, "korbexdemo: %s failed\n", command.c_str());
        RunOnUiThread([caption]() -> LRESULT {
            if (CWnd* w = CWnd::FindWindow(nullptr, caption)) w->SendMessage(WM_COMMAND, IDCANCEL, 0);
            return 0;
        });
    });
    run();
    photographer.join();
}

// A 32 x 32 vehicle picture: a coloured body with windows on white, written as a BMP.
void WriteCarIcon(const std::string& path, COLORREF body) {
    CDC dc;
    CBitmap bmp;
    dc.CreateCompatibleDC(nullptr);
    bmp.CreateCompatibleBitmap(nullptr, 32, 32);
    dc.SelectObject(&bmp);
    dc.FillSolidRect(0, 0, 32, 32, RGB(255, 255, 255));
    CBrush brush(body);
    CPen pen(PS_SOLID, 1, RGB(40, 40, 40));
    dc.SelectObject(&brush);
    dc.SelectObject(&pen);
    dc.RoundRect(3, 9, 29, 24, 5, 5);
    dc.FillSolidRect(8, 11, 7, 5, RGB(200, 230, 255));
    dc.FillSolidRect(17, 11, 7, 5, RGB(200, 230, 255));
    CBrush wheel(RGB(30, 30, 30));
    dc.SelectObject(&wheel);
    dc.Ellipse(6, 21, 12, 27);
    dc.Ellipse(20, 21, 26, 27);
    bmp.SaveBmp(path.c_str());
}

}  // namespace

int main(int argc, char* argv[]) {
    const std::string out = argc > 1 ? argv[1] : "";
    CWinApp app("KorbexDemo");
    if (!AfxWinInit(argc, argv)) return 1;

    const fs::path root = fs::temp_directory_path() / ("korbex-demo-" + std::to_string(std::random_device()()));
    fs::create_directories(root / "Map");
    mapgen::CityOptions options;
    const mapgen::City city = mapgen::GenerateCity(options);
    mapgen::WriteMapFile(city.content, (root / "Map" / "Map.bin").string());
    WriteCarIcon((root / "bus.bmp").string(), RGB(230, 120, 20));
    WriteCarIcon((root / "car.bmp").string(), RGB(40, 110, 220));

    CKorbexDemoHost frame;
    if (!frame.Create("Korbex 矢量地图 - 生成的城市", RECT{20, 20, 1060, 760}, paths::FromFsPath(root / "Map" / "Map.bin"))) {
        std::fprintf(stderr, "korbexdemo: the Korbex control cannot be created (components.ini, libKorbex.so)\n");
        return 1;
    }
    frame.ShowWindow(SW_SHOW);
    CWnd& k = frame.Map();
    CRect client;
    k.GetClientRect(&client);
    const int width = client.Width(), height = client.Height();
    BOOL ok = FALSE;
    // A lighter veil than the control's default, as a host that shows the map sets it.
    k.InvokeHelper(81, DISPATCH_METHOD, VT_I4, &ok, EVENT_PARAM(VTS_I2 VTS_I2 VTS_I2 VTS_I2), short(255), short(255),
                   short(255), short(40));
    // Map units (1/100 arc-second) to the ddmm.mmmm doubles of the interface.
    auto ddmm = [](int units) { return (units / 360000) * 100 + (units % 360000) / 6000.0; };
    // The north-west of the city, where the streets' letters are small: their names are shown.
    const mapgen::Pt centre = city.crossings[30 * 40 + 8];
    k.InvokeHelper(27, DISPATCH_METHOD, VT_I4, &ok, EVENT_PARAM(VTS_R8 VTS_R8), ddmm(centre.x), ddmm(centre.y));
    frame.SetHome(ddmm(centre.x), ddmm(centre.y));

    // A route between two crossings of the view.
    const mapgen::Pt from = city.crossings[27 * 40 + 4], to = city.crossings[33 * 40 + 12];
    std::string names[128];
    short nameTotal = 128;
    BOOL routed = FALSE;
    k.InvokeHelper(31, DISPATCH_METHOD, VT_I4, &routed, EVENT_PARAM(VTS_R8 VTS_R8 VTS_R8 VTS_R8 VTS_PBSTR VTS_PI2),
                   ddmm(from.x), ddmm(from.y), ddmm(to.x), ddmm(to.y), names, &nameTotal);
    std::printf("korbexdemo: route %s, %d road names\n", routed ? "found" : "not found", nameTotal);

    // Vehicles along the streets.
    const std::string bus = paths::FromFsPath(root / "bus.bmp"), car = paths::FromFsPath(root / "car.bmp");
    const struct {
        const char* id;
        int i, j;
        bool isBus;
    } vehicles[] = {{"粤A12345", 5, 28, false}, {"粤B6688", 10, 31, false}, {"公交101(上行)", 7, 33, true},
                    {"粤A7001", 11, 27, false}, {"公交8路", 3, 32, true},   {"粤C3310", 9, 26, false}};
    for (const auto& v : vehicles) {
        const mapgen::Pt p = city.crossings[v.j * 40 + v.i];
        k.InvokeHelper(54, DISPATCH_METHOD, VT_I4, &ok, EVENT_PARAM(VTS_BSTR VTS_R8 VTS_R8 VTS_BSTR VTS_I2), v.id,
                       ddmm(p.x + 300), ddmm(p.y), v.isBus ? bus : car, short(0));
    }
    // A user line and a marked sign.
    const mapgen::Pt a = city.crossings[29 * 40 + 10], b = city.crossings[29 * 40 + 13];
    k.InvokeHelper(17, DISPATCH_METHOD, VT_I4, &ok, EVENT_PARAM(VTS_R8 VTS_R8 VTS_R8 VTS_R8 VTS_I2 VTS_I4), ddmm(a.x),
                   ddmm(a.y), ddmm(b.x), ddmm(b.y), short(2), static_cast<LONG>(0xE02020));
    // A marked sign at a screen point, through its ZY form.
    LONG zx = 0, zy = 0;
    k.InvokeHelper(69, DISPATCH_METHOD, VT_EMPTY, nullptr, EVENT_PARAM(VTS_I2 VTS_I2 VTS_PTR VTS_PTR),
                   short(width / 2 + 60), short(height / 2 - 80), &zx, &zy);
    k.InvokeHelper(62, DISPATCH_METHOD, VT_I4, &ok, EVENT_PARAM(VTS_I4 VTS_I4 VTS_BSTR VTS_I2), zx, zy,
                   "市政府", short(7));
    k.InvokeHelper(6, DISPATCH_METHOD, VT_I4, &ok, EVENT_PARAM(VTS_NONE));

    if (out.empty()) {
        // make run ends the demo with a TERM: the generated map goes with it.
        std::signal(SIGTERM, [](int) { g_bStop = 1; });
        std::signal(SIGINT, [](int) { g_bStop = 1; });
        while (!g_bStop && frame.GetSafeHwnd() && IsWindow(frame.GetSafeHwnd())) Pump(50);
        if (frame.GetSafeHwnd()) frame.DestroyWindow();
        std::error_code ec;
        fs::remove_all(root, ec);
        return 0;
    }
    Photograph(out + "/korbex-city.png");
    // Two steps out: more of the city, the same route and vehicles.
    k.InvokeHelper(10, DISPATCH_METHOD, VT_I4, &ok, EVENT_PARAM(VTS_NONE));
    k.InvokeHelper(10, DISPATCH_METHOD, VT_I4, &ok, EVENT_PARAM(VTS_NONE));
    k.InvokeHelper(6, DISPATCH_METHOD, VT_I4, &ok, EVENT_PARAM(VTS_NONE));
    Photograph(out + "/korbex-city-out.png");

    // The find-sign dialog (modeless) over the map.
    k.InvokeHelper(11, DISPATCH_METHOD, VT_EMPTY, nullptr, EVENT_PARAM(VTS_NONE));
    Photograph(out + "/korbex-find-sign.png");
    if (CWnd* find = CWnd::FindWindow(nullptr, "查找标志物")) find->SendMessage(WM_COMMAND, IDCANCEL, 0);
    // The sign dialog and the property frame run modally: each is photographed from
    // another thread, then closed.
    PhotographModal(out + "/korbex-signs.png", "标志物",
                    [&] { k.InvokeHelper(24, DISPATCH_METHOD, VT_I4, &ok, EVENT_PARAM(VTS_NONE)); });
    PhotographModal(out + "/korbex-properties.png", "Korbex 属性", [&] {
        if (OleShowControlPropertyPages(&k, "Korbex") < 0) std::fprintf(stderr, "korbexdemo: no property page\n");
    });
    frame.DestroyWindow();
    std::error_code ec;
    fs::remove_all(root, ec);
    return 0;
}
