// The tips of the hover button, the hyperlink and the check combo: one tool over
// the client area, its text, and when the tip may show.
#include "CheckComboBox.h"
#include "HoverButton.h"
#include "HyperLink.h"
#include "ResourceData.h"
#include "ToolTipCtrl.h"
#include "platform/UiTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

class ControlTips : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureUi();
        ASSERT_TRUE(parent.CreateEx(0, nullptr, "dlg", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 200), nullptr, 0));
    }
    // Moves the mouse to (x, y) of the control through its pre-translation, as the
    // message loop does, and returns the tip that comes up (empty when none does).
    // A tip that should come up gets time for it on a loaded machine; the wait for
    // one that should not is short.
    static std::string TipAt(CWnd& ctl, CToolTipCtrl& tip, int x, int y, bool expectTip = true) {
        tip.SetDelayTime(TTDT_INITIAL, 1);
        MSG msg{};
        msg.hwnd = ctl.GetSafeHwnd();
        msg.message = WM_MOUSEMOVE;
        msg.lParam = MAKELPARAM(x, y);
        ctl.PreTranslateMessage(&msg);
        PumpUntil([&] { return !tip.GetShownText().empty(); }, expectTip ? 3000 : 300);
        std::string shown = tip.GetShownText();
        tip.Pop();
        return shown;
    }
    CWnd parent;
};

TEST_F(ControlTips, HoverButtonTipCoversTheClientAreaAndFollowsActivation) {
    CHoverButton b;
    ASSERT_TRUE(b.Create("", WS_CHILD | WS_VISIBLE, CRect(10, 10, 50, 30), &parent, 61));
    // Without a tool, activating does nothing.
    b.ActivateToolTip(TRUE);
    EXPECT_FALSE(b.IsToolTipActive());

    b.SetToolTipText("快进", FALSE);
    ASSERT_TRUE(b.GetToolTip().GetSafeHwnd());
    EXPECT_EQ(b.GetToolTip().GetToolCount(), 1);
    std::string text;
    b.GetToolTip().GetText(text, &b, 1);
    EXPECT_EQ(text, "快进");
    EXPECT_FALSE(b.IsToolTipActive());
    EXPECT_EQ(TipAt(b, b.GetToolTip(), 5, 5, false), "");

    b.ActivateToolTip(TRUE);
    EXPECT_TRUE(b.IsToolTipActive());
    EXPECT_EQ(TipAt(b, b.GetToolTip(), 5, 5), "快进");
    EXPECT_EQ(TipAt(b, b.GetToolTip(), 39, 19), "快进");
    EXPECT_EQ(TipAt(b, b.GetToolTip(), 45, 5, false), "");  // beyond the client rectangle

    // A second text replaces the first on the same tool.
    b.SetToolTipText("快退", TRUE);
    EXPECT_EQ(b.GetToolTip().GetToolCount(), 1);
    EXPECT_EQ(TipAt(b, b.GetToolTip(), 5, 5), "快退");
    b.ActivateToolTip(FALSE);
    EXPECT_EQ(TipAt(b, b.GetToolTip(), 5, 5, false), "");
}

