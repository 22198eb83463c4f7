// The 3G video dialog in real windows, against two video-server stand-ins through
// the stand-in video control: announcements and quota, moving pictures in four
// windows, recordings checked by ffprobe, stills, the mouse, and the download
// request, its replies and the progress dialog.
#include "3GVideoDlg.h"
#include "ClientMessages.h"
#include "DC.h"
#include "Log.h"
#include "OrvekApp.h"
#include "Paths.h"
#include "ResourceData.h"
#include "TempFolder.h"
#include "ToolOutput.h"
#include "VideoDeviceMap.h"
#include "VideoDeviceMap2.h"
#include "VideoDownloadDlg.h"
#include "VideoDownloadProgressDlg.h"
#include "VideoLayout.h"
#include "VideoTestSupport.h"
#include "VideoViewRegistry.h"
#include "WinApp.h"
#include "platform/UiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// A view that counts the device-state messages it is sent.
class CCountingView : public CWnd {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // wParam carries a pointer to the sender's string, so the text is copied while the message
        // is being handled and the pointer is not kept.
        if (message == WM_CARLIST_DEVICE_REFRESH) devices.push_back(*reinterpret_cast<const std::string*>(wParam));
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<std::string> devices;
};

std::string ItemText(CDialog& dlg, int id) {
    std::string text;
    dlg.GetDlgItemText(id, text);
    return text;
}

// Lists the full paths with the given extension, dot included. A folder that does not exist yields
// an empty list through the error code instead of an exception. Sorting is needed because
// directory order is unspecified.
std::vector<std::string> FilesIn(const std::string& folder, const std::string& ext) {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(paths::ToFsPath(folder), ec))
        if (e.path().extension() == ext) out.push_back(e.path().string());
    std::sort(out.begin(), out.end());
    return out;
}

