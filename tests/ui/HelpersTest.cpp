// Small window helpers: BMP stills read back by the picture loader, transparency
// values, and the rule for addresses the controls open.
#include "DC.h"
#include "LayeredWindowHelper.h"
#include "ListItemMover.h"
#include "ScreenCapture.h"
#include "TempFolder.h"
#include "UrlRules.h"
#include "platform/UiTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace {

// Joins four bytes, lowest first: 66 75 00 00 (hex) gives 30054. Each char goes through uint8_t
// because a signed char of 0x80 or more would otherwise spread ones over the higher bytes, and the
// top byte is widened to unsigned before its shift to keep it out of an int's sign bit. There is
// no bounds check, so at + 3 must lie inside the string.
std::uint32_t Le32(const std::string& b, size_t at) {
    return static_cast<std::uint8_t>(b[at]) | (static_cast<std::uint8_t>(b[at + 1]) << 8) |
           (static_cast<std::uint8_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 3])) << 24);
}
unsigned Le16(const std::string& b, size_t at) {
    return static_cast<std::uint8_t>(b[at]) | (static_cast<std::uint8_t>(b[at + 1]) << 8);
}

TEST(ScreenCapture, WritesABmpThatTheLoaderReadsBack) {
    EnsureUi();
    TempFolder tmp;
    CDC mem;
    mem.CreateCompatibleDC(nullptr);
    CBitmap canvas;
    canvas.CreateBitmap(120, 120, 1, 32, nullptr);
    CBitmap* old = mem.SelectObject(&canvas);
    mem.FillSolidRect(0, 0, 120, 120, RGB(10, 20, 30));
    mem.FillSolidRect(10, 10, 1, 1, RGB(250, 0, 0));  // top-left of the captured rectangle
    // Offset (2, 1) within the rectangle at (10, 10), so a flipped or mirrored file would put it
    // elsewhere.
    mem.FillSolidRect(12, 11, 1, 1, RGB(0, 250, 0));

    CScreenCapture cap;
    // 54 is the 14-byte file header plus the 40-byte info header. Rows of 24-bit pixels are padded
    // to four bytes: 3 pixels take 9 bytes and become 12, times 2 rows; 100 pixels take 300 and
    // need no padding, times 100 rows.
    const struct {
        CRect rect;
        std::uint32_t fileSize;
    } cases[] = {{CRect(10, 10, 13, 12), 54 + 12 * 2}, {CRect(10, 10, 110, 110), 54 + 30000}};
    for (const auto& c : cases) {
        const std::string path = tmp.File("still.bmp");
        ASSERT_TRUE(cap.SaveRectToBmp(&mem, c.rect, path.c_str()));
        const std::string b = tmp.Read("still.bmp");
        // Stops the test on a wrong length, because the header reads below go up to byte 37
        // unchecked.
        ASSERT_EQ(b.size(), c.fileSize);
        EXPECT_EQ(b.substr(0, 2), "BM");
        EXPECT_EQ(Le32(b, 2), c.fileSize);
        EXPECT_EQ(Le32(b, 10), 54u);
        EXPECT_EQ(Le32(b, 14), 40u);
        EXPECT_EQ(Le32(b, 18), static_cast<std::uint32_t>(c.rect.Width()));
        // A positive height means the rows are stored bottom up; the pixel checks further down
        // show that the loader turns them back.
        EXPECT_EQ(Le32(b, 22), static_cast<std::uint32_t>(c.rect.Height()));
        EXPECT_EQ(Le16(b, 26), 1u);
        EXPECT_EQ(Le16(b, 28), 24u);
        EXPECT_EQ(Le32(b, 30), 0u);
        EXPECT_EQ(Le32(b, 34), c.fileSize - 54);
        CBitmap back;
        ASSERT_TRUE(back.LoadFromFile(path.c_str()));
        CDC rd;
        rd.CreateCompatibleDC(nullptr);
        CBitmap* o = rd.SelectObject(&back);
        EXPECT_EQ(rd.GetPixel(0, 0), RGB(250, 0, 0));
        EXPECT_EQ(rd.GetPixel(2, 1), RGB(0, 250, 0));
        EXPECT_EQ(rd.GetPixel(1, 0), RGB(10, 20, 30));
        rd.SelectObject(o);
    }
    EXPECT_FALSE(cap.SaveRectToBmp(&mem, CRect(5, 5, 5, 9), tmp.File("empty.bmp").c_str()));
    EXPECT_FALSE(cap.SaveRectToBmp(&mem, CRect(0, 0, 4, 4), tmp.File("no/such/folder.bmp").c_str()));
    EXPECT_EQ(CScreenCapture::FileDepth(32), 24);
    EXPECT_EQ(CScreenCapture::FileDepth(8), 8);
    EXPECT_EQ(CScreenCapture::FileDepth(1), 1);
    // canvas is declared after mem and so destroyed first; it must be out of the DC by then, since
    // GDI does not delete a selected bitmap.
    mem.SelectObject(old);
}

