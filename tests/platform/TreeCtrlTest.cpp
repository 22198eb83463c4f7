// Tree controls: items and handles, check boxes by click, key and call, hit-test
// flags, custom-draw colours on the painted pixels, expanding and selection
// notifications that the parent may refuse, label editing.
#include "Edit.h"
#include "GbkText.h"
#include "ImageList.h"
#include "ItemViewTestSupport.h"
#include "TreeCtrl.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <QScrollBar>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <tuple>

namespace {

constexpr UINT kTree = 1132;
constexpr DWORD kStyle = WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS;

int MidY(CTreeCtrl& tree, HTREEITEM h) {
    CRect r;
    EXPECT_TRUE(tree.GetItemRect(h, &r, FALSE));
    return (r.top + r.bottom) / 2;
}

// The first x along the item's row where the hit test answers the flag, -1 if none.
int FindX(CTreeCtrl& tree, HTREEITEM h, UINT flag) {
    const int y = MidY(tree, h);
    for (int x = 0; x < 300; ++x) {
        UINT flags = 0;
        if (tree.HitTest(CPoint(x, y), &flags) == h && (flags & flag)) return x;
    }
    return -1;
}

// Records the order in which handlers see a click on a check box, as the
// vehicle trees do: their own WM_LBUTTONDOWN, then default processing.
class CCheckingTree : public CTreeCtrl {
public:
    std::vector<int> checkBeforeDefault;
    std::vector<int> checkAfterDefault;
    bool swallowOffItem = true;
    bool refuseStateClicks = false;
    UINT lastHit = 0;

    void OnLButtonDown(UINT nFlags, CPoint point) {
        HTREEITEM h = HitTest(point, &lastHit);
        if (h == nullptr && swallowOffItem) return;
        checkBeforeDefault.push_back(h != nullptr ? GetCheck(h) : -9);
        CTreeCtrl::OnLButtonDown(nFlags, point);
        checkAfterDefault.push_back(h != nullptr ? GetCheck(h) : -9);
    }
    void OnClick(NMHDR*, LRESULT* pResult) { *pResult = refuseStateClicks && (lastHit & TVHT_ONITEMSTATEICON) ? 1 : 0; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CCheckingTree, CTreeCtrl)
    ON_WM_LBUTTONDOWN()
    ON_NOTIFY_REFLECT(NM_CLICK, OnClick)
END_MESSAGE_MAP()

// Colours its items itself from maps, as the vehicle trees do.
class CColourTree : public CTreeCtrl {
public:
    std::map<HTREEITEM, COLORREF> back;
    std::map<HTREEITEM, COLORREF> text;
    int prepaints = 0;
    void OnCustomDraw(NMHDR* pNMHDR, LRESULT* pResult) {
        auto* cd = reinterpret_cast<NMTVCUSTOMDRAW*>(pNMHDR);
        *pResult = CDRF_DODEFAULT;
        if (cd->nmcd.dwDrawStage == CDDS_PREPAINT) {
            ++prepaints;
            *pResult = CDRF_NOTIFYITEMDRAW;
        } else if (cd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
            const auto h = reinterpret_cast<HTREEITEM>(cd->nmcd.dwItemSpec);
            if (auto it = back.find(h); it != back.end()) cd->clrTextBk = it->second;
            if (auto it = text.find(h); it != text.end()) cd->clrText = it->second;
        }
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CColourTree, CTreeCtrl)
    ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, OnCustomDraw)
END_MESSAGE_MAP()

TEST(TreeCtrl, ItemsKeepTheirPlaceHandlesAndData) {
    EnsureUi();
    CNotifyParent parent;
    ASSERT_TRUE(parent.Make());
    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(kStyle, CRect(0, 0, 300, 220), &parent, kTree));
    const HTREEITEM root = tree.InsertItem("车辆列表");
    const HTREEITEM b = tree.InsertItem("b组", root);
    const HTREEITEM a = tree.InsertItem("A组", root, TVI_FIRST);
    const HTREEITEM c = tree.InsertItem("c组", root, a);  // after a
    const HTREEITEM sorted = tree.InsertItem("B0", root, TVI_SORT);
    ASSERT_TRUE(root && a && b && c && sorted);
    // Later items have greater handles: lists sorted by handle keep insertion order.
    EXPECT_LT(reinterpret_cast<std::uintptr_t>(root), reinterpret_cast<std::uintptr_t>(b));
    EXPECT_LT(reinterpret_cast<std::uintptr_t>(b), reinterpret_cast<std::uintptr_t>(a));

    std::vector<std::string> order;
    for (HTREEITEM h = tree.GetChildItem(root); h != nullptr; h = tree.GetNextSiblingItem(h))
        order.push_back(tree.GetItemText(h));
    EXPECT_EQ(order, (std::vector<std::string>{"A组", "B0", "c组", "b组"}));
    EXPECT_EQ(tree.GetPrevSiblingItem(c), sorted);
    EXPECT_EQ(tree.GetParentItem(c), root);
    EXPECT_EQ(tree.GetParentItem(root), nullptr);
    EXPECT_EQ(tree.GetRootItem(), root);
    EXPECT_EQ(tree.GetNextItem(root, TVGN_CHILD), a);
    EXPECT_TRUE(tree.ItemHasChildren(root));
    EXPECT_FALSE(tree.ItemHasChildren(a));

    const HTREEITEM car = tree.InsertItem("沪A12345", b);
    tree.SetItemData(car, 0xBEEF);
    tree.SetItemData(a, 3);
    tree.SetItemData(sorted, 1);
    tree.SetItemData(c, 2);
    tree.SetItemData(b, 4);
    EXPECT_EQ(tree.GetItemData(car), 0xBEEFu);
    EXPECT_EQ(tree.GetCount(), 6u);
    TVITEM tv{};
    char buf[6];
    tv.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN;
    tv.hItem = car;
    tv.pszText = buf;
    tv.cchTextMax = sizeof buf;
    ASSERT_TRUE(tree.GetItem(&tv));
    EXPECT_STREQ(buf, "沪A12");  // cut to the buffer without splitting a character
    EXPECT_EQ(tv.lParam, 0xBEEF);
    EXPECT_EQ(tv.cChildren, 0);

    // Sorting by text ignores ASCII case; by callback follows the item data.
    ASSERT_TRUE(tree.SortChildren(root));
    order.clear();
    for (HTREEITEM h = tree.GetChildItem(root); h != nullptr; h = tree.GetNextSiblingItem(h))
        order.push_back(tree.GetItemText(h));
    EXPECT_EQ(order, (std::vector<std::string>{"A组", "B0", "b组", "c组"}));
    TVSORTCB sort{root, [](LPARAM x, LPARAM y, LPARAM descending) {
                      return descending ? static_cast<int>(y - x) : static_cast<int>(x - y);
                  },
                  1};
    ASSERT_TRUE(tree.SortChildrenCB(&sort));
    std::vector<DWORD_PTR> data;
    for (HTREEITEM h = tree.GetChildItem(root); h != nullptr; h = tree.GetNextSiblingItem(h))
        data.push_back(tree.GetItemData(h));
    EXPECT_EQ(data, (std::vector<DWORD_PTR>{4, 3, 2, 1}));
    EXPECT_EQ(tree.GetChildItem(b), car);  // children travel with their parent