// Runs the dialog against two simulated servers in the same process. Network and window work both
// need the message loop, so tests wait with PumpUntil or PumpFor rather than sleeping.
class VideoDialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        EnsureUi();
        ASSERT_TRUE(CResourceData::Get().LoadFile(ORVEK_RC_DIR "/video.rc"));
    }
    void SetUp() override {
        // Drive D is mapped to the test's temporary folder, so files the dialog writes there do
        // not reach the real disk.
        paths::SetDriveFolder('D', m_dir.Path());
        AfxSetMessageBoxHook([this](const std::string& text, const std::string&, UINT) {
            m_boxes.push_back(text);
            return IDOK;
        });
        // The device registries outlive a single dialog. They are emptied here and in TearDown,
        // otherwise devices of an earlier test would satisfy the wait at the end of SetUp.
        FreeVideoDeviceMaps();
        m_sim = MakeVideoSim();
        m_sim2 = MakeVideoSim();
        ASSERT_TRUE(m_sim && m_sim2);
        // The tests rely on these devices: 4 channels, 10 channels, one that is offline, and one
        // known only to the second server. Plates are given for the first two only.
        m_sim->AddDevice(SimDevice("10000001", 4));
        m_sim->AddDevice(SimDevice("10000002", 10));
        m_sim->AddDevice(SimDevice("10000003", 2, false));
        m_sim2->AddDevice(SimDevice("20000001", 2));
        m_sim->SetFetchDelay(300);
        // Both servers start before the settings are filled in, because their ports are known only
        // after they have been started on port 0.
        ASSERT_TRUE(m_sim->Start(0, 0));
        ASSERT_TRUE(m_sim2->Start(0, 0));
        m_app = std::make_unique<COrvekApp>();
        m_app->m_strVideoIP = "127.0.0.1";
        m_app->m_nVideoPort = m_sim->GetPort();
        m_app->m_strVideoIP2 = "127.0.0.1";
        m_app->m_nVideoPort2 = m_sim2->GetPort();
        m_app->m_strUserName = "admin";
        m_app->m_strDefSvrName = "sim";
        // With a video service set, the links log in first: the stand-in then sends
        // the quota of the user it was told.
        m_app->m_strVideoServerUrl = "http://127.0.0.1/video";
        m_host.plates = {{"10000001", "沪A10001"}, {"10000002", "沪A10002"}};
        ASSERT_TRUE(m_parent.CreateEx(0, nullptr, "video", WS_POPUP | WS_VISIBLE, CRect(0, 0, 805, 600), nullptr, 0));
        m_dlg = std::make_unique<C3GVideoDlg>(&m_parent);
        m_dlg->SetHost(&m_host);
        ASSERT_TRUE(m_dlg->Create(IDD_3GVIDEO, &m_parent));
        m_dlg->MoveWindow(0, 0, 805, 600);
        m_dlg->ShowWindow(SW_SHOW);
        ASSERT_TRUE(m_dlg->Link1().GetControlWindow()) << "the stand-in video control did not load";
        // Test bodies start only once the three devices of server 1 and the one of server 2 have
        // been announced, so they can look devices up without waiting.
        ASSERT_TRUE(PumpUntil([] { return GetVideoDeviceMap()->GetCount() == 3 && GetVideoDeviceMap2()->GetCount() == 1; },
                              5000));
    }
    void TearDown() override {
        // TearDown also runs when an ASSERT ended SetUp early, so the dialog and the servers may
        // not exist yet. The dialog goes before its parent, the servers and the application object
        // that holds its settings.
        if (m_dlg && m_dlg->GetSafeHwnd()) {
            m_dlg->SendMessage(WM_CLOSE);
            m_dlg->DestroyWindow();
        }
        m_dlg.reset();
        m_parent.DestroyWindow();
        if (m_sim) m_sim->Stop();
        if (m_sim2) m_sim2->Stop();
        AfxSetMessageBoxHook(nullptr);
        FreeVideoDeviceMaps();
        m_app.reset();
    }
    bool Boxed(const std::string& text) const { return std::find(m_boxes.begin(), m_boxes.end(), text) != m_boxes.end(); }
    CWnd* Picture(int slot) { return m_dlg->Slot(slot).m_player.GetControlWindow(); }
    // Succeeds only if the listed windows show a picture at the same moment; the 8 seconds are
    // shared by them, not granted to each.
    bool WaitForPictures(std::initializer_list<int> slots) {
        return PumpUntil(
            [&] { return std::all_of(slots.begin(), slots.end(), [&](int s) { return ShowsPicture(Picture(s)); }); },
            8000);
    }
    // A mouse message as the dialog's filter sees it, at a point of its client area.
    void Mouse(UINT message, CPoint client) {
        CPoint screen = client;
        m_dlg->ClientToScreen(&screen);
        MSG msg {m_dlg->GetSafeHwnd(), message, 0, MAKELPARAM(client.x, client.y), 0, {screen.x, screen.y}};
        m_dlg->PreTranslateMessage(&msg);
    }
    // Waits a fixed time instead of for a condition, because several tests send messages that must
    // have no effect.
    void Broadcast(const std::string& xml) {
        m_sim->Broadcast(xml);
        PumpFor(300);
    }

    TempFolder m_dir;
    CFakeVideoHost m_host;
    std::unique_ptr<CVideoSim> m_sim, m_sim2;
    std::unique_ptr<COrvekApp> m_app;
    CWnd m_parent;
    std::unique_ptr<C3GVideoDlg> m_dlg;
    std::vector<std::string> m_boxes;
};

TEST_F(VideoDialogTest, AnnouncementsFillTheRegistriesOfTheirServer) {
    const CVideoDeviceInfo* d = GetVideoDeviceMap()->Find("10000002");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->m_nChannelCount, 10);
    EXPECT_EQ(d->ChannelName(10), "镜头10");
    EXPECT_EQ(d->m_strHost, "127.0.0.1");
    EXPECT_EQ(d->m_nPort, m_sim->GetPort());
    EXPECT_TRUE(d->m_bOnline);
    // The same user and address serve both links, so only the registry a device is filed in tells
    // which server it belongs to. FindDevice has to search both.
    EXPECT_FALSE(GetVideoDeviceMap()->Find("10000003")->m_bOnline);
    // Server 2's device is only in registry 2, and found through it.
    EXPECT_EQ(GetVideoDeviceMap()->Find("20000001"), nullptr);
    EXPECT_EQ(m_dlg->FindDevice("20000001"), GetVideoDeviceMap2()->Find("20000001"));
    const auto& states = m_dlg->GetDeviceStates();
    // The state number follows the online flag: the online devices of both servers share one
    // value, and the offline device has another.
    EXPECT_EQ(states.at("10000001"), 7206235u);
    EXPECT_EQ(states.at("10000003"), 295164u);
    EXPECT_EQ(states.at("20000001"), 7206235u);
}

