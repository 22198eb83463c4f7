// The frame's vehicle trees: the simulator's classes and vehicles through the real
// link fill the classification and state trees with the right counts, keep them
// right across state changes and a reconnect; the counting rules as tables; key
// monitoring; the search of the find dialog.
#include "CarClassTree.h"
#include "CarInfo.h"
#include "CarStateTree.h"
#include "ClientMessages.h"
#include "DockTreePageBar.h"
#include "AreaData.h"
#include "FrameWithSim.h"
#include "GisLayerData.h"
#include "MainStatusBar.h"
#include "TreeTestSupport.h"
#include "qt/WndPrivate.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QImage>
#include <QPixmap>
#include <QScrollBar>

#include <chrono>
#include <list>
#include <map>
#include <random>
#include <set>
#include <vector>

namespace {

std::vector<HTREEITEM> Children(CTreeCtrl& tree, HTREEITEM parent) {
    std::vector<HTREEITEM> items;
    for (HTREEITEM h = tree.GetChildItem(parent); h; h = tree.GetNextSiblingItem(h)) items.push_back(h);
    return items;
}

// Every leaf under the item (the item itself when it has none).
void Leaves(CTreeCtrl& tree, HTREEITEM item, std::vector<HTREEITEM>& out) {
    if (!tree.ItemHasChildren(item)) {
        out.push_back(item);
        return;
    }
    for (HTREEITEM c : Children(tree, item)) Leaves(tree, c, out);
}

std::vector<HTREEITEM> AllItems(CTreeCtrl& tree) { return AllTreeItems(tree); }

// Counts the paints of a tree's rows.
class CRowPaints : public QObject {
public:
    explicit CRowPaints(CTreeCtrl& tree) {
        if (auto* view = qobject_cast<QAbstractScrollArea*>(WidgetOf(&tree))) view->viewport()->installEventFilter(this);
    }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++count;
        return false;
    }
};

// The text colour an item was given, -1 for none.
long ColourOf(const CCarClassTree& tree, HTREEITEM h) {
    const COLORREF* colour = tree.FindItemColor(h);
    return colour ? static_cast<long>(*colour) : -1;
}

class FrameTrees : public FrameWithSim {
protected:
    void BeforeFrame() override { m_app->m_strCount = "1"; }

    struct Car {
        const char* plate;
        const char* state;
        const char* classKey;
        int mark;
    };

    // The link's hand-over path of a vehicle: its state, then its classes upwards.
    // Class "T2" hangs under a top class that is no state-tree root.
    static std::list<std::string> Handed(const Car& car) {
        const std::string key = car.classKey;
        if (key == "T2") return {car.state, "别的车队", "没有的公司"};
        return {car.state, key == "T3" ? "二队" : "测试车队", "测试公司"};
    }

    // Empty trees with the classes "测试公司" (T0) > "测试车队" (T1), "二队" (T3), and
    // "别的车队" (T2).
    void ResetTestTrees() {
        CSocketManager& link = m_frame->m_SocketManager;
        m_frame->ClearTrees();
        m_frame->m_nTreeCarCount = 0;
        m_frame->m_wndStatusBar.ResetStateCounts();
        {
            CCarTableLock lock(link);
            link.m_mapClassName["T0"] = "测试公司";
            link.m_mapClassName["T1"] = "测试车队";
            link.m_mapClassName["T2"] = "别的车队";
            link.m_mapClassName["T3"] = "二队";
        }
        std::string top = "T0", team = "T1", other = "T2", second = "T3", root = "0";
        for (UINT message : {WM_ADD_CLASS_NODE, WM_ADD_STATE_CLASS_NODE, WM_ADD_CHECK_CLASS_NODE}) {
            m_frame->SendMessage(message, reinterpret_cast<WPARAM>(&top), reinterpret_cast<LPARAM>(&root));
            m_frame->SendMessage(message, reinterpret_cast<WPARAM>(&team), reinterpret_cast<LPARAM>(&top));
            m_frame->SendMessage(message, reinterpret_cast<WPARAM>(&other), reinterpret_cast<LPARAM>(&root));
            m_frame->SendMessage(message, reinterpret_cast<WPARAM>(&second), reinterpret_cast<LPARAM>(&top));
        }
    }

    // A new vehicle as the link files one by itself: three calls.
    void FileOne(const Car& car) {
        CSocketManager& link = m_frame->m_SocketManager;
        const std::string label = std::string(car.plate) + "(" + car.state + ")";
        void* item = m_frame->InsertCarInStateTree(label, car.classKey);
        link.m_strTreeCar = car.plate;
        link.m_strTreeState = car.state;
        link.m_listTreePath = Handed(car);
        m_frame->SendMessage(WM_STATETREE_SETCAR);
        if (car.mark == 1) m_frame->SetTreeItemMark(item, 1);
    }

    static std::string Label(const Car& car, const std::string& state) { return std::string(car.plate) + "(" + state + ")"; }

    // A state change as the link made it one call at a time: the class tree's text,
    // the move out (a walk of the old path), the move in (a walk of the new), the mark.
    void ChangeOneByOne(const Car& car, const char* to, int mark) {
        CSocketManager& link = m_frame->m_SocketManager;
        void* item = m_frame->UpdateCarInStateTree(Label(car, to), car.classKey, Label(car, car.state));
        link.m_strTreeCar = car.plate;
        link.m_strTreeState.clear();
        link.m_listTreePath = Handed(car);
        m_frame->SendMessage(WM_STATETREE_RESETCAR);
        Car moved = car;
        moved.state = to;
        link.m_strTreeState = to;
        link.m_listTreePath = Handed(moved);
        m_frame->SendMessage(WM_STATETREE_SETCAR);
        m_frame->SetTreeItemMark(item, mark);
    }

