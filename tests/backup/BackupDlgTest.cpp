// The backup window, dialog 102 from Corvath's own resource script, on the
// application's UI thread: its controls, the tick boxes under the mouse and the
// space key, and backup runs driven by its buttons against the stand-ins while the
// window keeps answering.
#include "platform/DialogDriver.h"
#include "BackupDlg.h"

#include "ArchiveServer.h"
#include "AreaServiceServer.h"
#include "Button.h"
#include "ComboBox.h"
#include "DC.h"
#include "Edit.h"
#include "GbkText.h"
#include "ProfileFile.h"
#include "RefusedPort.h"
#include "Static.h"
#include "TempFolder.h"
#include "WinApp.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>

using namespace std::chrono;

namespace {

void EnsureUi() {
    static CWinApp app("BackupUiTests");
    static const BOOL started = [] {
        char arg0[] = "backup_ui_tests";
        char* argv[] = {arg0, nullptr};
        return AfxWinInit(1, argv) && CBackupDlg::LoadResources(CORVATH_RESOURCE_DIR);
    }();
    ASSERT_TRUE(started);
}

bool PumpUntil(const std::function<bool()>& pred, int milliseconds) {
    const auto deadline = steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!pred()) {
        if (steady_clock::now() > deadline) {
            // A loaded machine may have kept this thread off the processor all along.
            PumpWaitingMessages();
            return pred();
        }
        PumpWaitingMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The dialog with its message boxes and folder picker answered by the test, and the
// progress bar's positions recorded.
class TestBackupDlg : public CBackupDlg {
public:
    std::vector<std::pair<std::string, std::string>> messages;
    std::string chosenFolder;
    std::atomic<int> maxProgress{0};
    std::atomic<int> progressUpper{0};

    void SetProgressRange(int lower, int upper) override {
        if (upper > progressUpper) progressUpper = upper;
        CBackupDlg::SetProgressRange(lower, upper);
    }
    void SetProgressPos(int position) override {
        if (position > maxProgress) maxProgress = position;
        CBackupDlg::SetProgressPos(position);
    }
    void Click(UINT id) { SendMessage(WM_COMMAND, id, reinterpret_cast<LPARAM>(GetDlgItem(static_cast<int>(id)))); }
    std::string Text(UINT id) const {
        std::string text;
        GetDlgItemText(static_cast<int>(id), text);
        return text;
    }
    bool Enabled(UINT id) const {
        CWnd* item = GetDlgItem(static_cast<int>(id));
        return item && item->IsWindowEnabled();
    }

protected:
    int ShowMessage(const std::string& text, const std::string& caption) override {
        messages.emplace_back(text, caption);
        return IDOK;
    }
    BOOL BrowseForFolder(std::string& folder) override {
        if (chosenFolder.empty()) return FALSE;
        folder = chosenFolder;
        return TRUE;
    }
};

// A press of the left button at a client point of a window.
void ClickAt(CWnd& wnd, CPoint point) {
    wnd.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(point.x, point.y));
    wnd.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(point.x, point.y));
}

void ClickTick(CBackupVehicleTree& tree, CVehicleTickTree::Item* item) {
    const CRect box = tree.GetTickRect(item);
    ASSERT_FALSE(box.IsRectEmpty()) << item->text;
    ClickAt(tree, box.CenterPoint());
}

// The window's "today" in these tests: noon of a fixed day, so that no test reads
// the machine's clock on one side of midnight and the window on the other.
constexpr year_month_day kToday{year{2026}, month{3}, day{15}};
std::time_t NoonOfToday() {
    std::tm local{};
    local.tm_year = 2026 - 1900;
    local.tm_mon = 3 - 1;
    local.tm_mday = 15;
    local.tm_hour = 12;
    local.tm_isdst = -1;
    return std::mktime(&local);
}

class BackupDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureUi();
        CBackupDlg::SetClockForTest(&NoonOfToday);
        std::string error;
        ASSERT_TRUE(service.LoadSeed("corp 1001 第一车队\nuser demo demo 1001\n"
                                     "vehicle 1001 京A-12345 V1 客运 一队\n"
                                     "vehicle 1001 A88888 V2 客运 一队\n"
                                     "vehicle 1001 B7 V3 客运 二队\n"
                                     "vehicle 1001 C9 V4\n",
                                     error))
            << error;
        ASSERT_TRUE(areaServer.Start());
        ASSERT_TRUE(archive.Start());
    }
    void TearDown() override {
        if (dlg && dlg->GetSafeHwnd()) dlg->DestroyWindow();
        dlg.reset();
        CBackupDlg::SetClockForTest(nullptr);
    }
    // The window logged in to the stand-in and showing the company's vehicles.
    void Open(bool reachable = true, const std::string& user = "demo", const std::string& password = "demo") {
        if (!dlg) dlg = std::make_unique<TestBackupDlg>();
        dlg->SetProgramFolder(folder.Path());
        dlg->SetServer("127.0.0.1", reachable ? areaServer.GetPort() : closed.Port(), areaServer.GetPath());
        dlg->SetAccount(archive.Url("/hist"), user, password);
        ASSERT_TRUE(dlg->CreateDlg());
        dlg->ShowWindow(SW_SHOW);
        ASSERT_TRUE(PumpUntil([&] { return dlg->IsStarted(); }, 15000));
    }
    RefusedPort closed;

    TempFolder folder;
    CAreaService service;
    CAreaServiceServer areaServer{service};
    CArchiveServer archive;
    std::unique_ptr<TestBackupDlg> dlg;
};

TEST_F(BackupDlgTest, ControlsOfTheResourceScriptAreThereWithTheirIds) {
    Open(false);
    EXPECT_EQ(dlg->GetWindowText(), "备份历史数据");
    struct Expect {
        UINT id;
        const char* text;
        bool (*kind)(CWnd*);
    };
    auto isButton = [](CWnd* w) { return dynamic_cast<CButton*>(w) != nullptr; };
    auto isEdit = [](CWnd* w) { return dynamic_cast<CEdit*>(w) != nullptr; };
    const Expect expected[] = {
        {IDC_USER, nullptr, isEdit},
        {IDC_PASSWORD, nullptr, isEdit},
        {IDC_SAVE_FOLDER, nullptr, isEdit},
        {IDC_RELOGIN, "重新登陆", isButton},
        {IDC_BROWSE, "...", isButton},
        {IDC_ADD_TASKS, "添加新任务", isButton},
        {IDC_DELETE, "删除", isButton},
        {IDC_START_PAUSE, "立即下载", isButton},
        {IDCANCEL, "退出", isButton},
        {IDC_COMPANY, nullptr, [](CWnd* w) { return dynamic_cast<CComboBox*>(w) != nullptr; }},
        {IDC_STATUS, nullptr, [](CWnd* w) { return dynamic_cast<CStatic*>(w) != nullptr; }},
        {IDC_START_DATE, nullptr, [](CWnd* w) { return dynamic_cast<CDateTimeCtrl*>(w) != nullptr; }},
        {IDC_END_DATE, nullptr, [](CWnd* w) { return dynamic_cast<CDateTimeCtrl*>(w) != nullptr; }},
        {IDC_PROGRESS, nullptr, [](CWnd* w) { return dynamic_cast<CProgressCtrl*>(w) != nullptr; }},
        {IDC_VEHICLE_TREE, nullptr, [](CWnd* w) { return dynamic_cast<CBackupVehicleTree*>(w) != nullptr; }},
        {IDC_TASK_LIST, nullptr, [](CWnd* w) { return dynamic_cast<CBackupTaskList*>(w) != nullptr; }},
    };
    for (const Expect& e : expected) {
        CWnd* item = dlg->GetDlgItem(static_cast<int>(e.id));
        ASSERT_NE(item, nullptr) << e.id;
        EXPECT_TRUE(e.kind(item)) << e.id;
        if (e.text) {
            EXPECT_EQ(item->GetWindowText(), e.text) << e.id;
        }
    }
    EXPECT_NE(dlg->GetDlgItem(IDC_PASSWORD)->GetStyle() & ES_PASSWORD, 0u);
    EXPECT_NE(dlg->GetDlgItem(IDC_SAVE_FOLDER)->GetStyle() & ES_READONLY, 0u);
    EXPECT_EQ(dlg->Text(IDC_SAVE_FOLDER), folder.File("backup"));
    EXPECT_EQ(dlg->Text(IDC_USER), "demo");
    EXPECT_FALSE(dlg->GetProgress().IsWindowVisible());

    const char* titles[] = {"序号", "车牌号", "文件名", "状态", "大小", "完成数", "百分比", "速度", "重试", "URL"};
    const int widths[] = {40, 80, 90, 92, 100, 100, 50, 100, 40, 150};  // room for a 4 GB archive
    ASSERT_EQ(dlg->GetList().GetColumnCount(), 10);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(dlg->GetList().GetColumnTitle(i), titles[i]);
        EXPECT_EQ(dlg->GetList().GetColumnWidth(i), widths[i]);
    }

    // The first dates are the month before this one; a failed login says why and
    // leaves the re-login button enabled.
    const auto start = dlg->GetPickerDate(dlg->GetStartPicker());
    const auto end = dlg->GetPickerDate(dlg->GetEndPicker());
    EXPECT_EQ(static_cast<unsigned>(start.day()), 1u);
    EXPECT_EQ(year_month_day{sys_days(end) + days{1}}.day(), day{1});
    EXPECT_EQ(start.month(), end.month());
    ASSERT_EQ(dlg->messages.size(), 1u);
    EXPECT_EQ(dlg->messages[0], std::make_pair(std::string("无法连接到服务器"), std::string("连接")));
    EXPECT_EQ(dlg->Text(IDC_STATUS), "无法连接到服务器");
    EXPECT_TRUE(dlg->Enabled(IDC_RELOGIN));
}

