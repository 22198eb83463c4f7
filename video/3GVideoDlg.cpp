/*
 * Runs a window of four or six video players fed by two server links. Server messages arrive as
 * XML events: HandleServerEvent sends them on as quota, download reply or device announcement, and
 * announcements fill one device registry per link. Opening a channel looks the device up there,
 * starts the player and begins a recording at once; FinishRecording later keeps or deletes that
 * file. The remaining time held in m_strRemainTime governs the players: at zero the windows are
 * closed and new channels are refused.
 */
#include "3GVideoDlg.h"

#include "AudioDevice.h"
#include "DC.h"
#include "GbkText.h"
#include "Log.h"
#include "Messages.h"
#include "OrvekApp.h"
#include "Paths.h"
#include "Process.h"
#include "SysColors.h"
#include "Time.h"
#include "VideoDeviceMap.h"
#include "VideoDeviceMap2.h"
#include "VideoFileName.h"
#include "VideoHost.h"
#include "VideoLayout4.h"
#include "VideoLayout6.h"
#include "VideoViewRegistry.h"
#include "WinApp.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

IMPLEMENT_DYNAMIC(C3GVideoDlg, CDialog)

BEGIN_MESSAGE_MAP(C3GVideoDlg, CDialog)
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_WM_TIMER()
    ON_WM_CLOSE()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

BEGIN_EVENTSINK_MAP(C3GVideoDlg, CDialog)
    ON_EVENT(C3GVideoDlg, IDC_VIDEO_LINK1, HKVIDEO_EVENT_XML, OnServer1Event, VTS_BSTR)
    ON_EVENT(C3GVideoDlg, IDC_VIDEO_LINK2, HKVIDEO_EVENT_XML, OnServer2Event, VTS_BSTR)
END_EVENTSINK_MAP()

namespace {

constexpr const char* kRemainPrefix = " 剩余时间:";

// The province-level codes of GB/T 2260 and their one-character names.
const char* const kProvinces[][2] = {
    {"11", "京"}, {"12", "津"}, {"13", "冀"}, {"14", "晋"}, {"15", "蒙"}, {"21", "辽"}, {"22", "吉"}, {"23", "黑"},
    {"31", "沪"}, {"32", "苏"}, {"33", "浙"}, {"34", "皖"}, {"35", "闽"}, {"36", "赣"}, {"37", "鲁"}, {"41", "豫"},
    {"42", "鄂"}, {"43", "湘"}, {"44", "粤"}, {"45", "桂"}, {"46", "琼"}, {"50", "渝"}, {"51", "川"}, {"52", "贵"},
    {"53", "云"}, {"54", "藏"}, {"61", "陕"}, {"62", "甘"}, {"63", "青"}, {"64", "宁"}, {"65", "新"},
};

// A text that is wholly a decimal integer an int holds ("-1", "600"); servers
// that send anything else are not believed.
bool ParseWholeInt(const std::string& text, int& value) {
    // Eleven characters are enough for the longest int, -2147483648.
    if (text.empty() || text.size() > 11) return false;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it, so an old error would be mistaken for a
    // new one.
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    // The explicit limits matter where long is wider than int; there strtol accepts 3000000000
    // without an error.
    if (errno != 0 || end == text.c_str() || *end != '\0' || v < -2147483647L - 1 || v > 2147483647L) return false;
    // strtol itself accepts a leading plus or space, but the text is meant to be the number and
    // nothing else.
    if (text[0] == '+' || text[0] == ' ') return false;
    value = static_cast<int>(v);
    return true;
}

// Used on device ids from announcements, so that the registry key and the state map share one
// spelling.
std::string WithoutBlanks(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != ' ') out += c;
    return out;
}

COrvekApp* App() { return COrvekApp::GetApp(); }

}  // namespace

C3GVideoDlg::C3GVideoDlg(CWnd* pParent) : CDialog(IDD_3GVIDEO, pParent) {
    if (CWinApp* app = AfxGetApp()) m_hIcon = app->LoadIcon(128);
    for (const auto& p : kProvinces) m_mapProvince[p[0]] = p[1];
    Reset();
}

C3GVideoDlg::~C3GVideoDlg() = default;

