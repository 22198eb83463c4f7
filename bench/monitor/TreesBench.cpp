// The frame's vehicle trees with 100,000 vehicles in 2,000 classes, filled as the
// link fills them (from a worker, with the same sent messages and calls), in a real
// frame without a server: the whole fill, one state change re-labelled in both
// trees, and the plate search. Beside each, a reference of the same run: the
// platform tree filled with the same items directly, and the bare scan of the
// plates that the search starts with.
// Run: build/bench/monitor_trees_bench [vehicles] [classes]
#include "CarClassTree.h"
#include "CarInfo.h"
#include "CarStateTree.h"
#include "ClientMessages.h"
#include "DocManager.h"
#include "MainFrame.h"
#include "Messages.h"
#include "MonitorViews.h"
#include "OrvekApp.h"
#include "ResourceData.h"
#include "TreeCtrl.h"
#include "WinApp.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <list>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Runs the work on a worker while the interface thread serves its messages (with
// TREES_ON_UI set, on the interface thread itself: the frame's own share).
double OnWorker(const std::function<void()>& work) {
    std::atomic<bool> done{false};
    const auto start = Clock::now();
    if (getenv("TREES_ON_UI")) {
        work();
        PumpWaitingMessages();
        return Ms(Clock::now() - start);
    }
    std::thread worker([&] {
        work();
        done = true;
    });
    while (!done) {
        PumpWaitingMessages();
        std::this_thread::yield();
    }
    worker.join();
    PumpWaitingMessages();
    return Ms(Clock::now() - start);
}