TEST_F(BackupDlgTest, TickBoxesUnderTheMouseAndTheSpaceKeyKeepThreeStates) {
    Open();
    CBackupVehicleTree& tree = dlg->GetTree();
    EXPECT_FALSE(dlg->Enabled(IDC_RELOGIN));  // logged in
    auto* root = tree.GetRoot();
    EXPECT_EQ(root->text, "车辆列表");
    auto* bus = tree.FindChild(root, "客运");
    ASSERT_NE(bus, nullptr);
    auto* team1 = tree.FindChild(bus, "一队");
    auto* team2 = tree.FindChild(bus, "二队");
    ASSERT_TRUE(team1 && team2);
    ASSERT_NE(tree.FindChild(root, "C9"), nullptr);  // no group: under the root
    // The fill expands the items that received groups; the groups holding only
    // vehicles stay folded.
    EXPECT_EQ(tree.GetVisibleCount(), 5);
    const CRect team1Box = tree.GetTickRect(team1);
    ClickAt(tree, CPoint(team1Box.left - 10, team1Box.CenterPoint().y));
    EXPECT_TRUE(team1->expanded);
    EXPECT_EQ(tree.GetVisibleCount(), 7);

    ClickTick(tree, bus);
    const CVehicleTickTree& model = tree.GetModel();
    EXPECT_EQ(model.GetTicked(), (std::set<std::string>{"京A-12345", "A88888", "B7"}));
    EXPECT_TRUE(model.HasNewTicks());
    EXPECT_EQ(tree.GetSelectedItem(), bus);
    EXPECT_EQ(team1->state, CVehicleTickTree::TICK_ON);
    EXPECT_EQ(root->state, CVehicleTickTree::TICK_PARTLY);

    auto* a88888 = tree.FindChild(team1, "A88888");
    ClickTick(tree, a88888);
    EXPECT_FALSE(model.HasNewTicks());
    EXPECT_EQ(team1->state, CVehicleTickTree::TICK_PARTLY);
    EXPECT_EQ(bus->state, CVehicleTickTree::TICK_PARTLY);
    EXPECT_EQ(root->state, CVehicleTickTree::TICK_PARTLY);
    // With no new tick the add button does nothing.
    dlg->Click(IDC_ADD_TASKS);
    EXPECT_EQ(dlg->GetRun().GetEntryCount(), 0);

    // The space key ticks the selected vehicle again; its group and the group above
    // become ticked.
    EXPECT_EQ(tree.GetSelectedItem(), a88888);
    tree.SendMessage(WM_KEYDOWN, VK_SPACE, 0);
    EXPECT_TRUE(model.HasNewTicks());
    EXPECT_EQ(team1->state, CVehicleTickTree::TICK_ON);
    EXPECT_EQ(bus->state, CVehicleTickTree::TICK_ON);
    ClickTick(tree, tree.FindChild(root, "C9"));
    EXPECT_EQ(root->state, CVehicleTickTree::TICK_ON);

    // A click on the expand button folds a group; a click on a label only selects.
    const CRect box = tree.GetTickRect(team1);
    ClickAt(tree, CPoint(box.left - 10, box.CenterPoint().y));
    EXPECT_FALSE(team1->expanded);
    EXPECT_EQ(tree.GetVisibleCount(), 5);
    ClickAt(tree, CPoint(box.right + 20, box.CenterPoint().y));
    EXPECT_EQ(tree.GetSelectedItem(), team1);
    EXPECT_EQ(team1->state, CVehicleTickTree::TICK_ON);
}

