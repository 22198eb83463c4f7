// The message dialogs: the sent list across a restart and its answers after rows
// were removed, the message centre's stepping, the device text without the phone
// details, the plate chooser's list, and a phone text through the simulator.
#include "ComboBox.h"
#include "DesCipher.h"
#include "DeviceInfoDlg.h"
#include "Edit.h"
#include "GbkText.h"
#include "ListBox.h"
#include "ListCtrl.h"
#include "MessageHost.h"
#include "MonitorSim.h"
#include "MsgCenterDlg.h"
#include "MsgRecord.h"
#include "OrvekApp.h"
#include "PhoneSmsDlg.h"
#include "PlateCombo.h"
#include "RecvMsgDlg.h"
#include "ResourceData.h"
#include "SendDestDlg.h"
#include "SendGRPSMsgDlg.h"
#include "VehicleCheckTree.h"
#include "SentMsgDlg.h"
#include "SocketManager.h"
#include "TempFolder.h"
#include "platform/DialogDriver.h"
#include "platform/UiTestSupport.h"
#include "FixedClock.h"

#include <gtest/gtest.h>

#include <vector>

#include <algorithm>

#include <random>

#include <ctime>
#include <iomanip>
#include <set>

namespace {

class CListHost : public CMessageHost {
public:
    CSocketManager link {1, 0x40000};
    WORD smsPort = 0, port = 0;
    std::vector<std::string> sent;
    HWND GetMainWnd() override { return reinterpret_cast<HWND>(1); }
    CSocketManager* GetMessageLink() override { return &link; }
    void AddSentMsgRecord(const std::string& record) override { sent.push_back(record); }
    UINT ServerPort() override { return port; }
    void AddAntiTheftMessage(const std::string&) override {}
    std::string ServerHost() override { return "127.0.0.1"; }
    UINT PhoneTextPort() override { return smsPort; }
    void Add(const std::string& id, const std::string& plate, const std::string& sim) {
        auto car = std::make_shared<CCarInfo>();
        car->m_strCarID = id;
        car->m_strPlate = plate;
        car->m_strSim = sim;
        car->m_listClass = {"一公司", "一队"};
        link.m_arrCarID.push_back(id);
        link.FileCar(car);
    }
};

class MessageDialogs : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        EnsureUi();
        ASSERT_TRUE(CResourceData::Get().LoadFile(ORVEK_RESOURCES_DIR "/rc/messages.rc"));
    }
    void SetUp() override { CMessageHost::Set(&host); }
    void TearDown() override { CMessageHost::Set(nullptr); }
    CListHost host;
    // The log keeps today's and yesterday's records: the last second of a day, so
    // that a day that ends during the test cannot be seen.
    FixedClock clock {2026, 12, 17, 23, 59, 59};
};

// The simulator the message frames go to, and the login they carry.
struct SimAndLogin {
    explicit SimAndLogin(int fleetSize) : sim(Config(fleetSize)) {
        app.m_strUserName = "admin";
        app.m_strPassword = "admin";
    }
    static SimConfig Config(int fleetSize) {
        SimConfig config;
        config.fleetSize = fleetSize;
        config.key = CDesCipher::GetLinkKey();
        return config;
    }
    CMonitorSim sim;
    COrvekApp app;
};

std::string DaysAgo(int days) {
    std::time_t t = CTime::GetCurrentTime().GetTime() - days * 86400;
    std::tm tm {};
    localtime_r(&t, &tm);
    return CMsgRecord::FormatTime(tm);
}