// The host supplies plates for file names and receives download replies. Without one, MakeFileName
// returns an empty name and replies are dropped.
void C3GVideoDlg::SetHost(CVideoHost* pHost) {
    m_pHost = pHost;
    for (CVideoSlot& s : m_slots) s.m_title.SetHost(pHost);
}

void C3GVideoDlg::Reset() {
    // -1 stands for unlimited time, so channels can be opened before the first quota message
    // arrives.
    m_strRemainTime = "-1";
    m_mapDeviceState.clear();
    m_strDriveRoot = paths::DriveExists('D') ? "D:\\" : "C:\\";
    CreateFolders();
}

void C3GVideoDlg::CreateFolders() {
    m_strBaseFolder = m_strDriveRoot + "3G视频监控\\";
    m_strVideoFolder = m_strBaseFolder + "视频\\";
    m_strPictureFolder = m_strBaseFolder + "图片\\";
    // A folder that cannot be made is logged and the dialog carries on with the paths as they are.
    for (const std::string* f : {&m_strBaseFolder, &m_strVideoFolder, &m_strPictureFolder})
        if (!paths::CreateFolders(*f)) CLog::LogString(0, "C3GVideoDlg::CreateFolders a folder could not be made");
}

// Swaps the dialog template's placeholder for a video control at the same place and with the same
// id, which the event map relies on. Without a placeholder the control is created with an empty
// rectangle.
BOOL C3GVideoDlg::ReplaceWithControl(CHKVideoCtrl& ctrl, UINT nID, DWORD dwStyle) {
    CRect rc(0, 0, 0, 0);
    if (CWnd* placeholder = GetDlgItem(static_cast<int>(nID)); placeholder && placeholder != &ctrl) {
        placeholder->GetWindowRect(&rc);
        // GetWindowRect answers in screen coordinates, while Create wants those of the parent's
        // client area.
        ScreenToClient(&rc);
        // Destroyed before the control is created, so that two children do not share the id.
        placeholder->DestroyWindow();
    }
    return ctrl.Create("", dwStyle, rc, this, nID);
}

BOOL C3GVideoDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    if (m_hIcon) {
        SetIcon(m_hIcon, TRUE);
        SetIcon(m_hIcon, FALSE);
    }
    // The links show no video; the players are placed by the layout.
    if (!ReplaceWithControl(m_link1, IDC_VIDEO_LINK1, WS_CHILD))
        CLog::LogString(0, "C3GVideoDlg::OnInitDialog the video control is not available");
    ReplaceWithControl(m_link2, IDC_VIDEO_LINK2, WS_CHILD);
    for (int i = 0; i < CVideoLayout::kSlots; ++i) ReplaceWithControl(m_slots[i].m_player, IDC_VIDEO_PLAYER1 + i, WS_CHILD);
    // The size is given in tenths of a point: 100 is 10 points.
    m_font.CreatePointFont(100, "宋体");
    CRect client;
    GetClientRect(&client);
    // The label reaches 7 pixels past both sides of the client area, which hides its side borders.
    // OnSize and OnPaint keep this with a width of client + 14.
    m_remainLabel.Create(kRemainPrefix, WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(-7, 0, client.right + 7, 20), this,
                         IDC_VIDEO_REMAIN);
    m_remainLabel.SetFont(&m_font);
    // The layout gives the players their places, so it is set up before the links can report
    // anything.
    SetLayout(4);
    ConnectServers();
    return TRUE;
}

// Takes addresses and ports from the application's settings, with defaults for the first link. The
// second link is connected here just when an address is configured. The hosts and ports are kept
// in members because OnTimer connects with them again.
void C3GVideoDlg::ConnectServers() {
    COrvekApp* app = App();
    const std::string ip = app ? app->m_strVideoIP : std::string();
    m_strHost1 = ip.empty() ? kDefaultVideoServer : ip;
    m_nPort1 = app && app->m_nVideoPort ? app->m_nVideoPort : kDefaultVideoPort;
    // The login data has to be in the control before Connect is called.
    if (app && !app->m_strVideoServerUrl.empty())
        m_link1.SetLoginInfo(app->m_strDefSvrName.c_str(), app->m_strVideoServerUrl.c_str(), app->m_strUserName.c_str());
    m_link1.Connect(m_strHost1.c_str(), static_cast<short>(m_nPort1));
    if (app && !app->m_strVideoIP2.empty()) {
        m_strHost2 = app->m_strVideoIP2;
        m_nPort2 = app->m_nVideoPort2;
        m_link2.Connect(m_strHost2.c_str(), static_cast<short>(m_nPort2));
    }
    // Checks the links every 10 seconds; without a window there is nothing to own the timer.
    if (GetSafeHwnd()) SetTimer(TIMER_VIDEO_RECONNECT, 10000);
}