TEST_F(BackupDlgTest, CompanyChoiceFillsTheTreeAndReloginTakesTheEditedAccount) {
    service.AddCompany("1002", "第二车队");
    service.AddVehicle("1002", {"沪D-7777", "W1", {"冷链"}});
    service.AddUser("boss", "pw", {"1001", "1002"});
    Open();
    // demo has one company: its vehicles at once, the combo stays empty.
    auto* combo = dynamic_cast<CComboBox*>(dlg->GetDlgItem(IDC_COMPANY));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->GetCount(), 0);
    EXPECT_NE(dlg->GetTree().FindChild(dlg->GetTree().GetRoot(), "C9"), nullptr);

    // Editing the account enables the re-login button; a refused login says why and
    // keeps it enabled.
    EXPECT_FALSE(dlg->Enabled(IDC_RELOGIN));
    dlg->SetDlgItemText(IDC_USER, "boss");
    EXPECT_TRUE(dlg->Enabled(IDC_RELOGIN));
    dlg->SetDlgItemText(IDC_PASSWORD, "wrong");
    dlg->Click(IDC_RELOGIN);
    ASSERT_EQ(dlg->messages.size(), 1u);
    EXPECT_EQ(dlg->messages[0].second, "连接");
    EXPECT_FALSE(dlg->messages[0].first.empty());
    EXPECT_EQ(dlg->Text(IDC_STATUS), "服务器返回数据格式错误");
    EXPECT_TRUE(dlg->Enabled(IDC_RELOGIN));
    EXPECT_EQ(dlg->GetTree().GetRoot()->children.size(), 0u);

    // Two companies: the combo lists them and the choice brings that company's fleet.
    dlg->SetDlgItemText(IDC_PASSWORD, "pw");
    dlg->Click(IDC_RELOGIN);
    EXPECT_EQ(dlg->messages.size(), 1u);
    EXPECT_FALSE(dlg->Enabled(IDC_RELOGIN));
    EXPECT_EQ(dlg->Text(IDC_STATUS), "已登陆,请选择公司...");
    ASSERT_EQ(combo->GetCount(), 2);
    // The tree is empty until a company is chosen, and the combo names none.
    EXPECT_EQ(dlg->GetTree().GetRoot()->children.size(), 0u);
    EXPECT_EQ(combo->GetCurSel(), -1);
    EXPECT_EQ(dlg->Text(IDC_COMPANY), "");
    const int second = combo->FindStringExact(-1, "第二车队");
    ASSERT_GE(second, 0);
    combo->SetCurSel(second);
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_COMPANY, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
    CBackupVehicleTree& tree = dlg->GetTree();
    auto* cold = tree.FindChild(tree.GetRoot(), "冷链");
    ASSERT_NE(cold, nullptr);
    EXPECT_NE(tree.FindChild(cold, "沪D-7777"), nullptr);
    EXPECT_EQ(tree.FindChild(tree.GetRoot(), "C9"), nullptr);
    EXPECT_EQ(dlg->GetRun().GetVehicleRequest().LookupId("沪D-7777"), "31D7777");
    EXPECT_EQ(dlg->Text(IDC_STATUS), "");
}

// Started for a user of two companies: the combo lists both and names none, as the
// tree shows none, until the user chooses.
TEST_F(BackupDlgTest, CompanyComboAndTreeAgreeRightAfterTheLogin) {
    service.AddCompany("1002", "第二车队");
    service.AddVehicle("1002", {"沪D-7777", "W1", {"冷链"}});
    service.AddUser("boss", "pw", {"1001", "1002"});
    Open(true, "boss", "pw");
    auto* combo = dynamic_cast<CComboBox*>(dlg->GetDlgItem(IDC_COMPANY));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(dlg->Text(IDC_STATUS), "已登陆,请选择公司...");
    ASSERT_EQ(combo->GetCount(), 2);
    EXPECT_EQ(dlg->GetTree().GetRoot()->children.size(), 0u);
    EXPECT_EQ(combo->GetCurSel(), -1);
    EXPECT_EQ(dlg->Text(IDC_COMPANY), "");
}

