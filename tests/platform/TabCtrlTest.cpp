// The tab control: items, hit tests, selection notifications with the parent's
// veto and reflection, owner drawing through the parent and the control, tips.
#include "BarsTestSupport.h"
#include "TabCtrl.h"
#include "ToolTipCtrl.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

constexpr UINT kTabId = 1005;

struct TabFixture {
    CRecordingParent parent;
    CTabCtrl tabs;
    explicit TabFixture(DWORD style = 0) {
        EXPECT_TRUE(parent.CreateForTest());
        EXPECT_TRUE(tabs.Create(WS_CHILD | WS_VISIBLE | style, RECT{0, 0, 400, 100}, &parent, kTabId));
        tabs.InsertItem(TCIF_TEXT | TCIF_PARAM, 0, "车辆监控", 0, 100);
        tabs.InsertItem(TCIF_TEXT | TCIF_PARAM, 1, "粤B12345", 0, 101);
        tabs.InsertItem(TCIF_TEXT | TCIF_PARAM, 2, "事务管理", 0, 102);
    }
    POINT Centre(int i) {
        CRect r;
        EXPECT_TRUE(tabs.GetItemRect(i, &r));
        return r.CenterPoint();
    }
    void Click(int i) { tabs.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, PointParam(Centre(i))); }
};

TEST(TabCtrl, ItemsKeepTextImageAndData) {
    TabFixture f;
    ASSERT_EQ(f.tabs.GetItemCount(), 3);
    EXPECT_EQ(f.tabs.GetCurSel(), 0);  // the first tab is selected as it arrives
    EXPECT_EQ(f.tabs.InsertItem(1, "新", 2), 1);
    char buf[8];
    TCITEM item;
    item.mask = TCIF_TEXT | TCIF_IMAGE | TCIF_PARAM;
    item.pszText = buf;
    item.cchTextMax = sizeof(buf);
    ASSERT_TRUE(f.tabs.GetItem(2, &item));
    EXPECT_STREQ(buf, "粤B1234");  // cut to the buffer
    EXPECT_EQ(item.lParam, 101);
    ASSERT_TRUE(f.tabs.GetItem(1, &item));
    EXPECT_EQ(item.iImage, 2);
    EXPECT_TRUE(f.tabs.SetItemText(1, "改"));
    ASSERT_TRUE(f.tabs.GetItem(1, &item));
    EXPECT_STREQ(buf, "改");
    EXPECT_FALSE(f.tabs.GetItem(9, &item));

    // Selection follows deletions before it and is lost with its own tab.
    EXPECT_EQ(f.tabs.SetCurSel(3), 0);
    EXPECT_TRUE(f.tabs.DeleteItem(0));
    EXPECT_EQ(f.tabs.GetCurSel(), 2);
    EXPECT_TRUE(f.tabs.DeleteItem(2));
    EXPECT_EQ(f.tabs.GetCurSel(), -1);
    EXPECT_EQ(f.tabs.SetCurSel(7), -1);
    EXPECT_TRUE(f.tabs.DeleteAllItems());
    EXPECT_EQ(f.tabs.GetItemCount(), 0);
}

TEST(TabCtrl, HitTestsFindTabsSideBySideAtTopOrBottom) {
    for (DWORD style : {DWORD{0}, TCS_BOTTOM}) {
        TabFixture f(style);
        CRect prev;
        for (int i = 0; i < 3; ++i) {
            CRect r;
            ASSERT_TRUE(f.tabs.GetItemRect(i, &r));
            EXPECT_GT(r.Width(), 20);
            if (i > 0) {
                EXPECT_EQ(r.left, prev.right);
                EXPECT_EQ(r.top, prev.top);
            }
            if (style & TCS_BOTTOM) EXPECT_EQ(r.bottom, 100 - 2);
            else EXPECT_EQ(r.top, 2);
            TCHITTESTINFO hit{f.Centre(i), 0};
            EXPECT_EQ(f.tabs.HitTest(&hit), i);
            EXPECT_NE(hit.flags & TCHT_ONITEM, 0u);
            prev = r;
        }
        TCHITTESTINFO miss{POINT{prev.right + 5, prev.top + 2}, 0};
        EXPECT_EQ(f.tabs.HitTest(&miss), -1);
        EXPECT_EQ(miss.flags, TCHT_NOWHERE);
        // The page lies on the other side of the row.
        CRect page(0, 0, 400, 100);
        f.tabs.AdjustRect(FALSE, &page);
        if (style & TCS_BOTTOM) EXPECT_LE(page.bottom, prev.top);
        else EXPECT_GE(page.top, prev.bottom);
    }
}

