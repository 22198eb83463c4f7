// The owner-drawn menu's pictures: each kind of item in each state as the classic
// menu draws it, and the open pop-up, whose rows meet edge to edge across its width.
#include "DC.h"
#include "Menu.h"
#include "OwnerDrawMenu.h"
#include "SysColors.h"
#include "ToolBar.h"
#include "Wnd.h"
#include "platform/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QTimer>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 220;
constexpr COLORREF kUnpainted = RGB(1, 2, 3);

COLORREF Sys(int index) { return GetSysColor(index); }

// A menu of the kinds the suite's menus hold, with the window commands' icons.
class CSampleMenu {
public:
    enum Pos { kIcon, kPlain, kAccel, kSeparator, kGrey };
    COwnerDrawMenu menu;
    bool Make() {
        std::ifstream in(ORVEK_RES_DIR "/130.toolbar", std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        CToolBarData data;
        CBitmap strip;
        if (!data.Parse(bytes.data(), bytes.size()) || !strip.LoadFromFile(ORVEK_RES_DIR "/130.bmp")) return false;
        menu.CreatePopupMenu();
        menu.AppendMenu(MF_STRING, 32772, "全屏显示");
        menu.AppendMenu(MF_STRING, 1243, "设为重点监控");
        menu.AppendMenu(MF_STRING, 1001, "查询\tCtrl+F");
        menu.AppendMenu(MF_SEPARATOR);
        menu.AppendMenu(MF_STRING | MF_GRAYED, 1238, "设备信息");
        if (!menu.LoadToolbar(data, &strip)) return false;
        menu.ConvertToOwnerDraw(&menu);
        return true;
    }
    // The item at the position drawn in the state on a canvas of its measured
    // height, over a colour no drawing uses.
    void Draw(int pos, UINT state, CDC& dc, int width, int height, COLORREF under = kUnpainted) {
        dc.FillSolidRect(0, 0, width, height, under);
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_MENU;
        dis.itemID = menu.GetMenuItemID(pos);
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState = state;
        dis.hDC = dc.GetSafeHdc();
        dis.rcItem = RECT{0, 0, width, height};
        dis.itemData = menu.GetMenuItemData(static_cast<UINT>(pos), TRUE);
        menu.DrawItem(&dis);
    }
    int Height(int pos) {
        MEASUREITEMSTRUCT mis{ODT_MENU, 0, menu.GetMenuItemID(pos), 0, 0, menu.GetMenuItemData(static_cast<UINT>(pos), TRUE)};
        menu.MeasureItem(&mis);
        return static_cast<int>(mis.itemHeight);
    }
};

// Counts of the colours in a rectangle of the canvas.
int Count(CDC& dc, const CRect& r, const std::function<bool(COLORREF)>& is) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (is(dc.GetPixel(x, y))) ++n;
    return n;
}
std::function<bool(COLORREF)> Is(COLORREF c) {
    return [c](COLORREF p) { return p == c; };
}

// The item's text as the DC draws it in the menu's font (the system's, bold for the
// default item), on its row's colour, two pixels into the text column, centred in
// the row's height; answers the pixels of the text rectangle that differ from the
// canvas, and how many of them are ink.
struct TextDiff {
    int differing = 0, ink = 0;
};
TextDiff CompareWithDrawnText(CDC& canvas, const CRect& text, const std::string& label, COLORREF ink, COLORREF paper,
                              bool bold = false) {
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    bitmap.CreateBitmap(kWidth, text.bottom, 1, 32, nullptr);
    CBitmap* oldBitmap = dc.SelectObject(&bitmap);
    dc.FillSolidRect(0, 0, kWidth, text.bottom, paper);
    NONCLIENTMETRICS ncm{};
    ncm.cbSize = sizeof ncm;
    SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0);
    if (bold) ncm.lfMenuFont.lfWeight = FW_BOLD;
    CFont font;
    font.CreateFontIndirect(&ncm.lfMenuFont);
    CFont* oldFont = dc.SelectObject(&font);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(ink);
    const CSize extent = dc.GetTextExtent(label);
    CRect at(text.left + 2, text.top + (text.Height() - extent.cy) / 2, text.right, text.bottom);
    dc.DrawText(label, &at, DT_LEFT | DT_SINGLELINE | DT_EXPANDTABS);
    TextDiff d;
    for (int y = text.top; y < text.bottom; ++y)
        for (int x = text.left; x < text.right; ++x) {
            d.differing += canvas.GetPixel(x, y) != dc.GetPixel(x, y);
            d.ink += dc.GetPixel(x, y) != paper;
        }
    dc.SelectObject(oldFont);
    dc.SelectObject(oldBitmap);
    return d;
}

