// Context menus driven as a user drives them: real pointer and key events through
// the display server (xdotool's XTest input under xvfb-run), into windows that open
// their menu at the right press, at the release, or from the keyboard.
#include "DC.h"
#include "ListCtrl.h"
#include "Menu.h"
#include "TreeCtrl.h"
#include "UiTestSupport.h"
#include "Wnd.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QElapsedTimer>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr UINT kFirst = 8101, kSecond = 8102, kThird = 8103, kGreyed = 8104;

bool Xdo(const std::string& args) { return std::system(("xdotool " + args).c_str()) == 0; }

QMenu* OpenMenu() {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    return menu != nullptr && menu->isVisible() ? menu : nullptr;
}

// The centre of the menu's item at a position, on the screen.
QPoint ItemCentre(QMenu* menu, int index) {
    const QRect r = menu->actionGeometry(menu->actions().at(index));
    return menu->mapToGlobal(r.center());
}

std::string At(QPoint p) { return std::to_string(p.x()) + " " + std::to_string(p.y()); }

// Right-button releases that reached any widget of the program: a step waits for
// the release to have been handled before it judges the menu.
class CReleaseCounter : public QObject {
public:
    int releases = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->button() == Qt::RightButton)
            ++releases;
        return false;
    }
};

// Steps that wait for a condition and then act, run from a timer: the menu's own
// loop runs while the script goes on, as it does while a user works the menu.
class CInputScript {
public:
    CInputScript& Then(const char* what, std::function<bool()> ready, std::function<void()> act = {}) {
        m_steps.push_back({what, std::move(ready), std::move(act)});
        return *this;
    }
    CInputScript& Pause(int ms) {
        auto since = std::make_shared<QElapsedTimer>();
        m_steps.push_back({"pause", [since, ms] {
                               if (!since->isValid()) since->start();
                               return since->elapsed() >= ms;
                           },
                           {}});
        return *this;
    }
    // Answers the step that never became ready, or an empty text. The steps run
    // inside the menu's own loop, so the time limit is kept there too: a menu still
    // open then is closed, which ends its loop.
    std::string Run(int milliseconds = 8000) {
        std::size_t next = 0;
        bool late = false;
        QElapsedTimer clock;
        clock.start();
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            while (next < m_steps.size() && m_steps[next].ready()) {
                Step& s = m_steps[next++];
                if (s.act) s.act();
            }
            if (next < m_steps.size() && clock.elapsed() > milliseconds) late = true;
            if ((late || next == m_steps.size()) && OpenMenu() != nullptr) EndMenu(0);
        });
        timer.start(5);
        PumpUntil([&] { return late || (next == m_steps.size() && OpenMenu() == nullptr); }, milliseconds + 2000);
        timer.stop();
        PumpFor(50);
        return next == m_steps.size() ? std::string() : m_steps[next].what;
    }

private:
    struct Step {
        const char* what;
        std::function<bool()> ready;
        std::function<void()> act;
    };
    std::vector<Step> m_steps;
};

enum class OpensAt { Press, Release };
struct MenuCase {
    OpensAt at;
    bool ownerDrawn;  // items drawn by the menu object, as the suite's context menus are
};

void PrintTo(const MenuCase& c, std::ostream* os) {
    *os << (c.at == OpensAt::Press ? "opens at the press" : "opens at the release")
        << (c.ownerDrawn ? ", owner-drawn" : ", plain");
}