TEST(TabCtrl, ClickAsksTheParentThenSelects) {
    TabFixture f;
    f.Click(2);
    EXPECT_EQ(f.parent.NotifyCodes(), (std::vector<UINT>{TCN_SELCHANGING, TCN_SELCHANGE}));
    EXPECT_EQ(f.parent.seen[0].id, kTabId);
    EXPECT_EQ(f.tabs.GetCurSel(), 2);

    // A click on the selected tab, or beside the tabs, sends nothing.
    f.parent.seen.clear();
    f.Click(2);
    f.tabs.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(395, 10));
    EXPECT_TRUE(f.parent.seen.empty());

    // A nonzero answer to TCN_SELCHANGING keeps the old tab.
    f.parent.answers[TCN_SELCHANGING] = TRUE;
    f.Click(0);
    EXPECT_EQ(f.parent.NotifyCodes(), (std::vector<UINT>{TCN_SELCHANGING}));
    EXPECT_EQ(f.tabs.GetCurSel(), 2);

    // Selecting by program notifies nobody.
    f.parent.seen.clear();
    f.tabs.SetCurSel(1);
    EXPECT_TRUE(f.parent.seen.empty());
}

TEST(TabCtrl, ARowTooLongScrollsWithItsArrowsAndKeys) {
    CRecordingParent parent;
    ASSERT_TRUE(parent.CreateForTest());
    CTabCtrl tabs;
    ASSERT_TRUE(tabs.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 160, 26}, &parent, kTabId));
    for (int i = 0; i < 6; ++i) tabs.InsertItem(i, "车辆监控窗口");
    CRect first, second;
    tabs.GetItemRect(0, &first);
    EXPECT_EQ(first.left, 2);
    // The arrows sit at the row's right end; the right one scrolls by a tab.
    const POINT rightArrow{160 - 8, first.CenterPoint().y};
    TCHITTESTINFO onArrow{rightArrow, 0};
    EXPECT_EQ(tabs.HitTest(&onArrow), -1);
    tabs.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, PointParam(rightArrow));
    tabs.GetItemRect(1, &second);
    EXPECT_EQ(second.left, 2);
    EXPECT_TRUE(parent.seen.empty());  // scrolling selects nothing
    EXPECT_EQ(tabs.GetCurSel(), 0);

    // The keys select the neighbour with the same notifications as a click.
    tabs.SendMessage(WM_KEYDOWN, VK_RIGHT);
    EXPECT_EQ(tabs.GetCurSel(), 1);
    tabs.SendMessage(WM_KEYDOWN, VK_LEFT);
    tabs.SendMessage(WM_KEYDOWN, VK_LEFT);  // already the first: nothing
    EXPECT_EQ(tabs.GetCurSel(), 0);
    EXPECT_EQ(parent.NotifyCodes(),
              (std::vector<UINT>{TCN_SELCHANGING, TCN_SELCHANGE, TCN_SELCHANGING, TCN_SELCHANGE}));
    tabs.GetItemRect(0, &first);
    EXPECT_EQ(first.left, 2);  // the selected tab was brought back into view
}

// The window tab bar's control: it takes its own TCN_SELCHANGE.
class CReflectingTabs : public CTabCtrl {
public:
    int changes = 0;
    int selectedThen = -1;
    void OnSelChange(NMHDR*, LRESULT* pResult) {
        ++changes;
        selectedThen = GetCurSel();
        *pResult = 0;
    }
    std::vector<UINT> drawn;
    void DrawItem(LPDRAWITEMSTRUCT dis) override {
        drawn.push_back(dis->itemID);
        CDC* dc = dis->hDC;
        dc->FillSolidRect(&dis->rcItem, dis->itemState & ODS_SELECTED ? RGB(0, 0, 255) : RGB(0, 255, 0));
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CReflectingTabs, CTabCtrl)
    ON_NOTIFY_REFLECT(TCN_SELCHANGE, OnSelChange)
END_MESSAGE_MAP()

TEST(TabCtrl, ReflectedSelChangeStaysWithTheControl) {
    CRecordingParent parent;
    ASSERT_TRUE(parent.CreateForTest());
    CReflectingTabs tabs;
    ASSERT_TRUE(tabs.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 300, 26}, &parent, kTabId));
    tabs.InsertItem(0, "一");
    tabs.InsertItem(1, "二");
    CRect r;
    ASSERT_TRUE(tabs.GetItemRect(1, &r));
    tabs.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, PointParam(r.CenterPoint()));
    EXPECT_EQ(tabs.changes, 1);
    EXPECT_EQ(tabs.selectedThen, 1);
    EXPECT_EQ(parent.Count(WM_NOTIFY, TCN_SELCHANGE), 0);
    EXPECT_EQ(parent.Count(WM_NOTIFY, TCN_SELCHANGING), 1);
}