TEST_F(MessageDialogs, SentRecordsComeBackAfterARestart) {
    TempFolder dir;
    const std::string path = dir.Path() + "/MsgLog.txt";
    const std::string today = "1#沪A1#hi#" + DaysAgo(0) + "#发送成功###M1";
    const std::string yesterday = "0#沪A2#去机场#" + DaysAgo(1) + "#发送成功，等待确认";
    {
        CSentMsgDlg dlg(nullptr, path);
        ASSERT_TRUE(dlg.Create(230, nullptr));
        dlg.LoadMsgLog();
        EXPECT_EQ(dlg.GetList()->GetItemCount(), 0);
        dlg.AddSentRecord(today);
        dlg.AddSentRecord(yesterday);
        dlg.AddSentRecord("1#沪A3#old#" + DaysAgo(3) + "#发送成功###M3");
        dlg.AddSentRecord("1#沪A4#no date#now#x###M4");
        EXPECT_TRUE(dlg.SetAnswered("2026/12/17 10:00:00", "M1"));
        dlg.DestroyWindow();  // the log is written as the window goes
    }
    CSentMsgDlg again(nullptr, path);
    ASSERT_TRUE(again.Create(230, nullptr));
    again.LoadMsgLog();
    CListCtrl* list = again.GetList();
    ASSERT_EQ(list->GetItemCount(), 2);
    EXPECT_EQ(list->GetItemText(0, 5), "已应答");
    EXPECT_EQ(list->GetItemText(0, 6), "2026/12/17 10:00:00");
    EXPECT_EQ(list->GetItemText(1, 4), "发送成功，等待确认");
    EXPECT_EQ(again.RowOfMessage("M1"), 0);
    again.DestroyWindow();
}

// Many deletes anywhere in the list, answers between them, IDs that repeat: each
// answer lands on the newest row that carries its ID, as the rows now stand.
TEST_F(MessageDialogs, AnswersFindTheirRowsThroughRandomDeletes) {
    TempFolder dir;
    CSentMsgDlg dlg(nullptr, dir.Path() + "/MsgLog.txt");
    ASSERT_TRUE(dlg.Create(230, nullptr));
    CListCtrl* list = dlg.GetList();
    std::vector<std::string> ids;  // the model: the ID of each row, in order
    std::mt19937 random(5);
    for (int i = 0; i < 300; ++i) {
        const std::string id = "M" + std::to_string(i % 250);  // the last 50 repeat earlier IDs
        dlg.AddSentRecord(StrFormat("1#沪A%d#t#%s#ok###%s", i, DaysAgo(0).c_str(), id.c_str()));
        ids.push_back(id);
    }
    for (int step = 0; step < 200; ++step) {
        const int row = static_cast<int>(random() % ids.size());
        list->SetItemState(-1, 0, LVIS_SELECTED);
        list->SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        list->SetSelectionMark(row);
        ClickDlgItem(&dlg, 1293);  // 删除
        ids.erase(ids.begin() + row);
        ASSERT_EQ(list->GetItemCount(), static_cast<int>(ids.size()));
        const std::string asked = "M" + std::to_string(random() % 260);
        const auto newest = std::find(ids.rbegin(), ids.rend(), asked);
        const int expected = newest == ids.rend() ? -1 : static_cast<int>(ids.rend() - newest) - 1;
        ASSERT_EQ(dlg.RowOfMessage(asked), expected) << "step " << step << " " << asked;
        if (expected >= 0) {
            EXPECT_TRUE(dlg.SetAnswered("2026/12/17 11:00:00", asked));
            EXPECT_EQ(list->GetItemText(expected, 7), asked);
            EXPECT_EQ(list->GetItemText(expected, 5), "已应答");
        } else {
            EXPECT_FALSE(dlg.SetAnswered("2026/12/17 11:00:00", asked));
        }
    }
    dlg.DestroyWindow();
}

TEST_F(MessageDialogs, AnswersFindTheirRowsAfterRowsWereRemoved) {
    TempFolder dir;
    CSentMsgDlg dlg(nullptr, dir.Path() + "/MsgLog.txt");
    ASSERT_TRUE(dlg.Create(230, nullptr));
    for (int i = 1; i <= 3; ++i) dlg.AddSentRecord(StrFormat("1#沪A%d#t#%s#ok###M%d", i, DaysAgo(0).c_str(), i));
    CListCtrl* list = dlg.GetList();
    list->SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    list->SetSelectionMark(0);
    ClickDlgItem(&dlg, 1293);  // 删除
    ASSERT_EQ(list->GetItemCount(), 2);
    EXPECT_TRUE(dlg.SetAnswered("2026/12/17 11:00:00", "M3"));
    EXPECT_EQ(list->GetItemText(1, 1), "沪A3");
    EXPECT_EQ(list->GetItemText(1, 5), "已应答");
    EXPECT_FALSE(dlg.SetAnswered("2026/12/17 11:00:00", "M1"));  // its row is gone
    EXPECT_FALSE(dlg.SetAnswered("x", ""));
    // 转发 hands a text message's text on, never a destination's.
    std::string forwarded = "none";
    dlg.m_onForward = [&](const std::string& text) { forwarded = text; };
    dlg.AddSentRecord("0#沪A9#dest#" + DaysAgo(0) + "#ok");
    for (int row : {2, 0}) {
        list->SetItemState(-1, 0, LVIS_SELECTED);
        list->SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
        list->SetSelectionMark(row);
        ClickDlgItem(&dlg, 1294);
        EXPECT_EQ(forwarded, row == 2 ? "none" : "t");
    }
    AfxSetMessageBoxHook([](const std::string&, const std::string&, UINT) { return IDYES; });
    ClickDlgItem(&dlg, 1291);  // 清空
    AfxSetMessageBoxHook(nullptr);
    EXPECT_EQ(list->GetItemCount(), 0);
    EXPECT_EQ(dlg.RowOfMessage("M2"), -1);
    dlg.DestroyWindow();
}

