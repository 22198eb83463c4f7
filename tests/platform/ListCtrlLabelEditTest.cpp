// Label editing of the list: what the parent is asked at the start and told at
// the end, what each answer does to the label, the keys and the focus that end
// an edit, the click on the selected label that starts one after the
// double-click time, and edits in every view.
#include "Edit.h"
#include "ItemViewTestSupport.h"
#include "ListCtrl.h"
#include "SysColors.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr UINT kList = 1292;
constexpr DWORD kStyle = WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_EDITLABELS;

struct Seen {
    UINT code;
    int item;
    std::string text;  // "<null>" when the end carried no text
    LPARAM lParam;
};

// A list in a parent that answers the label-edit notifications as told.
struct EditFixture {
    CNotifyParent parent;
    CListCtrl list;
    CEdit other;  // somewhere else for the focus to go
    std::vector<Seen> seen;
    LRESULT beginAnswer = FALSE;
    LRESULT endAnswer = TRUE;
    bool restart = false;
    bool editExistedAtEnd = true;

    explicit EditFixture(DWORD style = kStyle) {
        EnsureUi();
        EXPECT_TRUE(parent.Make(420, 320));
        EXPECT_TRUE(list.Create(style, CRect(0, 0, 400, 260), &parent, kList));
        EXPECT_TRUE(other.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(0, 270, 200, 294), &parent, 1001));
        list.InsertColumn(0, "区域", LVCFMT_LEFT, 160);
        list.InsertColumn(1, "编号", LVCFMT_LEFT, 80);
        for (int i = 0; i < 5; ++i) {
            char text[16];
            std::snprintf(text, sizeof text, "区域%d", i);
            list.InsertItem(LVIF_TEXT | LVIF_PARAM, i, text, 0, 0, 0, 100 + i);
        }
        parent.onNotify = [this](NMHDR* nm) -> LRESULT {
            auto* di = reinterpret_cast<NMLVDISPINFO*>(nm);
            if (nm->code == LVN_BEGINLABELEDIT) {
                seen.push_back({nm->code, di->item.iItem, di->item.pszText, di->item.lParam});
                // The edit exists while the start is asked, so it can be limited.
                CEdit* e = list.GetEditControl();
                EXPECT_NE(e, nullptr);
                if (e != nullptr) e->SetLimitText(8);
                return beginAnswer;
            }
            if (nm->code == LVN_ENDLABELEDIT) {
                seen.push_back({nm->code, di->item.iItem, di->item.pszText != nullptr ? di->item.pszText : "<null>",
                                di->item.lParam});
                editExistedAtEnd = editExistedAtEnd && list.GetEditControl() != nullptr;
                if (restart) {
                    restart = false;
                    list.EditLabel(di->item.iItem);
                }
                return endAnswer;
            }
            return 0;
        };
        PumpFor(20);
    }
    ~EditFixture() { parent.DestroyWindow(); }
    int Ends() const {
        int n = 0;
        for (const Seen& s : seen) n += s.code == LVN_ENDLABELEDIT ? 1 : 0;
        return n;
    }
    int Begins() const {
        int n = 0;
        for (const Seen& s : seen) n += s.code == LVN_BEGINLABELEDIT ? 1 : 0;
        return n;
    }
    CPoint LabelOf(int item) {
        CRect r;
        EXPECT_TRUE(list.GetItemRect(item, &r, LVIR_LABEL));
        return CPoint(r.left + 6, r.CenterPoint().y);
    }
    void ClickLabel(int item, Qt::KeyboardModifiers mods = Qt::NoModifier, bool twice = false) {
        const CPoint p = LabelOf(item);
        MouseAt(&list, p.x, p.y, Qt::LeftButton, mods, twice);
    }
    // The edit's rectangle in the list's client coordinates.
    CRect EditRect() {
        CRect r;
        list.GetEditControl()->GetWindowRect(&r);
        list.ScreenToClient(&r);
        return r;
    }
};

