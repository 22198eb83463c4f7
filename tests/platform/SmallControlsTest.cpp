// Spin buttons, date/time pickers and tool tips: what reaches the parent, what
// its answers change, and values that go in and come back out.
#include "BarsTestSupport.h"
#include "DateTimeCtrl.h"
#include "Dialog.h"
#include "Edit.h"
#include "GbkText.h"
#include "ResourceData.h"
#include "SpinButtonCtrl.h"
#include "ToolTipCtrl.h"

#include <gtest/gtest.h>

#include "qt/WndPrivate.h"

#include <QApplication>
#include <QKeyEvent>

#include <cstring>

namespace {

// ---------------------------------------------------------------- spin button

struct SpinFixture {
    CRecordingParent parent;
    CEdit edit;
    CSpinButtonCtrl spin;
    explicit SpinFixture(DWORD style) {
        EXPECT_TRUE(parent.CreateForTest());
        EXPECT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, RECT{10, 10, 110, 32}, &parent, 1001));
        EXPECT_TRUE(spin.Create(WS_CHILD | WS_VISIBLE | UDS_AUTOBUDDY | style, RECT{0, 0, 16, 22}, &parent, 1002));
    }
    void Press(bool up) {
        CRect r;
        spin.GetClientRect(&r);
        const POINT pt{r.Width() / 2, up ? 2 : r.bottom - 2};
        spin.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, PointParam(pt));
        spin.SendMessage(WM_LBUTTONUP, 0, PointParam(pt));
    }
};

TEST(SpinButtonCtrl, BuddyShowsThePositionAndSitsBeside) {
    SpinFixture f(UDS_SETBUDDYINT | UDS_ALIGNRIGHT);
    EXPECT_EQ(f.spin.GetBuddy(), &f.edit);
    CRect e, s;
    f.edit.GetWindowRect(&e);
    f.spin.GetWindowRect(&s);
    EXPECT_EQ(s.left, e.right);  // the buddy gave up its right edge
    EXPECT_EQ(s.right - e.left, 100);
    f.spin.SetRange32(0, 5000);
    f.spin.SetPos32(1234);
    EXPECT_EQ(f.edit.GetWindowText(), "1,234");
    // A number typed in the buddy is where the next step starts.
    f.edit.SetWindowText("41");
    EXPECT_EQ(f.spin.GetPos32(), 41);
    f.Press(true);
    EXPECT_EQ(f.edit.GetWindowText(), "42");
    f.edit.SetWindowText("x");
    BOOL error = FALSE;
    EXPECT_EQ(f.spin.GetPos32(&error), 42);
    EXPECT_TRUE(error);
}

TEST(SpinButtonCtrl, DeltaPosCanBeRefusedOrChanged) {
    SpinFixture f(0);
    f.spin.SetRange32(0, 10);
    f.spin.SetPos32(5);
    f.Press(true);
    EXPECT_EQ(f.spin.GetPos32(), 6);
    ASSERT_GE(f.parent.seen.size(), 3u);
    const auto* nm = reinterpret_cast<const NMUPDOWN*>(f.parent.seen[0].lParam);
    (void)nm;  // the structure lived only during the send
    EXPECT_EQ(f.parent.seen[0].code, UDN_DELTAPOS);
    EXPECT_EQ(f.parent.seen[1].message, WM_VSCROLL);
    EXPECT_EQ(f.parent.seen[1].code, SB_THUMBPOSITION);
    EXPECT_EQ(f.parent.seen[1].id, 6u);
    EXPECT_EQ(f.parent.seen[2].code, SB_ENDSCROLL);

    // The parent sees the step before it happens and may change or refuse it.
    std::vector<std::pair<int, int>> asked;
    f.parent.onNotify = [&](NMHDR* h) {
        auto* ud = reinterpret_cast<NMUPDOWN*>(h);
        asked.emplace_back(ud->iPos, ud->iDelta);
        ud->iDelta *= 3;
    };
    f.Press(false);
    EXPECT_EQ(asked.back(), std::make_pair(6, -1));
    EXPECT_EQ(f.spin.GetPos32(), 3);
    f.parent.answers[UDN_DELTAPOS] = TRUE;
    f.Press(true);
    EXPECT_EQ(f.spin.GetPos32(), 3);
}

TEST(SpinButtonCtrl, EndsHoldOrWrap) {
    for (DWORD style : {DWORD{0}, UDS_WRAP}) {
        SpinFixture f(style);
        f.spin.SetRange32(1, 3);
        f.spin.SetPos32(3);
        f.Press(true);
        EXPECT_EQ(f.spin.GetPos32(), style ? 1 : 3);
        f.spin.SetPos32(99);
        EXPECT_EQ(f.spin.GetPos32(), 3);  // the program's positions are held in the range
    }
}