// Owner-drawn items as the suite's menu class makes them: each item's data is its
// text, and the menu draws a plain row.
class CDrawnMenu : public CMenu {
public:
    void MeasureItem(LPMEASUREITEMSTRUCT mis) override {
        const auto* text = reinterpret_cast<const char*>(mis->itemData);
        mis->itemHeight = text == nullptr ? 6 : 24;
        mis->itemWidth = text == nullptr ? 10 : 90 + 10 * static_cast<UINT>(std::strlen(text));
    }
    void DrawItem(LPDRAWITEMSTRUCT dis) override {
        CDC* dc = CDC::FromHandle(dis->hDC);
        CRect r(dis->rcItem);
        dc->FillSolidRect(&r, (dis->itemState & ODS_SELECTED) ? RGB(0, 0, 128) : RGB(212, 208, 200));
        if (const auto* text = reinterpret_cast<const char*>(dis->itemData)) {
            dc->SetBkMode(TRANSPARENT);
            dc->DrawText(text, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        }
    }
};

// A window that opens its menu at the right press (the map views, the tab bars), or
// from the WM_CONTEXTMENU that follows the release (the lists): both also open it
// from the keyboard, at a place of their own.
class CMenuWnd : public CWnd {
public:
    explicit CMenuWnd(MenuCase c) : m_at(c.at), m_ownerDrawn(c.ownerDrawn) {}
    std::vector<UINT> commands;
    int opened = 0;
    CPoint keyboardAt{20, 30};  // client point the keyboard's menu shows at
    CPoint lastAt;
    HWND lastFrom = nullptr;  // the window the last menu request named
    std::vector<UINT> keysDown;  // key-downs that reached this window

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
        case WM_RBUTTONDOWN:
            if (m_at == OpensAt::Press) {
                CPoint pt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
                ClientToScreen(&pt);
                Show(pt);
                return 0;
            }
            break;
        case WM_CONTEXTMENU:
            lastFrom = reinterpret_cast<HWND>(wParam);
            if (lParam == -1) {
                CPoint pt = keyboardAt;
                ClientToScreen(&pt);
                Show(pt);
            } else if (m_at == OpensAt::Release) {
                Show(CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
            }
            return 0;
        case WM_COMMAND: commands.push_back(LOWORD(wParam)); return 0;
        case WM_KEYDOWN: keysDown.push_back(static_cast<UINT>(wParam)); break;
        default: break;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }

private:
    void Show(CPoint pt) {
        ++opened;
        lastAt = pt;
        CDrawnMenu menu;
        menu.CreatePopupMenu();
        // The last item is greyed, as the menus' items are while their command cannot run.
        static const char* const texts[] = {"第一项", nullptr, "第二项", "第三项", "第四项"};
        const UINT ids[] = {kFirst, 0, kSecond, kThird, kGreyed};
        for (int i = 0; i < 5; ++i) {
            const UINT kind = texts[i] == nullptr ? MF_SEPARATOR : MF_STRING | (ids[i] == kGreyed ? MF_GRAYED : 0);
            if (m_ownerDrawn) menu.AppendMenu(kind | MF_OWNERDRAW, ids[i], texts[i]);
            else menu.AppendMenu(kind, ids[i], texts[i]);
        }
        menu.TrackPopupMenu(TPM_RIGHTBUTTON, pt.x, pt.y, this);
    }
    OpensAt m_at;
    bool m_ownerDrawn;
};

class PopupInput : public ::testing::TestWithParam<MenuCase> {
protected:
    void SetUp() override {
        EnsureUi();
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "runs under xvfb-run";
        wnd = std::make_unique<CMenuWnd>(GetParam());
        ASSERT_TRUE(wnd->CreateEx(0, nullptr, "menus", WS_POPUP | WS_VISIBLE, CRect(100, 100, 500, 400), nullptr, 0));
        wnd->ShowWindow(SW_SHOW);
        wnd->SetForegroundWindow();
        wnd->SetFocus();
        qApp->installEventFilter(&counter);
        // The window mapped and placed where it was asked to be (no window manager).
        ASSERT_TRUE(PumpUntil([&] {
            CPoint p(0, 0);
            wnd->ClientToScreen(&p);
            return p.x == 100 && p.y == 100 && QApplication::focusWidget() != nullptr;
        }));
        PumpFor(100);
    }
    void TearDown() override {
        qApp->removeEventFilter(&counter);
        if (wnd) wnd->DestroyWindow();
        // The pointer leaves no button held for the next case.
        Xdo("mouseup 3; xdotool mouseup 1");
        PumpFor(50);
    }
    QPoint Screen(int x, int y) const {
        CPoint p(x, y);
        wnd->ClientToScreen(&p);
        return QPoint(p.x, p.y);
    }
    std::function<bool()> ReleasesSeen(int n) {
        return [this, n] { return counter.releases >= n; };
    }
    std::unique_ptr<CMenuWnd> wnd;
    CReleaseCounter counter;
};

TEST_P(PopupInput, RightClickLeavesTheMenuOpenAndAClickOnAnItemRunsIt) {
    const QPoint click = Screen(50, 60);
    QPoint item;
    CInputScript script;
    script.Then("the press", [] { return true; }, [&] { Xdo("mousemove " + At(click) + " click 3"); })
        .Then("the menu open", [] { return OpenMenu() != nullptr; })
        .Then("the release handled", ReleasesSeen(1))
        .Pause(150)
        .Then("the menu still open after the release", [] { return OpenMenu() != nullptr; },
              [&] {
                  item = ItemCentre(OpenMenu(), 2);
                  Xdo("mousemove " + At(item) + " sleep 0.05 click 1");
              })
        .Then("the command", [&] { return !wnd->commands.empty(); });
    EXPECT_EQ(script.Run(), "");
    EXPECT_EQ(wnd->opened, 1);
    EXPECT_EQ(wnd->commands, std::vector<UINT>{kSecond});
    EXPECT_EQ(wnd->lastAt, CPoint(click.x(), click.y()));
}

// What the screen shows at a point (the X server's picture, not the widget's).
QRgb ScreenPixel(QPoint at) {
    return QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), 1, 1).toImage().pixel(0, 0);
}