    // The same change as the link's one message.
    void ChangeInOneMessage(const Car& car, const char* to, int mark) {
        TreeCarChange change;
        change.label = Label(car, to);
        change.oldLabel = Label(car, car.state);
        change.classKey = car.classKey;
        change.plate = car.plate;
        change.oldState = car.state;
        change.state = to;
        change.oldPath = Handed(car);
        Car moved = car;
        moved.state = to;
        change.path = Handed(moved);
        change.mark = mark;
        m_frame->SendMessage(WM_TREE_CHANGE_CAR, 0, reinterpret_cast<LPARAM>(&change));
    }

    // Both trees as depth, text and colour per item; the vehicle count; the bar's counts.
    std::vector<std::string> Snapshot() {
        std::vector<std::string> lines;
        CCarClassTree& classes = *m_frame->GetClassTree();
        CCarStateTree& states = *m_frame->GetStateTree();
        for (CCarClassTree* tree : {&classes, static_cast<CCarClassTree*>(&states)}) {
            for (HTREEITEM h : AllItems(*tree)) {
                int depth = 0;
                for (HTREEITEM up = tree->GetParentItem(h); up; up = tree->GetParentItem(up)) ++depth;
                lines.push_back(std::to_string(depth) + " " + tree->GetItemText(h) + " " +
                                std::to_string(ColourOf(*tree, h)));
            }
            lines.push_back("--");
        }
        lines.push_back(std::to_string(m_frame->m_nTreeCarCount));
        for (const auto& [name, count] : m_frame->m_wndStatusBar.GetStateCounts())
            if (count) lines.push_back(name + std::to_string(count));
        return lines;
    }

    // The table's plate -> state, with the link quiet.
    std::map<std::string, std::string> TableStates() {
        std::map<std::string, std::string> states;
        CCarTableLock lock(m_frame->m_SocketManager);
        for (const auto& [id, car] : m_frame->m_SocketManager.m_mapCarList) states[car->m_strPlate] = car->m_strStateText;
        return states;
    }

    // Checks both trees against the table: every vehicle once in each, the class
    // counts "(online/total)" over the vehicles below, the state nodes "(n)".
    void ExpectTreesMatchTheTable() {
        const auto states = TableStates();
        CCarClassTree& classes = *m_frame->GetClassTree();
        CCarStateTree& stateTree = *m_frame->GetStateTree();
        std::map<std::string, int> seen;
        for (HTREEITEM h : AllItems(classes)) {
            const std::string text = classes.GetItemText(h);
            std::vector<HTREEITEM> leaves;
            Leaves(classes, h, leaves);
            if (!classes.ItemHasChildren(h) && states.count(CCarClassTree::StripCount(text))) {
                const std::string plate = CCarClassTree::StripCount(text);
                ++seen[plate];
                EXPECT_EQ(text, plate + "(" + states.at(plate) + ")");
                continue;
            }
            int online = 0, total = 0;
            for (HTREEITEM leaf : leaves) {
                const std::string plate = CCarClassTree::StripCount(classes.GetItemText(leaf));
                if (!states.count(plate)) continue;
                ++total;
                const std::string& state = states.at(plate);
                if (state.rfind("离", 0) != 0 && state.rfind("未", 0) != 0) ++online;
            }
            EXPECT_EQ(text, CCarClassTree::StripCount(text) + "(" + std::to_string(online) + "/" +
                                std::to_string(total) + ")");
        }
        EXPECT_EQ(seen.size(), states.size());
        for (const auto& [plate, n] : seen) EXPECT_EQ(n, 1) << plate;
        // State nodes: "state(n)" with n vehicles, each in that state.
        int filed = 0;
        std::map<std::string, int> perState;
        for (HTREEITEM h : AllItems(stateTree)) {
            if (stateTree.ItemDepth(h) != 3) continue;
            const std::string text = stateTree.GetItemText(h);
            const std::string name = CCarClassTree::StripCount(text);
            const auto cars = Children(stateTree, h);
            EXPECT_EQ(text, name + "(" + std::to_string(cars.size()) + ")");
            for (HTREEITEM car : cars) EXPECT_EQ(states.at(CCarClassTree::StripCount(stateTree.GetItemText(car))), name);
            filed += static_cast<int>(cars.size());
            perState[name] += static_cast<int>(cars.size());
        }
        EXPECT_EQ(filed, static_cast<int>(states.size()));
        EXPECT_EQ(m_frame->m_nTreeCarCount, static_cast<int>(states.size()));
        // The status bar counts what the state tree holds.
        std::map<std::string, int> bar, expected;
        for (const auto& [name, count] : m_frame->m_wndStatusBar.GetStateCounts())
            if (count) bar[name] = count;
        for (const auto& [state, count] : perState) {
            for (int i = 0; i < CVehicleStateTable::kStateCount; ++i) {
                const std::string known = m_frame->m_stateTable.GetStateName(i);
                if (!known.empty() && state.find(known) != std::string::npos) {
                    expected[known] += count;
                    break;
                }
            }
        }
        EXPECT_EQ(bar, expected);
    }
};