// ---------------------------------------------------------------- date/time picker

TEST(DateTimeCtrl, TimesRoundTripAndUserChangesNotify) {
    CRecordingParent parent;
    ASSERT_TRUE(parent.CreateForTest());
    CDateTimeCtrl date, time;
    ASSERT_TRUE(date.Create(WS_CHILD | WS_VISIBLE | DTS_SHORTDATEFORMAT, RECT{0, 0, 120, 22}, &parent, 1236));
    ASSERT_TRUE(time.Create(WS_CHILD | WS_VISIBLE | DTS_UPDOWN | DTS_TIMEFORMAT, RECT{0, 30, 120, 52}, &parent, 1238));

    SYSTEMTIME st{2026, 12, 0, 17, 8, 5, 9, 0};
    ASSERT_TRUE(date.SetTime(&st));
    SYSTEMTIME back{};
    EXPECT_EQ(date.GetTime(&back), GDT_VALID);
    EXPECT_EQ(back.wYear, 2026);
    EXPECT_EQ(back.wMonth, 12);
    EXPECT_EQ(back.wDay, 17);
    EXPECT_EQ(back.wDayOfWeek, 4);  // a Thursday
    EXPECT_EQ(back.wHour, 8);
    EXPECT_EQ(back.wSecond, 9);
    EXPECT_EQ(date.GetWindowText(), "2026-12-17");
    ASSERT_TRUE(time.SetTime(&st));
    EXPECT_EQ(time.GetWindowText(), "8:05:09");

    // Whole time values, as the history windows keep them.
    std::tm tm{};
    tm.tm_year = 2025 - 1900, tm.tm_mon = 0, tm.tm_mday = 31, tm.tm_hour = 23, tm.tm_min = 59, tm.tm_sec = 58;
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    ASSERT_TRUE(time.SetTime(t));
    std::time_t t2 = 0;
    EXPECT_EQ(time.GetTime(t2), GDT_VALID);
    EXPECT_EQ(t2, t);

    EXPECT_TRUE(parent.seen.empty());  // the program's changes send nothing

    SYSTEMTIME bad{2026, 13, 0, 40, 0, 0, 0, 0};
    EXPECT_FALSE(date.SetTime(&bad));
    EXPECT_EQ(date.GetTime(&back), GDT_VALID);
    EXPECT_EQ(back.wMonth, 12);

    // The user steps the time: one DTN_DATETIMECHANGE with the new value.
    SYSTEMTIME seenTime{};
    parent.onNotify = [&](NMHDR* nm) {
        if (nm->code == DTN_DATETIMECHANGE) seenTime = reinterpret_cast<NMDATETIMECHANGE*>(nm)->st;
    };
    time.SendMessage(WM_KEYDOWN, VK_DOWN);  // the hour section, where the caret starts
    EXPECT_EQ(parent.Count(WM_NOTIFY, DTN_DATETIMECHANGE), 1);
    EXPECT_EQ(parent.seen.back().id, 1238u);
    std::time_t t3 = 0;
    time.GetTime(t3);
    EXPECT_EQ(seenTime.wMinute, 59);
    EXPECT_NE(t3, t);

    time.SetFormat("yyyy'年'MM'月'dd'日' HH:mm");
    EXPECT_EQ(time.GetWindowText(), "2025年01月31日 22:59");
}

TEST(DateTimeCtrl, CalendarOpeningAndClosingNotify) {
    CRecordingParent parent;
    ASSERT_TRUE(parent.CreateForTest());
    CDateTimeCtrl date;
    ASSERT_TRUE(date.Create(WS_CHILD | WS_VISIBLE | DTS_SHORTDATEFORMAT | DTS_RIGHTALIGN, RECT{0, 0, 120, 22}, &parent,
                            1240));
    date.SendMessage(WM_KEYDOWN, VK_F1 + 3);  // F4
    ASSERT_TRUE(PumpUntil([&] { return parent.Count(WM_NOTIFY, DTN_DROPDOWN) == 1; }));
    date.SendMessage(WM_KEYDOWN, VK_ESCAPE);
    ASSERT_TRUE(PumpUntil([&] { return parent.Count(WM_NOTIFY, DTN_CLOSEUP) == 1; }));
    EXPECT_EQ(parent.Count(WM_NOTIFY, DTN_DATETIMECHANGE), 0);
    // A picker with arrows has no calendar.
    CDateTimeCtrl arrows;
    ASSERT_TRUE(arrows.Create(WS_CHILD | WS_VISIBLE | DTS_UPDOWN, RECT{0, 30, 120, 52}, &parent, 1241));
    arrows.SendMessage(WM_KEYDOWN, VK_F1 + 3);  // F4
    PumpFor(50);
    EXPECT_EQ(parent.Count(WM_NOTIFY, DTN_DROPDOWN), 1);
}

