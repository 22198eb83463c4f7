// The frame's vehicle trees with 100,000 vehicles in 2,000 classes, filled from the
// link's class and vehicle records (the real link, fed from a worker as its parse
// thread feeds it) in a real frame without a server: the whole fill in batches and,
// for comparison, one vehicle at a time; one state change re-labelled in both
// trees (as four calls and as the link's one message); and the plate search. Beside each, a reference of the same run: the
// platform tree filled with the same items directly, and the bare scan of the
// plates that the search starts with.
// Run: build/bench/monitor_trees_bench [vehicles] [classes] [skip-one-by-one]
#include "BenchFrame.h"
#include "CarClassTree.h"
#include "CarInfo.h"
#include "CarStateTree.h"
#include "ClientMessages.h"
#include "Messages.h"
#include "SimFleet.h"
#include "TreeCtrl.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <list>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Processor time of the whole process so far, in ms: on a shared, loaded machine
// it varies less than the wall clock.
double CpuMs() {
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

// Runs the work on a worker while the interface thread serves its messages (with
// TREES_ON_UI set, on the interface thread itself: the frame's own share). A long
// run lets the interface thread sleep between its turns, as its event loop would,
// instead of spinning beside the worker.
double OnWorker(const std::function<void()>& work, bool longRun = false) {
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
        if (longRun) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        else std::this_thread::yield();
    }
    worker.join();
    PumpWaitingMessages();
    return Ms(Clock::now() - start);
}

std::string Label(const std::string& plate, const std::string& state) { return plate + "(" + state + ")"; }

}  // namespace