TEST_F(VideoDialogTest, KnownDeviceChangesOnlyItsStateAndViewsHearOfChangesOnce) {
    CCountingView view;
    ASSERT_TRUE(view.CreateEx(0, nullptr, "view", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    CVideoViewRegistry::Get().Add(view.GetSafeHwnd(), WM_CARLIST_DEVICE_REFRESH);
    // Other channels, letter case of "FALSE" ignored, blanks in the text removed.
    const std::string offline = "<pc><vid>1000 0001</vid><chc>1</chc><cnam1>x</cnam1><act>FALSE</act></pc>";
    Broadcast(offline);
    // The repeat changes nothing, so the view must hold a single entry after both broadcasts.
    Broadcast(offline);
    const CVideoDeviceInfo* d = GetVideoDeviceMap()->Find("10000001");
    EXPECT_FALSE(d->m_bOnline);
    EXPECT_EQ(d->m_nChannelCount, 4);
    EXPECT_EQ(d->ChannelName(1), "镜头1");
    EXPECT_EQ(m_dlg->GetDeviceStates().at("10000001"), 295164u);
    EXPECT_EQ(view.devices, std::vector<std::string>({"10000001"}));
    // Without vid or act nothing is filed.
    Broadcast("<pc><vid>10000077</vid><chc>1</chc></pc>");
    Broadcast("<pc><act>true</act></pc>");
    EXPECT_EQ(GetVideoDeviceMap()->GetCount(), 3u);
    // The view is taken out of the registry before its window is destroyed, so no message is sent
    // to a dead handle.
    CVideoViewRegistry::Get().Remove(view.GetSafeHwnd());
    view.DestroyWindow();
}

TEST_F(VideoDialogTest, QuotaMessagesForTheUserSetTheLabel) {
    // Sends a quota in seconds for one user and returns the label as it stands afterwards. A
    // rejected quota therefore returns the previous label.
    auto quota = [&](const std::string& user, const std::string& time) {
        Broadcast("<pc><cmd>pfusr</cmd><pfusr>" + user + "</pfusr><time>" + time + "</time></pc>");
        return m_dlg->GetRemainLabel();
    };
    ASSERT_TRUE(PumpUntil([&] { return m_dlg->GetRemainLabel() == " 剩余时间: 无限制"; }));
    // 600 seconds is exactly 10 minutes and carries no warning; 599 does, so the limit is strictly
    // below 10 minutes. The 5 seconds for another user leave the label alone.
    EXPECT_EQ(quota("admin", "600"), " 剩余时间: 0时10分0秒");
    EXPECT_EQ(quota("other", "5"), " 剩余时间: 0时10分0秒");
    EXPECT_EQ(quota("admin", "599"), " 剩余时间: 0时9分59秒(剩余时间已低于10分钟!)");
    // A quota without a whole number is not believed: it would close every window.
    EXPECT_EQ(quota("admin", ""), " 剩余时间: 0时9分59秒(剩余时间已低于10分钟!)");
    EXPECT_EQ(quota("admin", "12abc"), " 剩余时间: 0时9分59秒(剩余时间已低于10分钟!)");
    EXPECT_EQ(m_dlg->GetRemainTime(), "599");
    ASSERT_EQ(m_dlg->OpenChannel("10000001", "1"), 1);
    ASSERT_TRUE(m_dlg->Slot(0).m_bOpen);
    // The path is read while the window is open, as it is needed after the quota of 0 has closed
    // the window and deleted the recording.
    const std::string recording = m_dlg->Slot(0).m_strRecordFile;
    EXPECT_EQ(quota("admin", "0"), " 剩余时间: 0时0分0秒(3G视频时间已用完!)");
    EXPECT_FALSE(m_dlg->Slot(0).m_bOpen);
    EXPECT_FALSE(paths::FileExists(recording));
    // Used up: no window opens.
    EXPECT_EQ(m_dlg->OpenChannel("10000001", "1"), 0);
    EXPECT_TRUE(Boxed("3G视频时间已用完!"));
    // With server type "1" every quota reads as unlimited.
    m_app->m_strVideoServerType = "1";
    EXPECT_EQ(quota("admin", "30"), " 剩余时间: 无限制");
    EXPECT_EQ(m_dlg->OpenChannel("10000001", "1"), 1);
}

TEST_F(VideoDialogTest, FourChannelsShowMovingPictures) {
    for (int ch = 1; ch <= 4; ++ch) ASSERT_EQ(m_dlg->OpenChannel("10000001", std::to_string(ch)), 1);
    ASSERT_TRUE(WaitForPictures({0, 1, 2, 3}));
    // One snapshot per window is taken first and compared later, so a window fails only if its own
    // picture does not change within 8 seconds.
    std::vector<std::vector<COLORREF>> first;
    for (int s = 0; s < 4; ++s) first.push_back(Pixels(Picture(s)));
    for (int s = 0; s < 4; ++s)
        EXPECT_TRUE(PumpUntil([&] { return Pixels(Picture(s)) != first[s]; }, 8000)) << "window " << s + 1 << " stands still";
    // Each window's title is the plate of its device.
    EXPECT_EQ(m_dlg->Slot(2).m_title.GetWindowText(), "沪A10001");
    EXPECT_EQ(m_sim->GetStreamsOpened(), 4);
    // The same channel twice, a fifth channel in four windows, an unknown device.
    EXPECT_EQ(m_dlg->OpenChannel("10000001", "2"), 1);
    EXPECT_TRUE(Boxed("所有视频都在使用，请关闭某个然后继续"));
    m_dlg->SetLayout(6);
    EXPECT_TRUE(m_dlg->Slot(4).m_player.IsWindowVisible());
    m_dlg->OpenChannel("10000001", "2");
    EXPECT_TRUE(Boxed("此通道已打开!"));
    EXPECT_FALSE(m_dlg->Slot(4).m_bOpen);
    m_dlg->OpenChannel("99999999", "1");
    EXPECT_TRUE(Boxed("没有找到3G设备"));
    // Back to four: the windows beyond are hidden, not closed.
    ASSERT_EQ(m_dlg->OpenChannel("10000002", "1"), 1);
    ASSERT_TRUE(m_dlg->Slot(4).m_bOpen);
    m_dlg->SetLayout(4);
    EXPECT_FALSE(m_dlg->Slot(4).m_player.IsWindowVisible());
    EXPECT_TRUE(m_dlg->Slot(4).m_bOpen);
}

TEST_F(VideoDialogTest, KeptRecordingPlaysBackWithEveryFrameReceived) {
    // The limit is set before the channel opens, so the stream is exactly 50 pictures long and the
    // recording can be checked to the frame.
    m_sim->SetFrameLimit(50);
    ASSERT_EQ(m_dlg->OpenChannel("10000001", "3"), 1);
    const std::string recording = m_dlg->Slot(0).m_strRecordFile;
    // rfind with position 0 tests for a prefix: the file name starts with plate and channel name,
    // and what follows is left open.
    EXPECT_EQ(recording.rfind(m_dlg->GetVideoFolder() + "沪A10001 镜头3 ", 0), 0u) << recording;
    // 50 pictures at 25 a second, then the device falls silent: once the stand-in has
    // written the last one, what is left to read is this thread's.
    ASSERT_TRUE(PumpUntil([&] { return m_sim->GetStreamsSilenced() == 1; }, 15000));
    PumpFor(300);
    ASSERT_TRUE(ShowsPicture(Picture(0)));
    m_dlg->CloseWindow(0, TRUE);
    EXPECT_TRUE(Boxed("视频保存成功!"));
    // The idle window: a second 保存关闭 has nothing to keep and says nothing.
    m_boxes.clear();
    m_dlg->CloseWindow(0, TRUE);
    EXPECT_TRUE(m_boxes.empty()) << m_boxes.front();
    const std::vector<std::string> files = FilesIn(m_dlg->GetVideoFolder(), ".avi");
    ASSERT_EQ(files.size(), 1u);
    // The name of a finished recording contains a tilde.
    EXPECT_NE(files[0].find("~"), std::string::npos);
    // ffprobe prints the fields in its own order, not in the order asked for: codec, width, then
    // the counted frames. -count_frames decodes the stream, so 50 means that the pictures can
    // really be read.
    EXPECT_EQ(ToolOutput("ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames,codec_name,width "
                         "-of csv=p=0 '" + files[0] + "'"),
              "h264,720,50\n");
    // Closing without keeping deletes the recording.
    ASSERT_EQ(m_dlg->OpenChannel("10000001", "3"), 1);
    PumpFor(300);
    ASSERT_TRUE(WaitForPictures({0}));
    m_dlg->CloseWindow(0, FALSE);
    // Still one file: the kept recording stays and the second one is gone.
    EXPECT_EQ(FilesIn(m_dlg->GetVideoFolder(), ".avi").size(), 1u);
    // A closed window shows no video, as one never opened does, not its last picture.
    PumpFor(500);
    EXPECT_FALSE(ShowsPicture(Picture(0)));
}

TEST_F(VideoDialogTest, AStoppedWindowReusedFinishesItsEarlierRecording) {
    ASSERT_EQ(m_dlg->OpenChannel("10000001", "1"), 1);
    ASSERT_TRUE(WaitForPictures({0}));
    // The server ends the stream: the window stays open with its recording.
    m_sim->Stop();
    // Waits until the player itself notices the end of the stream. Reopening earlier would find
    // the window still playing.
    ASSERT_TRUE(PumpUntil([&] { return m_dlg->Slot(0).m_player.IsPlaying() == 0; }));
    m_sim = MakeVideoSim();
    m_sim->AddDevice(SimDevice("10000001", 4));
    // The new server takes over the old port, because the device was filed with that port when it
    // was announced.
    ASSERT_TRUE(m_sim->Start(m_dlg->GetServer1Port(), 0));
    m_dlg->OpenChannel("10000001", "2");
    EXPECT_EQ(m_dlg->Slot(0).m_strChannel, "2");
    // The earlier recording was finished and kept under its closing name; the new
    // one starts with the new stream's first key picture.
    ASSERT_TRUE(PumpUntil([&] { return FilesIn(m_dlg->GetVideoFolder(), ".avi").size() == 2; }, 5000));
    const std::vector<std::string> files = FilesIn(m_dlg->GetVideoFolder(), ".avi");
    EXPECT_EQ(std::count_if(files.begin(), files.end(), [](const std::string& f) { return f.find('~') != std::string::npos; }),
              1);
}

TEST_F(VideoDialogTest, MouseMaximisesAndTheToolButtonsAct) {
    ASSERT_EQ(m_dlg->OpenChannel("10000001", "1"), 1);
    ASSERT_EQ(m_dlg->OpenChannel("10000001", "2"), 1);
    // The point lies in the upper right window, index 1, whose normal rectangle is (405, 40, 805,
    // 310).
    Mouse(WM_LBUTTONDBLCLK, CPoint(600, 200));
    ASSERT_TRUE(m_dlg->GetLayout()->IsMaximised());
    EXPECT_EQ(m_dlg->GetLayout()->GetMaximisedIndex(), 1);
    EXPECT_EQ(m_dlg->Slot(1).m_rect, CRect(0, 40, 805, 600));
    EXPECT_FALSE(m_dlg->Slot(0).m_player.IsWindowVisible());
    // In the normal layout this point belongs to a lower window, but the maximised window covers
    // it, so the double click restores the layout.
    Mouse(WM_LBUTTONDBLCLK, CPoint(10, 500));
    EXPECT_FALSE(m_dlg->GetLayout()->IsMaximised());
    EXPECT_EQ(m_dlg->Slot(1).m_rect, CRect(405, 40, 805, 310));
    EXPECT_TRUE(m_dlg->Slot(0).m_player.IsWindowVisible());
    // Sound of window 1 without a sound card: the user is told, the sound stays off.
    setenv("ORVEK_AUDIO_DEVICE", "hw:CARD=NoSuchCardHere", 1);
    // The tool buttons sit in the strip above the picture, which starts at y 40. At y 30, x 310
    // hits the sound button of the first window and x 390 its close button.
    Mouse(WM_LBUTTONUP, CPoint(310, 30));
    EXPECT_EQ(m_dlg->Slot(0).ButtonAt(CVideoSlot::BTN_SOUND).m_nState, 0);
    EXPECT_EQ(m_boxes, std::vector<std::string>{"没有可用的声音设备!"});
    m_boxes.clear();
    // With one (ALSA's null device), then its close button (deletes the recording, no box).
    setenv("ORVEK_AUDIO_DEVICE", "null", 1);
    Mouse(WM_LBUTTONUP, CPoint(310, 30));
    unsetenv("ORVEK_AUDIO_DEVICE");
    EXPECT_EQ(m_dlg->Slot(0).ButtonAt(CVideoSlot::BTN_SOUND).m_nState, 1);
    // The path is taken before the click that closes the window, so that the deletion can be
    // checked afterwards.
    const std::string recording = m_dlg->Slot(0).m_strRecordFile;
    Mouse(WM_LBUTTONUP, CPoint(390, 30));
    EXPECT_FALSE(m_dlg->Slot(0).m_bOpen);
    // Closing the window also switches its sound button back; the second window is not touched.
    EXPECT_EQ(m_dlg->Slot(0).ButtonAt(CVideoSlot::BTN_SOUND).m_nState, 0);
    EXPECT_TRUE(m_dlg->Slot(1).m_bOpen);
    EXPECT_TRUE(m_boxes.empty());
    PumpFor(100);
    EXPECT_FALSE(paths::FileExists(recording));
}

TEST_F(VideoDialogTest, CaptureWritesTheWindowsPictureAndAsksForASnapshot) {
    ASSERT_EQ(m_dlg->OpenChannel("10000001", "4"), 1);
    ASSERT_TRUE(WaitForPictures({0}));
    m_dlg->OnCaptureButton(0);
    EXPECT_TRUE(Boxed("图片保存成功!"));
    const std::vector<std::string> stills = FilesIn(m_dlg->GetPictureFolder(), ".bmp");
    ASSERT_EQ(stills.size(), 1u);
    // Any width printed means that ffprobe could read the file as a picture; the size itself is
    // not checked.
    EXPECT_NE(ToolOutput("ffprobe -v error -show_entries stream=width -of csv=p=0 '" + stills[0] + "'"), "");
    // Capturing does two things: it saves the still locally and sends a snapshot command for the
    // device and channel to its server. The command arrives later, so the received messages are
    // searched repeatedly.
    ASSERT_TRUE(PumpUntil([&] {
        for (const std::string& x : m_sim->GetReceivedXml())
            if (x.find("<cmd>snapshot</cmd><vid>10000001</vid><chn>4</chn>") != std::string::npos) return true;
        return false;
    }));
    // A device the plate map does not know gives no file name: the capture fails.
    ASSERT_EQ(m_dlg->OpenChannel("20000001", "1"), 1);
    // The empty title confirms that no plate is known. The window is open, so the failure below
    // comes from the missing plate and not from a closed window.
    EXPECT_EQ(m_dlg->Slot(1).m_title.GetWindowText(), "");
    m_boxes.clear();
    m_dlg->OnCaptureButton(1);
    EXPECT_TRUE(Boxed("图片保存失败,请确认是否已经打开视频!"));
}

TEST_F(VideoDialogTest, DownloadRequestGoesToTheServerHoldingTheDeviceAndRepliesAreMatched) {
    // The last argument is the type sent to the server: 1 requests a recording, 2 cancels it.
    m_dlg->SendDownloadRequest("10000001", "8", "20240101100000", "20240101100500", 1);
    const std::string request = "<pc><cmd>download</cmd><vid>10000001</vid><chn>8</chn><starttime>20240101100000"
                                "</starttime><endtime>20240101100500</endtime><type>1</type></pc>";
    // One request brings two replies, status 4 and then status 6. The second also carries the
    // address of the file and its size in bytes.
    ASSERT_TRUE(PumpUntil([&] { return m_host.statuses.size() == 2; }, 5000));
    EXPECT_EQ(m_sim->GetReceivedXml(), std::vector<std::string>({request}));
    EXPECT_EQ(m_host.statuses[0][0], "4");
    EXPECT_EQ(m_host.statuses[1][0], "6");
    EXPECT_EQ(m_host.statuses[1][1].rfind("http://127.0.0.1:" + std::to_string(m_sim->GetHttpPort()) + "/rec/", 0), 0u);
    EXPECT_EQ(m_host.statuses[1][2], std::to_string(std::filesystem::file_size(std::string(VIDEOSIM_DIR) + "/record.mp4")));
    // A reply for another request is not ours.
    Broadcast("<pc><cmd>download</cmd><vid>10000001</vid><chn>7</chn><starttime>20240101100000</starttime>"
              "<endtime>20240101100500</endtime><rst>3</rst></pc>");
    EXPECT_EQ(m_host.statuses.size(), 2u);
    // The cancel repeats the remembered request; a device of server 2 goes to link 2.
    m_dlg->SendDownloadRequest("", "", "", "", 2);
    m_dlg->SendDownloadRequest("20000001", "1", "20240101100000", "20240101100100", 1);
    m_dlg->SendDownloadRequest("", "", "", "", 2);
    ASSERT_TRUE(PumpUntil([&] { return m_sim->GetReceivedXml().size() == 2 && m_sim2->GetReceivedXml().size() == 2; }));
    std::string cancel = request;
    // The 7 characters of "<type>1" are exchanged, so the cancel must equal the request in
    // everything but the type.
    cancel.replace(cancel.find("<type>1"), 7, "<type>2");
    EXPECT_EQ(m_sim->GetReceivedXml()[1], cancel);
    EXPECT_NE(m_sim2->GetReceivedXml()[1].find("<vid>20000001</vid><chn>1</chn>"), std::string::npos);
    EXPECT_NE(m_sim2->GetReceivedXml()[1].find("<type>2</type>"), std::string::npos);
}

TEST_F(VideoDialogTest, ProgressDialogFollowsTheRepliesAndDownloadsTheFile) {
    CVideoDownloadProgressDlg progress(m_dlg.get(), &m_host, &m_parent);
    ASSERT_TRUE(progress.Create(&m_parent));
    // Folder, plate, channel and time range make up the local file name, so they are set before
    // the reply that starts the download.
    g_strVideoDownloadFolder = m_dir.Path() + "/";
    g_strVideoDownloadChannel = "前方";
    g_strVideoDownloadTimeRange = "20240101100000-20240101100500";
    progress.ResetState();
    progress.m_strPlate = "沪A10001";
    progress.StartQuery();
    EXPECT_EQ(ItemText(progress, IDC_PROGRESS_STATUS), "正在查询视频...");
    const std::string size = std::to_string(std::filesystem::file_size(std::string(VIDEOSIM_DIR) + "/record.mp4"));
    // The replies are handed over directly, without a request to the server; only the file itself
    // comes over HTTP. Status 4 moves the dialog to SERVER_FETCH with its animation running.
    progress.OnDownloadStatus("4", "", "");
    EXPECT_EQ(progress.GetState(), CVideoDownloadProgressDlg::SERVER_FETCH);
    EXPECT_TRUE(progress.IsAnimating());
    progress.OnDownloadStatus("6", "http://127.0.0.1:" + std::to_string(m_sim->GetHttpPort()) + "/rec/x.mp4", size);
    EXPECT_EQ(progress.GetLocalPath(), m_dir.Path() + "/沪A10001_前方_20240101100000-20240101100500.mp4");
    ASSERT_TRUE(PumpUntil([&] { return progress.GetState() == CVideoDownloadProgressDlg::FINISHED; }, 10000));
    EXPECT_EQ(ItemText(progress, IDC_PROGRESS_STATUS), "下载完成!");
    EXPECT_EQ(ItemText(progress, IDC_PROGRESS_PERCENT), "100%");
    EXPECT_EQ(ItemText(progress, IDC_PROGRESS_STOP), "关闭");
    EXPECT_FALSE(progress.IsAnimating());
    // The size on disk is compared with the source file, as the 100% in the dialog alone would not
    // prove a complete file.
    EXPECT_EQ(std::filesystem::file_size(paths::ToFsPath(progress.GetLocalPath())), std::stoull(size));
    // A refusal ends the next run with its box and frees the frame for another.
    progress.ResetState();
    progress.StartQuery();
    // Remembers the count so far, so that the check sees only the clearing caused by the refusal.
    const int cleared = m_host.cleared;
    progress.OnDownloadStatus("3", "", "");
    EXPECT_TRUE(Boxed("查询时间段内无录像!"));
    EXPECT_EQ(m_host.cleared, cleared + 1);
    EXPECT_FALSE(progress.IsWindowVisible());
    progress.DestroyWindow();
}

}  // namespace

namespace {

// Sets an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : m_name(name) {
        const char* old = std::getenv(name);
        m_had = old != nullptr;
        // The old value is copied before setenv, which may invalidate the pointer returned by
        // getenv.
        if (old) m_old = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (m_had) setenv(m_name, m_old.c_str(), 1);
        else unsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had = false;
    std::string m_old;
};

// The first download goes to the user's documents folder, which exists, not to a
// "C:\\" of this machine; a folder that has gone by the time the file comes is
// named as the reason.
TEST_F(VideoDialogTest, DownloadsGoToTheDocumentsFolderAndAFolderThatCannotTakeThemSaysSo) {
    // Both variables point into the temporary folder, so neither the documents folder nor the
    // desktop settings of the person running the test are used.
    ScopedEnv home("HOME", m_dir.Path());
    ScopedEnv config("XDG_CONFIG_HOME", m_dir.File("config"));
    // The folder is a global that earlier tests may have set. Emptied, it makes the dialog choose
    // its default.
    g_strVideoDownloadFolder.clear();
    {
        CVideoDownloadDlg dlg(m_dlg.get(), &m_parent);
        ASSERT_TRUE(dlg.Create(IDD_VIDEO_DOWNLOAD, &m_parent));
        EXPECT_EQ(ItemText(dlg, IDC_DOWNLOAD_FOLDER), m_dir.File("Documents") + "/");
        EXPECT_EQ(g_strVideoDownloadFolder, m_dir.File("Documents") + "/");
        // The test does not create this folder itself; it has to be there once the dialog has been
        // created.
        EXPECT_TRUE(std::filesystem::is_directory(m_dir.File("Documents")));
        dlg.DestroyWindow();
    }
    CVideoDownloadProgressDlg progress(m_dlg.get(), &m_host, &m_parent);
    ASSERT_TRUE(progress.Create(&m_parent));
    const std::string size = std::to_string(std::filesystem::file_size(std::string(VIDEOSIM_DIR) + "/record.mp4"));
    const std::string url = "http://127.0.0.1:" + std::to_string(m_sim->GetHttpPort()) + "/rec/x.mp4";
    g_strVideoDownloadChannel = "前方";
    g_strVideoDownloadTimeRange = "20240101100000-20240101100500";
    struct Case {
        std::string folder;
        std::string status;
    } cases[] = {
        {m_dir.File("Documents") + "/", "下载完成!"},
        {m_dir.File("gone") + "/", "下载失败! 无法写入文件: 文件夹不存在"},
    };
    // FINISHED is reached on failure as well as on success, so the two cases can be told apart
    // only by the status text. The second also shows that the dialog can be used again after a
    // completed download.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        g_strVideoDownloadFolder = c.folder;
        progress.ResetState();
        progress.m_strPlate = "沪A10001";
        progress.StartQuery();
        progress.OnDownloadStatus("6", url, size);
        ASSERT_TRUE(PumpUntil([&] { return progress.GetState() == CVideoDownloadProgressDlg::FINISHED; }, 10000));
        EXPECT_EQ(ItemText(progress, IDC_PROGRESS_STATUS), c.status);
    }
    // Checked after both cases: the failed download must not have damaged the file from the first.
    EXPECT_EQ(std::filesystem::file_size(
                  paths::ToFsPath(m_dir.File("Documents") + "/沪A10001_前方_20240101100000-20240101100500.mp4")),
              std::stoull(size));
    progress.DestroyWindow();
    // Cleared so that the temporary folder, which is about to disappear, is not left as the
    // download folder for later tests.
    g_strVideoDownloadFolder.clear();
}