// A greyed item lights up too: with no highlight there, an arrow key that reached
// it seemed lost, and Enter ran the item after the one the user counted to.
TEST_P(PopupInput, TheItemUnderThePointerShowsSelected) {
    for (const int index : {2, 4}) {
        SCOPED_TRACE(index == 4 ? "greyed item" : "item");
        const QPoint click = Screen(50, 60);
        QPoint item;
        QRgb before = 0, under = 0;
        CInputScript script;
        script.Then("the press", [] { return true; }, [&] { Xdo("mousemove " + At(click) + " click 3"); })
            .Then("the menu open", [] { return OpenMenu() != nullptr; })
            .Pause(150)
            .Then("the pointer moved onto an item", [] { return true; },
                  [&] {
                      item = ItemCentre(OpenMenu(), index) + QPoint(-30, 0);
                      before = ScreenPixel(item);
                      Xdo("mousemove " + At(item));
                  })
            .Pause(200)
            .Then("the picture taken", [] { return true; },
                  [&] {
                      under = ScreenPixel(item);
                      Xdo("key Escape");
                  })
            .Then("the menu closed", [] { return OpenMenu() == nullptr; });
        EXPECT_EQ(script.Run(), "");
        EXPECT_NE(before, under);
        // The selected row: the owner's highlight, or Qt's for a plain item.
        const QColor c(under);
        EXPECT_LT(c.red(), 60) << c.name().toStdString();
        EXPECT_GT(c.blue(), 90) << c.name().toStdString();
    }
    EXPECT_TRUE(wnd->commands.empty());
}

TEST_P(PopupInput, PressDragReleaseRunsTheItemReleasedOn) {
    // A window that opens at the press: one stroke of the right button picks the
    // item. One that opens at the release: its menu, once open, is worked the same
    // way, pressed on one item and let go on another.
    const QPoint press = Screen(60, 40);
    const bool atPress = GetParam().at == OpensAt::Press;
    auto drag = [press](int from, int to) {
        const QPoint a = from < 0 ? press : ItemCentre(OpenMenu(), from), b = ItemCentre(OpenMenu(), to);
        // Moves on the way, as a hand makes them.
        Xdo("mousemove " + At(a) + (from < 0 ? "" : " mousedown 3") + " sleep 0.03 mousemove " +
            At(a + QPoint(3, 3)) + " sleep 0.03 mousemove " + At(b) + " sleep 0.05 mouseup 3");
    };
    CInputScript script;
    script.Then("the press", [] { return true; },
                [&] { Xdo("mousemove " + At(press) + (atPress ? " mousedown 3" : " click 3")); })
        .Then("the menu open", [] { return OpenMenu() != nullptr; })
        .Pause(100)
        .Then("the menu still open", [] { return OpenMenu() != nullptr; }, [&] { drag(atPress ? -1 : 0, 3); })
        .Then("the command", [&] { return !wnd->commands.empty(); });
    EXPECT_EQ(script.Run(), "");
    EXPECT_EQ(wnd->commands, std::vector<UINT>{kThird});
    EXPECT_EQ(OpenMenu(), nullptr);
}

TEST_P(PopupInput, ReleaseOffTheItemsKeepsTheMenuAndAClickOutsideClosesIt) {
    const QPoint press = Screen(200, 150);
    const bool atPress = GetParam().at == OpensAt::Press;
    CInputScript script;
    script.Then("the press", [] { return true; },
                [&] { Xdo("mousemove " + At(press) + (atPress ? " mousedown 3" : " click 3")); })
        .Then("the menu open", [] { return OpenMenu() != nullptr; },
              [&] {
                  // Away to the left of the menu, over the window, and let go there;
                  // a menu opened at the release is pressed on first, on an item.
                  const std::string down = atPress ? "" : "mousemove " + At(ItemCentre(OpenMenu(), 0)) + " mousedown 3 ";
                  Xdo(down + "mousemove " + At(press - QPoint(80, 20)) + " sleep 0.05 mouseup 3");
              })
        .Then("the release handled", ReleasesSeen(atPress ? 1 : 2))
        .Pause(150)
        .Then("the menu still open", [] { return OpenMenu() != nullptr; },
              [&] { Xdo("mousemove " + At(press - QPoint(100, 40)) + " click 1"); })
        .Then("the menu closed by the click outside", [] { return OpenMenu() == nullptr; })
        .Pause(100);
    EXPECT_EQ(script.Run(), "");
    EXPECT_TRUE(wnd->commands.empty());
}

