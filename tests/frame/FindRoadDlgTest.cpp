// "查找路名": a position typed in either format, checked, converted to ddmm.mmmm and
// named; played by clicks and keys inside the dialog's own modal loop.
#include "FindRoadDlg.h"
#include "ResourceData.h"
#include "WinApp.h"
#include "platform/DialogDriver.h"
#include "platform/UiTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Keeps the dialog's own checks and conversion and replaces just the lookup behind them. What
// reaches LookUp is therefore the final pair in ddmm.mmmm, and a refused position leaves m_asked
// empty.
class CRecordingFindRoadDlg : public CFindRoadDlg {
public:
    CRecordingFindRoadDlg() : CFindRoadDlg(nullptr) {}
    std::vector<std::pair<double, double>> m_asked;

protected:
    std::string LookUp(double longitude, double latitude) override {
        m_asked.emplace_back(longitude, latitude);
        return "中山大道";
    }
};

class FindRoadDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureUi();
        ASSERT_TRUE(CResourceData::Get().LoadFile(ORVEK_RESOURCES_DIR "/rc/orvek.rc"));
        // The hook answers IDOK at once, so a refusal does not stop the dialog's modal loop at a
        // real box; the text is kept for the test to compare.
        AfxSetMessageBoxHook([this](const std::string& text, const std::string&, UINT) {
            m_boxes.push_back(text);
            return IDOK;
        });
    }
    // The hook captures this, so it has to be removed before the fixture object is destroyed.
    void TearDown() override { AfxSetMessageBoxHook(nullptr); }
    std::vector<std::string> m_boxes;
};

void SetText(CWnd* dlg, int id, const char* text) { dlg->GetDlgItem(id)->SetWindowText(text); }

bool Visible(CWnd* dlg, int id) { return dlg->GetDlgItem(id)->IsWindowVisible() != FALSE; }

}  // namespace

TEST(FindRoadDlg, DegreesMinutesSecondsBecomeDegreesAndMinutes) {
    struct Case {
        int d, m, s;
        double expected;
    } cases[] = {{121, 30, 5, 12130.0833}, {121, 30, 30, 12130.5}, {0, 0, 0, 0}, {23, 5, 59, 2305.9833},
                 {121, 30, 60, 12131.0}};
    // The form is degrees * 100 + minutes + seconds / 60, rounded to four decimals: 121, 30, 5
    // gives 12100 + 30 + 0.08333..., expected as 12130.0833. EXPECT_DOUBLE_EQ tolerates a few
    // units in the last place, so an unrounded result would fail. 60 seconds carry into the
    // minutes: 12131.0.
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(CFindRoadDlg::ToDegreeMinutes(c.d, c.m, c.s), c.expected) << c.d;
}