TEST(LayeredWindow, TransparencyTakesTheLowByteCappedAtAHundred) {
    // Low byte, capped at 100, times 255 / 100 rounded down: 150 is capped and gives 255, 50 gives
    // 127 from 127.5, and 296 wraps to 40 and gives 102.
    EXPECT_EQ(CLayeredWindowHelper::AlphaForPercent(150), 255);
    EXPECT_EQ(CLayeredWindowHelper::AlphaForPercent(50), 127);
    EXPECT_EQ(CLayeredWindowHelper::AlphaForPercent(0), 0);
    EXPECT_EQ(CLayeredWindowHelper::AlphaForPercent(256 + 40), 102);
    CLayeredWindowHelper helper;
    EXPECT_FALSE(helper.SetTransparency(nullptr, 50));  // a failure is never reported as success
}

TEST(UrlRules, OnlyWebAddressesAreOpened) {
    // The scheme may be in either case, but a host must follow it, and a blank or line break
    // refuses the address.
    const struct {
        const char* url;
        bool ok;
    } cases[] = {
        {"http://www.example.com/a?b=1", true}, {"HTTPS://host", true}, {"https://", false},
        {"file:///etc/passwd", false},          {"telnet:host", false},  {"mailto:a@b", false},
        {"www.example.com", false},             {"javascript:alert(1)", false}, {" http://x", false},
        {"http://x y", false},                  {"http:///path", false}, {"http://host\n", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsWebAddress(c.url), c.ok) << c.url;
}

// Two lists of one column with check boxes: the left holds a..e, the right x, y.
struct ListPair {
    CListCtrl left, right;
    ListPair() {
        for (CListCtrl* list : {&left, &right}) {
            // EXPECT rather than ASSERT: the fatal macros return from the function, which does not
            // compile in a constructor.
            EXPECT_TRUE(list->Create(WS_POPUP | LVS_REPORT, CRect(0, 0, 200, 200), nullptr, 0));
            list->SetExtendedStyle(LVS_EX_CHECKBOXES);
            list->InsertColumn(0, "车牌", LVCFMT_LEFT, 100);
        }
        int i = 0;
        for (const char* t : {"a", "b", "c", "d", "e"}) left.InsertItem(i++, t);
        right.InsertItem(0, "x");
        right.InsertItem(1, "y");
    }
};

std::vector<std::string> Texts(const CListCtrl& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.GetItemCount(); ++i) out.push_back(list.GetItemText(i, 0));
    return out;
}

TEST(ListItemMover, MovesCheckedSelectedOrAllItemsEitherWay) {
    EnsureUi();
    using V = std::vector<std::string>;
    const struct {
        const char* name;
        std::function<void(ListPair&)> prepare;
        // Called with (left, right) in every row, the Back functions included. Checked or selected
        // items go to the end of the other list in their old order, while moving all puts them
        // ahead of what was there: a to e before x and y, and x and y before a on the way back.
        std::function<void(CListCtrl&, CListCtrl&)> move;
        V left, right;
    } cases[] = {
        {"checked", [](ListPair& p) { p.left.SetCheck(1); p.left.SetCheck(3); }, MoveCheckedItems,
         V{"a", "c", "e"}, V{"x", "y", "b", "d"}},
        {"nothing checked", [](ListPair&) {}, MoveCheckedItems, V{"a", "b", "c", "d", "e"}, V{"x", "y"}},
        {"selected", [](ListPair& p) { p.left.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
                                        p.left.SetItemState(4, LVIS_SELECTED, LVIS_SELECTED); },
         MoveSelectedItems, V{"b", "c", "d"}, V{"x", "y", "a", "e"}},
        {"all", [](ListPair&) {}, MoveAllItems, V{}, V{"a", "b", "c", "d", "e", "x", "y"}},
        {"checked back", [](ListPair& p) { p.right.SetCheck(1); }, MoveCheckedItemsBack,
         V{"a", "b", "c", "d", "e", "y"}, V{"x"}},
        {"selected back", [](ListPair& p) { p.right.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED); },
         MoveSelectedItemsBack, V{"a", "b", "c", "d", "e", "x"}, V{"y"}},
        {"all back", [](ListPair&) {}, MoveAllItemsBack, V{"x", "y", "a", "b", "c", "d", "e"}, V{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh pair per row, so no row sees items moved by an earlier one.
        ListPair p;
        c.prepare(p);
        c.move(p.left, p.right);
        EXPECT_EQ(Texts(p.left), c.left);
        EXPECT_EQ(Texts(p.right), c.right);
    }
}

}  // namespace