TEST_P(PopupInput, ShiftF10AndTheMenuKeyOpenTheMenuAtTheWindowsPlace) {
    for (const char* key : {"shift+F10", "Menu"}) {
        SCOPED_TRACE(key);
        wnd->commands.clear();
        const int before = wnd->opened;
        CInputScript script;
        script.Then("the key", [] { return true; }, [&] { Xdo(std::string("key ") + key); })
            .Then("the menu open", [] { return OpenMenu() != nullptr; }, [] { Xdo("key Down Down Return"); })
            .Then("the command", [&] { return !wnd->commands.empty(); });
        EXPECT_EQ(script.Run(), "");
        EXPECT_EQ(wnd->opened, before + 1);
        EXPECT_EQ(wnd->lastAt, CPoint(Screen(20, 30).x(), Screen(20, 30).y()));
        // The first item is highlighted by the first Down: two lead to the second.
        EXPECT_EQ(wnd->commands, std::vector<UINT>{kSecond});
    }
}

INSTANTIATE_TEST_SUITE_P(Menus, PopupInput,
                         ::testing::Values(MenuCase{OpensAt::Press, false}, MenuCase{OpensAt::Release, false},
                                           MenuCase{OpensAt::Press, true}, MenuCase{OpensAt::Release, true}),
                         [](const auto& info) {
                             return std::string(info.param.at == OpensAt::Press ? "AtPress" : "AtRelease") +
                                    (info.param.ownerDrawn ? "OwnerDrawn" : "Plain");
                         });

// The tree and list controls ask their parent for the menu at the right press (so
// the release that follows must leave it open) and, from the keyboard, with -1.
TEST(PopupInputControls, TreeAndListAskTheirParentForTheMenuByMouseAndKey) {
    EnsureUi();
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "runs under xvfb-run";
    CReleaseCounter counter;
    qApp->installEventFilter(&counter);
    for (const bool isTree : {true, false}) {
        SCOPED_TRACE(isTree ? "tree" : "list");
        CMenuWnd parent(MenuCase{OpensAt::Release, true});
        ASSERT_TRUE(parent.CreateEx(0, nullptr, "controls", WS_POPUP | WS_VISIBLE, CRect(100, 100, 500, 400), nullptr, 0));
        CTreeCtrl tree;
        CListCtrl list;
        CWnd* control = nullptr;
        CRect row;
        if (isTree) {
            ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASLINES, CRect(10, 10, 300, 250), &parent, 1201));
            HTREEITEM first = tree.InsertItem("京A00001");
            tree.InsertItem("京A00002");
            tree.SelectItem(first);
            tree.GetItemRect(first, &row, TRUE);
            control = &tree;
        } else {
            ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(10, 10, 300, 250), &parent, 1202));
            list.InsertColumn(0, "车牌号", LVCFMT_LEFT, 120);
            list.InsertItem(0, "京A00001");
            list.InsertItem(1, "京A00002");
            list.GetItemRect(0, &row, LVIR_LABEL);
            control = &list;
        }
        parent.ShowWindow(SW_SHOW);
        parent.SetForegroundWindow();
        control->SetFocus();
        ASSERT_TRUE(PumpUntil([&] { return CWnd::GetFocus() == control; }));
        PumpFor(100);
        CPoint at = row.CenterPoint();
        control->ClientToScreen(&at);
        const int releases = counter.releases;
        CInputScript script;
        script.Then("the right click", [] { return true; }, [&] { Xdo("mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) + " click 3"); })
            .Then("the menu open", [] { return OpenMenu() != nullptr; })
            .Then("the release handled", [&] { return counter.releases > releases; })
            .Pause(150)
            .Then("the menu still open", [] { return OpenMenu() != nullptr; },
                  [&] { Xdo("mousemove " + At(ItemCentre(OpenMenu(), 3)) + " sleep 0.05 click 1"); })
            .Then("the command", [&] { return !parent.commands.empty(); })
            .Then("the key", [] { return true; }, [] { Xdo("key shift+F10"); })
            .Then("the menu open by Shift+F10", [] { return OpenMenu() != nullptr; }, [] { Xdo("key Escape"); })
            .Then("the menu closed", [] { return OpenMenu() == nullptr; }, [] { Xdo("key Menu"); })
            .Then("the menu open by the menu key", [] { return OpenMenu() != nullptr; }, [] { Xdo("key Escape"); })
            .Then("the menu closed", [] { return OpenMenu() == nullptr; });
        EXPECT_EQ(script.Run(), "");
        EXPECT_EQ(parent.commands, std::vector<UINT>{kThird});
        EXPECT_EQ(parent.opened, 3);
        EXPECT_EQ(parent.lastFrom, control->GetSafeHwnd());
        // The keys that asked for the menu went nowhere else: a frame's F10 opens its
        // menu bar.
        for (UINT vk : parent.keysDown) EXPECT_TRUE(vk != VK_F10 && vk != VK_APPS) << vk;
        control->DestroyWindow();
        parent.DestroyWindow();
        PumpFor(50);
    }
    qApp->removeEventFilter(&counter);
}

}  // namespace