int main(int argc, char** argv) {
    const int vehicles = CountArgument(argc, argv, 1, 100000);
    const int classes = CountArgument(argc, argv, 2, 2000);
    const int companies = std::max(1, classes / 20);
    BenchFrame bench("monitor_trees_bench");
    if (!bench.HasFolder()) return 1;
    CMainFrame* frame = bench.MakeFrame([&bench] { bench.app.m_strCount = "1"; });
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
    // The link's records: the classes, then every vehicle's list record.
    CSimFleet sim(1, 3);
    std::vector<std::string> classRecords, carRecords;
    for (const Class& k : all) classRecords.push_back("^" + sim.ClassRecord({k.id, k.parent, k.name}));
    for (int i = 0; i < vehicles; ++i) {
        SimVehicle v = sim.Vehicles().front();
        char id[16], plate[16];
        std::snprintf(id, sizeof id, "%08d", 10000001 + i);
        std::snprintf(plate, sizeof plate, "沪A%05d", i);
        const Class& team = *teams[static_cast<size_t>(i) % teams.size()];
        v.id = id;
        v.plate = plate;
        v.classId = team.id;
        v.className = team.name;
        v.company = "公司" + team.parent.substr(1);
        v.outletFlag = 0;
        // Five of the simulator's states, spread over the fleet.
        v.neverOnline = false;
        v.offlineTicks = v.unlocatedTicks = v.powerCutTicks = 0;
        v.speed = 0;
        v.parkedTicks = 0;
        switch (i % 5) {
        case 0: v.speed = 30; break;
        case 1: break;
        case 2: v.parkedTicks = 10; break;
        case 3: v.offlineTicks = 5; break;
        default: v.unlocatedTicks = 5; break;
        }
        carRecords.push_back("P" + sim.ListRecord(v));
    }
    auto feed = [&link](const std::string& record) {
        link.DispatchRecord(reinterpret_cast<const BYTE*>(record.data()), static_cast<int>(record.size()));
    };
    const std::string listEnd(1, '\x14');
    double lastFeedMs = 0;  // until the worker had handed over its last record
    double classesMs = 0;   // until the class records were through
    double lastCpuMs = 0;   // processor time of the fill (both threads; the waiting loop sleeps)
    // One fill: the records from a worker, until both trees hold every vehicle.
    auto fillFromLink = [&](int batchSize) {
        link.SetTreeBatchSize(batchSize);
        link.SetParsing(TRUE);
        const auto start = Clock::now();
        const double cpuStart = CpuMs();
        OnWorker([&] {
            for (const std::string& r : classRecords) feed(r);
            classesMs = Ms(Clock::now() - start);
            for (const std::string& r : carRecords) feed(r);
            feed(listEnd);
        }, true);
        lastFeedMs = Ms(Clock::now() - start);
        for (int n = 0; n < 60000 && (frame->m_nTreeCarCount < vehicles || link.GetUiQueue().GetQueued()); ++n) {
            PumpWaitingMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        lastCpuMs = CpuMs() - cpuStart;
        return Ms(Clock::now() - start);
    };
    auto emptyAll = [&] {
        frame->ClearTrees();
        frame->m_nTreeCarCount = 0;
        frame->m_wndStatusBar.ResetStateCounts();
        link.ClearCarData();
        PumpWaitingMessages();
    };
    const bool oneByOne = CountArgument(argc, argv, 3, 0, 0) == 0;
    double single = 0;
    int singleFiled = 0;
    if (oneByOne) {
        single = fillFromLink(0);
        singleFiled = frame->m_nTreeCarCount;
        emptyAll();
    }
    const double singleCpu = lastCpuMs;
    const double fill = fillFromLink(1000);
    const double feedMs = lastFeedMs, classMs = classesMs, fillCpu = lastCpuMs;
    std::vector<CarPtr> cars;
    {
        CCarTableLock lock(link);
        for (const std::string& id : link.m_arrCarID) cars.push_back(link.m_mapCarList.at(id));
    }
    // The two shares of the fill: the link alone (the same records into a table of
    // a link without windows) and the frame alone (the same vehicles as batches
    // handed straight to the frame on the interface thread).
    double linkAlone = 0, frameAlone = 0;
    {
        CSocketManager bare(0, 4096);
        bare.SetParsing(TRUE);
        const double start = CpuMs();
        for (const std::string& r : classRecords)
            bare.DispatchRecord(reinterpret_cast<const BYTE*>(r.data()), static_cast<int>(r.size()));
        for (const std::string& r : carRecords)
            bare.DispatchRecord(reinterpret_cast<const BYTE*>(r.data()), static_cast<int>(r.size()));
        linkAlone = CpuMs() - start;
    }
    {
        std::vector<TreeCarBatch> batches;
        for (size_t i = 0; i < cars.size(); ++i) {
            if (i % 1000 == 0) batches.emplace_back();
            const CCarInfo& car = *cars[i];
            TreeCarFiling& f = batches.back().emplace_back();
            f.label = Label(car.m_strPlate, car.m_strStateText);
            f.classKey = car.m_strClassKey;
            f.plate = car.m_strPlate;
            f.state = car.m_strStateText;
            f.path = std::list<std::string>(car.m_listClass.begin(), car.m_listClass.end());
            f.path.push_front(car.m_strStateText);
        }
        frame->ClearTrees();
        frame->m_nTreeCarCount = 0;
        frame->m_wndStatusBar.ResetStateCounts();
        for (const Class& k : all) {
            for (UINT m : {WM_ADD_CLASS_NODE, WM_ADD_STATE_CLASS_NODE, WM_ADD_CHECK_CLASS_NODE})
                ::SendMessage(wnd, m, reinterpret_cast<WPARAM>(&k.id), reinterpret_cast<LPARAM>(&k.parent));
        }
        const double start = CpuMs();
        for (const TreeCarBatch& b : batches) ::SendMessage(wnd, WM_TREE_ADD_CARS, 0, reinterpret_cast<LPARAM>(&b));
        frameAlone = CpuMs() - start;
        PumpWaitingMessages();
    }
    // Reference: the same items put straight into a platform tree.
    CTreeCtrl plain;
    plain.Create(WS_CHILD, CRect(0, 0, 200, 400), frame, 1);
    const auto plainStart = Clock::now();
    const double plainCpuStart = CpuMs();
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
    const double plainFill = Ms(Clock::now() - plainStart), plainCpu = CpuMs() - plainCpuStart;
    std::printf("fill of %d vehicles in %zu classes, both trees, from the link's records on a worker, in batches of "
                "1000: %.0f ms, %.0f ms of processor time (%d filed)\n",
                vehicles, all.size(), fill, fillCpu, frame->m_nTreeCarCount);
    std::printf("  the classes were in after %.0f ms; the worker handed over its last record after %.0f ms\n", classMs,
                feedMs);
    std::printf("  processor time of the two shares: the link alone (same records, no windows) %.0f ms; the frame "
                "alone (same vehicles as batches) %.0f ms\n",
                linkAlone, frameAlone);
    if (oneByOne)
        std::printf("  the same fill one vehicle at a time (three trips to the interface thread each): %.0f ms, %.0f ms "
                    "of processor time (%d filed)\n",
                    single, singleCpu, singleFiled);
    std::printf("  reference: the same class and vehicle items straight into one platform tree: %.0f ms, %.0f ms of "
                "processor time\n",
                plainFill, plainCpu);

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
    std::printf("one state change, both trees, as four calls from a worker (incl. the thread hand-overs): median %.3f "
                "ms, 99%% %.3f ms\n",
                changes[changes.size() / 2], changes[changes.size() * 99 / 100]);
    // As the link hands it over now: one queued message, handled on the interface thread.
    changes.clear();
    for (int n = 0; n < 1000; ++n) {
        const CarPtr& car = cars[static_cast<size_t>(n * 89) % cars.size()];
        TreeCarChange change;
        change.oldState = car->m_strStateText;
        change.state = change.oldState == "离线" ? "行驶" : "离线";
        change.label = Label(car->m_strPlate, change.state);
        change.oldLabel = Label(car->m_strPlate, change.oldState);
        change.classKey = car->m_strClassKey;
        change.plate = car->m_strPlate;
        change.oldPath = std::list<std::string>(car->m_listClass.begin(), car->m_listClass.end());
        change.path = change.oldPath;
        change.oldPath.push_front(change.oldState);
        change.path.push_front(change.state);
        const auto start = Clock::now();
        ::SendMessage(wnd, WM_TREE_CHANGE_CAR, 0, reinterpret_cast<LPARAM>(&change));
        changes.push_back(Ms(Clock::now() - start));
        car->m_strStateText = change.state;
    }
    std::sort(changes.begin(), changes.end());
    std::printf("one state change, both trees, as the link's one queued message (its handling on the interface "
                "thread): median %.3f ms, 99%% %.3f ms\n",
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
    return 0;
}