TEST_F(BackupDlgTest, ClosingACalendarOnTodayOrLaterTakesYesterday) {
    Open();
    const year_month_day today = kToday;
    for (UINT id : {IDC_START_DATE, IDC_END_DATE}) {
        CDateTimeCtrl& picker = id == IDC_START_DATE ? dlg->GetStartPicker() : dlg->GetEndPicker();
        dlg->SetPickerDate(picker, year_month_day{sys_days(today) + days{3}});
        NMHDR closeUp{picker.m_hWnd, id, DTN_CLOSEUP};
        dlg->SendMessage(WM_NOTIFY, id, reinterpret_cast<LPARAM>(&closeUp));
        EXPECT_EQ(dlg->GetPickerDate(picker), year_month_day{sys_days(today) - days{1}}) << id;
        ASSERT_FALSE(dlg->messages.empty());
        EXPECT_EQ(dlg->messages.back(),
                  std::make_pair(std::string("备份数据截至日期必须是今天之前的数据!"), std::string("日期错误")));
    }
    // A past day stays as it is, without a word.
    const std::size_t said = dlg->messages.size();
    dlg->SetPickerDate(dlg->GetEndPicker(), year{2012} / January / 5);
    NMHDR closeUp{dlg->GetEndPicker().m_hWnd, IDC_END_DATE, DTN_CLOSEUP};
    dlg->SendMessage(WM_NOTIFY, IDC_END_DATE, reinterpret_cast<LPARAM>(&closeUp));
    EXPECT_EQ(dlg->GetPickerDate(dlg->GetEndPicker()), year{2012} / January / 5);
    EXPECT_EQ(dlg->messages.size(), said);
}

// The widest texts the state, size, done and speed columns show (an archive of
// the largest size the entry holds, a fast link, a full disk) fit their columns.
TEST_F(BackupDlgTest, ColumnsHoldTheTextsOfALargeArchive) {
    Open();
    CBackupTaskList& list = dlg->GetList();
    CClientDC dc(&list);
    dc.SelectObject(list.GetFont());
    const struct {
        int column;
        std::string text;
    } widest[] = {
        {3, "磁盘空间不足"},
        {3, "连接失败..."},
        {4, StrFormat("%.1f KB", 0xFFFFFFFEu / 1024.0)},
        {5, StrFormat("%.1f KB", 0xFFFFFFFEu / 1024.0)},
        {7, StrFormat("%0.1f KB/s", 99999.9)},
    };
    for (const auto& w : widest) {
        SCOPED_TRACE(w.text);
        // The text and the cell's margins on both sides.
        EXPECT_GE(list.GetColumnWidth(w.column), dc.GetTextExtent(w.text).cx + 12);
    }
}