void C3GVideoDlg::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent != TIMER_VIDEO_RECONNECT) return;
    // Reconnects on the answer 0 alone; other answers leave the link as it is.
    if (m_link1.IsConnected() == 0) m_link1.Connect(m_strHost1.c_str(), static_cast<short>(m_nPort1));
    if (m_link2.IsConnected() == 0) m_link2.Connect(m_strHost2.c_str(), static_cast<short>(m_nPort2));
}

std::string C3GVideoDlg::Xml(const std::string& xml, const char* element) {
    // The control's parser depends only on its arguments: either link serves.
    return m_link1.GetXmlValue(xml.c_str(), element);
}

void C3GVideoDlg::OnServer1Event(LPCTSTR xml) { HandleServerEvent(1, xml ? xml : ""); }
void C3GVideoDlg::OnServer2Event(LPCTSTR xml) { HandleServerEvent(2, xml ? xml : ""); }

// Quota messages count on link 1 alone. One from link 2 falls through to HandleAnnouncement, which
// drops messages without a device id and an action.
void C3GVideoDlg::HandleServerEvent(int link, const std::string& xml) {
    const std::string cmd = Xml(xml, "cmd");
    if (cmd == "pfusr" && link == 1) HandleQuota(xml);
    else if (cmd == "download") OnDownloadReply(xml);
    else HandleAnnouncement(link, xml);
}

void C3GVideoDlg::HandleQuota(const std::string& xml) {
    COrvekApp* app = App();
    const std::string user = app ? app->m_strUserName : std::string();
    // A quota message for another user must not change this user's time.
    if (Xml(xml, "pfusr") != user) return;
    std::string value;
    if (app && app->m_strVideoServerType == "1") {
        // For server type 1 the time in the message is not read: the user counts as unlimited.
        value = "-1";
    } else {
        value = Xml(xml, "time");
        int seconds = 0;
        // An empty or garbled time would read as 0 and close every window unsaved.
        if (!ParseWholeInt(value, seconds)) {
            CLog::LogString(1, "C3GVideoDlg quota message without a whole number of seconds ignored");
            return;
        }
    }
    // Stored before the display is updated, and kept as text; QuotaUsedUp converts it whenever it
    // is asked.
    m_strRemainTime = value;
    UpdateRemainTime(value);
}

void C3GVideoDlg::HandleAnnouncement(int link, const std::string& xml) {
    const std::string vid = WithoutBlanks(Xml(xml, "vid"));
    const std::string act = Xml(xml, "act");
    if (vid.empty() || act.empty()) return;
    // Whatever is not "false", in either case of letters, counts as online.
    const BYTE online = gbk::CompareNoCase(act, "false") != 0 ? 1 : 0;
    // Each link has its own registry. The casts give both branches the common base type that the
    // conditional operator needs.
    CVideoDeviceRegistry* registry = link == 1 ? static_cast<CVideoDeviceRegistry*>(GetVideoDeviceMap())
                                               : static_cast<CVideoDeviceRegistry*>(GetVideoDeviceMap2());
    if (CVideoDeviceInfo* known = registry->Find(vid)) {
        // For a known device just the online flag changes; name, channels, host and port stay as
        // first announced.
        known->m_bOnline = online;
    } else {
        auto info = std::make_unique<CVideoDeviceInfo>();
        info->m_strDevice = vid;
        const int count = std::atoi(Xml(xml, "chc").c_str());
        // The count bounds the writes into m_strChannelName, so it is held between 0 and
        // kMaxChannels. Text that is no number gives 0.
        info->m_nChannelCount = count < 0 ? 0 : std::min(count, CVideoDeviceInfo::kMaxChannels);
        // The elements are numbered from 1 and the array from 0: cnam1 goes to entry 0.
        for (int i = 1; i <= info->m_nChannelCount; ++i)
            info->m_strChannelName[i - 1] = Xml(xml, StrFormat("cnam%d", i).c_str());
        info->m_strName = Xml(xml, "nam");
        info->m_strVersion = Xml(xml, "ver");
        info->m_bOnline = online;
        info->m_strHost = Xml(xml, "host");
        info->m_nPort = static_cast<WORD>(std::atoi(Xml(xml, "port").c_str()));
        // The registry takes over the record, so info must not be used after this line.
        registry->Set(vid, std::move(info));
    }
    // Comes after the registry update, so that a view told of the change finds the new record.
    SetDeviceState(vid, online ? VIDEO_STATE_ONLINE : VIDEO_STATE_OFFLINE);
}