struct DrawCase {
    const char* what;
    int pos;
    UINT state;
    std::function<void(CDC&, int height)> check;
};

TEST(OwnerDrawMenu, EachKindOfItemInEachStateLooksAsTheClassicMenuDrawsIt) {
    EnsureUi();
    CSampleMenu sample;
    ASSERT_TRUE(sample.Make());
    const int h = sample.Height(CSampleMenu::kPlain);
    ASSERT_EQ(h, 16 + 5);  // the icons' height and 5, larger than the text's
    EXPECT_EQ(sample.Height(CSampleMenu::kSeparator), 6);
    const CRect box(0, 0, h, h);            // the icon box: a square at the left
    const CRect text(h + 1, 0, kWidth - 15, h);  // where the text may go
    const CRect margin(kWidth - 15, 0, kWidth, h);
    auto black = Is(Sys(COLOR_MENUTEXT));
    const std::vector<DrawCase> cases = {
        {"plain", CSampleMenu::kPlain, 0,
         [&](CDC& dc, int) {
             EXPECT_EQ(Count(dc, box, Is(Sys(COLOR_MENU))), box.Width() * box.Height());
             const TextDiff d = CompareWithDrawnText(dc, text, "设为重点监控", Sys(COLOR_MENUTEXT), Sys(COLOR_MENU));
             EXPECT_GT(d.ink, 100);
             EXPECT_EQ(d.differing, 0);
             EXPECT_EQ(Count(dc, margin, Is(Sys(COLOR_MENU))), margin.Width() * margin.Height());
         }},
        {"plain selected: the whole row in the highlight, the text in its colour", CSampleMenu::kPlain, ODS_SELECTED,
         [&](CDC& dc, int) {
             EXPECT_EQ(Count(dc, box, Is(Sys(COLOR_HIGHLIGHT))), box.Width() * box.Height());
             EXPECT_EQ(Count(dc, margin, Is(Sys(COLOR_HIGHLIGHT))), margin.Width() * margin.Height());
             const TextDiff d =
                 CompareWithDrawnText(dc, text, "设为重点监控", Sys(COLOR_HIGHLIGHTTEXT), Sys(COLOR_HIGHLIGHT));
             EXPECT_GT(d.ink, 100);
             EXPECT_EQ(d.differing, 0);
         }},
        {"icon selected: a raised box, the text part highlighted", CSampleMenu::kIcon, ODS_SELECTED,
         [&](CDC& dc, int) {
             EXPECT_EQ(dc.GetPixel(box.left, box.top), Sys(COLOR_BTNHIGHLIGHT));
             EXPECT_EQ(dc.GetPixel(box.right - 1, box.bottom - 1), Sys(COLOR_BTNSHADOW));
             EXPECT_EQ(dc.GetPixel(box.right + 2, 1), Sys(COLOR_HIGHLIGHT));
             EXPECT_GT(Count(dc, box, Is(RGB(255, 255, 255))), 20);  // the screen icon's white middle
         }},
        {"icon: a flat box", CSampleMenu::kIcon, 0,
         [&](CDC& dc, int) {
             EXPECT_EQ(dc.GetPixel(box.left, box.top), Sys(COLOR_MENU));
             EXPECT_EQ(dc.GetPixel(box.right - 1, box.bottom - 1), Sys(COLOR_MENU));
             EXPECT_GT(Count(dc, box, Is(RGB(255, 255, 255))), 20);
         }},
        {"checked without an icon: a sunken check box inside the icon box", CSampleMenu::kPlain, ODS_CHECKED,
         [&](CDC& dc, int) {
             EXPECT_EQ(dc.GetPixel(box.left + 2, box.top + 2), Sys(COLOR_BTNSHADOW));
             EXPECT_EQ(dc.GetPixel(box.right - 3, box.bottom - 3), Sys(COLOR_BTNHIGHLIGHT));
             EXPECT_GT(Count(dc, CRect(box.left + 3, box.top + 3, box.right - 3, box.bottom - 3), black), 5);
         }},
        {"checked with an icon: the icon, no check box", CSampleMenu::kIcon, ODS_CHECKED,
         [&](CDC& dc, int) {
             EXPECT_EQ(dc.GetPixel(box.left + 2, box.top + 2), Sys(COLOR_MENU));
             EXPECT_GT(Count(dc, box, Is(RGB(255, 255, 255))), 20);
         }},
        {"disabled: embossed grey text", CSampleMenu::kGrey, ODS_GRAYED,
         [&](CDC& dc, int) {
             EXPECT_GT(Count(dc, text, Is(Sys(COLOR_GRAYTEXT))), 20);
             EXPECT_GT(Count(dc, text, Is(Sys(COLOR_BTNHIGHLIGHT))), 10);
             EXPECT_EQ(Count(dc, text, black), 0);
         }},
        {"disabled and selected: menu-coloured text on the highlight", CSampleMenu::kGrey, ODS_GRAYED | ODS_SELECTED,
         [&](CDC& dc, int) {
             EXPECT_GT(Count(dc, text, Is(Sys(COLOR_MENU))), 20);
             EXPECT_EQ(Count(dc, text, Is(Sys(COLOR_GRAYTEXT))), 0);
             EXPECT_EQ(dc.GetPixel(margin.left + 5, 1), Sys(COLOR_HIGHLIGHT));
         }},
        {"a key combination after a tab ends 15 pixels before the right edge", CSampleMenu::kAccel, 0,
         [&](CDC& dc, int) {
             int rightmost = -1;
             for (int x = 0; x < kWidth; ++x)
                 if (Count(dc, CRect(x, 0, x + 1, h), black) > 0) rightmost = x;
             EXPECT_LE(rightmost, kWidth - 16);
             EXPECT_GE(rightmost, kWidth - 19);
         }},
        {"disabled key combination: the light copy lies in the text rectangle shrunk by one, so left of the grey",
         CSampleMenu::kAccel, ODS_GRAYED,
         [&](CDC& dc, int) {
             int light = -1, grey = -1;
             for (int x = 0; x < kWidth; ++x) {
                 if (Count(dc, CRect(x, 0, x + 1, h), Is(Sys(COLOR_BTNHIGHLIGHT))) > 0) light = x;
                 if (Count(dc, CRect(x, 0, x + 1, h), Is(Sys(COLOR_GRAYTEXT))) > 0) grey = x;
             }
             // Text is drawn smoothed: the last column of the exact colours may lie a
             // column inside the glyph's edge, so the shift shows as one or two.
             EXPECT_LT(light, grey);
             EXPECT_LE(grey - light, 2);
             EXPECT_LE(grey, kWidth - 16);
         }},
        {"separator: an etched line", CSampleMenu::kSeparator, 0,
         [&](CDC& dc, int) {
             const CRect line(2, 2, kWidth - 2, 3);
             EXPECT_EQ(Count(dc, line, Is(Sys(COLOR_BTNSHADOW))), line.Width());
             EXPECT_EQ(Count(dc, CRect(2, 3, kWidth - 2, 4), Is(Sys(COLOR_BTNHIGHLIGHT))), line.Width());
             EXPECT_EQ(Count(dc, CRect(0, 0, kWidth, 2), Is(Sys(COLOR_MENU))), 2 * kWidth);
             EXPECT_EQ(Count(dc, CRect(0, 4, kWidth, 6), Is(Sys(COLOR_MENU))), 2 * kWidth);
         }},
    };
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CBitmap canvas;
    ASSERT_TRUE(canvas.CreateBitmap(kWidth, h, 1, 32, nullptr));
    CBitmap* old = dc.SelectObject(&canvas);
    for (const DrawCase& c : cases) {
        SCOPED_TRACE(c.what);
        const int height = c.pos == CSampleMenu::kSeparator ? 6 : h;
        sample.Draw(c.pos, c.state, dc, kWidth, height);
        // Every item covers its whole row, but for the column between the icon box
        // and the text of an item with an icon or a check mark, where the menu's
        // background shows.
        const bool boxed = c.pos == CSampleMenu::kIcon || (c.state & ODS_CHECKED) != 0;
        EXPECT_EQ(Count(dc, CRect(0, 0, kWidth, height), Is(kUnpainted)), boxed ? height : 0);
        if (boxed) EXPECT_EQ(Count(dc, CRect(h, 0, h + 1, height), Is(kUnpainted)), height);
        c.check(dc, height);
    }
    // The default item is drawn bold.
    sample.Draw(CSampleMenu::kPlain, ODS_DEFAULT, dc, kWidth, h);
    EXPECT_EQ(CompareWithDrawnText(dc, text, "设为重点监控", Sys(COLOR_MENUTEXT), Sys(COLOR_MENU), true).differing, 0);
    dc.SelectObject(old);
}