TEST_F(BackupDlgTest, ButtonsRunABackupWhoseProgressAndRowsShowInTheWindow) {
    std::map<std::string, std::string> expected;
    for (const char* day : {"2012/01/30/", "2012/01/31/"}) {
        for (const char* id : {"11A12345", "V2"}) {
            std::string bytes(40000 + 17 * expected.size(), static_cast<char>('a' + expected.size()));
            archive.AddFile("/hist/" + std::string(day) + id + ".zip", bytes);
            expected[std::string(day) + id + ".zip"] = bytes;
        }
    }
    dlg = std::make_unique<TestBackupDlg>();
    dlg->chosenFolder = folder.File("save") + "/";
    Open();
    dlg->Click(IDC_BROWSE);
    EXPECT_EQ(dlg->Text(IDC_SAVE_FOLDER), folder.File("save") + "/");
    EXPECT_EQ(dlg->GetRun().GetSaveFolder(), folder.File("save") + "/");

    CBackupVehicleTree& tree = dlg->GetTree();
    auto* team1 = tree.FindChild(tree.FindChild(tree.GetRoot(), "客运"), "一队");
    ClickTick(tree, team1);
    dlg->SetPickerDate(dlg->GetStartPicker(), year{2012} / January / 31);
    dlg->SetPickerDate(dlg->GetEndPicker(), year{2012} / January / 30);
    dlg->Click(IDC_ADD_TASKS);  // an end before the start
    ASSERT_FALSE(dlg->messages.empty());
    EXPECT_EQ(dlg->messages.back(), std::make_pair(std::string("备份数据截至日期必须大于起始日期!"), std::string("日期错误")));
    EXPECT_EQ(dlg->GetRun().GetEntryCount(), 0);

    dlg->SetPickerDate(dlg->GetStartPicker(), year{2012} / January / 30);
    dlg->SetPickerDate(dlg->GetEndPicker(), year{2012} / January / 31);
    dlg->Click(IDC_ADD_TASKS);
    // The build's end enables the account controls again.
    ASSERT_TRUE(PumpUntil([&] { return dlg->Enabled(IDC_USER) && dlg->GetList().GetItemCount() == 4; }, 10000));
    EXPECT_EQ(dlg->progressUpper, 4);
    EXPECT_EQ(dlg->maxProgress, 4);
    EXPECT_FALSE(dlg->GetProgress().IsWindowVisible());
    EXPECT_TRUE(dlg->Enabled(IDC_COMPANY));
    // A row not yet started shows its number, plate, file name and URL only.
    CBackupTaskList& list = dlg->GetList();
    EXPECT_EQ(list.GetItemText(0, 0), "1");
    EXPECT_EQ(list.GetItemText(0, 1), "A88888");  // plates in byte order, day by day
    EXPECT_EQ(list.GetItemText(0, 2), "V2.zip");
    EXPECT_EQ(list.GetItemText(1, 2), "11A12345.zip");
    EXPECT_EQ(list.GetItemText(0, 3), "");
    EXPECT_EQ(list.GetItemText(0, 4), "");
    EXPECT_EQ(list.GetItemText(0, 9), archive.Url("/hist/2012/01/30/V2.zip"));

    dlg->Click(IDC_START_PAUSE);
    EXPECT_EQ(dlg->Text(IDC_START_PAUSE), "暂停");
    ASSERT_TRUE(PumpUntil([&] { return dlg->GetRun().GetQueueCount() == 0 && !dlg->GetRun().IsDownloading(); }, 20000));
    for (const auto& [path, bytes] : expected) EXPECT_TRUE(folder.Read("save/" + path) == bytes) << path;
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(list.GetItemText(row, 3), "已完成") << row;
        EXPECT_EQ(list.GetItemText(row, 6), "100 %") << row;
        EXPECT_EQ(list.GetItemText(row, 7), "") << row;  // no speed once finished
    }
    EXPECT_EQ(list.GetItemText(3, 5), StrFormat("%.1f KB", (40000 + 17 * 2) / 1024.0));  // 2012/01/31/11A12345.zip
    dlg->Click(IDC_START_PAUSE);
    EXPECT_EQ(dlg->Text(IDC_START_PAUSE), "立即下载");

    // Deleting rows lets the same build add them again.
    list.SelectOnly(0);
    list.SetSelected(2, true);
    dlg->Click(IDC_DELETE);
    EXPECT_EQ(list.GetItemCount(), 2);
    dlg->Click(IDC_ADD_TASKS);
    ASSERT_TRUE(PumpUntil([&] { return !dlg->GetRun().IsLoading() && list.GetItemCount() == 4; }, 10000));

    dlg->Click(IDCANCEL);
    EXPECT_EQ(GetPrivateProfileStdString("BackupFolder", "path_down", "", folder.File("config.dat")),
              folder.File("save") + "/");
    EXPECT_EQ(folder.Read("downtask.dat").size(), 2u * 1024u);
}