TEST(ListCtrlLabelEdit, TheParentIsAskedAtTheStartAndToldAtTheEnd) {
    EditFixture f;
    CListCtrl& list = f.list;
    // Refused at the start: no edit.
    f.beginAnswer = TRUE;
    EXPECT_EQ(list.EditLabel(1), nullptr);
    EXPECT_EQ(list.GetEditControl(), nullptr);
    ASSERT_EQ(f.seen.size(), 1u);
    EXPECT_EQ(f.seen[0].code, LVN_BEGINLABELEDIT);
    EXPECT_EQ(f.seen[0].item, 1);
    EXPECT_EQ(f.seen[0].text, "区域1");
    EXPECT_EQ(f.seen[0].lParam, 101);
    EXPECT_EQ(f.Ends(), 0);
    f.beginAnswer = FALSE;

    // Over the label, with the text, limited by the start handler.
    CEdit* edit = list.EditLabel(1);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(list.GetEditControl(), edit);
    EXPECT_EQ(edit->GetWindowText(), "区域1");
    EXPECT_EQ(edit->GetLimitText(), 8u);
    CRect label;
    ASSERT_TRUE(list.GetItemRect(1, &label, LVIR_LABEL));
    const CRect at = f.EditRect();
    EXPECT_EQ(at.left, label.left);
    EXPECT_LE(std::abs(at.CenterPoint().y - label.CenterPoint().y), 1);
    EXPECT_EQ(reinterpret_cast<HWND>(list.SendMessage(LVM_GETEDITCONTROL)), edit->GetSafeHwnd());

    // Enter with the end refused: the label stays as it was.
    f.endAnswer = FALSE;
    edit->SetWindowText("新区域");
    KeyTo(edit, Qt::Key_Return);
    EXPECT_EQ(list.GetEditControl(), nullptr);
    EXPECT_EQ(f.seen.back().code, LVN_ENDLABELEDIT);
    EXPECT_EQ(f.seen.back().text, "新区域");
    EXPECT_EQ(f.seen.back().item, 1);
    EXPECT_EQ(f.seen.back().lParam, 101);
    EXPECT_EQ(list.GetItemText(1, 0), "区域1");

    // Accepted: the label takes the text.
    f.endAnswer = TRUE;
    edit = list.EditLabel(1);
    ASSERT_NE(edit, nullptr);
    edit->SetWindowText("区域9");
    KeyTo(edit, Qt::Key_Enter);
    EXPECT_EQ(list.GetItemText(1, 0), "区域9");

    // Esc cancels: no text, and the answer changes nothing.
    edit = list.EditLabel(2);
    ASSERT_NE(edit, nullptr);
    edit->SetWindowText("x");
    KeyTo(edit, Qt::Key_Escape);
    EXPECT_EQ(f.seen.back().text, "<null>");
    EXPECT_EQ(list.GetItemText(2, 0), "区域2");
    EXPECT_EQ(list.GetEditControl(), nullptr);

    // EditLabel(-1) and CancelEditLabel cancel too; so does deleting the item.
    ASSERT_NE(list.EditLabel(3), nullptr);
    EXPECT_EQ(list.EditLabel(-1), nullptr);
    EXPECT_EQ(f.seen.back().text, "<null>");
    EXPECT_EQ(list.GetEditControl(), nullptr);
    ASSERT_NE(reinterpret_cast<HWND>(list.SendMessage(LVM_EDITLABEL, 3)), nullptr);
    list.CancelEditLabel();
    EXPECT_EQ(f.seen.back().text, "<null>");
    ASSERT_NE(list.EditLabel(3), nullptr);
    const int endsBefore = f.Ends();
    EXPECT_TRUE(list.DeleteItem(3));
    EXPECT_EQ(f.Ends(), endsBefore + 1);
    EXPECT_EQ(f.seen.back().item, 3);
    EXPECT_EQ(f.seen.back().text, "<null>");
    EXPECT_EQ(list.GetEditControl(), nullptr);
    EXPECT_TRUE(f.editExistedAtEnd);  // every end was told while the edit still stood

    // Rows inserted above move the edited item along.
    edit = list.EditLabel(1);
    ASSERT_NE(edit, nullptr);
    list.InsertItem(0, "新增");
    edit->SetWindowText("改名");
    KeyTo(edit, Qt::Key_Return);
    EXPECT_EQ(f.seen.back().item, 2);
    EXPECT_EQ(list.GetItemText(2, 0), "改名");
    EXPECT_EQ(list.GetItemText(0, 0), "新增");

    // The end handler may start the edit again; it starts once the old one is gone.
    f.restart = true;
    edit = list.EditLabel(0);
    ASSERT_NE(edit, nullptr);
    KeyTo(edit, Qt::Key_Return);
    ASSERT_NE(list.GetEditControl(), nullptr);
    EXPECT_EQ(f.seen.back().code, LVN_BEGINLABELEDIT);
    EXPECT_EQ(f.seen.back().item, 0);
    list.CancelEditLabel();
}