    // Deleting takes the children along; their handles stay harmless.
    parent.Clear();
    ASSERT_TRUE(tree.DeleteItem(b));
    EXPECT_EQ(parent.Count(TVN_DELETEITEM), 2);
    EXPECT_EQ(tree.GetCount(), 4u);
    EXPECT_EQ(tree.GetItemText(car), "");
    EXPECT_FALSE(tree.SetItemData(car, 1));
    EXPECT_EQ(tree.GetParentItem(car), nullptr);
    EXPECT_FALSE(tree.DeleteItem(car));
    ASSERT_TRUE(tree.DeleteAllItems());
    EXPECT_EQ(tree.GetCount(), 0u);
    EXPECT_EQ(tree.GetRootItem(), nullptr);
    parent.DestroyWindow();
}

// Walking children one after the other stays right while items come and go in
// between, in either direction and with walks of two parents interleaved.
TEST(TreeCtrl, SiblingStepsFollowChildrenThatComeAndGo) {
    EnsureUi();
    CNotifyParent parent;
    ASSERT_TRUE(parent.Make());
    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(kStyle, CRect(0, 0, 300, 220), &parent, kTree));
    const HTREEITEM one = tree.InsertItem("一");
    const HTREEITEM two = tree.InsertItem("二");
    std::vector<HTREEITEM> kids, others;
    for (int i = 0; i < 300; ++i) kids.push_back(tree.InsertItem(std::to_string(i).c_str(), one));
    for (int i = 0; i < 5; ++i) others.push_back(tree.InsertItem(("o" + std::to_string(i)).c_str(), two));
    EXPECT_EQ(tree.GetChildCount(one), 300u);
    EXPECT_EQ(tree.GetChildCount(two), 5u);
    EXPECT_EQ(tree.GetChildCount(TVI_ROOT), 2u);
    EXPECT_EQ(tree.GetChildCount(kids[0]), 0u);

    std::vector<std::string> seen;
    HTREEITEM o = tree.GetChildItem(two);
    for (HTREEITEM h = tree.GetChildItem(one); h; h = tree.GetNextSiblingItem(h)) {
        const std::string text = tree.GetItemText(h);
        seen.push_back(text);
        if (text == "10") {
            ASSERT_TRUE(tree.DeleteItem(kids[11]));  // the next one goes
        }
        if (text == "20") tree.InsertItem("前", one, TVI_FIRST);  // one comes before
        if (text == "30") tree.InsertItem("中", one, h);          // one comes right after
        if (o) o = tree.GetNextSiblingItem(o);                    // another parent's walk
    }
    std::vector<std::string> expected;
    for (int i = 0; i < 300; ++i) {
        if (i == 11) continue;
        expected.push_back(std::to_string(i));
        if (i == 30) expected.push_back("中");
    }
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(tree.GetChildCount(one), 301u);

    std::vector<std::string> back;
    HTREEITEM last = kids.back();
    for (HTREEITEM h = last; h; h = tree.GetPrevSiblingItem(h)) back.push_back(tree.GetItemText(h));
    ASSERT_EQ(back.size(), 301u);
    EXPECT_EQ(back.front(), "299");
    EXPECT_EQ(back[269], "中");
    EXPECT_EQ(back.back(), "前");
    // A step from an item whose place the tree last looked at, after it moved.
    EXPECT_EQ(tree.GetNextSiblingItem(kids[298]), kids[299]);
    tree.InsertItem("首", one, TVI_FIRST);
    EXPECT_EQ(tree.GetNextSiblingItem(kids[298]), kids[299]);
    EXPECT_EQ(tree.GetPrevSiblingItem(kids[299]), kids[298]);
    EXPECT_EQ(tree.GetNextSiblingItem(kids[299]), nullptr);
    parent.DestroyWindow();
}

// A tree of the given height in a parent that records its notifications.
class TreeRows : public ::testing::Test {
protected:
    void Make(int height) {
        EnsureUi();
        ASSERT_TRUE(parent.Make());
        ASSERT_TRUE(tree.Create(kStyle, CRect(0, 0, 300, height), &parent, kTree));
    }
    void TearDown() override { parent.DestroyWindow(); }
    CNotifyParent parent;
    CTreeCtrl tree;
};

// Handles find their items through the slots of deleted ones given to later items,
// and the owner's words go with their items: a random run of insertions, deletions
// (with children), words set and whole clears, against plain maps of what is live
// and of every handle once given out.
TEST_F(TreeRows, HandlesAndOwnerWordsFollowPlainMapsThroughSlotsGivenAgain) {
    Make(220);
    CTreeCtrl other;  // its handles name nothing in this tree
    ASSERT_TRUE(other.Create(kStyle, CRect(0, 0, 100, 100), &parent, kTree + 1));
    struct Live {
        HTREEITEM parent;
        std::string text;
    };
    std::map<HTREEITEM, Live> live;
    std::map<HTREEITEM, DWORD> words;
    std::vector<HTREEITEM> gone;
    std::uintptr_t last = 0;
    std::mt19937 random(2024);
    auto pick = [&]() -> HTREEITEM {
        auto at = live.begin();
        std::advance(at, static_cast<std::ptrdiff_t>(random() % live.size()));
        return at->first;
    };
    std::function<void(HTREEITEM)> forget = [&](HTREEITEM h) {
        std::vector<HTREEITEM> children;
        for (const auto& [child, item] : live)
            if (item.parent == h) children.push_back(child);
        for (HTREEITEM child : children) forget(child);
        live.erase(h);
        words.erase(h);
        gone.push_back(h);
    };
    auto check = [&](int step) {
        ASSERT_EQ(tree.GetCount(), live.size()) << step;
        for (const auto& [h, item] : live) {
            ASSERT_EQ(tree.GetItemText(h), item.text) << step;
            ASSERT_EQ(tree.GetParentItem(h), item.parent) << step;
            const DWORD* word = tree.FindItemOwnerWord(h);
            const auto want = words.find(h);
            ASSERT_EQ(word != nullptr, want != words.end()) << step;
            if (word) ASSERT_EQ(*word, want->second) << step;
        }
        for (std::size_t i = gone.size() > 64 ? gone.size() - 64 : 0; i < gone.size(); ++i) {
            ASSERT_EQ(tree.GetItemText(gone[i]), "") << step;
            ASSERT_EQ(tree.FindItemOwnerWord(gone[i]), nullptr) << step;
            ASSERT_FALSE(tree.SetItemOwnerWord(gone[i], 1)) << step;
            ASSERT_FALSE(tree.SetItemData(gone[i], 1)) << step;
        }
        std::map<HTREEITEM, DWORD> walked;
        tree.ForEachItemOwnerWord([&walked](HTREEITEM h, DWORD w) { walked[h] = w; });
        ASSERT_EQ(walked, words) << step;
    };
    const HTREEITEM foreign = other.InsertItem("foreign");
    for (int step = 0; step < 4000; ++step) {
        const unsigned what = random() % 100;
        if (what < 50 || live.empty()) {
            const HTREEITEM under = live.empty() || random() % 4 == 0 ? TVI_ROOT : pick();
            const std::string text = "v" + std::to_string(step);
            const HTREEITEM h = tree.InsertItem(text.c_str(), under);
            ASSERT_NE(h, nullptr);
            // Later items compare greater, slot given again or not.
            ASSERT_GT(reinterpret_cast<std::uintptr_t>(h), last) << step;
            last = reinterpret_cast<std::uintptr_t>(h);
            live[h] = {under == TVI_ROOT ? nullptr : under, text};
        } else if (what < 75) {
            const HTREEITEM h = pick();
            ASSERT_TRUE(tree.DeleteItem(h));
            forget(h);
        } else if (what < 98) {
            const HTREEITEM h = pick();
            const DWORD w = random() % 3 == 0 ? 0 : static_cast<DWORD>(random());
            ASSERT_TRUE(tree.SetItemOwnerWord(h, w));
            words[h] = w;
        } else {
            ASSERT_TRUE(tree.DeleteAllItems());
            while (!live.empty()) forget(live.begin()->first);
        }
        if (step % 97 == 0) check(step);
    }
    check(-1);
    EXPECT_EQ(other.FindItemOwnerWord(foreign), nullptr);
    EXPECT_EQ(other.GetItemText(foreign), "foreign");
    for (const auto& [h, item] : live) EXPECT_EQ(other.GetItemText(h), "") << item.text;
}