TEST_F(BackupDlgTest, WindowAnswersAtOnceWhileADownloadWaitsToRetry) {
    const std::string path = "/hist/2012/01/30/V2.zip";
    archive.AddFile(path, std::string(300000, 'z'));
    archive.FailNext(path, 1, 503);
    Open();
    dlg->GetRun().GetDownloader().SetRetry(2, 3000, 10);
    CBackupVehicleTree& tree = dlg->GetTree();
    auto* team1 = tree.FindChild(tree.FindChild(tree.GetRoot(), "客运"), "一队");
    tree.Expand(team1, true);
    ClickTick(tree, tree.FindChild(team1, "A88888"));
    dlg->SetPickerDate(dlg->GetStartPicker(), year{2012} / January / 30);
    dlg->SetPickerDate(dlg->GetEndPicker(), year{2012} / January / 30);
    dlg->Click(IDC_ADD_TASKS);
    ASSERT_TRUE(PumpUntil([&] { return dlg->GetList().GetItemCount() == 1; }, 10000));

    // Another thread asks the window every few milliseconds; the longest wait for
    // an answer is what a user would feel.
    std::atomic<bool> stop{false}, probeEnded{false};
    std::atomic<long long> longest{0};
    const HWND hwnd = dlg->m_hWnd;
    std::thread probe([&] {
        while (!stop) {
            const auto t0 = steady_clock::now();
            ::SendMessage(hwnd, WM_USER + 500, 0, 0);
            const long long waited = duration_cast<milliseconds>(steady_clock::now() - t0).count();
            if (waited > longest) longest = waited;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        probeEnded = true;
    });
    // The probe may be inside a send: the window's thread serves it while waiting.
    struct ProbeEnd {
        std::atomic<bool>& stop;
        std::atomic<bool>& ended;
        std::thread& thread;
        ~ProbeEnd() {
            stop = true;
            PumpUntil([&] { return ended.load(); }, 10000);
            thread.join();
        }
    } probeEnd{stop, probeEnded, probe};
    const auto t0 = steady_clock::now();
    dlg->Click(IDC_START_PAUSE);
    ASSERT_TRUE(PumpUntil([&] { return dlg->GetList().GetItemText(0, 3).find("重试") != std::string::npos; }, 10000));
    // Pausing during the wait stops the download at once.
    const auto pause0 = steady_clock::now();
    dlg->Click(IDC_START_PAUSE);
    EXPECT_LT(duration_cast<milliseconds>(steady_clock::now() - pause0).count(), 500);
    ASSERT_TRUE(PumpUntil([&] { return dlg->GetRun().GetDownloader().IsIdle(); }, 10000));
    EXPECT_EQ(dlg->GetList().GetItemText(0, 3), "已停止...");
    // Started again, the archive comes whole.
    dlg->Click(IDC_START_PAUSE);
    ASSERT_TRUE(PumpUntil([&] { return dlg->GetRun().GetQueueCount() == 0 && !dlg->GetRun().IsDownloading(); }, 20000));
    stop = true;
    ASSERT_TRUE(PumpUntil([&] { return probeEnded.load(); }, 10000));
    EXPECT_EQ(dlg->GetList().GetItemText(0, 3), "已完成");
    EXPECT_TRUE(folder.Read("backup/2012/01/30/V2.zip") == std::string(300000, 'z'));
    EXPECT_LT(longest, 300) << "over " << duration_cast<milliseconds>(steady_clock::now() - t0).count() << " ms";
}

TEST_F(BackupDlgTest, ButtonsAndTheirKeysAgree) {
    // "立即下载", the default button, by click and by Enter; "退出" by click and by Esc.
    struct Case {
        const char* name;
        std::function<void(CWnd*)> act;
        bool closes;
    } cases[] = {
        {"立即下载 click", [](CWnd* d) { ClickDlgItem(d, IDC_START_PAUSE); }, false},
        {"Enter", [](CWnd* d) { KeyInWnd(d, Qt::Key_Return); }, false},
        {"退出 click", [](CWnd* d) { ClickDlgItem(d, IDCANCEL); }, true},
        {"Esc", [](CWnd* d) { KeyInWnd(d, Qt::Key_Escape); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dlg = std::make_unique<TestBackupDlg>();
        Open();
        c.act(dlg.get());
        if (c.closes) {
            EXPECT_FALSE(dlg->IsWindowVisible());
            EXPECT_TRUE(std::filesystem::exists(folder.File("downtask.dat")));
        } else {
            EXPECT_EQ(dlg->Text(IDC_START_PAUSE), "暂停");
            dlg->Click(IDC_START_PAUSE);
        }
        dlg->DestroyWindow();
        std::filesystem::remove(folder.File("downtask.dat"));
    }
}

}  // namespace