// The first link's registry has precedence when both know the device. Null means that neither has
// announced it.
CVideoDeviceInfo* C3GVideoDlg::FindDevice(const std::string& device) const {
    if (CVideoDeviceInfo* info = GetVideoDeviceMap()->Find(device)) return info;
    return GetVideoDeviceMap2()->Find(device);
}

void C3GVideoDlg::SetDeviceState(const std::string& device, COLORREF colour) {
    auto it = m_mapDeviceState.find(device);
    // Repeated announcements of the same state end here, so views are told just about real
    // changes.
    if (it != m_mapDeviceState.end() && it->second == colour) return;
    m_mapDeviceState[device] = colour;
    NotifyVideoStateViews(device);
}

void C3GVideoDlg::NotifyVideoStateViews(const std::string& device) { CVideoViewRegistry::Get().NotifyDeviceChanged(device); }

// 3725 seconds give 1 hour, 2 minutes and 5 seconds: 3725 / 3600 = 1, the rest 125 / 60 = 2, and 5
// remain.
std::string C3GVideoDlg::FormatRemainTime(int seconds) {
    return StrFormat("%d时%d分%d秒", seconds / 3600, seconds % 3600 / 60, seconds % 60);
}

// Chooses the text by value: -1 is unlimited, 600 and more shows the plain time, 1 to 599 adds the
// warning of less than ten minutes, and 0 says the time is used up. Values below -1 give an empty
// text, which UpdateRemainTime takes as nothing to show.
std::string C3GVideoDlg::RemainTimeLabel(const std::string& value) {
    const int v = std::atoi(value.c_str());
    const std::string head = std::string(kRemainPrefix) + " ";
    if (v == -1) return head + "无限制";
    if (v >= 600) return head + FormatRemainTime(v);
    if (v >= 1) return head + FormatRemainTime(v) + "(剩余时间已低于10分钟!)";
    if (v == 0) return head + FormatRemainTime(0) + "(3G视频时间已用完!)";
    return std::string();
}

void C3GVideoDlg::UpdateRemainTime(const std::string& text) {
    const std::string label = RemainTimeLabel(text);
    if (label.empty()) return;
    if (m_remainLabel.GetSafeHwnd()) m_remainLabel.SetWindowText(label.c_str());
    // At zero the windows close and their recordings are deleted, because CloseAllWindows does not
    // keep them.
    if (std::atoi(text.c_str()) == 0) CloseAllWindows();
}

std::string C3GVideoDlg::GetRemainLabel() const {
    std::string text;
    if (m_remainLabel.GetSafeHwnd()) m_remainLabel.GetWindowText(text);
    return text;
}

// Zero and negative values mean used up, except -1, which stands for unlimited.
BOOL C3GVideoDlg::QuotaUsedUp() const {
    const int v = std::atoi(m_strRemainTime.c_str());
    return v < 1 && v != -1;
}

// Drops the first dash and replaces a leading two-digit province code by its character: 11-A1234
// becomes 11A1234 and then 京A1234. With an unknown code just the dash goes.
std::string C3GVideoDlg::PlateFromDeviceName(const std::string& device) const {
    std::string text = device;
    if (const std::size_t dash = text.find('-'); dash != std::string::npos) text.erase(dash, 1);
    if (text.size() >= 2) {
        auto it = m_mapProvince.find(text.substr(0, 2));
        if (it != m_mapProvince.end()) text = it->second + text.substr(2);
    }
    return text;
}

