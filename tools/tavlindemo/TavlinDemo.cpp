// The picture-map control TavlinVer2 in a window of its own, over the tiles of the
// stand-in tile host (started here on a port the system picks): the demo city with
// an overlay layer of vehicles and their track drawn by this host, and the geo
// drawing tools. With --shot FILE it draws a line and a measurement with the tools,
// opens the tool bar, photographs the screen with ImageMagick's `import` and ends.
// With --pages FILE it opens the control's property frame, photographs it and
// closes it with 确定.
// The button "回到城市" at the top right and the Home key bring back the city at the
// first zoom, wherever the map was zoomed or dragged to.
// With --fault KIND the stand-in plays a host fault once the first picture is up
// (404, 500, slow, cut-header, cut-body, no-reply, not-http, refuse; "down" stops
// it, so its port refuses), and --counts FILE has the stand-in's counts written to
// FILE every second (TileServer's --counts), for measuring the control.
// Usage: TavlinDemo [--seconds N] [--shot FILE] [--pages FILE] [--fault KIND] [--counts FILE]
#include "Button.h"
#include "DC.h"
#include "EventSinkMap.h"
#include "GdiObjects.h"
#include "Messages.h"
#include "OlePropertyPage.h"
#include "TavlinVer2.h"
#include "TileServer.h"
#include "WinApp.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr UINT kMapId = 100, kHomeId = 101;
constexpr double kCentreLng = 121.4692, kCentreLat = 31.2316;
constexpr short kStartZoom = 1;
constexpr int kHomeWidth = 76, kHomeHeight = 24, kHomeMargin = 8;

struct Vehicle {
    double lng, lat;
    COLORREF colour;
    const char* plate;
};

class CDemoWnd : public CWnd {
public:
    CTavlinVer2 m_map;
    CButton m_home;
    std::vector<Vehicle> m_vehicles;
    std::vector<std::pair<double, double>> m_track;

    CDemoWnd() {
        // A loop of track around the centre and a few vehicles along it.
        for (int i = 0; i <= 60; ++i) {
            const double a = i * 6.2831853 / 60;
            m_track.push_back({kCentreLng + 0.0022 * std::cos(a) + 0.0004 * std::sin(3 * a),
                               kCentreLat + 0.0014 * std::sin(a)});
        }
        const char* plates[] = {"沪A12345", "沪B20871", "沪C55102", "沪D90017", "沪E31416"};
        const COLORREF colours[] = {RGB(0, 150, 0), RGB(0, 90, 220), RGB(220, 40, 40), RGB(0, 150, 0), RGB(128, 128, 128)};
        for (int i = 0; i < 5; ++i) m_vehicles.push_back({m_track[i * 12 + 3].first, m_track[i * 12 + 3].second, colours[i], plates[i]});
    }