TEST_F(FrameTrees, TheSimulatorsFleetFillsBothTreesWithTheRightCountsAndAReconnectKeepsThem) {
    ASSERT_NE(m_frame->GetClassTree(), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return m_frame->m_nTreeCarCount == 24; }, 5000));
    // Let states change for a while, then quiet the simulator and compare.
    PumpFor(1500);
    Quieten();
    ExpectTreesMatchTheTable();
    EXPECT_EQ(m_frame->GetPaneText(3), "24");
    // A reconnect empties the trees and files everything again, once.
    m_sim->SetSilent(false);
    m_frame->SendMessage(WM_COMMAND, ID_CONNECT);
    ASSERT_TRUE(PumpUntil([&] { return m_frame->m_SocketManager.GetCarCount() == 24 && g_bCarListReady; }, 8000));
    ASSERT_TRUE(PumpUntil([&] { return m_frame->m_nTreeCarCount == 24; }, 5000));
    PumpFor(600);
    Quieten();
    ExpectTreesMatchTheTable();
}

TEST_F(FrameTrees, CountsFollowTheStatesAsTables) {
    Quieten();
    CSocketManager& link = m_frame->m_SocketManager;
    {
        CCarTableLock lock(link);
        link.m_mapClassName["T0"] = "测试公司";
        link.m_mapClassName["T1"] = "测试车队";
    }
    std::string top = "T0", team = "T1", root = "0";
    for (UINT message : {WM_ADD_CLASS_NODE, WM_ADD_STATE_CLASS_NODE, WM_ADD_CHECK_CLASS_NODE}) {
        m_frame->SendMessage(message, reinterpret_cast<WPARAM>(&top), reinterpret_cast<LPARAM>(&root));
        m_frame->SendMessage(message, reinterpret_cast<WPARAM>(&team), reinterpret_cast<LPARAM>(&top));
    }
    CCarClassTree& classes = *m_frame->GetClassTree();
    HTREEITEM teamItem = m_frame->m_mapClassItems.at("T1");
    HTREEITEM topItem = m_frame->m_mapClassItems.at("T0");
    EXPECT_EQ(classes.GetItemText(teamItem), "测试车队(0/0)");
    // A vehicle filed and moved between states: the class and its ancestor follow.
    struct Step {
        const char* plate;
        const char* from;  // null: a new vehicle
        const char* to;
        const char* counts;
    };
    const Step steps[] = {
        {"测A1", nullptr, "行驶", "(1/1)"},
        {"测A2", nullptr, "离线", "(1/2)"},
        {"测A2", "离线", "行驶", "(2/2)"},
        {"测A2", "行驶", "停车", "(2/2)"},   // online to online: no change
        {"测A1", "行驶", "未定位", "(1/2)"},
        {"测A1", "未定位", "离线", "(1/2)"},  // offline to offline: no change
    };
    auto label = [](const char* plate, const char* state) { return std::string(plate) + "(" + state + ")"; };
    for (const Step& s : steps) {
        if (!s.from) ASSERT_NE(m_frame->InsertCarInStateTree(label(s.plate, s.to), "T1"), nullptr);
        else ASSERT_NE(m_frame->UpdateCarInStateTree(label(s.plate, s.to), "T1", label(s.plate, s.from)), nullptr);
        EXPECT_EQ(classes.GetItemText(teamItem), std::string("测试车队") + s.counts) << s.plate << s.to;
        EXPECT_EQ(classes.GetItemText(topItem), std::string("测试公司") + s.counts) << s.plate << s.to;
    }
    EXPECT_EQ(m_frame->InsertCarInStateTree("测B1", "NOCLASS"), nullptr);  // no node: not filed, not counted
    EXPECT_EQ(m_frame->UpdateCarInStateTree("测Z(行驶)", "T1", "测Z(离线)"), nullptr);

    // The state tree: "A(2)" -> "A(1)" -> gone; a new state node per state.
    CCarStateTree& states = *m_frame->GetStateTree();
    auto file = [&](const char* plate, const char* state) {
        link.m_strTreeCar = plate;
        link.m_strTreeState = state;
        link.m_listTreePath = {state, "测试车队", "测试公司"};
        m_frame->SendMessage(WM_STATETREE_SETCAR);
    };
    auto remove = [&](const char* plate, const char* state) {
        link.m_strTreeCar = plate;
        link.m_strTreeState.clear();
        link.m_listTreePath = {state, "测试车队", "测试公司"};
        m_frame->SendMessage(WM_STATETREE_RESETCAR);
    };
    HTREEITEM stateTeam = m_frame->m_mapStateClassItems.at("T1");
    auto stateNodes = [&] {
        std::vector<std::string> texts;
        for (HTREEITEM h : Children(states, stateTeam)) texts.push_back(states.GetItemText(h));
        return texts;
    };
    file("测A1", "行驶");
    file("测A2", "行驶");
    EXPECT_EQ(stateNodes(), std::vector<std::string>{"行驶(2)"});
    remove("测A2", "行驶");
    file("测A2", "停车");
    EXPECT_EQ(stateNodes(), (std::vector<std::string>{"行驶(1)", "停车(1)"}));
    remove("测A1", "行驶");
    EXPECT_EQ(stateNodes(), std::vector<std::string>{"停车(1)"});
    // A key-monitored plate reads "(**)" at every filing.
    m_app->m_arrMonitorList.push_back("测A2");
    remove("测A2", "停车");
    file("测A2", "行驶");
    const auto cars = Children(states, Children(states, stateTeam).front());
    ASSERT_EQ(cars.size(), 1u);
    EXPECT_EQ(states.GetItemText(cars[0]), "测A2(**)");
    // A top class that is not a state-tree root files nothing.
    link.m_strTreeCar = "测C1";
    link.m_listTreePath = {"行驶", "测试车队", "没有的公司"};
    m_frame->SendMessage(WM_STATETREE_SETCAR);
    EXPECT_EQ(states.FindVehicleItem(nullptr, "测C1"), nullptr);
}