// Grabs the open pop-up from the menu's own loop, then closes it.
class CMenuGrabber {
public:
    std::vector<QImage> pictures;
    std::vector<QRect> rows;
    void GrabWhileOpen(const std::vector<int>& activate) {
        QTimer::singleShot(50, [this, activate] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr) {
                EndMenu(0);
                return;
            }
            for (QAction* a : menu->actions()) rows.push_back(menu->actionGeometry(a));
            for (int i : activate) {
                menu->setActiveAction(i < 0 ? nullptr : menu->actions().at(i));
                QApplication::processEvents();
                pictures.push_back(menu->grab().toImage());
            }
            EndMenu(0);
        });
    }
};

TEST(OwnerDrawMenu, OpenPopupShowsEachRowAsDrawnAcrossItsWholeWidth) {
    EnsureUi();
    CSampleMenu sample;
    ASSERT_TRUE(sample.Make());
    sample.menu.SetMenuDefaultItem(0, TRUE);
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_POPUP, CRect(0, 0, 50, 50), nullptr, 0));
    CMenuGrabber grab;
    grab.GrabWhileOpen({-1, CSampleMenu::kPlain});
    sample.menu.TrackPopupMenu(TPM_RIGHTBUTTON, 200, 200, &owner);
    ASSERT_EQ(grab.pictures.size(), 2u);
    ASSERT_EQ(grab.rows.size(), 5u);
    const QImage& still = grab.pictures[0];
    const int w = still.width();
    // A raised classic edge, then the rows from edge to edge and end to end.
    auto at = [](const QImage& img, int x, int y) {
        const QRgb p = img.pixel(x, y);
        return RGB(qRed(p), qGreen(p), qBlue(p));
    };
    EXPECT_EQ(at(still, 1, 1), Sys(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(at(still, w - 1, still.height() - 1), Sys(COLOR_3DDKSHADOW));
    EXPECT_EQ(at(still, w - 2, still.height() - 2), Sys(COLOR_BTNSHADOW));
    int top = 3;
    for (const QRect& r : grab.rows) {
        EXPECT_EQ(r.left(), 3);
        EXPECT_EQ(r.width(), w - 6);
        EXPECT_EQ(r.top(), top);
        top = r.bottom() + 1;
    }
    EXPECT_EQ(top, still.height() - 3);

    // Each row is exactly what the menu draws for the item at that size: the
    // default item bold, the grey one disabled, the second one selected once it is
    // the active item.
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CBitmap canvas;
    ASSERT_TRUE(canvas.CreateBitmap(w, 40, 1, 32, nullptr));
    CBitmap* old = dc.SelectObject(&canvas);
    const UINT states[] = {ODS_DEFAULT, 0, 0, 0, ODS_GRAYED};
    for (int picture = 0; picture < 2; ++picture) {
        for (int pos = 0; pos < 5; ++pos) {
            SCOPED_TRACE("picture " + std::to_string(picture) + ", item " + std::to_string(pos));
            const QRect r = grab.rows[static_cast<std::size_t>(pos)];
            const UINT selected = picture == 1 && pos == CSampleMenu::kPlain ? ODS_SELECTED : 0;
            sample.Draw(pos, states[pos] | selected, dc, r.width(), r.height(), Sys(COLOR_MENU));
            int differ = 0;
            for (int y = 0; y < r.height(); ++y)
                for (int x = 0; x < r.width(); ++x)
                    if (at(grab.pictures[static_cast<std::size_t>(picture)], r.left() + x, r.top() + y) != dc.GetPixel(x, y))
                        ++differ;
            EXPECT_EQ(differ, 0);
        }
    }
    dc.SelectObject(old);
    owner.DestroyWindow();
}

}  // namespace
