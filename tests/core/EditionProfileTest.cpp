/*
 * Checks what each edition's profile puts on the screen: list columns, the band above the list,
 * the state filter, dialog IDs and window titles. A profile writes to the list through
 * m_pListView, and FakeStateList stands behind that pointer and records the calls for comparison.
 * BuildListColumns fills the names and the band height kept in the host, and ApplyListColumns then
 * carries them to the grid, so the tests call them in that order. Settings come from the
 * application object and from a config file in a temporary folder, which the profiles reach
 * without being handed either.
 */
#include "BusRentEditionProfile.h"
#include "DangerEditionProfile.h"
#include "MainEditionProfile.h"
#include "OrvekApp.h"
#include "RentEditionProfile.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

// The state list view as far as a profile sees it: a grid with some columns, a band
// drawn as text calls, and a combo box as a list of entries.
class FakeStateList : public CStateListHost {
public:
    int GetGridColumnCount() const override { return columns; }
    void SetGridHeaderText(int column, const std::string& text) override { headers[column] = text; }
    void SetGridColumnWidth(int column, int width) override { widths[column] = width; }
    void DrawBandText(CDC*, int x, int y, const std::string& text) override { drawn.push_back({x, y, text}); }
    BOOL CreateFilterCombo(const BandRect& rect, UINT id) override {
        comboRect = rect;
        comboId = id;
        return TRUE;
    }
    void AddFilterEntry(const std::string& text) override { entries.push_back(text); }
    void SelectFilterEntry(int index) override { selected = index; }
    int GetSelectedFilterIndex() const override { return selected; }
    // at() throws on an index outside the list, -1 included, so a profile that asks for text with
    // nothing selected fails the test.
    std::string GetFilterEntryText(int index) const override { return entries.at(index); }

    struct Text {
        int x, y;
        std::string text;
        // Lets a recorded text be compared whole, position and wording together.
        bool operator==(const Text&) const = default;
    };
    int columns = 0;
    std::map<int, std::string> headers;
    std::map<int, int> widths;
    std::vector<Text> drawn;
    BandRect comboRect;
    UINT comboId = 0;
    std::vector<std::string> entries;
    // Starts as no selection, so a later 0 shows that the profile itself chose the first entry.
    int selected = -1;
};

class EditionProfileTest : public ::testing::Test {
protected:
    // Points the application at the temporary folder, so that a config.dat written by a test is
    // the one read. Without that file the built-in texts apply.
    void SetUp() override {
        m_app.m_strAppPath = m_dir.Path();
        m_app.m_strConfigFile = "config.dat";
    }
    // Declared first and so destroyed last: the folder outlives the application object that holds
    // its path.
    TempFolder m_dir;
    COrvekApp m_app;
    FakeStateList m_list;
};

}  // namespace

TEST_F(EditionProfileTest, MainColumnsFollowTheSettings) {
    CMainEditionProfile profile;
    profile.m_pListView = &m_list;
    profile.BuildListColumns();
    // An assertion rather than an expectation, because the lines below index into the array.
    ASSERT_EQ(m_list.m_arrColumnNames.size(), 17u);
    EXPECT_EQ(m_list.m_nBandHeight, 30);
    EXPECT_EQ(m_list.m_arrColumnNames[2], "车牌号");
    EXPECT_EQ(m_list.m_arrColumnNames[10], "离上海距离(km)");
    EXPECT_EQ(m_list.m_arrColumnNames[16], "路口");

    // Two sources feed the names: the application setting renames column 2, and CityName in the
    // file replaces the city inside column 10. Both take effect at the next build.
    m_app.m_strSpecialCarNum = "船号";
    m_dir.Write("config.dat", "[Distance]\r\nCityName=杭州\r\n");
    profile.BuildListColumns();
    // Still 17, so a second build replaces the names instead of adding to them.
    EXPECT_EQ(m_list.m_arrColumnNames.size(), 17u);
    EXPECT_EQ(m_list.m_arrColumnNames[2], "船号");
    EXPECT_EQ(m_list.m_arrColumnNames[10], "离杭州距离(km)");
}

TEST_F(EditionProfileTest, AppliesWidthsToTheGridColumns) {
    CRentEditionProfile rent;
    rent.m_pListView = &m_list;
    rent.BuildListColumns();
    ASSERT_EQ(m_list.m_arrColumnNames.size(), 15u);
    // A value that cannot come from the empty grid, so the 0 expected below proves that the count
    // was reset.
    m_list.m_nAppliedColumns = 7;
    rent.ApplyListColumns();  // a grid without columns
    EXPECT_EQ(m_list.m_nAppliedColumns, 0);
    EXPECT_TRUE(m_list.widths.empty());
    m_list.columns = 15;
    rent.ApplyListColumns();
    EXPECT_EQ(m_list.m_nAppliedColumns, 15);
    EXPECT_EQ(m_list.headers[14], "合同结束时间");
    EXPECT_EQ(m_list.widths[0], 40);
    EXPECT_EQ(m_list.widths[6], 136);  // wide enough for a whole date and time
    EXPECT_EQ(m_list.widths[14], 136);

    // A list of its own, since m_list still holds the rent edition's names and widths.
    FakeStateList mainList;
    CMainEditionProfile main;
    main.m_pListView = &mainList;
    main.BuildListColumns();
    mainList.columns = 17;
    main.ApplyListColumns();
    EXPECT_EQ(mainList.m_nAppliedColumns, 17);
    EXPECT_EQ(mainList.widths[12], 160);
}