TEST_F(MessageDialogs, MessageCentreStepsWithinItsMessages) {
    CMsgCenterDlg dlg;
    ASSERT_TRUE(dlg.Create(233, nullptr));
    for (const char* m : {"one", "two", "three"}) dlg.AddMessage(m);
    EXPECT_EQ(dlg.GetShownText(), "three");
    struct Step {
        UINT button;
        int current;
        const char* shown;
    } steps[] = {{1309, 3, "three"}, {1308, 2, "two"}, {1307, 1, "one"}, {1308, 1, "one"}, {1310, 3, "three"}};
    for (const Step& s : steps) {
        ClickDlgItem(&dlg, static_cast<int>(s.button));
        EXPECT_EQ(dlg.GetCurrent(), s.current) << s.button;
        std::string text;
        dlg.GetDlgItemText(1274, text);
        EXPECT_EQ(text, s.shown);
    }
    dlg.DestroyWindow();
}

TEST(DeviceInfoDlg, PhoneDetailsAreTakenOutLineByLine) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"车主电话：13800000000\r\n车主地址：上海\r\n设备手机：13900000000\r\n手机密码：123456\r\n车辆类型：轿车\r\n"
         "设备编号：X1\r\n设备类型：Y",
         "车主电话：\r\n车主地址：上海\r\n设备手机：\r\n手机密码：\r\n车辆类型：轿车\r\n设备编号：\r\n设备类型：Y"},
        // The next label missing or moved: the value still goes.
        {"手机密码：654321", "手机密码："},
        {"设备类型：Y\n车主电话：1\n手机密码 777", "设备类型：Y\n车主电话：\n手机密码"},
        // Two on one line: each value to the next label.
        {"车主电话：1 车主地址：北京路", "车主电话： 车主地址：北京路"},
        {"车牌:沪A1;公司:一公司", "车牌:沪A1;公司:一公司"},
    };
    for (const Case& c : cases) EXPECT_EQ(CDeviceInfoDlg::RedactPhoneInfo(c.in), c.out);
}

TEST_F(MessageDialogs, PlateListsHoldWhatWasTyped) {
    host.Add("1", "沪A10001", "");
    host.Add("2", "沪B20001", "");
    host.Add("3", "苏A10002", "");
    EXPECT_EQ(CPlateCombo::PlatesContaining("").size(), 3u);
    EXPECT_EQ(CPlateCombo::PlatesContaining("A1"), (std::vector<std::string> {"沪A10001", "苏A10002"}));
    EXPECT_EQ(CPlateCombo::PlatesContaining("1A"), std::vector<std::string> {});
}

class CQuietSmsDlg : public CPhoneSmsDlg {
public:
    std::vector<std::string> boxes;
    int answer = IDYES;

protected:
    int Ask(const std::string& text, const std::string&, UINT) override {
        boxes.push_back(text);
        return answer;
    }
};

// Runs the SMS dialog as a user does: the numbers typed, the message pasted, 发送
// pressed. The dialog's result and the boxes it showed; one that stays open is
// cancelled.
INT_PTR SendPhoneText(const std::string& numbers, const std::string& message, std::vector<std::string>& boxes) {
    CQuietSmsDlg dlg;
    CDialogDriver driver(
        "发送短信息",
        [&](CWnd* d) {
            d->GetDlgItem(1273)->SetWindowText(numbers.c_str());
            dynamic_cast<CEdit*>(d->GetDlgItem(1274))->ReplaceSel(message.c_str());
            ClickDlgItem(d, IDOK);
        },
        [&](CWnd* d) {
            d->PostMessage(WM_COMMAND, IDCANCEL, 0);
            return true;
        });
    if (!driver.Start()) return -1;
    const INT_PTR result = dlg.DoModal();
    boxes = dlg.boxes;
    return result;
}