std::string Label(const std::string& plate, const std::string& state) { return plate + "(" + state + ")"; }

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const int vehicles = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int classes = argc > 2 ? std::atoi(argv[2]) : 2000;
    const int companies = std::max(1, classes / 20);
    RegisterMonitorViews();
    COrvekApp app;
    char arg0[] = "monitor_trees_bench";
    char* args[] = {arg0, nullptr};
    AfxWinInit(1, args);
    CResourceData::Get().LoadFile(ORVEK_RESOURCES_DIR "/rc/orvek.rc");
    AfxSetMessageBoxHook([](const std::string&, const std::string&, UINT) { return IDOK; });
    char folder[] = "/tmp/trees-bench-XXXXXX";
    if (!mkdtemp(folder)) return 1;
    app.m_strAppPath = folder;
    std::fclose(std::fopen((app.m_strAppPath + "/mapabc_60.zip").c_str(), "w"));
    app.m_strFunctionType = "MAIN";
    app.InitVersion();
    app.m_strCount = "1";
    app.SetUpdateListFetcher([](const std::string&) { return std::string(); });
    app.SetRegeoFetcher([](const std::string&) { return std::string(); });
    app.RegisterDocTemplates();
    auto* frame = new CMainFrame;
    frame->LoadFrame(129, WS_OVERLAPPEDWINDOW);
    app.m_pMainWnd = frame;
    if (!getenv("TREES_HIDDEN")) frame->ShowWindow(SW_SHOW);
    PumpWaitingMessages();
    CSocketManager& link = frame->m_SocketManager;
    const HWND wnd = frame->m_hWnd;

    // The classes: companies with twenty teams each, as the link's class records.
    struct Class {
        std::string id, parent, name;
    };
    std::vector<Class> all;
    for (int c = 0; c < companies; ++c) {
        all.push_back({"C" + std::to_string(c), "0", "公司" + std::to_string(c)});
        for (int t = 0; t < 19 && static_cast<int>(all.size()) < classes; ++t)
            all.push_back({"C" + std::to_string(c) + "T" + std::to_string(t), "C" + std::to_string(c), "车队" + std::to_string(t)});
    }
    std::vector<const Class*> teams;
    for (const Class& k : all)
        if (k.parent != "0") teams.push_back(&k);
    // The vehicles, in the table as the link keeps them.
    static const char* const kStates[] = {"行驶", "停车", "熄火", "离线", "未定位"};
    std::vector<CarPtr> cars;
    {
        CCarTableLock lock(link);
        for (const Class& k : all) link.m_mapClassName[k.id] = k.name;
        for (int i = 0; i < vehicles; ++i) {
            auto car = std::make_shared<CCarInfo>();
            char id[16], plate[16];
            std::snprintf(id, sizeof id, "%08d", 10000001 + i);
            std::snprintf(plate, sizeof plate, "沪A%05d", i);
            const Class& team = *teams[static_cast<size_t>(i) % teams.size()];
            car->m_strCarID = id;
            car->m_strPlate = plate;
            car->m_strStateText = kStates[i % 5];
            car->m_strClassKey = team.id;
            car->m_listClass = {team.name, "公司" + team.parent.substr(1)};
            link.m_mapCarList[id] = car;
            link.m_mapPlateToId[plate] = id;
            link.m_arrCarID.push_back(id);
            cars.push_back(car);
        }
    }

    // The fill, as the link's parse thread does it.
    const double fill = OnWorker([&] {
        for (const Class& k : all) {
            for (UINT m : {WM_ADD_CLASS_NODE, WM_ADD_STATE_CLASS_NODE, WM_ADD_CHECK_CLASS_NODE})
                ::SendMessage(wnd, m, reinterpret_cast<WPARAM>(&k.id), reinterpret_cast<LPARAM>(&k.parent));
        }
        for (const CarPtr& car : cars) {
            void* item = frame->InsertCarInStateTree(Label(car->m_strPlate, car->m_strStateText), car->m_strClassKey);
            link.m_strTreeCar = car->m_strPlate;
            link.m_strTreeState = car->m_strStateText;
            link.m_listTreePath = std::list<std::string>(car->m_listClass.begin(), car->m_listClass.end());
            link.m_listTreePath.push_front(car->m_strStateText);
            ::SendMessage(wnd, WM_STATETREE_SETCAR, 0, 0);
            frame->SetTreeItemMark(item, 0);
        }
    });
    // Reference: the same items put straight into a platform tree.
    CTreeCtrl plain;
    plain.Create(WS_CHILD, CRect(0, 0, 200, 400), frame, 1);
    const auto plainStart = Clock::now();
    {
        std::vector<HTREEITEM> teamItems;
        HTREEITEM company = nullptr;
        for (const Class& k : all) {
            if (k.parent == "0") company = plain.InsertItem((k.name + "(0/0)").c_str());
            else teamItems.push_back(plain.InsertItem((k.name + "(0/0)").c_str(), company));
        }
        for (size_t i = 0; i < cars.size(); ++i)
            plain.InsertItem(Label(cars[i]->m_strPlate, cars[i]->m_strStateText).c_str(), teamItems[i % teamItems.size()]);
    }
    const double plainFill = Ms(Clock::now() - plainStart);
    std::printf("fill of %d vehicles in %zu classes, both trees, from a worker: %.0f ms (%d filed)\n", vehicles,
                all.size(), fill, frame->m_nTreeCarCount);
    std::printf("  reference: the same class and vehicle items straight into one platform tree: %.0f ms\n", plainFill);

    // State changes, as the link makes them for a position record.
    std::vector<double> changes;
    for (int n = 0; n < 1000; ++n) {
        const CarPtr& car = cars[static_cast<size_t>(n * 97) % cars.size()];
        const std::string old = car->m_strStateText;
        const std::string now = old == "离线" ? "行驶" : "离线";
        changes.push_back(OnWorker([&] {
            void* item = frame->UpdateCarInStateTree(Label(car->m_strPlate, now), car->m_strClassKey, Label(car->m_strPlate, old));
            link.m_strTreeCar = car->m_strPlate;
            link.m_listTreePath = std::list<std::string>(car->m_listClass.begin(), car->m_listClass.end());
            link.m_listTreePath.push_front(old);
            ::SendMessage(wnd, WM_STATETREE_RESETCAR, 0, 0);
            link.m_listTreePath.front() = now;
            link.m_strTreeState = now;
            ::SendMessage(wnd, WM_STATETREE_SETCAR, 0, 0);
            frame->SetTreeItemMark(item, 0);
        }));
        car->m_strStateText = now;
    }
    std::sort(changes.begin(), changes.end());
    std::printf("one state change, both trees, from a worker (incl. the thread hand-over): median %.3f ms, 99%% %.3f ms\n",
                changes[changes.size() / 2], changes[changes.size() * 99 / 100]);

    // The plate search in the classification tree.
    CCarClassTree& tree = *frame->GetClassTree();
    for (const char* text : {"沪A12345", "沪A1234", "沪A123"}) {
        const auto start = Clock::now();
        tree.FindCar(text);
        const double ms = Ms(Clock::now() - start);
        std::printf("search \"%s\": %d found in %.1f ms\n", text, tree.GetFoundCount(), ms);
    }
    const auto scanStart = Clock::now();
    int hits = 0;
    {
        CCarTableLock lock(link);
        for (const auto& [plate, id] : link.m_mapPlateToId) hits += plate.find("沪A12345") != std::string::npos;
    }
    std::printf("  reference: the bare scan of the plate map for one plate: %.1f ms (%d)\n", Ms(Clock::now() - scanStart), hits);
    app.m_pMainWnd = nullptr;
    frame->DestroyWindow();
    AfxGetDocManager()->RemoveAll();
    return 0;
}