TEST(ListCtrlLabelEdit, LeavingTheEditEndsItAndKeepsTheText) {
    EditFixture f;
    CListCtrl& list = f.list;
    CEdit* edit = list.EditLabel(4);
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return WidgetOf(edit)->hasFocus(); }, 1000));
    edit->SetWindowText("区域44");
    f.other.SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return list.GetEditControl() == nullptr; }, 1000));
    EXPECT_EQ(f.seen.back().code, LVN_ENDLABELEDIT);
    EXPECT_EQ(f.seen.back().text, "区域44");
    EXPECT_EQ(list.GetItemText(4, 0), "区域44");

    // A press elsewhere in the list ends it the same way.
    edit = list.EditLabel(0);
    ASSERT_NE(edit, nullptr);
    edit->SetWindowText("区域00");
    f.ClickLabel(2);
    EXPECT_EQ(list.GetEditControl(), nullptr);
    EXPECT_EQ(list.GetItemText(0, 0), "区域00");
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 2);
}

TEST(ListCtrlLabelEdit, AClickOnTheSelectedLabelEditsOnceTheDoubleClickTimeHasPassed) {
    EditFixture f;
    CListCtrl& list = f.list;
    const int wait = static_cast<int>(GetDoubleClickTime());
    list.SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return WidgetOf(&list)->hasFocus(); }, 1000));

    // The first click only selects.
    f.ClickLabel(1);
    EXPECT_EQ(list.GetItemState(1, LVIS_SELECTED | LVIS_FOCUSED), LVIS_SELECTED | LVIS_FOCUSED);
    PumpFor(wait + 150);
    EXPECT_EQ(f.Begins(), 0);

    // The second starts the edit, but only after the double-click time.
    const auto clicked = std::chrono::steady_clock::now();
    f.ClickLabel(1);
    EXPECT_EQ(list.GetEditControl(), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return list.GetEditControl() != nullptr; }, wait + 1000));
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - clicked).count();
    EXPECT_GE(waited, wait - 20);
    EXPECT_EQ(f.seen.back().code, LVN_BEGINLABELEDIT);
    EXPECT_EQ(f.seen.back().item, 1);
    KeyTo(list.GetEditControl(), Qt::Key_Escape);
    ASSERT_TRUE(PumpUntil([&] { return WidgetOf(&list)->hasFocus(); }, 1000));

    // Clicks that start nothing: a double click, Ctrl, a click on another row's
    // label (it selects that row).
    struct Quiet {
        const char* what;
        std::function<void()> click;
    };
    const Quiet quiet[] = {
        {"double click", [&] { f.ClickLabel(1, Qt::NoModifier, true); }},
        {"ctrl", [&] { f.ClickLabel(1, Qt::ControlModifier); }},
        {"another row", [&] { f.ClickLabel(2); }},
    };
    for (const Quiet& q : quiet) {
        SCOPED_TRACE(q.what);
        list.SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        list.SetItemState(2, 0, LVIS_SELECTED);
        const int begins = f.Begins();
        q.click();
        PumpFor(wait + 150);
        EXPECT_EQ(f.Begins(), begins);
        EXPECT_EQ(list.GetEditControl(), nullptr);
    }
    EXPECT_GE(f.parent.Count(NM_DBLCLK), 1);

    // A list that did not have the focus takes it with the click and edits nothing.
    list.SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    f.other.SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return WidgetOf(&f.other)->hasFocus(); }, 1000));
    int begins = f.Begins();
    f.ClickLabel(1);
    PumpFor(wait + 150);
    EXPECT_EQ(f.Begins(), begins);

    // Without LVS_EDITLABELS clicks never edit; EditLabel still does.
    list.ModifyStyle(LVS_EDITLABELS, 0);
    f.ClickLabel(1);
    PumpFor(wait + 150);
    EXPECT_EQ(f.Begins(), begins);
    ASSERT_NE(list.EditLabel(1), nullptr);
    list.CancelEditLabel();
}