TEST(DateTimeCtrl, StylesPickTheDesktopFormats) {
    EXPECT_STREQ(CDateTimeCtrl::StyleFormat(DTS_SHORTDATEFORMAT), "yyyy-M-d");
    EXPECT_STREQ(CDateTimeCtrl::StyleFormat(DTS_TIMEFORMAT), "H:mm:ss");
    EXPECT_STREQ(CDateTimeCtrl::StyleFormat(DTS_UPDOWN | DTS_TIMEFORMAT), "H:mm:ss");
    EXPECT_STREQ(CDateTimeCtrl::StyleFormat(DTS_LONGDATEFORMAT), "yyyy'年'M'月'd'日'");
}

// ---------------------------------------------------------------- tool tip

TEST(ToolTipCtrl, NeedTextAnswersWithTextOrStringId) {
    ASSERT_TRUE(CResourceData::Get().LoadText(
        reinterpret_cast<const char*>(u8R"(STRINGTABLE BEGIN 64901, "查询车辆" END)"), "tip-test"));
    CRecordingParent parent;
    ASSERT_TRUE(parent.CreateForTest());
    CEdit button;
    ASSERT_TRUE(button.Create(WS_CHILD | WS_VISIBLE, RECT{10, 10, 60, 30}, &parent, 64901));
    CToolTipCtrl tip;
    ASSERT_TRUE(tip.Create(&parent));
    // A whole-window tool: the parent is asked, with the window's handle as id.
    ASSERT_TRUE(tip.AddTool(&button));
    parent.onNotify = [](NMHDR* nm) {
        auto* info = reinterpret_cast<NMTTDISPINFO*>(nm);
        if (nm->code != TTN_NEEDTEXT || !(info->uFlags & TTF_IDISHWND)) return;
        // The tool is a window: its control id names the string.
        info->lpszText = MAKEINTRESOURCE(CWnd::FromHandle(reinterpret_cast<HWND>(nm->idFrom))->GetDlgCtrlID());
    };
    std::string text;
    tip.GetText(text, &button);
    EXPECT_EQ(text, "查询车辆");
    EXPECT_EQ(parent.Count(WM_NOTIFY, TTN_NEEDTEXT), 1);

    // A rectangle tool with a fixed text shows after the delay, while active.
    CRect client;
    button.GetClientRect(&client);
    ASSERT_TRUE(tip.AddTool(&button, "提示文字", &client, 1));
    EXPECT_EQ(tip.GetToolCount(), 2);
    tip.SetDelayTime(TTDT_INITIAL, 0);
    EXPECT_EQ(tip.SetMaxTipWidth(350), -1);
    tip.SetTipTextColor(RGB(0, 0, 255));
    tip.SetTipBkColor(RGB(255, 255, 0));
    EXPECT_EQ(tip.GetTipBkColor(), RGB(255, 255, 0));
    MSG move{button.GetSafeHwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(5, 5), 0, {0, 0}};
    tip.Activate(FALSE);
    tip.RelayEvent(&move);
    PumpFor(50);
    EXPECT_TRUE(tip.GetShownText().empty());
    tip.Activate(TRUE);
    tip.RelayEvent(&move);
    ASSERT_TRUE(PumpUntil([&] { return !tip.GetShownText().empty(); }));
    EXPECT_EQ(tip.GetShownText(), "提示文字");
    EXPECT_TRUE(tip.IsWindowVisible());
    // Just below the mouse.
    CPoint mouse(5, 5);
    button.ClientToScreen(&mouse);
    CRect at;
    tip.GetWindowRect(&at);
    EXPECT_EQ(at.TopLeft(), CPoint(mouse.x, mouse.y + 20));
    EXPECT_EQ(PixelOf(tip, 2, 2), RGB(255, 255, 0));
    // A long text wraps at the maximum width.
    std::string longText;
    for (int i = 0; i < 40; ++i) longText += "粤B12345 ";
    tip.UpdateTipText(longText.c_str(), &button, 1);
    CRect shown;
    tip.GetWindowRect(&shown);
    EXPECT_LE(shown.Width(), 350 + 10);
    EXPECT_GT(shown.Height(), 20);
    MSG press{button.GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5), 0, {0, 0}};
    tip.RelayEvent(&press);
    EXPECT_FALSE(tip.IsWindowVisible());
    tip.DelTool(&button, 1);
    EXPECT_EQ(tip.GetToolCount(), 1);
}