// Where an insertion puts the item, for each kind of place, into children "a" "c"
// "e" of one parent; an item named as the place that is not a child of that parent
// (another parent's, a deleted one) puts it at the end.
TEST_F(TreeRows, InsertPositionsTable) {
    Make(220);
    enum Place { kFirst, kLast, kSort, kNull, kAfterA, kAfterE, kAfterOther, kAfterDeleted };
    struct Case {
        Place place;
        const char* text;
        std::vector<std::string> expected;
    } cases[] = {
        {kFirst, "z", {"z", "a", "c", "e"}},
        {kLast, "b", {"a", "c", "e", "b"}},
        {kNull, "b", {"a", "c", "e", "b"}},
        {kSort, "d", {"a", "c", "d", "e"}},
        {kSort, "C", {"a", "c", "C", "e"}},  // after the items it equals, case ignored
        {kSort, "0", {"0", "a", "c", "e"}},
        {kSort, "f", {"a", "c", "e", "f"}},
        {kAfterA, "b", {"a", "b", "c", "e"}},
        {kAfterE, "f", {"a", "c", "e", "f"}},
        {kAfterOther, "x", {"a", "c", "e", "x"}},
        {kAfterDeleted, "x", {"a", "c", "e", "x"}},
    };
    for (const Case& c : cases) {
        tree.DeleteAllItems();
        const HTREEITEM top = tree.InsertItem("top");
        const HTREEITEM other = tree.InsertItem("other");
        const HTREEITEM otherChild = tree.InsertItem("o", other);
        const HTREEITEM a = tree.InsertItem("a", top);
        tree.InsertItem("c", top);
        const HTREEITEM e = tree.InsertItem("e", top);
        const HTREEITEM gone = tree.InsertItem("gone", top);
        tree.DeleteItem(gone);
        const HTREEITEM places[] = {TVI_FIRST, TVI_LAST, TVI_SORT, nullptr, a, e, otherChild, gone};
        const HTREEITEM made = tree.InsertItem(c.text, top, places[c.place]);
        ASSERT_NE(made, nullptr) << c.text;
        std::vector<std::string> order;
        for (HTREEITEM h = tree.GetChildItem(top); h != nullptr; h = tree.GetNextSiblingItem(h))
            order.push_back(tree.GetItemText(h));
        EXPECT_EQ(order, c.expected) << "place " << c.place << " text " << c.text;
        // The view puts the rows in the same order.
        tree.Expand(top, TVE_EXPAND);
        int lastTop = -1;
        for (HTREEITEM h = tree.GetChildItem(top); h != nullptr; h = tree.GetNextSiblingItem(h)) {
            CRect r;
            ASSERT_TRUE(tree.GetItemRect(h, &r, FALSE));
            EXPECT_GT(r.top, lastTop) << tree.GetItemText(h);
            lastTop = r.top;
        }
    }
}

// Labels of every length around what an item keeps in place, GBK ones among them:
// read back, renamed to each other, copied out by GetItem, and sorted.
TEST_F(TreeRows, LabelsOfAnyLengthReadRenameAndSort) {
    Make(220);
    const std::vector<std::string> labels = {
        "",  "b", "沪A12345(行驶)", std::string(15, 'c'), std::string(16, 'C'), "沪B12399(离线)**",
        "浦东客运(1/12500)", std::string(200, 'd') + "尾",
    };
    const HTREEITEM top = tree.InsertItem("top");
    std::vector<HTREEITEM> items;
    for (const std::string& label : labels) items.push_back(tree.InsertItem(label.c_str(), top, TVI_SORT));
    for (std::size_t i = 0; i < labels.size(); ++i) {
        EXPECT_EQ(tree.GetItemText(items[i]), labels[i]);
        // Renamed to every other label and back.
        for (const std::string& other : labels) {
            ASSERT_TRUE(tree.SetItemText(items[i], other.c_str()));
            EXPECT_EQ(tree.GetItemText(items[i]), other);
        }
        ASSERT_TRUE(tree.SetItemText(items[i], labels[i].c_str()));
        char buf[512];
        TVITEM tv{};
        tv.mask = TVIF_TEXT;
        tv.hItem = items[i];
        tv.pszText = buf;
        tv.cchTextMax = sizeof buf;
        ASSERT_TRUE(tree.GetItem(&tv));
        EXPECT_EQ(std::string(buf), labels[i]);
    }
    std::vector<std::string> expected = labels;
    std::stable_sort(expected.begin(), expected.end(),
                     [](const std::string& a, const std::string& b) { return gbk::CompareNoCase(a, b) < 0; });
    std::vector<std::string> order;
    for (HTREEITEM h = tree.GetChildItem(top); h != nullptr; h = tree.GetNextSiblingItem(h))
        order.push_back(tree.GetItemText(h));
    EXPECT_EQ(order, expected);
    ASSERT_TRUE(tree.SortChildren(top));
    order.clear();
    for (HTREEITEM h = tree.GetChildItem(top); h != nullptr; h = tree.GetNextSiblingItem(h))
        order.push_back(tree.GetItemText(h));
    EXPECT_EQ(order, expected);
}

// Rows of the children of an item with many, while random children are deleted and
// inserted at every kind of place: the walk, the item's place on the screen and a
// hit test on that place all agree with a plain list kept beside.
TEST_F(TreeRows, RowsStayRightThroughManyDeletionsAndInsertions) {
    Make(400);
    const HTREEITEM top = tree.InsertItem("state");
    std::vector<HTREEITEM> mirror;
    int made = 0;
    for (; made < 400; ++made) mirror.push_back(tree.InsertItem(std::to_string(made).c_str(), top));
    tree.Expand(top, TVE_EXPAND);
    unsigned seed = 12345;
    auto random = [&seed](std::size_t n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<std::size_t>((seed >> 8) % n);
    };
    auto check = [&](int round) {
        std::vector<HTREEITEM> walked;
        for (HTREEITEM h = tree.GetChildItem(top); h != nullptr; h = tree.GetNextSiblingItem(h)) walked.push_back(h);
        ASSERT_EQ(walked, mirror) << "round " << round;
        CRect first;
        ASSERT_TRUE(tree.GetItemRect(top, &first, FALSE));
        const int height = first.Height();
        for (std::size_t i = 0; i < mirror.size(); i += 7) {
            CRect r;
            ASSERT_TRUE(tree.GetItemRect(mirror[i], &r, FALSE));
            ASSERT_EQ(r.top, first.top + height * static_cast<int>(i + 1)) << "round " << round << " row " << i;
            if (r.bottom < 400) {
                EXPECT_EQ(tree.HitTest(CPoint(60, r.top + height / 2)), mirror[i]) << "round " << round;
            }
        }
        for (std::size_t i = 1; i < mirror.size(); i += 13)
            ASSERT_EQ(tree.GetPrevSiblingItem(mirror[i]), mirror[i - 1]) << "round " << round;
    };
    for (int round = 0; round < 30; ++round) {
        for (int n = 0; n < 40; ++n) {
            const std::size_t at = random(mirror.size());
            switch (random(5)) {
            case 0:
            case 1:
                ASSERT_TRUE(tree.DeleteItem(mirror[at]));
                mirror.erase(mirror.begin() + static_cast<std::ptrdiff_t>(at));
                break;
            case 2: mirror.insert(mirror.begin(), tree.InsertItem(std::to_string(made++).c_str(), top, TVI_FIRST)); break;
            case 3:
                mirror.insert(mirror.begin() + static_cast<std::ptrdiff_t>(at) + 1,
                              tree.InsertItem(std::to_string(made++).c_str(), top, mirror[at]));
                break;
            default: mirror.push_back(tree.InsertItem(std::to_string(made++).c_str(), top)); break;
            }
        }
        if (round % 3 == 0) PumpFor(5);
        check(round);
    }
    // Many more deletions in front of the rest than a stale row is looked around by.
    for (int n = 0; n < 150; ++n) {
        ASSERT_TRUE(tree.DeleteItem(mirror[1]));
        mirror.erase(mirror.begin() + 1);
    }
    check(30);
    for (int n = 0; n < 150; ++n) mirror.insert(mirror.begin(), tree.InsertItem("x", top, TVI_FIRST));
    check(31);
}