TEST_F(FrameTrees, ABatchOfNewVehiclesFilesAsTheVehiclesOneByOneDo) {
    // The same vehicles filed one at a time (as the link did, three calls each) and
    // as one batch must leave both trees, their colours and the counts alike.
    Quieten();
    CCarClassTree& classes = *m_frame->GetClassTree();
    CCarStateTree& states = *m_frame->GetStateTree();
    // One vehicle filed before; then a batch with a key vehicle, one of the monitor
    // list, one of an unknown class and one whose top class is no state-tree root.
    const Car before = {"测A0", "行驶", "T1", 0};
    const Car batch[] = {
        {"测A1", "行驶", "T1", 0}, {"测A2", "离线", "T1", 0},     {"测A3", "行驶", "T1", 1},
        {"测A4", "未定位", "T1", 0}, {"测B1", "行驶", "NOCLASS", 0}, {"测A5", "停车", "T2", 0},
    };
    m_app->m_arrMonitorList = {"测A4"};
    ResetTestTrees();
    FileOne(before);
    for (const Car& car : batch) FileOne(car);
    const auto oneByOne = Snapshot();

    ResetTestTrees();
    FileOne(before);
    TreeCarBatch cars;
    for (const Car& car : batch) {
        TreeCarFiling& filing = cars.emplace_back();
        filing.label = std::string(car.plate) + "(" + car.state + ")";
        filing.classKey = car.classKey;
        filing.plate = car.plate;
        filing.state = car.state;
        filing.path = Handed(car);
        filing.mark = car.mark;
    }
    m_frame->SendMessage(WM_TREE_ADD_CARS, 0, reinterpret_cast<LPARAM>(&cars));
    EXPECT_EQ(Snapshot(), oneByOne);

    // And what that is: counts over the known class, the state nodes, the marks.
    HTREEITEM team = m_frame->m_mapClassItems.at("T1");
    EXPECT_EQ(classes.GetItemText(team), "测试车队(3/5)");
    EXPECT_EQ(classes.GetItemText(m_frame->m_mapClassItems.at("T0")), "测试公司(3/5)");
    EXPECT_EQ(classes.GetItemText(m_frame->m_mapClassItems.at("T2")), "别的车队(1/1)");
    EXPECT_EQ(m_frame->m_nTreeCarCount, 6);
    std::vector<std::string> stateNodes;
    for (HTREEITEM h : Children(states, m_frame->m_mapStateClassItems.at("T1"))) stateNodes.push_back(states.GetItemText(h));
    EXPECT_EQ(stateNodes, (std::vector<std::string>{"行驶(4)", "离线(1)", "未定位(1)"}));  // the state tree files by path
    EXPECT_EQ(states.GetItemText(states.FindVehicleItem(nullptr, "测A4")), "测A4(**)");
    EXPECT_EQ(states.FindVehicleItem(nullptr, "测A5"), nullptr);
    EXPECT_EQ(ColourOf(classes, classes.FindVehicleItem(nullptr, "测A3")), long(CCarClassTree::kKeyMonitorColor));
    EXPECT_EQ(ColourOf(states, states.FindVehicleItem(nullptr, "测A3")), long(CCarClassTree::kKeyMonitorColor));
    m_app->m_arrMonitorList.clear();
}

