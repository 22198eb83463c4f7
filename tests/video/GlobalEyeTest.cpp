// The Global Eye page: its grid, and playing channels through the stand-in player
// with the result codes the test sets; the stand-in player's stream from the
// video-server stand-in.
#include "GlobalEyeDlg.h"
#include "Paths.h"
#include "ResourceData.h"
#include "VideoTestSupport.h"
#include "WinApp.h"
#include "platform/UiTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(GlobalEyeLayout, TwoByTwoWithCloseButtonsAndCaptions) {
    // The two columns leave a gap of 4 in the middle: 0 to 398 and 402 to 800. Above each player
    // runs a strip 20 high, at y 0 for the upper row and y 310 for the lower.
    const CGlobalEyeDlg::Placement p = CGlobalEyeDlg::ComputeLayout(800, 600);
    EXPECT_EQ(p.player[0], CRect(0, 20, 398, 310));
    EXPECT_EQ(p.player[1], CRect(402, 20, 800, 310));
    EXPECT_EQ(p.player[2], CRect(0, 330, 398, 610));
    EXPECT_EQ(p.player[3], CRect(402, 330, 800, 610));
    // A close button takes the last 20 of its strip, so it starts at 398 - 20 = 378 or 800 - 20 =
    // 780. The caption ends where the button begins.
    const POINT closes[4] = {{378, 0}, {780, 0}, {378, 310}, {780, 310}};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(p.close[i], CRect(closes[i].x, closes[i].y, closes[i].x + 20, closes[i].y + 20));
    EXPECT_EQ(p.caption[3], CRect(402, 310, 780, 330));
}

// Sets up a real dialog inside a popup parent, with a fake host that supplies plates and accounts.
// Message boxes go to m_boxes instead of waiting for a click.
class GlobalEyeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        EnsureUi();
        ASSERT_TRUE(CResourceData::Get().LoadFile(ORVEK_RC_DIR "/video.rc"));
    }
    void SetUp() override {
        // The result codes live in the process environment, so they are cleared before and after
        // each test to keep one test from steering the next.
        unsetenv("ORVEK_GLOBALEYE_RESULTS");
        AfxSetMessageBoxHook([this](const std::string& text, const std::string&, UINT) {
            m_boxes.push_back(text);
            return IDOK;
        });
        m_host.plates = {{"V1", "沪A00001"}, {"V2", "沪A00002"}};
        // V3 has a password but no user name, and V9 is left out altogether; both are needed for
        // the refusals tested below.
        m_host.accounts = {{"V1", {"eye", "secret"}}, {"V2", {"eye2", "secret2"}}, {"V3", {"", "pw"}}};
        ASSERT_TRUE(m_parent.CreateEx(0, nullptr, "eye", WS_POPUP | WS_VISIBLE, CRect(0, 0, 800, 600), nullptr, 0));
        m_dlg.SetHost(&m_host);
        ASSERT_TRUE(m_dlg.Create(IDD_GLOBALEYE, &m_parent));
        m_dlg.MoveWindow(0, 0, 800, 600);
        m_dlg.ShowWindow(SW_SHOW);
        ASSERT_TRUE(m_dlg.Player(0).GetWindow(GW_CHILD)) << "the stand-in player did not load";
    }
    void TearDown() override {
        m_dlg.DestroyWindow();
        m_parent.DestroyWindow();
        // The hook holds a pointer to this fixture and must be gone before the fixture is.
        AfxSetMessageBoxHook(nullptr);
        unsetenv("ORVEK_GLOBALEYE_RESULTS");
    }
    // Gives an empty text when no box was shown, as back() must not be called on an empty vector.
    std::string LastBox() const { return m_boxes.empty() ? std::string() : m_boxes.back(); }

    CFakeVideoHost m_host;
    CWnd m_parent;
    CGlobalEyeDlg m_dlg;
    std::vector<std::string> m_boxes;
};