// An item of thousands of children, changed in every way the trees change one:
// random deletions, whole stretches deleted, insertions at each kind of place,
// renames followed by sorted insertions, sorts and clears. The walks both ways, the
// counts, the places on the screen and the step past the last child all agree with
// a plain list kept beside.
TEST_F(TreeRows, ThousandsOfChildrenFollowAPlainListThroughEveryChange) {
    Make(400);
    HTREEITEM top = tree.InsertItem("state");
    HTREEITEM after = tree.InsertItem("after");
    std::vector<HTREEITEM> mirror;
    std::map<HTREEITEM, std::string> labels;
    int made = 0;
    auto make = [&](HTREEITEM place) {
        char text[16];
        std::snprintf(text, sizeof text, "v%05d", made++ * 7919 % 100000);
        const HTREEITEM h = tree.InsertItem(text, top, place);
        labels[h] = text;
        return h;
    };
    unsigned seed = 4242;
    auto random = [&seed](std::size_t n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<std::size_t>((seed >> 8) % n);
    };
    auto sortMirror = [&] {
        std::stable_sort(mirror.begin(), mirror.end(), [&](HTREEITEM a, HTREEITEM b) {
            return gbk::CompareNoCase(labels[a], labels[b]) < 0;
        });
    };
    auto check = [&](const char* step) {
        ASSERT_EQ(tree.GetChildCount(top), mirror.size()) << step;
        std::vector<HTREEITEM> walked;
        for (HTREEITEM h = tree.GetChildItem(top); h != nullptr; h = tree.GetNextSiblingItem(h)) walked.push_back(h);
        ASSERT_EQ(walked, mirror) << step;
        std::vector<HTREEITEM> back;
        for (HTREEITEM h = mirror.empty() ? nullptr : mirror.back(); h != nullptr; h = tree.GetPrevSiblingItem(h))
            back.push_back(h);
        ASSERT_TRUE(std::equal(back.rbegin(), back.rend(), mirror.begin(), mirror.end())) << step;
        for (HTREEITEM h : mirror) ASSERT_EQ(tree.GetParentItem(h), top) << step;
        if (mirror.empty()) return;
        EXPECT_EQ(tree.GetNextVisibleItem(mirror.back()), after) << step;
        CRect first;
        ASSERT_TRUE(tree.GetItemRect(top, &first, FALSE));
        const int height = first.Height();
        for (std::size_t i = 0; i < mirror.size(); i += 1 + random(97)) {
            CRect r;
            ASSERT_TRUE(tree.GetItemRect(mirror[i], &r, FALSE)) << step;
            ASSERT_EQ(r.top, first.top + height * static_cast<int>(i + 1)) << step << " row " << i;
        }
        CRect last;
        ASSERT_TRUE(tree.GetItemRect(after, &last, FALSE));
        EXPECT_EQ(last.top, first.top + height * static_cast<int>(mirror.size() + 1)) << step;
    };
    for (int i = 0; i < 3000; ++i) mirror.push_back(make(TVI_LAST));
    tree.Expand(top, TVE_EXPAND);
    check("filled");
    for (int round = 0; round < 12; ++round) {
        for (int n = 0; n < 600; ++n) {
            const std::size_t at = mirror.empty() ? 0 : random(mirror.size());
            const std::size_t kind = mirror.empty() ? 4 : random(6);
            if (kind <= 1) {
                ASSERT_TRUE(tree.DeleteItem(mirror[at]));
                mirror.erase(mirror.begin() + static_cast<std::ptrdiff_t>(at));
            } else if (kind == 2) {
                mirror.insert(mirror.begin(), make(TVI_FIRST));
            } else if (kind == 3) {
                mirror.insert(mirror.begin() + static_cast<std::ptrdiff_t>(at) + 1, make(mirror[at]));
            } else {
                mirror.push_back(make(TVI_LAST));
            }
        }
        check("random");
        if (round % 2 == 1) {
            PumpFor(2);
            continue;
        }
        // A stretch longer than a run taken out of the middle, then one at the front.
        const std::size_t from = mirror.size() / 3, count = std::min<std::size_t>(400, mirror.size() - from);
        for (std::size_t i = 0; i < count; ++i) ASSERT_TRUE(tree.DeleteItem(mirror[from + i]));
        mirror.erase(mirror.begin() + static_cast<std::ptrdiff_t>(from),
                     mirror.begin() + static_cast<std::ptrdiff_t>(from + count));
        for (int i = 0; i < 200 && !mirror.empty(); ++i) {
            ASSERT_TRUE(tree.DeleteItem(mirror.front()));
            mirror.erase(mirror.begin());
        }
        check("stretches");
        if (round % 4 == 0) {
            // Renamed, then sorted; sorted insertions go after the labels they equal.
            for (int i = 0; i < 50; ++i) {
                const HTREEITEM h = mirror[random(mirror.size())];
                labels[h] = "r" + std::to_string(random(1000));
                ASSERT_TRUE(tree.SetItemText(h, labels[h].c_str()));
            }
            ASSERT_TRUE(tree.SortChildren(top));
            sortMirror();
            check("sorted");
            for (int i = 0; i < 300; ++i) {
                const HTREEITEM h = make(TVI_SORT);
                mirror.insert(std::upper_bound(mirror.begin(), mirror.end(), h,
                                               [&](HTREEITEM a, HTREEITEM b) {
                                                   return gbk::CompareNoCase(labels[a], labels[b]) < 0;
                                               }),
                              h);
            }
            check("sorted insertions");
        }
        if (round == 6) {
            for (HTREEITEM h : mirror) ASSERT_TRUE(tree.DeleteItem(h));
            mirror.clear();
            check("emptied");
            for (int i = 0; i < 1500; ++i) mirror.push_back(make(TVI_LAST));
            tree.Expand(top, TVE_EXPAND);
            check("filled again");
        }
        if (round == 10) {
            tree.DeleteAllItems();
            mirror.clear();
            labels.clear();
            EXPECT_EQ(tree.GetCount(), 0u);
            top = tree.InsertItem("state");
            after = tree.InsertItem("after");
            for (int i = 0; i < 1000; ++i) mirror.push_back(make(TVI_LAST));
            tree.Expand(top, TVE_EXPAND);
            check("cleared and filled");
        }
        PumpFor(2);
    }
}

// Sorting moves expanded children with their rows open: their own children stay
// on the screen right below them, and a collapse-reset takes children away.
TEST_F(TreeRows, SortingKeepsExpandedChildrenOpenInTheirNewPlaces) {
    Make(400);
    const HTREEITEM top = tree.InsertItem("top");
    const HTREEITEM c = tree.InsertItem("c", top);
    const HTREEITEM b = tree.InsertItem("b", top);
    const HTREEITEM a = tree.InsertItem("a", top);
    const HTREEITEM underC = tree.InsertItem("c1", c);
    tree.InsertItem("b1", b);
    const HTREEITEM underA = tree.InsertItem("a1", a);
    tree.Expand(top, TVE_EXPAND);
    tree.Expand(c, TVE_EXPAND);
    tree.Expand(a, TVE_EXPAND);
    PumpFor(5);
    ASSERT_TRUE(tree.SortChildren(top));
    PumpFor(5);
    // top, a, a1, b, c, c1
    const HTREEITEM rows[] = {top, a, underA, b, c, underC};
    CRect first;
    ASSERT_TRUE(tree.GetItemRect(top, &first, FALSE));
    for (int i = 0; i < 6; ++i) {
        CRect r;
        ASSERT_TRUE(tree.GetItemRect(rows[i], &r, FALSE)) << i;
        EXPECT_EQ(r.top, first.top + first.Height() * i) << tree.GetItemText(rows[i]);
        EXPECT_EQ(tree.HitTest(CPoint(70, r.top + r.Height() / 2)), rows[i]) << tree.GetItemText(rows[i]);
    }
    EXPECT_EQ(tree.GetItemState(a, TVIS_EXPANDED), TVIS_EXPANDED);
    EXPECT_EQ(tree.GetItemState(b, TVIS_EXPANDED), 0u);
    EXPECT_EQ(tree.GetNextVisibleItem(underA), b);
    EXPECT_EQ(tree.GetPrevVisibleItem(b), underA);
    EXPECT_EQ(tree.GetLastVisibleItem(), underC);

    parent.Clear();
    ASSERT_TRUE(tree.Expand(c, TVE_COLLAPSE | TVE_COLLAPSERESET));
    EXPECT_EQ(parent.Count(TVN_DELETEITEM), 1);
    EXPECT_FALSE(tree.ItemHasChildren(c));
    EXPECT_EQ(tree.GetItemText(underC), "");
    EXPECT_EQ(tree.GetLastVisibleItem(), c);
    PumpFor(5);
    CRect r;
    ASSERT_TRUE(tree.GetItemRect(c, &r, FALSE));
    EXPECT_EQ(tree.HitTest(CPoint(70, r.bottom + r.Height() / 2)), nullptr);
}