// The base class is not called, so the window is not destroyed here. The players stop, their
// recordings are deleted and the label goes back to its bare prefix.
void C3GVideoDlg::OnClose() {
    CloseAllWindows();
    if (m_remainLabel.GetSafeHwnd()) m_remainLabel.SetWindowText(kRemainPrefix);
}

void C3GVideoDlg::OnDestroy() {
    // The timer goes first, so that it cannot reconnect a link that is disconnected below.
    KillTimer(TIMER_VIDEO_RECONNECT);
    if (m_link1.GetSafeHwnd()) m_link1.Disconnect();
    if (m_link2.GetSafeHwnd()) m_link2.Disconnect();
    m_pLayout.reset();
    CDialog::OnDestroy();
}

void C3GVideoDlg::OnSize(UINT, int cx, int cy) {
    // A size message can arrive while the dialog is being created, before there is a layout or a
    // label.
    if (m_pLayout) m_pLayout->Resize(cx, cy);
    if (m_remainLabel.GetSafeHwnd()) m_remainLabel.MoveWindow(-7, 0, cx + 14, 20);
}

void C3GVideoDlg::OnPaint() {
    // Constructed even when nothing is drawn: it validates the window, and without it Windows
    // would keep sending paint messages.
    CPaintDC dc(this);
    if (IsIconic() && m_hIcon) {
        CRect rc;
        GetClientRect(&rc);
        // Centres the icon, with 1 added for rounding: a client width of 36 and an icon of 32 give
        // (36 - 32 + 1) / 2 = 2.
        dc.DrawIcon((rc.Width() - GetSystemMetrics(SM_CXICON) + 1) / 2,
                    (rc.Height() - GetSystemMetrics(SM_CYICON) + 1) / 2, m_hIcon);
        return;
    }
    if (m_pLayout) m_pLayout->MoveButtons();
    if (m_remainLabel.GetSafeHwnd()) {
        CRect rc;
        GetClientRect(&rc);
        m_remainLabel.MoveWindow(-7, 0, rc.right + 14, 20);
    }
}

// Six selects the layout of six windows, and other numbers fall back to four. The slots belong to
// the dialog, so players and recordings carry over when the layout object is replaced. Before the
// window exists the layout is just attached, not placed.
void C3GVideoDlg::SetLayout(int n) {
    m_nWndCount = n == 6 ? 6 : 4;
    if (m_nWndCount == 6) m_pLayout = std::make_unique<CVideoLayout6>();
    else m_pLayout = std::make_unique<CVideoLayout4>();
    m_pLayout->Attach(this, m_slots);
    if (!GetSafeHwnd()) return;
    Invalidate();
    CRect rc;
    GetClientRect(&rc);
    m_pLayout->Resize(rc.Width(), rc.Height());
}

// Looks at the windows of the current layout alone. A window whose player has stopped counts as
// free although its recording may still be open; OpenChannelIn finishes that recording.
int C3GVideoDlg::FindFreeSlot() {
    for (int i = 0; i < m_nWndCount; ++i)
        if (!m_slots[i].m_bOpen || m_slots[i].m_player.IsPlaying() == 0) return i;
    return -1;
}

// Returns 0 when the quota is used up and 1 otherwise, so 1 does not prove that a video started:
// it is also the answer when no window is free or the device is unknown.
int C3GVideoDlg::OpenChannel(const std::string& device, const std::string& channel) {
    const int slot = FindFreeSlot();
    if (slot < 0) {
        AfxMessageBox("所有视频都在使用，请关闭某个然后继续");
        return 1;
    }
    if (QuotaUsedUp()) {
        MessageBox("3G视频时间已用完!", "3G视频");
        return 0;
    }
    OpenChannelIn(slot, device, channel);
    return 1;
}

// Callers set the slot's device and channel first and have finished an earlier recording, because
// m_strRecordFile is overwritten here.
void C3GVideoDlg::StartPlayer(CVideoSlot& s, const CVideoDeviceInfo& info, const std::string& channel) {
    COrvekApp* app = App();
    s.m_player.SetLoginInfo(app ? app->m_strDefSvrName.c_str() : "", app ? app->m_strVideoServerUrl.c_str() : "",
                            app ? app->m_strUserName.c_str() : "");
    s.m_player.OpenChannel(info.m_strHost.c_str(), static_cast<short>(info.m_nPort), info.m_strDevice.c_str(),
                           channel.c_str());
    s.m_strRecordFile = MakeFileName(info.m_strDevice, channel, FALSE);
    s.m_player.StartRecord(s.m_strRecordFile.c_str());
    if (GetSafeHwnd()) InvalidateRect(&s.m_rect);
    s.m_bOpen = 1;
}