TEST_F(FrameTrees, AStateChangeInOneMessageMovesTheVehicleAsTheOneByOneCallsDo) {
    // The link's state change as one queued message must leave the trees as its
    // four calls did (class text, the move out, the move in, the mark), also for a
    // plate that two classes share and for the last vehicle of a state node.
    Quieten();
    const Car cars[] = {
        {"测A1", "行驶", "T1", 0}, {"测A2", "行驶", "T1", 0}, {"测A3", "离线", "T1", 0},
        {"测D1", "行驶", "T1", 0}, {"测D1", "停车", "T3", 0},  // the same plate in two classes
    };
    struct Change {
        Car car;
        const char* to;
        int mark;
    };
    const Change changes[] = {
        {cars[0], "离线", 0},  // online to offline; its state node keeps one
        {cars[2], "停车", 1},  // offline to online, marked; its state node goes
        {cars[1], "停车", 0},  // into a node that exists
        {cars[4], "行驶", 0},  // the shared plate of the other class, filed last
        {cars[3], "离线", 0},  // the shared plate whose item the index no longer holds
    };
    auto label = [](const char* plate, const std::string& state) { return std::string(plate) + "(" + state + ")"; };
    auto fill = [&] {
        ResetTestTrees();
        for (const Car& car : cars) FileOne(car);
    };
    fill();
    for (const Change& c : changes) ChangeOneByOne(c.car, c.to, c.mark);
    const auto oneByOne = Snapshot();

    fill();
    for (const Change& c : changes) ChangeInOneMessage(c.car, c.to, c.mark);
    EXPECT_EQ(Snapshot(), oneByOne);
    // What that is: every vehicle once under its new state, the emptied node gone.
    CCarStateTree& states = *m_frame->GetStateTree();
    std::vector<std::string> team, other;
    for (HTREEITEM h : Children(states, m_frame->m_mapStateClassItems.at("T1"))) {
        std::string line = states.GetItemText(h) + ":";
        for (HTREEITEM car : Children(states, h)) line += " " + states.GetItemText(car);
        team.push_back(line);
    }
    EXPECT_EQ(team, (std::vector<std::string>{"离线(2): 测A1 测D1", "停车(2): 测A3 测A2"}));
    EXPECT_EQ(m_frame->GetClassTree()->GetItemText(m_frame->m_mapClassItems.at("T1")), "测试车队(2/4)");
    EXPECT_EQ(m_frame->GetClassTree()->GetItemText(m_frame->m_mapClassItems.at("T3")), "二队(1/1)");
    EXPECT_EQ(m_frame->GetClassTree()->GetItemText(m_frame->m_mapClassItems.at("T0")), "测试公司(3/5)");

    // Every move makes a new item in the state tree: the colour of the item it
    // leaves goes with that item (the marked vehicle moves once more), so the
    // colours kept never outnumber the items however long the link runs.
    TreeCarChange again;
    again.label = label("测A3", "行驶");
    again.oldLabel = label("测A3", "停车");
    again.classKey = "T1";
    again.plate = "测A3";
    again.oldState = "停车";
    again.state = "行驶";
    again.oldPath = Handed({"测A3", "停车", "T1", 1});
    again.path = Handed({"测A3", "行驶", "T1", 1});
    again.mark = 1;
    m_frame->SendMessage(WM_TREE_CHANGE_CAR, 0, reinterpret_cast<LPARAM>(&again));
    EXPECT_EQ(ColourOf(states, states.FindVehicleItem(nullptr, "测A3")), long(CCarClassTree::kKeyMonitorColor));
    for (CCarClassTree* tree : {m_frame->GetClassTree(), static_cast<CCarClassTree*>(&states)}) {
        const std::vector<HTREEITEM> items = AllItems(*tree);
        const std::set<HTREEITEM> live(items.begin(), items.end());
        tree->ForEachItemColor([&live](HTREEITEM h, COLORREF colour) { EXPECT_TRUE(live.count(h)) << "colour " << colour; });
    }
}

TEST_F(FrameTrees, AStreamOfStateChangesLeavesTheTreesAsThePathWalksDo) {
    // The frame keeps the state nodes by path instead of walking to them: a long
    // random run of moves (nodes emptied and made again, marks, reconnects that
    // refill the trees) as the link's one message must leave the trees as the
    // one-by-one calls leave them, which walk every path.
    Quieten();
    const char* const stateNames[] = {"行驶", "停车", "离线", "报警"};
    const char* const classKeys[] = {"T1", "T3", "T2"};
    constexpr int kCars = 12;
    std::vector<std::string> plates;
    for (int i = 0; i < kCars; ++i) plates.push_back("测R" + std::to_string(i));
    struct Step {
        int car, to, mark;
        bool reconnect;
    };
    std::vector<Step> steps;
    std::mt19937 rng(21);
    for (int i = 0; i < 400; ++i) {
        steps.push_back({static_cast<int>(rng() % kCars), static_cast<int>(rng() % 4), static_cast<int>(rng() % 3) == 0,
                         rng() % 61 == 0});
    }
    // Both trees after every step.
    auto run = [&](bool oneMessage) {
        std::vector<std::vector<std::string>> shots;
        std::vector<int> at(kCars);
        auto car = [&](int i) { return Car{plates[i].c_str(), stateNames[at[i]], classKeys[i % 3], 0}; };
        auto refill = [&] {
            ResetTestTrees();
            for (int i = 0; i < kCars; ++i) FileOne(car(i));
        };
        for (int i = 0; i < kCars; ++i) at[i] = i % 4;
        refill();
        for (const Step& step : steps) {
            if (step.reconnect) {
                refill();
            } else {
                const int to = step.to != at[step.car] ? step.to : (step.to + 1) % 4;
                if (oneMessage) ChangeInOneMessage(car(step.car), stateNames[to], step.mark);
                else ChangeOneByOne(car(step.car), stateNames[to], step.mark);
                at[step.car] = to;
            }
            shots.push_back(Snapshot());
        }
        return shots;
    };
    const auto walked = run(false);
    const auto kept = run(true);
    ASSERT_EQ(kept.size(), walked.size());
    for (size_t i = 0; i < kept.size(); ++i) {
        if (kept[i] == walked[i]) continue;
        ADD_FAILURE() << "after step " << i;
        EXPECT_EQ(kept[i], walked[i]);
        break;
    }
    // And the state nodes count what lies under them.
    CCarStateTree& states = *m_frame->GetStateTree();
    int filed = 0;
    for (HTREEITEM h : AllItems(states)) {
        if (states.ItemDepth(h) != 3) continue;
        const std::string text = states.GetItemText(h);
        const auto cars = Children(states, h);
        EXPECT_EQ(text, CCarClassTree::StripCount(text) + "(" + std::to_string(cars.size()) + ")");
        filed += static_cast<int>(cars.size());
    }
    EXPECT_EQ(filed, kCars * 2 / 3);  // the class "T2" has no state-tree root
}