TEST(TreeCtrl, HitTestNamesThePartsOfARow) {
    EnsureUi();
    CNotifyParent parent;
    ASSERT_TRUE(parent.Make());
    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(kStyle, CRect(0, 0, 300, 220), &parent, kTree));
    CImageList images, states;
    ASSERT_TRUE(images.Create(16, 16, ILC_COLOR24, 3, 0));
    ASSERT_TRUE(states.Create(13, 13, ILC_COLOR24, 4, 0));
    CBitmap strip;
    ASSERT_TRUE(strip.CreateBitmap(48, 16, 1, 32, nullptr));
    ASSERT_EQ(images.Add(&strip, CLR_NONE), 0);
    CBitmap stateStrip;
    ASSERT_TRUE(stateStrip.CreateBitmap(52, 13, 1, 32, nullptr));
    ASSERT_EQ(states.Add(&stateStrip, CLR_NONE), 0);
    tree.SetImageList(&images, TVSIL_NORMAL);
    tree.SetImageList(&states, TVSIL_STATE);
    EXPECT_EQ(tree.GetImageList(TVSIL_STATE), &states);

    const HTREEITEM root = tree.InsertItem("区域", 0, 0);
    const HTREEITEM child = tree.InsertItem("区域1", 2, 2, root);
    tree.SetItemState(child, INDEXTOSTATEIMAGEMASK(1), TVIS_STATEIMAGEMASK);
    tree.Expand(root, TVE_EXPAND);

    // Along the child's row: indent, state image, image, label, then the space right of it.
    const int button = FindX(tree, root, TVHT_ONITEMBUTTON);
    const int indent = FindX(tree, child, TVHT_ONITEMINDENT);
    const int state = FindX(tree, child, TVHT_ONITEMSTATEICON);
    const int icon = FindX(tree, child, TVHT_ONITEMICON);
    const int label = FindX(tree, child, TVHT_ONITEMLABEL);
    const int right = FindX(tree, child, TVHT_ONITEMRIGHT);
    EXPECT_EQ(button, 0);
    EXPECT_EQ(indent, 0);
    EXPECT_GT(state, indent);
    EXPECT_EQ(icon, state + 13);
    EXPECT_GT(label, icon + 15);
    EXPECT_GT(right, label);
    CRect text;
    ASSERT_TRUE(tree.GetItemRect(child, &text, TRUE));
    EXPECT_EQ(text.left, label);
    EXPECT_EQ(text.right, right);
    // The root has no state image: its slot answers indent.
    EXPECT_EQ(FindX(tree, root, TVHT_ONITEMSTATEICON), -1);
    EXPECT_EQ(FindX(tree, root, TVHT_ONITEMINDENT), state - static_cast<int>(tree.GetIndent()));
    UINT flags = 0;

    TVHITTESTINFO info{{label + 1, MidY(tree, child)}, 0, nullptr};
    EXPECT_EQ(tree.HitTest(&info), child);
    EXPECT_EQ(info.flags, TVHT_ONITEMLABEL);
    struct {
        CPoint pt;
        UINT flags;
    } outside[] = {{{5, 200}, TVHT_NOWHERE}, {{5, -3}, TVHT_ABOVE}, {{-2, 5}, TVHT_TOLEFT},
                   {{5, 500}, TVHT_BELOW}, {{900, 5}, TVHT_TORIGHT}};
    for (const auto& o : outside) {
        EXPECT_EQ(tree.HitTest(o.pt, &flags), nullptr);
        EXPECT_EQ(flags, o.flags) << o.pt.x << "," << o.pt.y;
    }
    // A collapsed parent hides its children's rectangles.
    tree.Expand(root, TVE_COLLAPSE);
    EXPECT_FALSE(tree.GetItemRect(child, &text, TRUE));
    parent.DestroyWindow();
}