TEST_F(MessageDialogs, PhoneTextGoesToEveryNumberListed) {
    EXPECT_EQ(CPhoneSmsDlg::SplitNumbers("13800000001\r\n\r\n 13800000002 \r\n13800000003\r\n"),
              (std::vector<std::string> {"13800000001", "13800000002", "13800000003"}));
    SimAndLogin server(3);
    CMonitorSim& sim = server.sim;
    ASSERT_TRUE(sim.Start());
    host.smsPort = sim.GetPort();
    host.Add("10000001", "沪A10000", "13900000000");
    struct Case {
        const char* name;
        std::string numbers, text;
        INT_PTR result;
        std::size_t boxes;
    } cases[] = {
        {"three numbers", "13800000001\r\n\r\n13800000002\r\n13800000003", "车已到", IDOK, 0},
        {"no number", "  ", "x", IDCANCEL, 1},            // told, and the dialog stays for a correction
        {"ten numbers", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10", "x", IDCANCEL, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> boxes;
        EXPECT_EQ(SendPhoneText(c.numbers, c.text, boxes), c.result);
        EXPECT_EQ(boxes.size(), c.boxes);
    }
    ASSERT_TRUE(PumpUntil([&] { return sim.Commands().size() == 1; }, 5000));
    const auto sms = sim.Commands()[0];
    EXPECT_EQ(sms.command, 0x07);
    EXPECT_EQ(sms.numbers, (std::vector<std::string> {"13800000001", "13800000002", "13800000003"}));
    EXPECT_EQ(sms.text, "车已到");
    sim.Stop();
}

// The message limit counts characters, a Chinese one once: 120 of them fit the
// edit, what is pasted beyond is cut there. The frame's own 256 bytes still refuse a
// text that does not fit beside the numbers, with their message, and nothing goes out.
TEST_F(MessageDialogs, PhoneTextLimitCountsCharacters) {
    SimAndLogin server(1);
    CMonitorSim& sim = server.sim;
    ASSERT_TRUE(sim.Start());
    host.smsPort = sim.GetPort();
    auto times = [](const std::string& s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += s;
        return out;
    };
    const std::string one = "13800000001";
    const std::string nine = times(one + "\r\n", 8) + one;
    const std::string tooLong = "短信内容太长，请减少号码或内容!";
    struct Case {
        const char* name;
        std::string numbers, pasted, sent;  // sent empty: refused
        std::string box;
    } cases[] = {
        {"120 ASCII", one, times("a", 120), times("a", 120), ""},
        {"121 ASCII", one, times("a", 121), times("a", 120), ""},
        {"60 Chinese", one, times("车", 60), times("车", 60), ""},
        {"61 Chinese", one, times("车", 61), times("车", 61), ""},
        {"60 Chinese and 60 ASCII", one, times("车", 60) + times("a", 60), times("车", 60) + times("a", 60), ""},
        {"60 Chinese and 61 ASCII", one, times("车", 60) + times("a", 61), times("车", 60) + times("a", 60), ""},
        {"99 Chinese: a 256-byte frame", one, times("车", 99), times("车", 99), ""},
        {"100 Chinese: one frame byte too many", one, times("车", 100), "", tooLong},
        {"121 Chinese pasted", one, times("车", 121), "", tooLong},
        {"61 Chinese to nine numbers", nine, times("车", 61), "", tooLong},
    };
    std::size_t sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> boxes;
        EXPECT_EQ(SendPhoneText(c.numbers, c.pasted, boxes), c.sent.empty() ? IDCANCEL : IDOK);
        EXPECT_EQ(boxes, c.box.empty() ? std::vector<std::string> {} : std::vector<std::string> {c.box});
        if (c.sent.empty()) continue;
        ASSERT_TRUE(PumpUntil([&] { return sim.Commands().size() == sent + 1; }, 5000));
        EXPECT_EQ(sim.Commands()[sent].text, c.sent);
        ++sent;
    }
    PumpFor(100);
    EXPECT_EQ(sim.Commands().size(), sent);
    sim.Stop();
}