TEST_F(ControlTips, HyperLinkTipShowsOnlyWhileHoveredWithItsColours) {
    CHyperLink link;
    ASSERT_TRUE(link.Create("主页", WS_CHILD | WS_VISIBLE, CRect(0, 0, 120, 20), &parent, 62));
    EXPECT_EQ(link.GetToolTip(), nullptr);  // made on demand
    link.SetLinkUrl("www.example.com");
    link.SetToolTipText("");
    CToolTipCtrl* tip = link.GetToolTip();
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->GetToolCount(), 1);
    EXPECT_FALSE(tip->IsActive());
    EXPECT_EQ(TipAt(link, *tip, 5, 5, false), "");

    link.SendMessage(WM_MOUSEHOVER, 0, MAKELPARAM(5, 5));
    EXPECT_TRUE(tip->IsActive());
    EXPECT_EQ(TipAt(link, *tip, 5, 5), "www.example.com");
    EXPECT_EQ(TipAt(link, *tip, 119, 19), "www.example.com");
    EXPECT_EQ(TipAt(link, *tip, 125, 5, false), "");

    link.SetToolTipText("打开主页");
    EXPECT_EQ(tip->GetToolCount(), 1);
    EXPECT_EQ(TipAt(link, *tip, 5, 5), "打开主页");

    link.SendMessage(WM_MOUSELEAVE, 0, 0);
    EXPECT_FALSE(tip->IsActive());
    EXPECT_EQ(TipAt(link, *tip, 5, 5, false), "");

    link.SetTipColors(RGB(1, 2, 3), RGB(250, 240, 200));
    EXPECT_EQ(tip->GetTipTextColor(), RGB(1, 2, 3));
    EXPECT_EQ(tip->GetTipBkColor(), RGB(250, 240, 200));
    link.SetTipBackColor(RGB(9, 9, 9));
    EXPECT_EQ(tip->GetTipBkColor(), RGB(9, 9, 9));
}

TEST_F(ControlTips, CheckComboTipCarriesTheCaptionWithinThreeHundredFiftyPixels) {
    CCheckComboBox combo;
    ASSERT_TRUE(combo.Create("", WS_CHILD | WS_VISIBLE, CRect(10, 10, 210, 32), &parent, 63));
    combo.AddItem("粤B12345", 1, 1);
    combo.AddItem("粤B67890", 2, 1);
    combo.CheckAll(TRUE);
    CToolTipCtrl& tip = combo.GetToolTip();
    ASSERT_TRUE(tip.GetSafeHwnd());
    EXPECT_EQ(tip.GetToolCount(), 1);
    EXPECT_EQ(tip.GetMaxTipWidth(), 350);
    EXPECT_TRUE(tip.IsActive());
    const std::string caption = combo.GetWindowText();
    ASSERT_FALSE(caption.empty());
    EXPECT_EQ(TipAt(combo, tip, 5, 5), caption);
    EXPECT_EQ(TipAt(combo, tip, 199, 21), caption);
    EXPECT_EQ(TipAt(combo, tip, 205, 5, false), "");

    // While the list is open the tip is empty, so nothing shows over it.
    combo.ToggleDropDown();
    ASSERT_TRUE(combo.IsDroppedDown());
    EXPECT_TRUE(tip.IsActive());
    std::string text = "x";
    tip.GetText(text, &combo, 1);
    EXPECT_EQ(text, "");
    combo.ToggleDropDown();
    EXPECT_FALSE(combo.IsDroppedDown());
    EXPECT_EQ(tip.GetToolCount(), 1);
}

// The setters that take a string id: a found string becomes the tip as the text
// setter would make it; an empty or missing string changes nothing, neither the
// text nor whether the tip is active. The strings are the framework's own.
constexpr UINT kEmptyString = 7990;
constexpr UINT kMissingString = 7991;

struct TipControl {
    const char* name;
    // Makes the control under the parent and answers its tip and text setter.
    std::function<CWnd*(CWnd* parent)> create;
    std::function<CToolTipCtrl&(CWnd*)> tip;
    std::function<void(CWnd*, const std::string&, BOOL)> setText;
    std::function<void(CWnd*, UINT, BOOL)> setById;
};