// ---------------------------------------------------------------- edit limits

// Typed one character at a time, as key presses with their text.
void TypeInto(CEdit& edit, const char8_t* utf8) {
    QWidget* w = WidgetOf(&edit);
    w->setFocus();
    for (QChar ch : QString::fromUtf8(reinterpret_cast<const char*>(utf8))) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &key);
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &up);
    }
}

// A limit in characters takes a double-byte character as one; a limit in bytes (the
// original's) as two. What goes past either is cut at a whole character and told
// with EN_MAXTEXT, whether typed or pasted; a multi-line edit counts a line end as
// CR LF and never keeps half of one.
TEST(Edit, LimitsCountCharactersOrBytes) {
    struct Case {
        const char* name;
        bool multi, characters, paste;
        const char8_t* input;
        const char* kept;
        int maxText;
    };
    const Case cases[] = {
        {"four Chinese typed", false, true, false, u8"中文字符", "中文字符", 0},
        {"five Chinese typed", false, true, false, u8"中文字符号", "中文字符", 1},
        {"mixed at the limit", false, true, false, u8"ab中c", "ab中c", 0},
        {"mixed past the limit", false, true, false, u8"ab中cd", "ab中c", 1},
        {"ASCII past the limit", false, true, false, u8"abcde", "abcd", 1},
        {"bytes: two Chinese fill it", false, false, false, u8"中文字", "中文", 1},
        {"bytes: no half character", false, false, false, u8"a中文", "a中", 1},
        {"Chinese pasted", false, true, true, u8"中文字符号", "中文字符", 1},
        {"multi-line typed", true, true, false, u8"中文字符号", "中文字符", 1},
        {"multi-line pasted", true, true, true, u8"中文字符号", "中文字符", 1},
        {"line end counts two", true, true, true, u8"中\r\n文字", "中\r\n文", 1},
        {"no half line end", true, true, true, u8"中文字\r\n", "中文字", 1},
        {"multi-line bytes", true, false, true, u8"中文字符", "中文", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRecordingParent parent;
        ASSERT_TRUE(parent.CreateForTest());
        CEdit edit;
        ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | (c.multi ? ES_MULTILINE : 0),
                                RECT{10, 10, 300, 80}, &parent, 1001));
        if (c.characters) edit.SetLimitChars(4);
        else edit.SetLimitText(4);
        EXPECT_EQ(edit.GetLimitText(), 4u);
        if (c.paste) {
            const std::string gbk = gbk::FromUtf8(reinterpret_cast<const char*>(c.input));
            edit.ReplaceSel(gbk.c_str());
        } else {
            TypeInto(edit, c.input);
        }
        EXPECT_EQ(edit.GetWindowText(), c.kept);
        EXPECT_EQ(parent.Count(WM_COMMAND, EN_MAXTEXT), c.maxText);
    }
}

// The check of a dialog's data counts the same way as the edit it follows.
TEST(Edit, DataCheckCountsCharactersOrBytes) {
    CRecordingParent parent;
    ASSERT_TRUE(parent.CreateForTest());
    CEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, RECT{10, 10, 300, 30}, &parent, 1001));
    std::vector<std::string> boxes;
    AfxSetMessageBoxHook([&](const std::string& text, const std::string&, UINT) {
        boxes.push_back(text);
        return IDOK;
    });
    struct Case {
        std::string value;
        bool characters;
        bool passes;
    } cases[] = {
        {"中文字符", true, true},  {"中文字符号", true, false}, {"abcd", true, true},   {"abcde", true, false},
        {"a中b", true, true},      {"中文", false, true},       {"中文a", false, false}, {"", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        boxes.clear();
        CDataExchange in(&parent, FALSE);
        in.PrepareCtrl(1001);
        if (c.characters) DDV_MaxCharacters(&in, c.value, 4);
        else DDV_MaxChars(&in, c.value, 4);
        CDataExchange out(&parent, TRUE);
        out.PrepareCtrl(1001);
        if (c.characters) DDV_MaxCharacters(&out, c.value, 4);
        else DDV_MaxChars(&out, c.value, 4);
        EXPECT_EQ(out.m_bFailed == FALSE, c.passes);
        EXPECT_EQ(boxes, c.passes ? std::vector<std::string>{} : std::vector<std::string>{"输入的内容不能超过 4 个字符。"});
    }
    // The limit set on the way in counts as the check does.
    TypeInto(edit, u8"中文字符号");
    EXPECT_EQ(edit.GetWindowText(), "中文字符");
    AfxSetMessageBoxHook(nullptr);
}

}  // namespace