void C3GVideoDlg::OpenChannelIn(int slot, const std::string& device, const std::string& channel) {
    CVideoDeviceInfo* info = FindDevice(device);
    if (info == nullptr) {
        AfxMessageBox("没有找到3G设备");
        return;
    }
    // Searches the whole slot array, beyond the windows of the current layout, so that one channel
    // does not play twice.
    for (CVideoSlot& other : m_slots) {
        if (other.m_player.IsPlaying() && other.m_player.GetDeviceId() == device &&
            other.m_player.GetChannel() == channel) {
            MessageBox("此通道已打开!", "3G视频");
            return;
        }
    }
    CVideoSlot& s = m_slots[slot];
    // A window whose video stopped still holds its recording: finish it first, so
    // it is complete and under its kept name before the window records again.
    if (s.m_bOpen) FinishRecording(s, TRUE);
    // Must follow FinishRecording, which clears the device and channel of the slot.
    s.m_strDevice = info->m_strDevice;
    s.m_strChannel = channel;
    StartPlayer(s, *info, channel);
    s.m_title.ShowTitle(PlateFromDeviceName(info->m_strDevice));
}

std::string C3GVideoDlg::GetTimeText() { return CTime::GetCurrentTime().Format("%Y-%m-%d %H%M%S"); }

// Builds folder, plate, channel name and time into one path. An unknown device gives "Error" and a
// missing plate an empty text; OnCaptureButton tells the two apart.
std::string C3GVideoDlg::MakeFileName(const std::string& device, const std::string& channel, BOOL bStill) {
    CVideoDeviceInfo* info = FindDevice(device);
    if (info == nullptr) return "Error";
    const std::string name = info->ChannelName(std::atoi(channel.c_str()));
    const std::string plate = m_pHost ? m_pHost->LookupPlate(device) : std::string();
    if (plate.empty()) return std::string();
    // Plate and channel name come from outside: they must stay one file name.
    return (bStill ? m_strPictureFolder : m_strVideoFolder) + SafeFileNamePart(plate) + " " + SafeFileNamePart(name) +
           " " + GetTimeText() + (bStill ? ".bmp" : ".avi");
}

// Ends a slot's recording and closes its channel, then deletes the file or renames it to its kept
// name. The result answers the caller's wish: with no file it is FALSE if one was to be kept and
// TRUE if it was to be dropped.
BOOL C3GVideoDlg::FinishRecording(CVideoSlot& s, BOOL bKeep) {
    s.m_player.StopRecord();
    s.m_strDevice.clear();
    s.m_strChannel.clear();
    s.m_bOpen = 0;
    s.m_player.CloseChannel();
    // Copied before the member is cleared; the rest works with the copy while the slot is already
    // empty.
    const std::string file = s.m_strRecordFile;
    s.m_strRecordFile.clear();
    if (file.empty()) return bKeep ? FALSE : TRUE;
    // With an error code these file calls report failure without throwing, so a missing or locked
    // file does not end the message handler.
    std::error_code ec;
    const std::filesystem::path from = paths::ToFsPath(file);
    if (!bKeep) {
        std::filesystem::remove(from, ec);
        return TRUE;
    }
    // The time of finishing is passed in, so the name is made now and not when the recording
    // began.
    const std::string kept = KeptRecordingName(file, GetTimeText());
    std::filesystem::rename(from, paths::ToFsPath(kept), ec);
    if (ec) {
        CLog::LogFormat(0, "C3GVideoDlg a recording could not be kept: %s", ec.message().c_str());
        return FALSE;
    }
    return TRUE;
}