    // Runs on the control's refresh thread: draws the track and the vehicles into
    // the layer's DC at their map pixels.
    void OnMemDCDraw(short, CDC* dc, LONG x0, LONG y0, short zoom, short, short) {
        if (dc == nullptr) return;
        const auto at = [&](double lng, double lat) {
            return POINT{(m_map.getXbyLng(lng) - x0) >> zoom, (m_map.getYbyLat(lat) - y0) >> zoom};
        };
        std::vector<POINT> line;
        for (const auto& p : m_track) line.push_back(at(p.first, p.second));
        CPen track(PS_SOLID, 3, RGB(255, 140, 0));
        CPen* oldPen = dc->SelectObject(&track);
        dc->Polyline(line.data(), int(line.size()));
        dc->SelectObject(oldPen);
        CFont font;
        font.CreateFont(-12, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "宋体");
        CFont* oldFont = dc->SelectObject(&font);
        dc->SetBkMode(TRANSPARENT);
        for (const Vehicle& v : m_vehicles) {
            const POINT p = at(v.lng, v.lat);
            CBrush body(v.colour);
            CPen edge(PS_SOLID, 1, RGB(0, 0, 0));
            CBrush* oldBrush = dc->SelectObject(&body);
            oldPen = dc->SelectObject(&edge);
            dc->Ellipse(p.x - 7, p.y - 7, p.x + 8, p.y + 8);
            dc->SelectObject(oldBrush);
            dc->SelectObject(oldPen);
            dc->FillSolidRect(p.x + 9, p.y - 8, 60, 16, RGB(255, 255, 225));
            dc->SetTextColor(RGB(0, 0, 0));
            dc->TextOut(p.x + 11, p.y - 7, v.plate);
        }
        dc->SelectObject(oldFont);
    }
    void OnSize(UINT, int cx, int cy) {
        if (m_map.GetSafeHwnd()) m_map.MoveWindow(0, 0, cx, cy);
        if (m_home.GetSafeHwnd()) m_home.MoveWindow(HomeRect(cx));
    }
    static CRect HomeRect(int cx) {
        return CRect(cx - kHomeMargin - kHomeWidth, kHomeMargin, cx - kHomeMargin, kHomeMargin + kHomeHeight);
    }
    // The city in the middle again, at the zoom the demo starts with.
    void GoHome() {
        m_map.setZoom(kStartZoom);
        m_map.setCenter(kCentreLng, kCentreLat);
        m_map.InvalidateMap();
    }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        if (LOWORD(wParam) == kHomeId) {
            GoHome();
            return TRUE;
        }
        return CWnd::OnCommand(wParam, lParam);
    }
    BOOL PreTranslateMessage(MSG* msg) override {
        if (msg->message == WM_KEYDOWN && msg->wParam == VK_HOME &&
            (msg->hwnd == m_hWnd || ::IsChild(m_hWnd, msg->hwnd))) {
            GoHome();
            return TRUE;
        }
        return CWnd::PreTranslateMessage(msg);
    }
    DECLARE_EVENTSINK_MAP()
    DECLARE_MESSAGE_MAP()
};

BEGIN_EVENTSINK_MAP(CDemoWnd, CWnd)
ON_EVENT(CDemoWnd, kMapId, 12, OnMemDCDraw, VTS_I2 VTS_DC VTS_I4 VTS_I4 VTS_I2 VTS_I2 VTS_I2)
END_EVENTSINK_MAP()

BEGIN_MESSAGE_MAP(CDemoWnd, CWnd)
ON_WM_SIZE()
END_MESSAGE_MAP()