TEST_F(FrameTrees, TheStatePageShowsTheSameAsWhenItsViewFollowedEveryMoveWhileHidden) {
    // The state tree's view is not told of the moves while the first page of the tree
    // bar shows. Run twice through the same random moves, page switches, clicks and
    // scrolling of the shown page and reconnects, once with a view told of every
    // change: whenever the state page shows, it must show and answer the same.
    Quieten();
    const char* const stateNames[] = {"行驶", "停车", "离线", "报警"};
    const char* const classKeys[] = {"T1", "T3", "T1"};
    constexpr int kCars = 40;
    std::vector<std::string> plates;
    for (int i = 0; i < kCars; ++i) plates.push_back("测S" + std::to_string(i));
    enum Kind { kMove, kPage, kExpand, kSelect, kScroll, kReconnect };
    struct Step {
        Kind kind;
        int a, b;
    };
    std::vector<Step> steps;
    std::mt19937 rng(77);
    for (int i = 0; i < 300; ++i) {
        const unsigned r = rng() % 100;
        const Kind kind = r < 70 ? kMove : r < 80 ? kPage : r < 88 ? kExpand : r < 93 ? kSelect : r < 98 ? kScroll : kReconnect;
        steps.push_back({kind, static_cast<int>(rng() % 1000), static_cast<int>(rng() % 1000)});
    }
    CDockTreePageBar& bar = *m_frame->GetTreeBar();
    CCarStateTree& states = *m_frame->GetStateTree();
    auto* view = qobject_cast<QAbstractScrollArea*>(WidgetOf(&states));
    ASSERT_NE(view, nullptr);
    // What the shown page shows: the rows under a column of points, the caret, the
    // first row, the scroll bar and the pixels.
    struct Shown {
        std::vector<std::string> rows;
        QImage pixels;
        bool operator==(const Shown&) const = default;
    };
    auto look = [&] {
        PumpFor(5);
        Shown shown;
        view->clearFocus();
        // As the rows are drawn once the tree's paced redraw comes.
        const bool drawing = view->viewport()->updatesEnabled();
        view->viewport()->setUpdatesEnabled(true);
        shown.pixels = view->grab().toImage();
        view->viewport()->setUpdatesEnabled(drawing);
        CRect client;
        states.GetClientRect(&client);
        for (int y = 0; y < client.Height(); y += 5) {
            UINT flags = 0;
            const HTREEITEM h = states.HitTest(CPoint(40, y), &flags);
            shown.rows.push_back(std::to_string(y) + " " + states.GetItemText(h) + " " + std::to_string(flags));
        }
        shown.rows.push_back("caret " + states.GetItemText(states.GetSelectedItem()));
        shown.rows.push_back("first " + states.GetItemText(states.GetFirstVisibleItem()));
        shown.rows.push_back("scroll " + std::to_string(view->verticalScrollBar()->value()));
        return shown;
    };
    auto run = [&](bool follow) {
        states.SetHiddenViewFollows(follow ? TRUE : FALSE);
        bar.SetActivePage(0);
        std::vector<Shown> shots;
        std::vector<int> at(kCars);
        auto car = [&](int i) { return Car{plates[i].c_str(), stateNames[at[i]], classKeys[i % 3], 0}; };
        auto refill = [&] {
            ResetTestTrees();
            for (int i = 0; i < kCars; ++i) FileOne(car(i));
        };
        for (int i = 0; i < kCars; ++i) at[i] = i % 4;
        refill();
        bool statePage = false;
        for (const Step& step : steps) {
            switch (step.kind) {
            case kMove: {
                const int i = step.a % kCars;
                const int to = (at[i] + 1 + step.b % 3) % 4;
                ChangeInOneMessage(car(i), stateNames[to], step.b % 5 == 0);
                at[i] = to;
                break;
            }
            case kPage:
                statePage = !statePage;
                bar.SetActivePage(statePage ? 1 : 0);
                if (statePage) shots.push_back(look());
                break;
            case kExpand:
            case kSelect: {
                // What a user does on the shown page: opens a node, picks a row.
                if (!statePage) break;
                const std::vector<HTREEITEM> all = AllItems(states);
                if (all.empty()) break;
                const HTREEITEM h = all[static_cast<size_t>(step.a) % all.size()];
                if (step.kind == kExpand) states.Expand(h, step.b % 4 == 0 ? TVE_COLLAPSE : TVE_EXPAND);
                else states.SelectItem(h);
                shots.push_back(look());
                break;
            }
            case kScroll:
                if (!statePage) break;
                states.SendMessage(WM_VSCROLL, step.b % 2 ? SB_PAGEDOWN : SB_LINEUP, 0);
                shots.push_back(look());
                break;
            case kReconnect: refill(); break;
            }
        }
        bar.SetActivePage(1);
        shots.push_back(look());
        bar.SetActivePage(0);
        return shots;
    };
    const auto followed = run(true);
    const auto quiet = run(false);
    states.SetHiddenViewFollows(FALSE);
    ASSERT_EQ(quiet.size(), followed.size());
    ASSERT_GT(quiet.size(), 20u);
    for (size_t i = 0; i < quiet.size(); ++i) {
        if (quiet[i] == followed[i]) continue;
        ADD_FAILURE() << "at look " << i;
        EXPECT_EQ(quiet[i].rows, followed[i].rows);
        EXPECT_TRUE(quiet[i].pixels == followed[i].pixels);
        break;
    }
}