TEST(TreeCtrl, CheckBoxesByClickKeyAndCall) {
    EnsureUi();
    CNotifyParent parent;
    ASSERT_TRUE(parent.Make());
    CCheckingTree tree;
    ASSERT_TRUE(tree.Create(kStyle | TVS_CHECKBOXES, CRect(0, 0, 300, 220), &parent, kTree));
    const HTREEITEM root = tree.InsertItem("车辆列表");
    const HTREEITEM car = tree.InsertItem("沪A00001", root);
    const HTREEITEM car2 = tree.InsertItem("沪A00002", root);
    tree.Expand(root, TVE_EXPAND);
    EXPECT_EQ(tree.GetCheck(car), FALSE);
    EXPECT_EQ(tree.GetItemState(car, TVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(1));
    tree.SetCheck(car2);
    EXPECT_EQ(tree.GetCheck(car2), TRUE);

    // A click on the box: the tree's own handler runs first, the default
    // processing ticks, NM_CLICK reaches the tree (reflected) and not the parent.
    const int box = FindX(tree, car, TVHT_ONITEMSTATEICON);
    ASSERT_GE(box, 0);
    MouseAt(&tree, box + 3, MidY(tree, car));
    ASSERT_EQ(tree.checkAfterDefault.size(), 1u);
    EXPECT_EQ(tree.checkBeforeDefault[0], 0);
    EXPECT_EQ(tree.checkAfterDefault[0], 1);
    EXPECT_EQ(parent.Count(NM_CLICK), 0);
    EXPECT_EQ(tree.GetSelectedItem(), nullptr);  // a box click does not select

    // A nonzero NM_CLICK answer keeps the box as it is.
    tree.refuseStateClicks = true;
    MouseAt(&tree, box + 3, MidY(tree, car));
    EXPECT_EQ(tree.GetCheck(car), TRUE);
    tree.refuseStateClicks = false;

    // A press off every item is swallowed by the tree's handler.
    MouseAt(&tree, 5, 200);
    EXPECT_EQ(tree.checkAfterDefault.size(), 2u);

    // Space ticks the caret's box.
    tree.SelectItem(car2);
    tree.SetFocus();
    KeyTo(&tree, Qt::Key_Space);
    EXPECT_EQ(tree.GetCheck(car2), FALSE);
    EXPECT_EQ(parent.Count(TVN_KEYDOWN), 1);

    // Turning the style off and on clears every box.
    tree.SetCheck(root);
    tree.ModifyStyle(TVS_CHECKBOXES, 0);
    EXPECT_EQ(tree.GetCheck(root), -1);
    tree.ModifyStyle(0, TVS_CHECKBOXES);
    for (HTREEITEM h : {root, car, car2}) EXPECT_EQ(tree.GetCheck(h), FALSE);
    parent.DestroyWindow();
}

TEST(TreeCtrl, ThreeStateImagesFromTheTreesOwnList) {
    EnsureUi();
    CNotifyParent parent;
    ASSERT_TRUE(parent.Make());
    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(kStyle | TVS_CHECKBOXES, CRect(0, 0, 300, 220), &parent, kTree));
    // Four 13 x 13 images: none, unticked, partly ticked, ticked, each in a colour of its own.
    const COLORREF colours[4] = {RGB(255, 255, 255), RGB(255, 0, 0), RGB(0, 160, 0), RGB(0, 0, 255)};
    CBitmap strip;
    ASSERT_TRUE(strip.CreateBitmap(52, 13, 1, 32, nullptr));
    {
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        CBitmap* old = dc.SelectObject(&strip);
        for (int i = 0; i < 4; ++i) dc.FillSolidRect(i * 13, 0, 13, 13, colours[i]);
        dc.SelectObject(old);
    }
    CImageList states;
    ASSERT_TRUE(states.Create(13, 13, ILC_COLOR24 | ILC_MASK, 4, 0));
    ASSERT_EQ(states.Add(&strip, CLR_NONE), 0);
    tree.SetImageList(&states, TVSIL_STATE);
    const HTREEITEM root = tree.InsertItem("车辆列表");
    const HTREEITEM items[3] = {tree.InsertItem("一", root), tree.InsertItem("二", root), tree.InsertItem("三", root)};
    tree.Expand(root, TVE_EXPAND);
    for (UINT i = 0; i < 3; ++i) tree.SetItemState(items[i], INDEXTOSTATEIMAGEMASK(i + 1), TVIS_STATEIMAGEMASK);
    EXPECT_EQ(tree.GetItemState(items[1], TVIS_STATEIMAGEMASK), 0x2000u);
    EXPECT_EQ(tree.GetCheck(items[2]), 2);
    const int box = FindX(tree, items[0], TVHT_ONITEMSTATEICON);
    ASSERT_GE(box, 0);
    {
        CSnapshot shot(&tree);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(shot.At(box + 6, MidY(tree, items[i])), colours[i + 1]) << i;
    }
    // A click steps through the list's states and back to the first.
    for (UINT expected : {2u, 3u, 1u}) {
        MouseAt(&tree, box + 6, MidY(tree, items[0]));
        EXPECT_EQ(tree.GetItemState(items[0], TVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(expected));
    }
    parent.DestroyWindow();
}

// A plain tree of two vehicles in a window of its own.
struct TwoVehicleTree {
    CNotifyParent parent;
    CTreeCtrl tree;
    HTREEITEM item = nullptr, other = nullptr;
    bool Make() {
        EnsureUi();
        if (!parent.Make() || !tree.Create(kStyle, CRect(0, 0, 300, 220), &parent, kTree)) return false;
        item = tree.InsertItem("沪A1");
        other = tree.InsertItem("沪A2");
        return true;
    }
};

// The view reads an item's label from the tree's own text: a label set at insertion
// and one changed later are measured and drawn as they now read.
TEST(TreeCtrl, RenamedLabelsAreMeasuredAndDrawnAnew) {
    TwoVehicleTree two;
    ASSERT_TRUE(two.Make());
    CTreeCtrl& tree = two.tree;
    CNotifyParent& parent = two.parent;
    const HTREEITEM item = two.item, other = two.other;
    CRect before, after;
    ASSERT_TRUE(tree.GetItemRect(item, &before, TRUE));
    ASSERT_TRUE(tree.SetItemText(item, "沪A12345(在线 120km/h)"));
    ASSERT_TRUE(tree.GetItemRect(item, &after, TRUE));
    EXPECT_EQ(after.left, before.left);
    EXPECT_GT(after.Width(), before.Width() * 3);
    EXPECT_EQ(tree.GetItemText(item), "沪A12345(在线 120km/h)");
    PumpFor(20);
    // Ink beyond the old label's end on the renamed row, none on the other row there.
    auto inkBetween = [&](CSnapshot& shot, const CRect& row, int from, int to) {
        for (int x = from; x < to; ++x)
            for (int y = row.top + 1; y < row.bottom - 1; ++y)
                if (shot.At(x, y) != RGB(255, 255, 255)) return true;
        return false;
    };
    CRect otherRow;
    ASSERT_TRUE(tree.GetItemRect(other, &otherRow, TRUE));
    CSnapshot shot(&tree);
    EXPECT_TRUE(inkBetween(shot, after, before.right + 2, after.right - 2));
    EXPECT_FALSE(inkBetween(shot, otherRow, before.right + 2, after.right - 2));
    parent.DestroyWindow();
}

// Counts the paint events a widget gets.
class CPaintCounter : public QObject {
public:
    explicit CPaintCounter(QWidget* w) { w->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++count;
        return false;
    }
};

// A tree that changes many times with drawing off paints its rows once, when
// drawing is on again, and never makes the window beneath it paint.
TEST(TreeCtrl, RedrawOffHoldsTheRowsAndRedrawOnPaintsOnlyThem) {
    TwoVehicleTree two;
    ASSERT_TRUE(two.Make());
    CTreeCtrl& tree = two.tree;
    const HTREEITEM item = two.item;
    PumpFor(30);
    auto* view = qobject_cast<QAbstractScrollArea*>(WidgetOf(&tree));
    ASSERT_NE(view, nullptr);
    CPaintCounter rows(view->viewport()), beneath(WidgetOf(&two.parent));
    // The first pictures of the new window are painted before counting starts.
    for (int quiet = 0, tries = 0; quiet < 2 && tries < 40; ++tries) {
        rows.count = beneath.count = 0;
        PumpFor(50);
        quiet = rows.count + beneath.count == 0 ? quiet + 1 : 0;
    }
    rows.count = beneath.count = 0;
    tree.SendMessage(WM_SETREDRAW, FALSE);
    for (int i = 0; i < 20; ++i) {
        tree.SetItemText(item, ("沪A1(" + std::to_string(i) + ")").c_str());
        tree.InsertItem("沪B", TVI_ROOT);
        tree.Invalidate();
        PumpFor(2);
    }
    PumpFor(30);
    EXPECT_EQ(rows.count, 0);
    tree.SendMessage(WM_SETREDRAW, TRUE);
    EXPECT_TRUE(PumpUntil([&] { return rows.count > 0; }, 2000));
    PumpFor(30);
    EXPECT_EQ(beneath.count, 0);
    two.parent.DestroyWindow();
}

TEST(TreeCtrl, CustomDrawColoursReachThePixels) {
    EnsureUi();
    for (bool reflected : {false, true}) {
        SCOPED_TRACE(reflected ? "tree's own handler" : "parent's handler");
        CNotifyParent parent;
        ASSERT_TRUE(parent.Make());
        // A plain tree passes custom draw on to its parent; a class with its own
        // handler keeps it.
        CColourTree colourTree;
        CTreeCtrl plainTree;
        CTreeCtrl& tree = reflected ? static_cast<CTreeCtrl&>(colourTree) : plainTree;
        ASSERT_TRUE(tree.Create(kStyle, CRect(0, 0, 300, 220), &parent, kTree));
        const HTREEITEM marked = tree.InsertItem("沪A00001");
        const HTREEITEM plain = tree.InsertItem("沪A00002");
        const COLORREF bk = RGB(0xC8, 0xC8, 0x00);
        const COLORREF red = RGB(255, 0, 0);
        if (reflected) {
            colourTree.back[marked] = bk;
            colourTree.text[marked] = red;
        } else {
            parent.onNotify = [&](NMHDR* nm) -> LRESULT {
                if (nm->code != NM_CUSTOMDRAW) return 0;
                auto* cd = reinterpret_cast<NMTVCUSTOMDRAW*>(nm);
                if (cd->nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
                if (cd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT &&
                    reinterpret_cast<HTREEITEM>(cd->nmcd.dwItemSpec) == marked) {
                    EXPECT_EQ(cd->iLevel, 0);
                    cd->clrTextBk = bk;
                    cd->clrText = red;
                }
                return CDRF_DODEFAULT;
            };
        }
        CRect text, other;
        ASSERT_TRUE(tree.GetItemRect(marked, &text, TRUE));
        ASSERT_TRUE(tree.GetItemRect(plain, &other, TRUE));
        PumpFor(20);
        CSnapshot shot(&tree);
        EXPECT_EQ(shot.At(text.left + 1, text.top + 1), bk);
        EXPECT_EQ(shot.At(other.left + 1, other.top + 1), RGB(255, 255, 255));
        // Some pixel of the label is in the text colour.
        bool redText = false;
        for (int x = text.left; x < text.right && !redText; ++x)
            for (int y = text.top; y < text.bottom && !redText; ++y) redText = shot.At(x, y) == red;
        EXPECT_TRUE(redText);
        if (reflected) {
            EXPECT_GT(colourTree.prepaints, 0);
            EXPECT_EQ(parent.Count(NM_CUSTOMDRAW), 0);
        } else {
            EXPECT_GT(parent.Count(NM_CUSTOMDRAW), 0);
        }
        parent.DestroyWindow();
    }
}

TEST(TreeCtrl, ExpandingAndSelectionNotificationsCanBeRefused) {
    EnsureUi();
    CNotifyParent parent;
    ASSERT_TRUE(parent.Make());
    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(kStyle, CRect(0, 0, 300, 220), &parent, kTree));
    const HTREEITEM root = tree.InsertItem("根");
    const HTREEITEM group = tree.InsertItem("组", root);
    tree.InsertItem("车", group);
    bool refuseExpand = true;
    bool refuseSelect = false;
    std::vector<UINT> actions;
    parent.onNotify = [&](NMHDR* nm) -> LRESULT {
        auto* tv = reinterpret_cast<NMTREEVIEW*>(nm);
        if (nm->code == TVN_ITEMEXPANDING) return refuseExpand ? TRUE : FALSE;
        if (nm->code == TVN_SELCHANGING) return refuseSelect ? TRUE : FALSE;
        if (nm->code == TVN_SELCHANGED) actions.push_back(tv->action);
        return 0;
    };

    // The user's click on the button asks first; a refusal keeps the item closed.
    const int button = FindX(tree, root, TVHT_ONITEMBUTTON);
    MouseAt(&tree, button + 2, MidY(tree, root));
    EXPECT_EQ(parent.Count(TVN_ITEMEXPANDING), 1);
    EXPECT_EQ(parent.Count(TVN_ITEMEXPANDED), 0);
    EXPECT_EQ(tree.GetItemState(root, TVIS_EXPANDED), 0u);
    refuseExpand = false;
    MouseAt(&tree, button + 2, MidY(tree, root));
    EXPECT_EQ(parent.Count(TVN_ITEMEXPANDED), 1);
    EXPECT_EQ(tree.GetItemState(root, TVIS_EXPANDED), TVIS_EXPANDED);

    // Programmatic expansion notifies only the first time an item opens.
    parent.Clear();
    EXPECT_TRUE(tree.Expand(group, TVE_EXPAND));
    EXPECT_EQ(parent.Count(TVN_ITEMEXPANDED), 1);
    EXPECT_TRUE(tree.Expand(group, TVE_COLLAPSE));
    EXPECT_TRUE(tree.Expand(group, TVE_EXPAND));
    EXPECT_EQ(parent.Count(TVN_ITEMEXPANDING), 1);

    // A click on the label selects, by mouse; a refusal keeps the old caret.
    const int label = FindX(tree, group, TVHT_ONITEMLABEL);
    MouseAt(&tree, label + 2, MidY(tree, group));
    EXPECT_EQ(tree.GetSelectedItem(), group);
    EXPECT_EQ(parent.Count(NM_CLICK), 1);
    refuseSelect = true;
    MouseAt(&tree, FindX(tree, root, TVHT_ONITEMLABEL) + 2, MidY(tree, root));
    EXPECT_EQ(tree.GetSelectedItem(), group);
    refuseSelect = false;
    EXPECT_TRUE(tree.SelectItem(root));
    EXPECT_EQ(actions, (std::vector<UINT>{TVC_BYMOUSE, TVC_UNKNOWN}));

    // A double click on an item with children toggles it after NM_DBLCLK answered 0.
    MouseAt(&tree, label + 2, MidY(tree, group), Qt::LeftButton, Qt::NoModifier, true);
    EXPECT_EQ(parent.Count(NM_DBLCLK), 1);
    EXPECT_EQ(tree.GetItemState(group, TVIS_EXPANDED), 0u);

    // Keys move the caret and open and close items.
    tree.SetFocus();
    tree.SelectItem(root);
    KeyTo(&tree, Qt::Key_Down);
    EXPECT_EQ(tree.GetSelectedItem(), group);
    KeyTo(&tree, Qt::Key_Right);
    EXPECT_EQ(tree.GetItemState(group, TVIS_EXPANDED), TVIS_EXPANDED);
    KeyTo(&tree, Qt::Key_Left);
    EXPECT_EQ(tree.GetItemState(group, TVIS_EXPANDED), 0u);
    KeyTo(&tree, Qt::Key_Left);
    EXPECT_EQ(tree.GetSelectedItem(), root);

    MouseAt(&tree, label + 2, MidY(tree, group), Qt::RightButton);
    EXPECT_EQ(parent.Count(NM_RCLICK), 1);
    EXPECT_EQ(tree.GetSelectedItem(), root);  // a right click does not move the caret

    // Collapsing a parent of the caret moves the caret up to it.
    tree.Expand(group, TVE_EXPAND);
    tree.SelectItem(tree.GetChildItem(group));
    tree.Expand(root, TVE_COLLAPSE);
    EXPECT_EQ(tree.GetSelectedItem(), root);
    parent.DestroyWindow();
}

TEST(TreeCtrl, LabelEditingAsksAtBothEnds) {
    EnsureUi();
    CNotifyParent parent;
    ASSERT_TRUE(parent.Make());
    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(kStyle | TVS_EDITLABELS, CRect(0, 0, 300, 220), &parent, kTree));
    const HTREEITEM area = tree.InsertItem("区域1");
    const HTREEITEM other = tree.InsertItem("区域2");
    LRESULT beginAnswer = TRUE;
    LRESULT endAnswer = FALSE;
    std::vector<std::string> ended;  // "<null>" for a cancelled edit
    bool restart = false;
    parent.onNotify = [&](NMHDR* nm) -> LRESULT {
        auto* di = reinterpret_cast<NMTVDISPINFO*>(nm);
        if (nm->code == TVN_BEGINLABELEDIT) {
            // The edit exists while the start is asked, so it can be limited.
            CEdit* e = tree.GetEditControl();
            EXPECT_NE(e, nullptr);
            if (e != nullptr) e->SetLimitText(8);
            EXPECT_EQ(std::string(di->item.pszText), tree.GetItemText(di->item.hItem));
            return beginAnswer;
        }
        if (nm->code == TVN_ENDLABELEDIT) {
            ended.push_back(di->item.pszText != nullptr ? di->item.pszText : "<null>");
            EXPECT_NE(tree.GetEditControl(), nullptr);
            if (restart) {
                restart = false;
                tree.EditLabel(di->item.hItem);
            }
            return endAnswer;
        }
        return 0;
    };
    EXPECT_EQ(tree.EditLabel(area), nullptr);  // refused
    EXPECT_EQ(tree.GetEditControl(), nullptr);
    beginAnswer = FALSE;

    // A refused end keeps the label; the handler may start the edit again.
    CEdit* edit = tree.EditLabel(area);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->GetWindowText(), "区域1");
    EXPECT_EQ(edit->GetLimitText(), 8u);
    edit->SetWindowText("新区域");
    restart = true;
    KeyTo(edit, Qt::Key_Return);
    EXPECT_EQ(ended, (std::vector<std::string>{"新区域"}));
    EXPECT_EQ(tree.GetItemText(area), "区域1");
    ASSERT_NE(tree.GetEditControl(), nullptr);  // started again

    // Accepted: the label takes the text.
    endAnswer = TRUE;
    tree.GetEditControl()->SetWindowText("区域9");
    KeyTo(tree.GetEditControl(), Qt::Key_Return);
    EXPECT_EQ(tree.GetItemText(area), "区域9");
    EXPECT_EQ(tree.GetEditControl(), nullptr);

    // Esc cancels: the handler gets no text and the label stays.
    edit = tree.EditLabel(other);
    ASSERT_NE(edit, nullptr);
    edit->SetWindowText("x");
    KeyTo(edit, Qt::Key_Escape);
    EXPECT_EQ(ended.back(), "<null>");
    EXPECT_EQ(tree.GetItemText(other), "区域2");
    EXPECT_EQ(tree.GetEditControl(), nullptr);

    // Deleting the item being edited ends the edit.
    ASSERT_NE(tree.EditLabel(other), nullptr);
    tree.DeleteItem(other);
    EXPECT_EQ(tree.GetEditControl(), nullptr);
    parent.DestroyWindow();
}

}  // namespace