TEST(ListCtrlLabelEdit, EditsStandOverTheLabelInEveryView) {
    EditFixture f;
    CListCtrl& list = f.list;
    const int views[] = {LV_VIEW_ICON, LV_VIEW_SMALLICON, LV_VIEW_LIST, LV_VIEW_DETAILS};
    int n = 0;
    for (int view : views) {
        SCOPED_TRACE(view);
        ASSERT_EQ(list.SetView(view), 1u);
        PumpFor(20);
        CRect label;
        ASSERT_TRUE(list.GetItemRect(3, &label, LVIR_LABEL));
        CEdit* edit = list.EditLabel(3);
        ASSERT_NE(edit, nullptr);
        const CRect at = f.EditRect();
        EXPECT_TRUE(CRect().IntersectRect(at, label));
        EXPECT_LE(std::abs(at.CenterPoint().y - label.CenterPoint().y), label.Height());
        if (view == LV_VIEW_ICON) EXPECT_LE(std::abs(at.CenterPoint().x - label.CenterPoint().x), 1);
        else EXPECT_EQ(at.left, label.left);
        char text[16];
        std::snprintf(text, sizeof text, "视图%d", n++);
        edit->SetWindowText(text);
        KeyTo(edit, Qt::Key_Return);
        EXPECT_EQ(list.GetItemText(3, 0), text);
        // Switching the view ends an edit under way, keeping its text.
        edit = list.EditLabel(0);
        ASSERT_NE(edit, nullptr);
        edit->SetWindowText("区域0");
        list.SetView(view == LV_VIEW_DETAILS ? LV_VIEW_ICON : LV_VIEW_DETAILS);
        EXPECT_EQ(list.GetEditControl(), nullptr);
        list.SetView(view);
    }
    // In the icon view the delayed click edits too.
    ASSERT_EQ(list.SetView(LV_VIEW_ICON), 1u);
    list.SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return WidgetOf(&list)->hasFocus(); }, 1000));
    CRect label;
    ASSERT_TRUE(list.GetItemRect(2, &label, LVIR_LABEL));
    MouseAt(&list, label.CenterPoint().x, label.CenterPoint().y);
    MouseAt(&list, label.CenterPoint().x, label.CenterPoint().y);
    ASSERT_TRUE(PumpUntil([&] { return list.GetEditControl() != nullptr; }, 2000));
    EXPECT_EQ(f.seen.back().item, 2);
    list.CancelEditLabel();
}

TEST(ListCtrlLabelEdit, OwnerDataTheParentKeepsTheNewText) {
    EnsureUi();
    CNotifyParent parent;
    ASSERT_TRUE(parent.Make(420, 300));
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA, CRect(0, 0, 400, 280), &parent, kList));
    list.InsertColumn(0, "任务", LVCFMT_LEFT, 150);
    std::vector<std::string> names = {"任务0", "任务1", "任务2"};
    parent.onNotify = [&](NMHDR* nm) -> LRESULT {
        auto* di = reinterpret_cast<NMLVDISPINFO*>(nm);
        if (nm->code == LVN_GETDISPINFO && (di->item.mask & LVIF_TEXT))
            std::snprintf(di->item.pszText, static_cast<std::size_t>(di->item.cchTextMax), "%s",
                          names[static_cast<std::size_t>(di->item.iItem)].c_str());
        if (nm->code == LVN_ENDLABELEDIT && di->item.pszText != nullptr) {
            names[static_cast<std::size_t>(di->item.iItem)] = di->item.pszText;
            return TRUE;
        }
        return 0;
    };
    ASSERT_TRUE(list.SetItemCount(3));
    CEdit* edit = list.EditLabel(1);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->GetWindowText(), "任务1");
    edit->SetWindowText("重命名");
    KeyTo(edit, Qt::Key_Return);
    EXPECT_EQ(names[1], "重命名");
    EXPECT_EQ(list.GetItemText(1, 0), "重命名");
    // Shrinking the count under the edited row cancels the edit.
    ASSERT_NE(list.EditLabel(2), nullptr);
    ASSERT_TRUE(list.SetItemCount(2));
    EXPECT_EQ(list.GetEditControl(), nullptr);
    EXPECT_EQ(names[2], "任务2");
    parent.DestroyWindow();
}

}  // namespace
