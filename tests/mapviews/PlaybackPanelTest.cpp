// The playback panels: the buttons' places, and what a click or a drag asks of the
// window that owns the panel.
#include "PlaybackBar2.h"
#include "platform/UiTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(PlaybackPanel, ButtonsSliderAndWhatTheyAsk) {
    EnsureUi();
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 120), nullptr, 0));
    CPlaybackBar2 bar;
    ASSERT_TRUE(bar.CreatePanel(CRect(0, 0, 300, 32), &host, 1500));
    std::vector<std::string> calls;
    bar.m_onStart = [&](int pos) { calls.push_back("start " + std::to_string(pos)); };
    bar.m_onPause = [&] { calls.push_back("pause"); };
    bar.m_onSeek = [&](int pos) { calls.push_back("seek " + std::to_string(pos)); };

    struct Place {
        UINT id;
        int x;
    } places[] = {{CPlaybackPanel::ID_PLAY, 4},    {CPlaybackPanel::ID_PAUSE, 24},    {CPlaybackPanel::ID_FAST, 44},
                  {CPlaybackPanel::ID_REWIND, 64}, {CPlaybackPanel::ID_NEXT, 84},     {CPlaybackPanel::ID_PREVIOUS, 104},
                  {CPlaybackPanel::ID_LIST, 164}};
    for (const Place& p : places) {
        CHoverButton* b = bar.Button(p.id);
        ASSERT_NE(b, nullptr);
        CRect rc;
        b->GetWindowRect(&rc);
        bar.ScreenToClient(&rc);
        EXPECT_EQ(rc, CRect(p.x, 16, p.x + 16, 32)) << p.id;
    }
    CRect slider;
    bar.Slider().GetWindowRect(&slider);
    bar.ScreenToClient(&slider);
    EXPECT_EQ(slider, CRect(0, 0, 300, 16));

    bar.SetRange(10);
    bar.SetPos(3);
    // Clicks as the user makes them, through the button's own notice.
    for (UINT id : {CPlaybackPanel::ID_PLAY, CPlaybackPanel::ID_PAUSE, CPlaybackPanel::ID_FAST, CPlaybackPanel::ID_NEXT,
                    CPlaybackPanel::ID_LIST})
        bar.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(bar.Button(id)->GetSafeHwnd()));
    // A drag of the thumb ends in the slider's notice to the panel.
    bar.SendMessage(WM_SLIDER_POS, 0, 7);
    EXPECT_EQ(calls, (std::vector<std::string> {"start 3", "pause", "seek 7"}));
    EXPECT_EQ(bar.GetPos(), 7);
    bar.DestroyWindow();
    host.DestroyWindow();
}