// A hidden tree lets its view go without telling it of each change and gives the
// items back when it shows or is measured. Two trees take the same random changes
// (inserts at every kind of place, deletions of items with children and of the
// selected one, expansions, sorting, renames, scrolling, emptying) while hidden and
// shown in turns; one of them tells its view of everything as a shown tree does.
// Whenever compared, the two trees show and answer the same: rows, first row, caret,
// scroll bar, hit tests and the pixels.
TEST(TreeCtrl, AHiddenTreeShowsAndMeasuresAsOneWhoseViewFollowedEveryChange) {
    EnsureUi();
    for (unsigned seed : {7u, 1234u, 99991u}) {
        SCOPED_TRACE(seed);
        CNotifyParent parents[2];
        CTreeCtrl trees[2];
        for (int t = 0; t < 2; ++t) {
            ASSERT_TRUE(parents[t].Make(320, 240));
            ASSERT_TRUE(trees[t].Create(kStyle, CRect(0, 0, 300, 200), &parents[t], kTree));
        }
        CTreeCtrl& fast = trees[0];
        CTreeCtrl& plain = trees[1];
        plain.SetHiddenViewFollows(TRUE);
        std::vector<std::pair<HTREEITEM, HTREEITEM>> live;  // fast, plain
        auto random = [&seed](std::size_t n) {
            seed = seed * 1103515245u + 12345u;
            return static_cast<std::size_t>((seed >> 8) % n);
        };
        auto alive = [](CTreeCtrl& tree, HTREEITEM h) {
            TVITEM tv{};
            tv.mask = TVIF_STATE;
            tv.hItem = h;
            return tree.GetItem(&tv) != FALSE;
        };
        auto plainOf = [&](HTREEITEM h) -> HTREEITEM {
            if (h == nullptr) return nullptr;
            for (const auto& [f, p] : live)
                if (f == h) return p;
            return reinterpret_cast<HTREEITEM>(-1);
        };
        auto pick = [&]() -> std::pair<HTREEITEM, HTREEITEM> {
            if (live.empty() || random(8) == 0) return {TVI_ROOT, TVI_ROOT};
            return live[random(live.size())];
        };
        int made = 0;
        // What a user meets once the views have handled what they queued (the scroll
        // bars' showing and hiding among it).
        auto compare = [&](const char* when) {
            SCOPED_TRACE(when);
            PumpFor(1);
            // The pixels first, before any question could make the view take its items back.
            auto* vf = qobject_cast<QTreeView*>(WidgetOf(&fast));
            auto* vp = qobject_cast<QTreeView*>(WidgetOf(&plain));
            ASSERT_TRUE(vf != nullptr && vp != nullptr);
            if (vf->isVisible()) {
                vf->clearFocus();
                vp->clearFocus();
                EXPECT_TRUE(vf->grab().toImage() == vp->grab().toImage());
            }
            ASSERT_EQ(fast.GetCount(), plain.GetCount());
            EXPECT_EQ(plainOf(fast.GetSelectedItem()), plain.GetSelectedItem());
            EXPECT_EQ(plainOf(fast.GetFirstVisibleItem()), plain.GetFirstVisibleItem());
            for (const auto& [f, p] : live) {
                for (BOOL textOnly : {FALSE, TRUE}) {
                    CRect rf, rp;
                    const BOOL okf = fast.GetItemRect(f, &rf, textOnly), okp = plain.GetItemRect(p, &rp, textOnly);
                    ASSERT_EQ(okf, okp) << fast.GetItemText(f);
                    if (okf)
                        ASSERT_EQ(std::tie(rf.left, rf.top, rf.right, rf.bottom), std::tie(rp.left, rp.top, rp.right, rp.bottom))
                            << fast.GetItemText(f) << (textOnly ? " label" : " row");
                }
                ASSERT_EQ(fast.GetItemState(f, 0xFFFF), plain.GetItemState(p, 0xFFFF));
            }
            for (int y = 0; y < 200; y += 9) {
                for (int x : {2, 30, 60, 120}) {
                    UINT ff = 0, fp = 0;
                    const HTREEITEM hf = fast.HitTest(CPoint(x, y), &ff), hp = plain.HitTest(CPoint(x, y), &fp);
                    ASSERT_EQ(plainOf(hf), hp) << x << "," << y;
                    ASSERT_EQ(ff, fp) << x << "," << y;
                }
            }
            EXPECT_EQ(vf->verticalScrollBar()->value(), vp->verticalScrollBar()->value());
            EXPECT_EQ(vf->verticalScrollBar()->maximum(), vp->verticalScrollBar()->maximum());
        };
        bool shown = true;
        for (int step = 0; step < 700; ++step) {
            const std::size_t op = random(100);
            if (op < 34) {
                // A new item: at the end, first, sorted or after a sibling.
                const auto [pf, pp] = pick();
                const std::size_t kind = random(4);
                char text[16];
                std::snprintf(text, sizeof text, "v%04d", static_cast<int>(made++ * 7919 % 10000));
                HTREEITEM af = TVI_LAST, ap = TVI_LAST;
                if (kind == 1) af = ap = TVI_FIRST;
                if (kind == 2) af = ap = TVI_SORT;
                if (kind == 3 && !live.empty()) std::tie(af, ap) = live[random(live.size())];
                const HTREEITEM hf = fast.InsertItem(text, pf, af), hp = plain.InsertItem(text, pp, ap);
                ASSERT_EQ(hf != nullptr, hp != nullptr);
                if (hf != nullptr) live.emplace_back(hf, hp);
            } else if (op < 52 && !live.empty()) {
                // A deletion, now and then of the caret's item or one of its parents.
                auto [df, dp] = live[random(live.size())];
                if (random(4) == 0 && fast.GetSelectedItem() != nullptr) {
                    df = fast.GetSelectedItem();
                    dp = plain.GetSelectedItem();
                    if (random(2) == 0 && fast.GetParentItem(df) != nullptr) {
                        df = fast.GetParentItem(df);
                        dp = plain.GetParentItem(dp);
                    }
                }
                ASSERT_EQ(fast.DeleteItem(df), plain.DeleteItem(dp));
                std::erase_if(live, [&](const auto& h) { return !alive(fast, h.first); });
            } else if (op < 64 && !live.empty()) {
                const auto [f, p] = live[random(live.size())];
                const UINT code = random(5) == 0 ? TVE_COLLAPSE | TVE_COLLAPSERESET
                                                  : std::array<UINT, 3>{TVE_EXPAND, TVE_COLLAPSE, TVE_TOGGLE}[random(3)];
                ASSERT_EQ(fast.Expand(f, code), plain.Expand(p, code));
                std::erase_if(live, [&](const auto& h) { return !alive(fast, h.first); });
            } else if (op < 68 && !live.empty()) {
                const auto [f, p] = live[random(live.size())];
                const UINT state = random(2) ? TVIS_EXPANDED : 0;
                fast.SetItemState(f, state, TVIS_EXPANDED);
                plain.SetItemState(p, state, TVIS_EXPANDED);
            } else if (op < 73) {
                const auto [f, p] = live.empty() || random(5) == 0 ? std::pair<HTREEITEM, HTREEITEM>{} : live[random(live.size())];
                ASSERT_EQ(fast.SelectItem(f), plain.SelectItem(p));
            } else if (op < 76 && !live.empty()) {
                const auto [f, p] = live[random(live.size())];
                ASSERT_EQ(fast.EnsureVisible(f), plain.EnsureVisible(p));
            } else if (op < 80 && !live.empty()) {
                const auto [f, p] = live[random(live.size())];
                const std::string text = "renamed " + std::to_string(step);
                fast.SetItemText(f, text.c_str());
                plain.SetItemText(p, text.c_str());
            } else if (op < 83) {
                const auto [f, p] = pick();
                ASSERT_EQ(fast.SortChildren(f), plain.SortChildren(p));
            } else if (op < 88) {
                const WPARAM code = std::array<WPARAM, 5>{SB_LINEDOWN, SB_PAGEDOWN, SB_LINEUP, SB_BOTTOM, SB_TOP}[random(5)];
                fast.SendMessage(WM_VSCROLL, code, 0);
                plain.SendMessage(WM_VSCROLL, code, 0);
            } else if (op < 89) {
                ASSERT_EQ(fast.DeleteAllItems(), plain.DeleteAllItems());
                live.clear();
            } else if (op < 96) {
                shown = !shown;
                for (CTreeCtrl& t : trees) t.ShowWindow(shown ? SW_SHOW : SW_HIDE);
                if (shown) compare("shown again");
            } else {
                compare(shown ? "shown" : "hidden");
            }
            if (HasFatalFailure()) return;
        }
        for (CTreeCtrl& t : trees) t.ShowWindow(SW_SHOW);
        compare("at the end");
        for (CNotifyParent& p : parents) p.DestroyWindow();
    }
}