TEST_F(EditionProfileTest, RentSummaryAndStateFilter) {
    CRentEditionProfile rent;
    rent.m_pListView = &m_list;
    rent.BuildListColumns();
    EXPECT_EQ(m_list.m_nBandHeight, 60);
    m_list.m_nRentCount[0] = 3;
    m_list.m_nRentCount[4] = 12;
    // The fake ignores the device context, so null will do here.
    rent.UpdateStateSummary(nullptr);
    // One caption and five counters. The caption is drawn first, so the count with index i appears
    // in drawn[i + 1]: index 4 with its 12 is the last text.
    ASSERT_EQ(m_list.drawn.size(), 6u);
    EXPECT_EQ(m_list.drawn[0], (FakeStateList::Text {498, 10, "运营状态:"}));
    EXPECT_EQ(m_list.drawn[1], (FakeStateList::Text {5, 40, "待租车辆:  3"}));
    EXPECT_EQ(m_list.drawn[5], (FakeStateList::Text {485, 40, "修理车辆:  12"}));

    rent.CreateStateFilterCombo();
    EXPECT_EQ(m_list.comboId, 127u);
    EXPECT_EQ(m_list.comboRect.left, 551);
    EXPECT_EQ(m_list.comboRect.bottom, 150);
    rent.FillStateFilterCombo();
    EXPECT_EQ(m_list.entries, (std::vector<std::string> {"全部状态", "待租", "合同", "公务", "事故", "修理"}));
    EXPECT_EQ(m_list.m_strFilterText, "全部状态");
    // An odd start value shows that the call writes the index itself.
    int index = -9;
    // The first entry stands for all states and comes back as empty text with index 0, whereas any
    // real state returns its own name.
    EXPECT_EQ(rent.GetSelectedStateFilter(index), "");
    EXPECT_EQ(index, 0);
    m_list.selected = 4;
    EXPECT_EQ(rent.GetSelectedStateFilter(index), "事故");
    EXPECT_EQ(index, 4);
}

TEST_F(EditionProfileTest, SlotsDifferByEdition) {
    CEditionProfile root;
    CMainEditionProfile main;
    CBusRentEditionProfile busRent;
    CDangerEditionProfile danger;
    CRentEditionProfile rent;
    // Calls go through base pointers, so each row checks the override that the edition really
    // gets, or the inherited value where it has none.
    struct Case {
        CEditionProfile* profile;
        int x, y;
        WORD login, switchUser;
    } cases[] = {{&root, 10, 50, 221, 170},
                 {&main, 10, 50, 221, 170},
                 {&busRent, 10, 80, 266, 228},
                 {&danger, 10, 50, 221, 170},
                 {&rent, 10, 65, 148, 228}};
    for (const Case& c : cases) {
        int x = 0, y = 0;
        c.profile->GetLoginVersionPos(x, y);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(c.profile->GetLoginDialogId(), c.login);
        EXPECT_EQ(c.profile->GetSwitchUserDialogId(), c.switchUser);
    }
    // The base profile leaves the index alone, hence 7 again, while the main edition reports -1
    // for having no filter.
    int index = 7;
    EXPECT_EQ(root.GetSelectedStateFilter(index), "");
    EXPECT_EQ(index, 7);
    EXPECT_EQ(main.GetSelectedStateFilter(index), "");
    EXPECT_EQ(index, -1);
    // Each builder below must leave the text as it is, whichever value it returns.
    std::string text = "unchanged";
    EXPECT_EQ(root.BuildTipText(text), 1);
    EXPECT_EQ(main.BuildTipText(text), 0);  // no tip source attached
    EXPECT_EQ(rent.BuildDetailText(text), 0);
    EXPECT_EQ(danger.BuildInfoText(text, nullptr), 0);
    EXPECT_EQ(text, "unchanged");
}

TEST_F(EditionProfileTest, WindowTitles) {
    CEditionProfile root;
    CMainEditionProfile main;
    CBusRentEditionProfile busRent;
    CDangerEditionProfile danger;
    CRentEditionProfile rent;
    // The base profile sets no title, so the old text has to survive the call.
    std::string title = "old";
    root.GetWindowTitle(title, "3.0");
    EXPECT_EQ(title, "old");
    main.GetWindowTitle(title, "3.0");
    EXPECT_EQ(title, "GPS|GSM|GIS 实时监控业务管理系统 KVPL 700 QJ V3.0");
    busRent.GetWindowTitle(title, "3.05");
    EXPECT_EQ(title, "GPS|GSM|GIS 实时监控业务管理系统 KVPL 700 QJ V3.05");
    danger.GetWindowTitle(title, "3.0");
    EXPECT_EQ(title, "Harnix运营平台 V3.0");
    // A configured name replaces the whole built-in name, but the version is still appended.
    m_app.m_strTitleName = "车队平台";
    main.GetWindowTitle(title, "3.0");
    EXPECT_EQ(title, "车队平台 V3.0");
    danger.GetWindowTitle(title, "3.0");
    EXPECT_EQ(title, "车队平台 V3.0");
    rent.GetWindowTitle(title, "3.0");
    EXPECT_EQ(title, "GPS|GSM|GIS 实时监控业务管理系统 KVPL 700 QN-RB v3.0");  // TitleName ignored
}