void C3GVideoDlg::CloseWindow(int slot, BOOL bKeep) {
    if (slot < 0 || slot >= CVideoLayout::kSlots) return;
    CVideoSlot& s = m_slots[slot];
    // An idle window holds no recording: there is nothing to keep and nothing to say.
    const BOOL wasOpen = s.m_bOpen;
    // This clears m_bOpen, which is why the flag was read on the line before.
    const BOOL kept = FinishRecording(s, bKeep);
    if (bKeep && wasOpen) AfxMessageBox(kept ? "视频保存成功!" : "视频保存失败!");
    s.m_title.ShowTitle("");
    s.ButtonAt(CVideoSlot::BTN_SOUND).SetState(0);
}

void C3GVideoDlg::CloseAllWindows() {
    // Goes through the whole array, including slots the four-window layout does not show, and
    // closes the open ones without a message.
    for (CVideoSlot& s : m_slots) {
        if (!s.m_bOpen) continue;
        FinishRecording(s, FALSE);
        s.m_title.ShowTitle("");
        s.ButtonAt(CVideoSlot::BTN_SOUND).SetState(0);
    }
}

void C3GVideoDlg::OnSoundButton(int slot) {
    CVideoSlot& s = m_slots[slot];
    CVideoToolButton& b = s.ButtonAt(CVideoSlot::BTN_SOUND);
    // The button settles its own new state; the code below reads it back and makes the sound
    // follow.
    b.SetState(-1);
    if (b.m_nState == 0) {
        s.m_player.SoundOff();
    } else if (!CAudioDevice::HasPlaybackDevice()) {
        // Nothing to play the sound on: the button stays off and the user is told.
        b.SetState(0);
        AfxMessageBox("没有可用的声音设备!");
    } else {
        s.m_player.SoundOn();
    }
}

// Restarts the slot's last channel after its video stopped. It does nothing while the video plays,
// when the quota is used up, or when the slot has no channel, as after a close.
void C3GVideoDlg::OnReconnectButton(int slot) {
    CVideoSlot& s = m_slots[slot];
    if (QuotaUsedUp() || s.m_strDevice.empty() || s.m_strChannel.empty() || s.m_player.IsPlaying()) return;
    CVideoDeviceInfo* info = FindDevice(s.m_strDevice);
    if (info == nullptr) {
        AfxMessageBox("没有找到3G设备");
        return;
    }
    // Copies are needed because FinishRecording clears both members, and the restart uses them
    // afterwards.
    const std::string device = s.m_strDevice;
    const std::string channel = s.m_strChannel;
    // The earlier recording ends here and keeps what it holds.
    if (s.m_bOpen) FinishRecording(s, TRUE);
    s.m_strDevice = device;
    s.m_strChannel = channel;
    StartPlayer(s, *info, channel);
    s.m_title.ShowTitle(device);
}

// Saves what the window shows as a bitmap and also asks the first link for a snapshot. The request
// goes out even if the bitmap could not be written, but not for an unknown device; the message at
// the end speaks of the bitmap alone.
void C3GVideoDlg::OnCaptureButton(int slot) {
    CVideoSlot& s = m_slots[slot];
    const std::string file = MakeFileName(s.m_strDevice, s.m_strChannel, TRUE);
    BOOL written = FALSE;
    if (file != "Error") {
        if (!file.empty()) {
            // The window's pictures are drawn in the control's own window.
            CWnd* source = s.m_player.GetControlWindow();
            // Falls back to the wrapper's window when the control offers none of its own.
            if (source == nullptr) source = &s.m_player;
            if (source->GetSafeHwnd()) {
                CClientDC dc(source);
                CRect rc;
                source->GetClientRect(&rc);
                written = m_capture.SaveRectToBmp(&dc, rc, file.c_str());
            }
        }
        m_link1.RequestSnapshot(s.m_strDevice.c_str(), s.m_strChannel.c_str(), 2, 80);
    }
    AfxMessageBox(written ? "图片保存成功!" : "图片保存失败,请确认是否已经打开视频!");
}

// Hidden buttons are skipped. kind is written just on a hit, so callers must look at the result
// first.
int C3GVideoDlg::SlotOfButtonAt(CPoint point, int& kind) {
    for (int k = 0; k < CVideoSlot::BTN_COUNT; ++k)
        for (int i = 0; i < m_nWndCount; ++i) {
            const CVideoToolButton& b = m_slots[i].ButtonAt(k);
            if (b.IsVisible() && b.m_rect.PtInRect(point)) {
                kind = k;
                return i;
            }
        }
    return -1;
}