TEST_F(MessageDialogs, SendDialogTypesAndPresets) {
    CSendGRPSMsgDlg::SharedPresets().clear();
    {
        CSendGRPSMsgDlg dlg;
        ASSERT_TRUE(dlg.Create(229, nullptr));
        EXPECT_EQ(dlg.GetTypeCode(), 7);  // voice text, as it opens
        struct Click {
            UINT box;
            int type, voice, stored, reply;
        } clicks[] = {{1340, 8, 1, 0, 1}, {1338, 5, 0, 0, 1}, {1339, 6, 0, 1, 0}, {1338, 7, 1, 0, 0},
                      {1338, 0, 0, 0, 0}};
        for (const Click& c : clicks) {
            ClickDlgItem(&dlg, static_cast<int>(c.box));
            EXPECT_EQ(dlg.GetTypeCode(), c.type) << c.box;
            EXPECT_EQ(dlg.IsDlgButtonChecked(1338), static_cast<UINT>(c.voice));
            EXPECT_EQ(dlg.IsDlgButtonChecked(1339), static_cast<UINT>(c.stored));
            EXPECT_EQ(dlg.IsDlgButtonChecked(1340), static_cast<UINT>(c.reply));
        }
        auto* presets = dynamic_cast<CListBox*>(dlg.GetDlgItem(1287));
        ASSERT_NE(presets, nullptr);
        ASSERT_EQ(presets->GetCount(), 10);
        presets->SetCurSel(2);
        dlg.SendMessage(WM_COMMAND, MAKEWPARAM(1287, LBN_SELCHANGE), reinterpret_cast<LPARAM>(presets->GetSafeHwnd()));
        std::string text;
        dlg.GetDlgItemText(1288, text);
        EXPECT_EQ(text, "迷雾天气,控制车速,安全第一.");
        dlg.SetDlgItemText(1288, "迷雾天气");  // the beginning of a preset: refused
        ClickDlgItem(&dlg, 1282);
        EXPECT_EQ(presets->GetCount(), 10);
        dlg.SetDlgItemText(1288, "请到总站报到");
        ClickDlgItem(&dlg, 1282);
        ASSERT_EQ(presets->GetCount(), 11);
        presets->SetCurSel(0);  // a built-in preset stays
        ClickDlgItem(&dlg, 1283);
        EXPECT_EQ(presets->GetCount(), 11);
        dlg.DestroyWindow();
    }
    // The presets of the run go to the next dialog.
    CSendGRPSMsgDlg next;
    ASSERT_TRUE(next.Create(229, nullptr));
    auto* presets = dynamic_cast<CListBox*>(next.GetDlgItem(1287));
    ASSERT_EQ(presets->GetCount(), 11);
    presets->SetCurSel(presets->FindStringExact(-1, "请到总站报到"));
    ClickDlgItem(&next, 1283);
    EXPECT_EQ(presets->GetCount(), 10);
    next.DestroyWindow();
}

TEST_F(MessageDialogs, SendDialogSendsToTheTickedVehicles) {
    SimAndLogin server(5);
    CMonitorSim& sim = server.sim;
    ASSERT_TRUE(sim.Start());
    host.port = sim.GetPort();
    for (const SimVehicle& v : sim.Fleet().Vehicles()) host.Add(v.id, v.plate, v.sim);
    CSendGRPSMsgDlg dlg;
    ASSERT_TRUE(dlg.Create(229, nullptr));
    dlg.ShowWindow(SW_SHOW);
    // Nothing ticked: a hint that goes by itself, and nothing sent.
    dlg.SelectCar("");
    dlg.SetDlgItemText(1288, "你好,请注意车速，安全第一.");
    ClickDlgItem(&dlg, 1289);
    EXPECT_EQ(dlg.GetStatusText(), "发送车辆不能为空!");
    EXPECT_TRUE(PumpUntil([&] { return dlg.GetStatusText().empty(); }, 4000));
    dlg.SetDlgItemText(1288, "a#b");
    dlg.SelectCar(sim.Fleet().Vehicles()[0].plate + "(行驶)");
    ClickDlgItem(&dlg, 1289);
    EXPECT_EQ(dlg.GetStatusText(), "信息中不能包含#符!");
    EXPECT_TRUE(sim.Commands().empty());
    // Three vehicles ticked: three status rows.
    CVehicleCheckTree* tree = dlg.GetTree();
    ASSERT_NE(tree, nullptr);
    for (int i : {1, 2}) tree->ToggleItemCheck(tree->GetVehicles().at(sim.Fleet().Vehicles()[i].plate));
    ASSERT_EQ(tree->GetChecked().size(), 3u);
    dlg.SetDlgItemText(1288, "请回电话");
    ClickDlgItem(&dlg, 1289);
    EXPECT_EQ(dlg.GetStatusText(), "正在发送...");
    ASSERT_TRUE(PumpUntil([&] { return host.sent.size() == 3 && dlg.GetSocketCount() == 0; }, 10000));
    std::set<std::string> plates;
    for (const std::string& r : host.sent) plates.insert(CMsgRecord::Split(r)[1]);
    EXPECT_EQ(plates.size(), 3u);
    EXPECT_NE(dlg.GetStatusText().find("发送成功车牌:"), std::string::npos) << dlg.GetStatusText();
    ASSERT_EQ(sim.Commands().size(), 1u);
    EXPECT_EQ(sim.Commands()[0].vehicleIds.size(), 3u);
    EXPECT_EQ(sim.Commands()[0].code, 0x80);
    dlg.DestroyWindow();
    sim.Stop();
}