TEST(TabCtrl, OwnerDrawnTabsGoToTheParentThenTheControl) {
    CRecordingParent parent;
    ASSERT_TRUE(parent.CreateForTest());
    CReflectingTabs tabs;
    ASSERT_TRUE(tabs.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 300, 26}, &parent, kTabId));
    // Added after creation, as the window tab bar does.
    tabs.ModifyStyle(0, TCS_OWNERDRAWFIXED);
    tabs.InsertItem(TCIF_TEXT | TCIF_PARAM, 0, "甲", 0, 7);
    tabs.InsertItem(TCIF_TEXT | TCIF_PARAM, 1, "乙", 0, 8);
    tabs.SetCurSel(1);

    // The parent draws item 0 and leaves item 1 to the control.
    std::vector<DRAWITEMSTRUCT> asked;
    parent.onDrawItem = [&](DRAWITEMSTRUCT* dis) {
        asked.push_back(*dis);
        if (dis->itemID != 0) return FALSE;
        dis->hDC->FillSolidRect(&dis->rcItem, RGB(255, 0, 0));
        return TRUE;
    };
    tabs.Invalidate();
    CRect r0, r1;
    ASSERT_TRUE(tabs.GetItemRect(0, &r0));
    ASSERT_TRUE(tabs.GetItemRect(1, &r1));
    EXPECT_EQ(PixelOf(tabs, r0.CenterPoint().x, r0.CenterPoint().y), RGB(255, 0, 0));
    EXPECT_EQ(PixelOf(tabs, r1.CenterPoint().x, r1.CenterPoint().y), RGB(0, 0, 255));
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].CtlType, ODT_TAB);
    EXPECT_EQ(asked[0].CtlID, kTabId);
    EXPECT_EQ(asked[0].itemData, 7u);
    EXPECT_EQ(asked[0].itemState & ODS_SELECTED, 0u);
    EXPECT_EQ(asked[1].itemID, 1u);  // the selected tab is drawn last, over its neighbours
    EXPECT_NE(asked[1].itemState & ODS_SELECTED, 0u);
    EXPECT_EQ(tabs.drawn, (std::vector<UINT>{1}));
}

TEST(TabCtrl, TipsOfTabsAreAskedOfTheParent) {
    TabFixture f(TCS_TOOLTIPS | TCS_FOCUSNEVER);
    CToolTipCtrl* tip = f.tabs.GetToolTips();
    ASSERT_NE(tip, nullptr);
    tip->SetDelayTime(TTDT_INITIAL, 0);
    f.parent.onNotify = [](NMHDR* nm) {
        if (nm->code != TTN_NEEDTEXT) return;
        auto* info = reinterpret_cast<NMTTDISPINFO*>(nm);
        std::snprintf(info->szText, sizeof(info->szText), "第%d个", static_cast<int>(nm->idFrom));
    };
    f.tabs.SendMessage(WM_MOUSEMOVE, 0, PointParam(f.Centre(1)));
    EXPECT_EQ(tip->GetToolCount(), 3);  // one tool per tab
    ASSERT_TRUE(PumpUntil([&] { return !tip->GetShownText().empty(); }));
    EXPECT_EQ(tip->GetShownText(), "第1个");
    EXPECT_EQ(f.parent.Count(WM_NOTIFY, TTN_NEEDTEXT), 1);
    // A click hides it.
    f.Click(2);
    EXPECT_TRUE(tip->GetShownText().empty());
}

}  // namespace