int C3GVideoDlg::WindowAt(CPoint point) {
    // A maximised window stands for the whole area, so the point does not matter.
    if (m_pLayout && m_pLayout->IsMaximised()) return m_pLayout->GetMaximisedIndex();
    for (int i = 0; i < m_nWndCount; ++i)
        if (m_slots[i].m_rect.PtInRect(point)) return i;
    return -1;
}

// Mouse messages go to the child under the pointer, so the dialog picks them up here before they
// are dispatched. A released button runs a tool button, and a double click maximises or restores a
// window. The message is passed on afterwards in either case.
BOOL C3GVideoDlg::PreTranslateMessage(MSG* pMsg) {
    if ((pMsg->message == WM_LBUTTONUP || pMsg->message == WM_LBUTTONDBLCLK) && m_hWnd &&
        (pMsg->hwnd == m_hWnd || ::IsChild(m_hWnd, pMsg->hwnd))) {
        // The position in the message is in screen coordinates, while the slots' rectangles use
        // the dialog's client area.
        CPoint pt(pMsg->pt.x, pMsg->pt.y);
        ScreenToClient(&pt);
        if (pMsg->message == WM_LBUTTONUP) {
            int kind = 0;
            const int slot = SlotOfButtonAt(pt, kind);
            // kind is still 0 when no button was hit, so -1 is used instead to reach the default
            // branch.
            switch (slot < 0 ? -1 : kind) {
            case CVideoSlot::BTN_SOUND: OnSoundButton(slot); break;
            case CVideoSlot::BTN_RECONNECT: OnReconnectButton(slot); break;
            case CVideoSlot::BTN_CAPTURE: OnCaptureButton(slot); break;
            case CVideoSlot::BTN_SAVE_CLOSE: CloseWindow(slot, TRUE); break;
            case CVideoSlot::BTN_CLOSE: CloseWindow(slot, FALSE); break;
            default: break;
            }
        } else if (const int w = WindowAt(pt); w >= 0 && m_pLayout) {
            m_pLayout->ToggleMaximised(w);
            if (m_pLayout->IsMaximised()) {
                m_pLayout->ShowMaximised(w);
            } else {
                CRect rc;
                GetClientRect(&rc);
                // Leaving the maximised state needs a fresh layout of the windows at the current
                // size.
                m_pLayout->Resize(rc.Width(), rc.Height());
            }
        }
    }
    return CDialog::PreTranslateMessage(pMsg);
}

void C3GVideoDlg::OpenRecordingFolder() { process::OpenWithDesktop(paths::MapWindowsPath(m_strBaseFolder)); }

void C3GVideoDlg::SendDownloadRequest(const std::string& device, const std::string& channel, const std::string& start,
                                      const std::string& end, int type) {
    // Type 1 stores a new request. Other types send the stored one again under their own type
    // number and ignore the other arguments.
    if (type == 1) {
        m_strReqDevice = device;
        m_strReqChannel = channel;
        m_strReqStart = start;
        m_strReqEnd = end;
    }
    const std::string xml = "<pc><cmd>download</cmd><vid>" + m_strReqDevice + "</vid><chn>" + m_strReqChannel +
                            "</chn><starttime>" + m_strReqStart + "</starttime><endtime>" + m_strReqEnd +
                            "</endtime><type>" + std::to_string(type) + "</type></pc>";
    // Sends the request over the link whose registry knows the device; a device the first does not
    // hold goes to the second.
    CHKVideoCtrl& link = GetVideoDeviceMap()->Contains(m_strReqDevice) ? m_link1 : m_link2;
    link.SendXmlCommand(xml.c_str());
}

void C3GVideoDlg::OnDownloadReply(const std::string& xml) {
    // A reply has to repeat the four stored values, so a late answer to an earlier request is
    // dropped.
    if (Xml(xml, "vid") != m_strReqDevice || Xml(xml, "chn") != m_strReqChannel ||
        Xml(xml, "starttime") != m_strReqStart || Xml(xml, "endtime") != m_strReqEnd)
        return;
    // Status, address and size go to the host as received text, without conversion.
    if (m_pHost) m_pHost->OnVideoDownloadStatus(Xml(xml, "rst"), Xml(xml, "url"), Xml(xml, "filesize"));
}