TEST_F(FrameTrees, ChangesThatMoveAVehicleOutOfItsNodeAnyWayLeaveTheTreesAsThePathWalksDo) {
    // The one message finds the node a vehicle leaves by the item's parent and makes
    // the new path's key from the old one. Changes where that does not hold must
    // still leave the trees as the one-by-one calls do: back to the state it left
    // (two changes folded into one), to another class, a plate two classes share,
    // the last vehicle of a node leaving and coming back, and a class tree of two
    // roots' worth of names.
    Quieten();
    struct Move {
        const char* plate;
        const char* from;
        const char* fromClass;
        const char* to;
        const char* toClass;
        int mark;
    };
    auto handed = [](const char* state, const char* classKey) { return Handed({"", state, classKey, 0}); };
    auto oneByOne = [&](const Move& m) {
        CSocketManager& link = m_frame->m_SocketManager;
        void* item = m_frame->UpdateCarInStateTree(std::string(m.plate) + "(" + m.to + ")", m.toClass,
                                                   std::string(m.plate) + "(" + m.from + ")");
        link.m_strTreeCar = m.plate;
        link.m_strTreeState.clear();
        link.m_listTreePath = handed(m.from, m.fromClass);
        m_frame->SendMessage(WM_STATETREE_RESETCAR);
        link.m_strTreeState = m.to;
        link.m_listTreePath = handed(m.to, m.toClass);
        m_frame->SendMessage(WM_STATETREE_SETCAR);
        m_frame->SetTreeItemMark(item, m.mark);
    };
    auto oneMessage = [&](const Move& m) {
        TreeCarChange change;
        change.label = std::string(m.plate) + "(" + m.to + ")";
        change.oldLabel = std::string(m.plate) + "(" + m.from + ")";
        change.classKey = m.toClass;
        change.plate = m.plate;
        change.oldState = m.from;
        change.state = m.to;
        change.oldPath = handed(m.from, m.fromClass);
        change.path = handed(m.to, m.toClass);
        change.mark = m.mark;
        m_frame->SendMessage(WM_TREE_CHANGE_CAR, 0, reinterpret_cast<LPARAM>(&change));
    };
    const Car cars[] = {
        {"测M1", "行驶", "T1", 0}, {"测M2", "行驶", "T1", 0}, {"测M3", "停车", "T3", 0},
        {"测M4", "离线", "T1", 0}, {"测M4", "报警", "T3", 0},  // one plate in two classes
        {"测M5", "行驶", "T2", 0},                            // a class with no state-tree root
    };
    const Move moves[] = {
        {"测M1", "行驶", "T1", "行驶", "T1", 0},  // two changes folded: back where it was
        {"测M3", "停车", "T3", "停车", "T3", 1},  // the same for the last of its node
        {"测M2", "行驶", "T1", "停车", "T3", 0},  // into another class
        {"测M2", "停车", "T3", "离线", "T1", 0},  // and back, into a node of the shared plate
        {"测M4", "报警", "T3", "行驶", "T3", 0},  // the shared plate the index holds
        {"测M4", "离线", "T1", "停车", "T1", 1},  // the shared plate the index lost
        {"测M3", "停车", "T3", "行驶", "T3", 0},  // the last of a node leaves...
        {"测M3", "行驶", "T3", "停车", "T3", 0},  // ...and comes back to a node made anew
        {"测M5", "行驶", "T2", "停车", "T2", 0},  // a vehicle filed nowhere in the state tree
        {"测M1", "行驶", "T1", "离线", "T1", 0},  // and plain moves between them
        {"测M2", "离线", "T1", "行驶", "T1", 1},
    };
    auto run = [&](bool message) {
        ResetTestTrees();
        for (const Car& car : cars) FileOne(car);
        std::vector<std::vector<std::string>> shots;
        for (const Move& m : moves) {
            if (message) oneMessage(m);
            else oneByOne(m);
            shots.push_back(Snapshot());
        }
        return shots;
    };
    const auto walked = run(false);
    const auto kept = run(true);
    ASSERT_EQ(kept.size(), walked.size());
    for (size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(kept[i], walked[i]) << "after move " << i;
}

TEST_F(FrameTrees, TheClassTreeDrawsAStreamOfChangesAtAPaceAndAlwaysTheLastOne) {
    // State changes (texts and marks) while the page shows the vehicles: the rows
    // are drawn about ten times a second however many changes come, and once more
    // after the last, so what is shown never stays behind.
    Quieten();
    ResetTestTrees();
    std::vector<std::string> plates;
    std::vector<Car> cars;
    for (int i = 0; i < 6; ++i) plates.push_back("测P" + std::to_string(i));
    for (int i = 0; i < 6; ++i) {
        cars.push_back({plates[i].c_str(), "行驶", i % 2 ? "T1" : "T3", 0});
        FileOne(cars.back());
    }
    CCarClassTree& classes = *m_frame->GetClassTree();
    m_frame->GetTreeBar()->SetActivePage(0);
    for (const char* key : {"T0", "T1", "T3"}) classes.Expand(m_frame->m_mapClassItems.at(key), TVE_EXPAND);
    CRowPaints rows(classes);
    ASSERT_TRUE(PumpUntil([&] { return rows.count > 0; }, 3000));
    PumpFor(300);
    rows.count = 0;
    const auto start = std::chrono::steady_clock::now();
    int atLastChange = 0;
    for (int n = 0; n < 120; ++n) {
        Car& car = cars[static_cast<size_t>(n) % cars.size()];
        const char* to = std::string(car.state) == "行驶" ? "停车" : "行驶";
        ChangeInOneMessage(car, to, n % 3 == 0);
        car.state = to;
        atLastChange = rows.count;
        PumpFor(4);
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LE(rows.count, static_cast<int>(ms / 100) + 2) << ms << " ms";
    EXPECT_TRUE(PumpUntil([&] { return rows.count > atLastChange; }, 2000));
    // What those rows read: the last state of every vehicle.
    for (const Car& car : cars) {
        const HTREEITEM item = classes.FindVehicleItem(nullptr, car.plate);
        ASSERT_NE(item, nullptr) << car.plate;
        EXPECT_EQ(classes.GetItemText(item), Label(car, car.state));
    }
}

TEST_F(FrameTrees, KeyMonitoringMarksBothTreesAndTheSearchFollowsTheActivePage) {
    ASSERT_TRUE(PumpUntil([&] { return m_frame->m_nTreeCarCount == 24; }, 5000));
    Quieten();
    CCarClassTree& classes = *m_frame->GetClassTree();
    CCarStateTree& states = *m_frame->GetStateTree();
    std::string plate;
    {
        CCarTableLock lock(m_frame->m_SocketManager);
        plate = m_frame->m_SocketManager.m_mapCarList.begin()->second->m_strPlate;
    }
    HTREEITEM item = classes.FindVehicleItem(nullptr, plate);
    ASSERT_NE(item, nullptr);
    const std::string text = classes.GetItemText(item);
    classes.SelectItem(item);
    m_frame->SendMessage(WM_COMMAND, 1243);
    EXPECT_EQ(classes.GetItemText(item), text + "**");
    EXPECT_EQ(states.GetItemText(states.FindVehicleItem(nullptr, plate)), plate + "(**)");
    EXPECT_TRUE(m_frame->IsMonitoredCar(plate));
    m_frame->SendMessage(WM_COMMAND, 1244);
    EXPECT_EQ(classes.GetItemText(item), text);
    EXPECT_EQ(states.GetItemText(states.FindVehicleItem(nullptr, plate)), plate);
    EXPECT_FALSE(m_frame->IsMonitoredCar(plate));
    m_frame->SendMessage(WM_COMMAND, 1244);  // no "**": nothing
    EXPECT_EQ(classes.GetItemText(item), text);

    // The search goes to the tree of the active page.
    m_frame->FindCarInTree(plate);
    EXPECT_EQ(classes.GetFoundItems(), std::vector<HTREEITEM>{item});
    EXPECT_TRUE(states.GetFoundItems().empty());
    m_frame->GetTreeBar()->SetActivePage(1);
    m_frame->FindCarInTree(plate);
    EXPECT_EQ(states.GetFoundItems(), std::vector<HTREEITEM>{states.FindVehicleItem(nullptr, plate)});
    m_frame->FindNextCarInTree();
    EXPECT_EQ(states.GetStep(), 1);
    // The find dialog is made once and shown again.
    m_frame->SendMessage(WM_COMMAND, 33006);
    CWnd* dlg = reinterpret_cast<CWnd*>(m_frame->GetFindDlg());
    ASSERT_NE(dlg, nullptr);
    m_frame->SendMessage(WM_COMMAND, 33006);
    EXPECT_EQ(reinterpret_cast<CWnd*>(m_frame->GetFindDlg()), dlg);
}

TEST_F(FrameTrees, DownloadedAreasReachTheMultiVehicleMapsLayersAndReplaceTheLastOnes) {
    // What the multi-vehicle map draws: the outlines and circles of the latest download.
    auto deliver = [&](const std::string& body) {
        CAreaData data;
        ASSERT_TRUE(data.ParseReply(body));
        m_frame->SendMessage(WM_DOWNLOAD_DONE, 2, reinterpret_cast<LPARAM>(&data));
    };
    deliver(R"({"data":{"infoData":[{"geometrys":[)"
            R"({"geometryType":4,"points":[{"longitude":121.1,"latitude":31.2},{"longitude":121.3,"latitude":31.4},)"
            R"({"longitude":121.5,"latitude":31.2}]},)"
            R"({"geometryType":5,"points":[{"longitude":121.4,"latitude":31.3,"radius":300}]}]}]}})");
    const CGisLayerData& layers = *m_frame->GetGisLayerData();
    ASSERT_EQ(layers.m_vecPolygonAreas.size(), 1u);
    EXPECT_EQ(layers.m_vecPolygonAreas[0],
              (std::vector<std::pair<double, double>>{{121.1, 31.2}, {121.3, 31.4}, {121.5, 31.2}}));
    ASSERT_EQ(layers.m_vecCircleAreas.size(), 1u);
    EXPECT_EQ(layers.m_vecCircleAreas[0].radius, 300);
    EXPECT_DOUBLE_EQ(layers.m_vecCircleAreas[0].lng, 121.4);
    EXPECT_DOUBLE_EQ(layers.m_vecCircleAreas[0].lat, 31.3);
    // A later login's download replaces them.
    deliver(R"({"data":{"infoData":[{"geometrys":[)"
            R"({"geometryType":3,"points":[{"longitude":121.0,"latitude":31.0},{"longitude":121.1,"latitude":31.1}]}]}]}})");
    EXPECT_EQ(layers.m_vecPolygonAreas.size(), 1u);
    EXPECT_EQ(layers.m_vecPolygonAreas[0].size(), 2u);
    EXPECT_TRUE(layers.m_vecCircleAreas.empty());
}

}  // namespace
