// The state list with 100,000 vehicles, measured in the real view of a real frame
// (the vehicle table filled directly, no server): how long a full repaint of the
// visible rows takes, what the list holds per vehicle beyond the table, and how
// long the interface thread keeps a posted message waiting while 10,000 vehicle
// records a second reach the view as the link sends them. Beside each, the grid's
// own figure of the same work: the same rows as ordinary cells.
// Run: build/bench/monitor_fleet_bench [vehicles]
#include "BenchFrame.h"
#include "CarInfo.h"
#include "CarStateListView.h"
#include "CarStateRow.h"
#include "ClientMessages.h"
#include "DC.h"
#include "GdiObjects.h"
#include "GridCtrl.h"
#include "OrvekApp.h"
#include "Messages.h"
#include "ViewManager.h"
#include "VirtualListGrid.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// What malloc hands out, small and large (the view's rows are heap data).
std::size_t HeapInUse() {
    const auto info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// What the process holds resident: the grid's cells live in blocks it maps itself.
std::size_t Resident() {
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<std::size_t>(resident) * 4096;
}

void Pump(int ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    // The interface thread does nothing but serve its messages, as its event loop would.
    while (Clock::now() < end) {
        PumpWaitingMessages();
        std::this_thread::yield();
    }
}

CarPtr MakeCar(int i, std::mt19937& random) {
    static const char* const states[] = {"行驶", "正常", "熄火", "离线", "未定位", "断电"};
    auto car = std::make_shared<CCarInfo>();
    char id[16], plate[16];
    std::snprintf(id, sizeof id, "%08d", 10000001 + i);
    std::snprintf(plate, sizeof plate, "沪A%05d", i);
    car->m_strCarID = id;
    car->m_strPlate = plate;
    car->m_strCompanyName = "浦东客运";
    car->m_strBranch = i % 2 ? "一队" : "二队";
    car->m_strStateText = states[random() % 6];
    car->m_nSpeed = static_cast<std::int16_t>(random() % 90);
    car->m_strGpsDate = "20261217";
    car->m_strGpsTime = "12:00:00";
    car->m_dLatDM = 3114;
    car->m_dLngDM = 12128;
    car->m_dRawLat = 31.1 + (random() % 1000) / 5000.0;
    car->m_dRawLng = 121.4 + (random() % 1000) / 5000.0;
    car->m_arrDriverInfo = {"驾驶员|13800000000|A1"};
    car->m_strSupplier = "供应商";
    return car;
}

// Posts a stamped probe every 2 ms to a window of the interface thread and keeps the
// longest wait until it was handled.
class CProbeWnd : public CWnd {
public:
    std::atomic<double> m_worst {0};
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_APP + 1) {
            const auto sent = Clock::time_point(Clock::duration(static_cast<Clock::rep>(wParam)));
            const double wait = Ms(Clock::now() - sent);
            if (wait > m_worst) m_worst = wait;
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

}  // namespace

int main(int argc, char** argv) {
    const int vehicles = CountArgument(argc, argv, 1, 100000);
    BenchFrame bench("monitor_fleet_bench");
    if (!bench.HasFolder()) return 1;
    // Every column shown, as a dispatcher would have them.
    std::FILE* items = std::fopen((bench.Folder() + "/config_item.dat").c_str(), "w");
    std::fputs("[CarListView]\n", items);
    for (const char* key : CCarStateListView::kColumnKeys) std::fprintf(items, "%s=1\n", key);
    std::fclose(items);
    CMainFrame* frame = bench.MakeFrame();
    frame->MoveWindow(0, 0, 1920, 1080);
    frame->ShowWindow(SW_SHOW);
    Pump(200);

    std::mt19937 random(7);
    std::vector<CarPtr> cars;
    {
        CCarTableLock lock(frame->m_SocketManager);
        for (int i = 0; i < vehicles; ++i) {
            CarPtr car = MakeCar(i, random);
            cars.push_back(car);
            frame->m_SocketManager.m_mapCarList.emplace(car->m_strCarID, car);
            frame->m_SocketManager.m_arrCarID.push_back(car->m_strCarID);
        }
    }

    const std::size_t before = HeapInUse();
    const auto openStart = Clock::now();
    frame->OpenView(CCarStateListView::kTitle, FALSE);
    const double openMs = Ms(Clock::now() - openStart);
    frame->GetViewManager()->OnUpdateCmdUI(frame, FALSE);
    auto* view = dynamic_cast<CCarStateListView*>(frame->FindView(CCarStateListView::kTitle));
    if (!view) {
        std::printf("the state list did not open\n");
        return 1;
    }
    const std::size_t listBytes = HeapInUse() - before;

    CVirtualListGrid* grid = view->GetGrid();
    RECT rc {};
    grid->GetClientRect(&rc);
    CDC dc;
    CBitmap bmp;
    dc.CreateCompatibleDC(nullptr);
    bmp.CreateCompatibleBitmap(&dc, std::max<int>(rc.right, 1), std::max<int>(rc.bottom, 1));
    dc.SelectObject(&bmp);
    std::vector<double> paints;
    for (int i = 0; i < 30; ++i) {
        grid->ForgetCells();
        const auto t = Clock::now();
        grid->OnDraw(&dc);
        paints.push_back(Ms(Clock::now() - t));
    }
    std::sort(paints.begin(), paints.end());

    // The door-alarm ordering the list makes (at most) every quarter second while
    // doors open, over every row; beside it, one pass of the grid over the same
    // rows' door texts alone.
    std::vector<double> sorts, doorTexts;
    // The list orders by doors only where door alarms are on.
    COrvekApp* app = COrvekApp::GetApp();
    const int doorAlarms = app->m_nAlarmBeepDoorState;
    app->m_nAlarmBeepDoorState = 1;
    for (int i = 0; i < 10; ++i) {
        auto t = Clock::now();
        grid->SortRowsBy(5, false);
        sorts.push_back(Ms(Clock::now() - t));
        std::vector<std::string> keys(static_cast<std::size_t>(vehicles) + 1);
        t = Clock::now();
        for (int r = 1; r <= vehicles; ++r)
            keys[static_cast<std::size_t>(r)] = CCarStateRow::DoorCell(cars[r - 1]->m_nDoor1, cars[r - 1]->m_nDoor3).text;
        doorTexts.push_back(Ms(Clock::now() - t));
    }
    app->m_nAlarmBeepDoorState = doorAlarms;
    std::sort(sorts.begin(), sorts.end());
    std::sort(doorTexts.begin(), doorTexts.end());

    // Reference: the grid's own cells holding the same texts for every vehicle.
    const std::size_t refBefore = Resident();
    auto* reference = new CGridCtrl(1, CCarStateRow::kMainColumns, 1, 0);
    CCarStateRow::Context ctx;
    ctx.states = &frame->m_stateTable;
    reference->SetRowCount(vehicles + 1);
    for (int r = 1; r <= vehicles; ++r) {
        const auto cells = CCarStateRow::Build(*cars[r - 1], r, ctx);
        for (int c = 0; c < CCarStateRow::kMainColumns; ++c) {
            reference->SetItemText(r, c, cells[c].text.c_str());
            if (cells[c].back != 0xFF000000) reference->SetItemBkColour(r, c, cells[c].back);
        }
    }
    const std::size_t refBytes = Resident() - refBefore;
    reference->Create(rc, frame, 4242, WS_CHILD);
    for (int c = 0; c < CCarStateRow::kMainColumns; ++c) reference->SetColumnWidth(c, grid->GetColumnWidth(c));
    std::vector<double> refPaints;
    for (int i = 0; i < 30; ++i) {
        const auto t = Clock::now();
        reference->OnDraw(&dc);
        refPaints.push_back(Ms(Clock::now() - t));
    }
    std::sort(refPaints.begin(), refPaints.end());
    reference->DestroyWindow();
    delete reference;

    // 10,000 records a second reach the view by send, as the parse thread sends them,
    // while a probe measures how long the interface thread lets a posted message wait.
    CProbeWnd probe;
    probe.CreateEx(0, nullptr, "probe", WS_POPUP, CRect(0, 0, 1, 1), nullptr, 0);
    std::atomic<bool> stop {false};
    std::atomic<long> sent {0};
    const HWND viewWnd = view->GetSafeHwnd();
    std::thread link([&] {
        std::mt19937 pick(3);
        auto next = Clock::now();
        while (!stop) {
            for (int k = 0; k < 10 && !stop; ++k) {
                CCarInfo* car = cars[pick() % cars.size()].get();
                {
                    CCarTableLock lock(frame->m_SocketManager);
                    car->m_nSpeed = static_cast<std::int16_t>(pick() % 90);
                    car->m_nDoor1 = 0;
                }
                SendMessage(viewWnd, WM_CAR_DATA_UPDATE, reinterpret_cast<WPARAM>(car), 0);
                ++sent;
            }
            next += std::chrono::milliseconds(1);
            std::this_thread::sleep_until(next);
        }
    });
    const HWND probeWnd = probe.GetSafeHwnd();
    std::thread prober([&] {
        while (!stop) {
            PostMessage(probeWnd, WM_APP + 1, static_cast<WPARAM>(Clock::now().time_since_epoch().count()), 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    const auto liveStart = Clock::now();
    Pump(3000);
    stop = true;
    Pump(50);
    link.join();
    prober.join();
    const double liveSeconds = Ms(Clock::now() - liveStart) / 1000;

    std::printf("vehicles                               %d\n", vehicles);
    std::printf("open and fill the state list            %.0f ms\n", openMs);
    std::printf("full repaint of the visible rows        median %.2f ms, best %.2f ms, worst %.2f ms\n",
                paints[paints.size() / 2], paints.front(), paints.back());
    std::printf("  reference, the same rows as cells     median %.2f ms, best %.2f ms, worst %.2f ms\n",
                refPaints[refPaints.size() / 2], refPaints.front(), refPaints.back());
    std::printf("door-alarm ordering of every row        median %.1f ms, worst %.1f ms\n", sorts[sorts.size() / 2],
                sorts.back());
    std::printf("  reference, the door texts alone       median %.1f ms\n", doorTexts[doorTexts.size() / 2]);
    std::printf("list memory per vehicle (heap)          %.0f bytes\n", double(listBytes) / vehicles);
    std::printf("  reference, the same rows as cells     %.0f bytes (resident)\n", double(refBytes) / vehicles);
    std::printf("records sent to the view                %.0f a second\n", sent / liveSeconds);
    std::printf("longest wait of the interface thread    %.1f ms\n", probe.m_worst.load());
    probe.DestroyWindow();
    return 0;
}