TEST_F(GlobalEyeTest, PlayersFillInOrderAndAClosedOneIsReused) {
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(m_dlg.PlayChannel("V1", "cam" + std::to_string(i)));
    EXPECT_EQ(m_dlg.GetCaption(0), "沪A00001");
    // All four players are taken, so the fifth channel is refused with a box. After player 1 is
    // closed the same request succeeds and lands in that player, with the caption of the new
    // vehicle.
    EXPECT_FALSE(m_dlg.PlayChannel("V2", "cam9"));
    EXPECT_EQ(LastBox(), "视频窗口已满，请关闭某一视频!");
    m_dlg.OnCloseButton(1);
    EXPECT_FALSE(m_dlg.IsBusy(1));
    EXPECT_EQ(m_dlg.GetCaption(1), "");
    EXPECT_TRUE(m_dlg.PlayChannel("V2", "cam9"));
    EXPECT_TRUE(m_dlg.IsBusy(1));
    EXPECT_EQ(m_dlg.GetCaption(1), "沪A00002");
    m_dlg.StopAll();
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(m_dlg.IsBusy(i));
    EXPECT_EQ(m_dlg.GetCaption(0), "");
}

TEST_F(GlobalEyeTest, AccountsAndResultCodes) {
    // No entry, or an empty name: refused before any player is taken.
    EXPECT_FALSE(m_dlg.PlayChannel("V9", "cam"));
    EXPECT_EQ(LastBox(), "用户名或密码不能为空!");
    EXPECT_FALSE(m_dlg.PlayChannel("V3", "cam"));
    EXPECT_EQ(LastBox(), "用户名或密码不能为空!");
    // 500 counts as logged in.
    setenv("ORVEK_GLOBALEYE_RESULTS", "login=500", 1);
    EXPECT_TRUE(m_dlg.PlayChannel("V1", "cam1"));
    // A failed login and a channel without right free their player again.
    setenv("ORVEK_GLOBALEYE_RESULTS", "login:eye2=401;play:cam2=410;play:cam3=404", 1);
    m_boxes.clear();
    EXPECT_FALSE(m_dlg.PlayChannel("V2", "cam1"));
    EXPECT_EQ(LastBox(), "登陆服务器失败,请检查用户名或密码!");
    EXPECT_FALSE(m_dlg.PlayChannel("V1", "cam2"));
    EXPECT_EQ(LastBox(), "没有权限播放该视频!");
    m_boxes.clear();
    // 404 fails without a box, unlike 401 and 410. Player 0 still plays cam1 from before, and
    // player 1 must be free again after the failures.
    EXPECT_FALSE(m_dlg.PlayChannel("V1", "cam3"));
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_TRUE(m_dlg.IsBusy(0));
    EXPECT_FALSE(m_dlg.IsBusy(1));
}

// A channel that plays shows the camera's moving picture from the login's server
// (the video-server stand-in), and stops with StopPlay.
TEST_F(GlobalEyeTest, ThePlayerShowsTheCamerasStreamFromTheServerOfItsLogin) {
    std::unique_ptr<CVideoSim> sim = MakeVideoSim();
    ASSERT_TRUE(sim);
    // Port 0 lets the system choose a free port, so the login has to ask GetPort() for the real
    // one.
    ASSERT_TRUE(sim->Start(0, 0));
    CMOCPlayer& player = m_dlg.Player(2);
    CWnd* picture = player.GetWindow(GW_CHILD);
    ASSERT_TRUE(picture);
    ASSERT_EQ(player.Login("127.0.0.1", sim->GetPort(), "eye", "secret"), 200);
    ASSERT_EQ(player.PlayChannel("V1-2", 1, 0), 200);
    ASSERT_TRUE(PumpUntil([&] { return ShowsPicture(picture); }, 8000)) << "no picture came";
    // Showing a picture once is not enough; the pixels are kept so that a later difference proves
    // the stream is moving.
    const std::vector<COLORREF> first = Pixels(picture);
    EXPECT_TRUE(PumpUntil([&] { return Pixels(picture) != first; }, 8000)) << "the picture stands still";
    EXPECT_EQ(sim->GetStreamsOpened(), 1);
    player.StopPlay();
    // The condition is never true, so this simply runs the message loop for 300 ms and lets a late
    // picture arrive before the check.
    PumpUntil([] { return false; }, 300);
    EXPECT_FALSE(ShowsPicture(picture)) << "the picture stayed after StopPlay";
    // Without a server in the login the channel still plays (by name only).
    ASSERT_EQ(player.Login("", 0, "eye", "secret"), 200);
    EXPECT_EQ(player.PlayChannel("V1-3", 1, 0), 200);
    // Still 1: the second channel returned 200 without opening a stream on the server.
    EXPECT_EQ(sim->GetStreamsOpened(), 1);
    sim->Stop();
}

}  // namespace