TEST_F(ControlTips, SettersByStringIdTakeTheStringAndIgnoreEmptyOrMissingOnes) {
    ASSERT_TRUE(CResourceData::Get().LoadFile(FRAMEWORK_RC));
    ASSERT_TRUE(CResourceData::Get().LoadText("STRINGTABLE\nBEGIN\n    7990, \"\"\nEND\n", "ControlTipsTest"));
    ASSERT_EQ(AfxLoadString(1230), "快进");
    ASSERT_EQ(AfxLoadString(kEmptyString), "");
    ASSERT_EQ(AfxLoadString(kMissingString), "");

    const TipControl controls[] = {
        {"hover button",
         [](CWnd* p) -> CWnd* {
             auto* b = new CHoverButton;
             EXPECT_TRUE(b->Create("", WS_CHILD | WS_VISIBLE, CRect(10, 10, 50, 30), p, 71));
             return b;
         },
         [](CWnd* w) -> CToolTipCtrl& { return static_cast<CHoverButton*>(w)->GetToolTip(); },
         [](CWnd* w, const std::string& t, BOOL a) { static_cast<CHoverButton*>(w)->SetToolTipText(t, a); },
         [](CWnd* w, UINT id, BOOL a) { static_cast<CHoverButton*>(w)->SetToolTipText(id, a); }},
        {"check combo",
         [](CWnd* p) -> CWnd* {
             auto* c = new CCheckComboBox;
             EXPECT_TRUE(c->Create("", WS_CHILD | WS_VISIBLE, CRect(10, 40, 210, 62), p, 72));
             return c;
         },
         [](CWnd* w) -> CToolTipCtrl& { return static_cast<CCheckComboBox*>(w)->GetToolTip(); },
         [](CWnd* w, const std::string& t, BOOL a) { static_cast<CCheckComboBox*>(w)->SetToolTipText(t, a); },
         [](CWnd* w, UINT id, BOOL a) { static_cast<CCheckComboBox*>(w)->SetToolTipText(id, a); }},
    };
    struct Row {
        UINT id;
        BOOL activate;
        const char* expected;  // null: the tip stays as it was
    };
    const Row rows[] = {
        {1230, TRUE, "快进"},
        {1231, FALSE, "快退"},
        {kEmptyString, TRUE, nullptr},
        {kMissingString, TRUE, nullptr},
        {kEmptyString, FALSE, nullptr},
    };
    for (const TipControl& control : controls) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(control.name) + " string " + std::to_string(row.id));
            CWnd* ctl = control.create(&parent);
            // A tip set by text first, active, to see what an ignored id leaves.
            control.setText(ctl, "原来的提示", TRUE);
            CToolTipCtrl& tip = control.tip(ctl);
            ASSERT_TRUE(tip.GetSafeHwnd());
            control.setById(ctl, row.id, row.activate);
            std::string text;
            tip.GetText(text, ctl, 1);
            EXPECT_EQ(tip.GetToolCount(), 1);
            EXPECT_EQ(text, row.expected ? row.expected : "原来的提示");
            EXPECT_EQ(tip.IsActive() != FALSE, row.expected ? row.activate != FALSE : true);
            ctl->DestroyWindow();
            delete ctl;
        }
        // A control with no tip yet gets none from an empty or missing string, and
        // a complete one (tool 1 over its client area) from a found one.
        CWnd* fresh = control.create(&parent);
        CToolTipCtrl& tip = control.tip(fresh);
        auto state = [&] {
            std::string text;
            const int tools = tip.GetSafeHwnd() ? tip.GetToolCount() : -1;
            if (tools > 0) tip.GetText(text, fresh, 1);
            return std::to_string(tools) + ":" + text;
        };
        const std::string before = state();
        control.setById(fresh, kMissingString, TRUE);
        control.setById(fresh, kEmptyString, TRUE);
        EXPECT_EQ(state(), before) << control.name;
        std::string text;
        control.setById(fresh, 1231, TRUE);
        ASSERT_TRUE(tip.GetSafeHwnd()) << control.name;
        EXPECT_EQ(tip.GetToolCount(), 1) << control.name;
        tip.GetText(text, fresh, 1);
        EXPECT_EQ(text, "快退") << control.name;
        EXPECT_EQ(TipAt(*fresh, tip, 5, 5), "快退") << control.name;
        fresh->DestroyWindow();
        delete fresh;
    }
}

}  // namespace