TEST_F(VideoDialogTest, RequestDialogSendsTheChosenChannelAndTimes) {
    CVideoDownloadDlg dlg(m_dlg.get(), &m_parent);
    // The members are filled before Create, which passes them on to the controls.
    dlg.m_strDevice = "10000001";
    for (int i = 1; i <= 8; ++i) dlg.m_arrChannelNames.push_back("镜头" + std::to_string(i));
    // Date and time are separate fields. The sent value joins the day of the one with the clock
    // time of the other: 20240101 and 10:05:00 become 20240101100500.
    dlg.m_dateStart = dlg.m_dateEnd = CTime(2024, 1, 1, 0, 0, 0);
    dlg.m_timeStart = CTime(2024, 1, 1, 10, 0, 0);
    dlg.m_timeEnd = CTime(2024, 1, 1, 10, 5, 0);
    ASSERT_TRUE(dlg.Create(IDD_VIDEO_DOWNLOAD, &m_parent));
    // The eight channel buttons have consecutive ids, so channel 8 is the first id plus 7. The
    // first channel is checked from the start.
    EXPECT_EQ(ItemText(dlg, IDC_DOWNLOAD_CHANNEL1 + 7), "镜头8");
    EXPECT_TRUE(dlg.GetDlgItem(IDC_DOWNLOAD_CHANNEL1 + 7)->IsWindowEnabled());
    EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_DOWNLOAD_CHANNEL1), static_cast<UINT>(BST_CHECKED));
    // Selects channel 8 and clears the others in the range, so that the request has to follow the
    // choice and not the default.
    dlg.CheckRadioButton(IDC_DOWNLOAD_CHANNEL1, IDC_DOWNLOAD_CHANNEL1 + 7, IDC_DOWNLOAD_CHANNEL1 + 7);
    dlg.OnOK();
    EXPECT_EQ(g_strVideoDownloadChannel, "镜头8");
    EXPECT_EQ(g_strVideoDownloadTimeRange, "20240101100000-20240101100500");
    // OnOK only hands the request to the link; it reaches the server later, while messages are
    // being pumped.
    ASSERT_TRUE(PumpUntil([&] { return !m_sim->GetReceivedXml().empty(); }));
    EXPECT_NE(m_sim->GetReceivedXml()[0].find("<vid>10000001</vid><chn>8</chn><starttime>20240101100000</starttime>"),
              std::string::npos);
    dlg.DestroyWindow();
}

}  // namespace