// More vehicles ticked than one frame's length field can name beside the text: the
// message goes out in two whole frames, each on its own connection, and every
// vehicle gets its status.
TEST_F(MessageDialogs, SendDialogSplitsAMessageTooLongForOneFrame) {
    SimAndLogin server(4100);
    CMonitorSim& sim = server.sim;
    ASSERT_TRUE(sim.Start());
    host.port = sim.GetPort();
    std::set<std::string> ids;
    for (const SimVehicle& v : sim.Fleet().Vehicles()) {
        host.Add(v.id, v.plate, v.sim);
        ids.insert(v.id);
    }
    CSendGRPSMsgDlg dlg;
    ASSERT_TRUE(dlg.Create(229, nullptr));
    dlg.SelectCar("");
    CVehicleCheckTree* tree = dlg.GetTree();
    ASSERT_NE(tree, nullptr);
    tree->ToggleItemCheck(tree->GetRootItem());
    ASSERT_EQ(tree->GetChecked().size(), 4100u);
    std::string text;
    for (int i = 0; i < 100; ++i) text += "车";  // 200 bytes: 4078 vehicles a frame
    dlg.SetDlgItemText(1288, text.c_str());
    ClickDlgItem(&dlg, 1289);
    EXPECT_EQ(dlg.GetStatusText(), "正在发送...");
    ASSERT_TRUE(PumpUntil([&] { return host.sent.size() == 4100 && dlg.GetSocketCount() == 0; }, 30000))
        << host.sent.size();
    std::multiset<std::size_t> sizes;  // the two connections are served side by side
    std::set<std::string> reached;
    for (const auto& c : sim.Commands()) {
        EXPECT_EQ(c.text, text);
        sizes.insert(c.vehicleIds.size());
        reached.insert(c.vehicleIds.begin(), c.vehicleIds.end());
    }
    EXPECT_EQ(sizes, (std::multiset<std::size_t> {22, 4078}));
    EXPECT_EQ(reached, ids);
    dlg.DestroyWindow();
    sim.Stop();
}

}  // namespace

// The seconds of a destination shown and sent unchanged are the seconds it was shown
// with, to the bit (they go out as the frame's floats).
TEST_F(MessageDialogs, DestinationSecondsGoBackAsTheyWereShown) {
    CSendDestDlg dlg;
    ASSERT_TRUE(dlg.Create(231, nullptr));
    const float lng = 12.3456f, lat = 59.99f;
    dlg.ShowFor("", "", 121, 29, lng, 31, 11, lat);
    ClickDlgItem(&dlg, IDOK);  // with no plate nothing goes out, the fields are read
    EXPECT_EQ(dlg.m_dLngSeconds, static_cast<double>(lng)) << std::setprecision(17) << dlg.m_dLngSeconds;
    EXPECT_EQ(dlg.m_dLatSeconds, static_cast<double>(lat)) << std::setprecision(17) << dlg.m_dLatSeconds;
    EXPECT_EQ(static_cast<float>(dlg.m_dLngSeconds), lng);
    EXPECT_EQ(dlg.m_nLngMinutes, 29);
    dlg.DestroyWindow();
}