void Pump(int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        PumpWaitingMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// A click of the user at a point of the control.
void Click(HWND ctrl, int x, int y, bool twice = false) {
    ::SendMessage(ctrl, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
    ::SendMessage(ctrl, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    ::SendMessage(ctrl, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    if (twice) ::SendMessage(ctrl, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(x, y));
    Pump(30);
}

}  // namespace

int main(int argc, char* argv[]) {
    int seconds = 0;
    std::string shot, pages, faultName, counts;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--shot") == 0) shot = argv[++i];
        else if (std::strcmp(argv[i], "--pages") == 0) pages = argv[++i];
        else if (std::strcmp(argv[i], "--fault") == 0) faultName = argv[++i];
        else if (std::strcmp(argv[i], "--counts") == 0) counts = argv[++i];
    }
    CTileServer::Fault fault = CTileServer::kNone;
    if (!faultName.empty() && faultName != "down" && !CTileServer::FaultByName(faultName, fault)) {
        std::fprintf(stderr, "TavlinDemo: no fault called %s\n", faultName.c_str());
        return 1;
    }
    CWinApp app("TavlinDemo");
    if (!AfxWinInit(argc, argv)) return 1;
    CTileServer server;
    server.SetCityTiles(true);
    // Nothing here reads the requests back; kept, they would grow the demo by every
    // tile it asks for.
    server.SetKeepRequests(false);
    if (!server.Start()) {
        std::fprintf(stderr, "TavlinDemo: the tile stand-in did not start\n");
        return 1;
    }
    CDemoWnd wnd;
    if (!wnd.CreateEx(0, nullptr, "TavlinVer2 - 演示城市", WS_OVERLAPPEDWINDOW, RECT{20, 20, 1220, 820}, nullptr, 0))
        return 1;
    CRect client;
    wnd.GetClientRect(&client);
    if (!wnd.m_map.Create(nullptr, "map", WS_CHILD | WS_VISIBLE, client, &wnd, kMapId)) {
        std::fprintf(stderr, "TavlinDemo: TavlinVer2 is not registered in components.ini\n");
        return 1;
    }
    wnd.ShowWindow(SW_SHOW);
    wnd.m_map.AddProxy("127.0.0.1", short(server.GetPort()));
    // Over the map, where its tool bar is not.
    if (!wnd.m_home.Create("回到城市", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CDemoWnd::HomeRect(client.Width()), &wnd,
                           kHomeId))
        return 1;
    wnd.m_map.InitMap(kCentreLng, kCentreLat, kStartZoom);
    wnd.m_map.setLayerCount(1);
    wnd.m_map.InvalidateMap();
    Pump(1500);

    if (!pages.empty()) {
        // The frame is modal: a helper photographs it once it is up and presses 确定.
        std::thread user([&] {
            for (int i = 0; i < 500; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                const bool up = RunOnUiThread([] { return CWnd::FindWindow(nullptr, "TavlinVer2 属性") ? 1 : 0; }) != 0;
                if (!up) continue;
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                const std::string command = "import -window root '" + pages + "'";
                if (std::system(command.c_str()) != 0) std::fprintf(stderr, "TavlinDemo: no picture\n");
                RunOnUiThread([] {
                    if (CWnd* sheet = CWnd::FindWindow(nullptr, "TavlinVer2 属性"))
                        sheet->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                    return 0;
                });
                return;
            }
        });
        const INT_PTR result = OleShowControlPropertyPages(&wnd.m_map, "TavlinVer2");
        user.join();
        wnd.DestroyWindow();
        server.Stop();
        return result == IDOK ? 0 : 1;
    }
    if (!shot.empty()) {
        CWnd* child = wnd.m_map.GetWindow(GW_CHILD);
        const HWND ctrl = child ? child->GetSafeHwnd() : nullptr;
        // A line with the line tool (toolbar column 3), ended by a double-click.
        ::SendMessage(ctrl, WM_MOUSEMOVE, 0, MAKELPARAM(20, 20));
        Click(ctrl, 15 + 32 * 3 + 10, 25);
        Click(ctrl, 380, 520);
        Click(ctrl, 520, 600);
        Click(ctrl, 700, 560, true);
        // A measurement (column 1) across the track.
        ::SendMessage(ctrl, WM_MOUSEMOVE, 0, MAKELPARAM(20, 20));
        Click(ctrl, 15 + 32 * 1 + 10, 25);
        Click(ctrl, 760, 300);
        Click(ctrl, 900, 380, true);
        // The tool bar open, as under the mouse.
        ::SendMessage(ctrl, WM_MOUSEMOVE, 0, MAKELPARAM(20, 20));
        Pump(800);
        const std::string command = "import -window root '" + shot + "'";
        const int rc = std::system(command.c_str());
        wnd.DestroyWindow();
        server.Stop();
        return rc == 0 ? 0 : 1;
    }
    if (faultName == "down") server.Stop();
    else server.SetFault(fault);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds > 0 ? seconds : 1000000);
    auto nextCounts = std::chrono::steady_clock::now();
    while (wnd.GetSafeHwnd() && std::chrono::steady_clock::now() < until) {
        if (!counts.empty() && std::chrono::steady_clock::now() >= nextCounts) {
            server.WriteCounts(counts);
            nextCounts += std::chrono::seconds(1);
        }
        Pump(50);
    }
    if (wnd.GetSafeHwnd()) wnd.DestroyWindow();
    server.Stop();
    return 0;
}