// Each case types into the dialog, then finds with a click or Enter; the dialog stays
// open until "退出".
TEST_F(FindRoadDlgTest, FindsWithAClickOrEnterAndRefusesWhatIsOutOfRange) {
    using Act = std::function<void(CWnd*)>;
    // Fills the six fields without choosing a format first, so it relies on the dialog opening
    // with degrees, minutes and seconds shown. The inner lambda copies the pointers, which is
    // enough because the arguments are string literals.
    auto dms = [](const char* lonD, const char* lonM, const char* lonS, const char* latD, const char* latM,
                  const char* latS) {
        return [=](CWnd* dlg) {
            SetText(dlg, 1252, lonD), SetText(dlg, 1253, lonM), SetText(dlg, 1254, lonS);
            SetText(dlg, 1261, latD), SetText(dlg, 1263, latM), SetText(dlg, 1265, latS);
        };
    };
    auto numbers = [](const char* lon, const char* lat) {
        return [=](CWnd* dlg) {
            // The two number fields are hidden when the dialog opens; this radio has to be clicked
            // before they are typed into.
            ClickDlgItem(dlg, 1251);
            SetText(dlg, 1248, lon);
            SetText(dlg, 1249, lat);
        };
    };
    const Act click = [](CWnd* dlg) { ClickDlgItem(dlg, IDOK); };
    const Act enter = [](CWnd* dlg) { KeyInDlgItem(dlg, 1252, Qt::Key_Return); };
    // Enter is pressed in a field of the format in use; 1252 is hidden once the numbers are shown.
    const Act enterInNumber = [](CWnd* dlg) { KeyInDlgItem(dlg, 1248, Qt::Key_Return); };
    struct Case {
        const char* name;
        Act type, find;
        std::vector<std::pair<double, double>> asked;
        std::string box;  // empty: none
    };
    // 31, 14, 30 becomes 3100 + 14 + 0.5 = 3114.5. A zero in either coordinate is refused even
    // when the other one is good, and a minute value of 61 gets its own message about the range.
    // Refused cases expect no lookup at all.
    const std::vector<Case> cases = {
        {"dms, click", dms("121", "30", "5", "31", "14", "30"), click, {{12130.0833, 3114.5}}, ""},
        {"dms, Enter", dms("121", "30", "30", "31", "0", "0"), enter, {{12130.5, 3100.0}}, ""},
        {"numbers, click", numbers("11320.25", "2307.5"), click, {{11320.25, 2307.5}}, ""},
        {"numbers, Enter", numbers("11320.25", "2307.5"), enterInNumber, {{11320.25, 2307.5}}, ""},
        {"zero longitude", dms("0", "0", "0", "31", "14", "30"), click, {}, "查询的经纬度有错，请确认后重试！"},
        {"zero latitude, numbers", numbers("11320.25", "0"), click, {}, "查询的经纬度有错，请确认后重试！"},
        {"61 minutes", dms("121", "61", "0", "31", "14", "30"), click, {}, "请输入 0 到 60 之间的整数。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_boxes.clear();
        // A new dialog for each case starts with an empty m_asked. m_boxes belongs to the fixture
        // and has to be cleared by hand.
        CRecordingFindRoadDlg dlg;
        std::string result;
        CDialogDriver driver(
            "查找路名",
            [&](CWnd* w) {
                c.type(w);
                c.find(w);
            },
            [&, started = std::chrono::steady_clock::now()](CWnd* w) {
                // Returning false asks the driver to call this step again later. It waits for
                // either outcome, a lookup or a box, and gives up after 5 seconds so that a broken
                // case fails instead of hanging in DoModal.
                if (dlg.m_asked.empty() && m_boxes.empty() &&
                    std::chrono::steady_clock::now() - started < std::chrono::seconds(5))
                    return false;
                // Read while the dialog is still open; the click that follows ends the modal loop.
                result = w->GetDlgItem(1247)->GetWindowText();
                ClickDlgItem(w, IDCANCEL);  // "退出"
                return true;
            });
        ASSERT_TRUE(driver.Start());
        // IDCANCEL shows that finding a name did not close the dialog with IDOK.
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        // Has to be an ASSERT: the loop below indexes m_asked by the expected count.
        ASSERT_EQ(dlg.m_asked.size(), c.asked.size());
        for (std::size_t i = 0; i < c.asked.size(); ++i) {
            EXPECT_NEAR(dlg.m_asked[i].first, c.asked[i].first, 1e-9);
            EXPECT_NEAR(dlg.m_asked[i].second, c.asked[i].second, 1e-9);
        }
        if (c.box.empty()) {
            EXPECT_TRUE(m_boxes.empty()) << m_boxes.front();
            EXPECT_EQ(result, "中山大道");
        } else {
            ASSERT_EQ(m_boxes.size(), 1u);
            EXPECT_EQ(m_boxes[0], c.box);
        }
    }
}

// The format radios show one set of fields and hide the other, and empty the result.
TEST_F(FindRoadDlgTest, SwitchingTheFormatEmptiesTheResult) {
    CRecordingFindRoadDlg dlg;
    std::vector<std::string> results;
    bool checked = false;
    CDialogDriver driver("查找路名", [&](CWnd* w) {
        EXPECT_TRUE(Visible(w, 1252));
        EXPECT_TRUE(Visible(w, 1257));
        EXPECT_FALSE(Visible(w, 1248));
        // Text is planted by hand so that the emptying can be seen without doing a lookup.
        SetText(w, 1247, "old result");
        ClickDlgItem(w, 1251);
        results.push_back(w->GetDlgItem(1247)->GetWindowText());
        EXPECT_FALSE(Visible(w, 1252));
        EXPECT_FALSE(Visible(w, 1260));
        EXPECT_TRUE(Visible(w, 1248));
        EXPECT_TRUE(Visible(w, 1249));
        SetText(w, 1247, "old result");
        ClickDlgItem(w, 1250);
        results.push_back(w->GetDlgItem(1247)->GetWindowText());
        EXPECT_TRUE(Visible(w, 1265));
        EXPECT_FALSE(Visible(w, 1249));
        checked = true;
        // This driver has no second step, so the act itself must close the dialog or DoModal would
        // not return.
        KeyInDlgItem(w, 1252, Qt::Key_Escape);
    });
    ASSERT_TRUE(driver.Start());
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // Escape and a dialog cancelled before the act both return IDCANCEL; the flag proves that the
    // expectations inside the act were reached.
    EXPECT_TRUE(checked);
    EXPECT_EQ(results, (std::vector<std::string>{"", ""}));
    EXPECT_TRUE(m_boxes.empty());
}

// A position the dialog was given and found unchanged is the position, to the bit.
TEST_F(FindRoadDlgTest, UnchangedNumbersAreFoundAsTheyWereGiven) {
    CRecordingFindRoadDlg dlg;
    // More digits than the four decimals of the other format, so a position rebuilt from degrees,
    // minutes and seconds or from shortened text would differ.
    const double longitude = 12129.881234567891, latitude = 3111.3890123456789;
    dlg.m_dLongitude = longitude;
    dlg.m_dLatitude = latitude;
    CDialogDriver driver(
        "查找路名",
        [&](CWnd* w) {
            ClickDlgItem(w, 1251);
            ClickDlgItem(w, IDOK);
        },
        [&](CWnd* w) {
            ClickDlgItem(w, IDCANCEL);
            return true;
        });
    ASSERT_TRUE(driver.Start());
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    ASSERT_EQ(dlg.m_asked.size(), 1u);
    // Compares the bytes, since EXPECT_DOUBLE_EQ would also accept a neighbouring double, such as
    // one that went through text and back.
    EXPECT_EQ(std::memcmp(&dlg.m_asked[0].first, &longitude, sizeof longitude), 0) << dlg.m_asked[0].first;
    EXPECT_EQ(std::memcmp(&dlg.m_asked[0].second, &latitude, sizeof latitude), 0) << dlg.m_asked[0].second;
    EXPECT_TRUE(m_boxes.empty());
}
