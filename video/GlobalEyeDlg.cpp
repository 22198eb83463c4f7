/*
 * Runs four outside players in a 2 x 2 grid, each with a caption and a close button. OnInitDialog
 * swaps the template's placeholders for live controls, and LayoutControls places them from
 * ComputeLayout's rectangles. PlayChannel takes the first free player, logs it in with the account
 * the host gives for the vehicle, and starts the channel. The m_bBusy flags tie this together:
 * PlayChannel claims a window through them, and OnCloseButton and StopAll release it.
 */
#include "GlobalEyeDlg.h"

#include "DC.h"
#include "Paths.h"
#include "ProfileFile.h"
#include "VideoHost.h"
#include "WinApp.h"

#include <cstdlib>

BEGIN_MESSAGE_MAP(CGlobalEyeDlg, CDialog)
    ON_WM_SIZE()
    ON_BN_CLICKED(IDC_GLOBALEYE_CLOSE1, OnClose1)
    ON_BN_CLICKED(IDC_GLOBALEYE_CLOSE1 + 1, OnClose2)
    ON_BN_CLICKED(IDC_GLOBALEYE_CLOSE1 + 2, OnClose3)
    ON_BN_CLICKED(IDC_GLOBALEYE_CLOSE1 + 3, OnClose4)
END_MESSAGE_MAP()

namespace {

constexpr UINT kCloseNormal = 351;
constexpr UINT kClosePressed = 352;

std::string ConfigValue(const char* key) {
    const std::string file = paths::Join(paths::ProgramFolder(), "config.dat");
    // At most 255 characters, the settings buffer.
    return GetPrivateProfileStdString("GlobalEye", key, "", file);
}

}  // namespace

CGlobalEyeDlg::CGlobalEyeDlg(CWnd* pParent) : CDialog(IDD_GLOBALEYE, pParent) {}

CGlobalEyeDlg::~CGlobalEyeDlg() = default;

// Example for 800 x 600: h = 300, a = 398, b = 402, c = 378. The left caption spans x 0 to 378,
// its close button 378 to 398, and the right column starts at 402, leaving a gap of 4. The upper
// players end at y = 310, where the lower captions begin.
CGlobalEyeDlg::Placement CGlobalEyeDlg::ComputeLayout(int cx, int cy) {
    const int h = cy / 2, a = cx / 2 - 2, b = cx / 2 + 2, c = cx / 2 - 22;
    auto at = [](int x, int y, int w, int hh) { return CRect(x, y, x + w, y + hh); };
    Placement p;
    p.player[0] = at(0, 20, a, h - 10);
    p.player[1] = at(b, 20, a, h - 10);
    p.player[2] = at(0, h + 30, a, h - 20);
    p.player[3] = at(b, h + 30, a, h - 20);
    p.close[0] = at(c, 0, 20, 20);
    p.close[1] = at(cx - 20, 0, 20, 20);
    p.close[2] = at(c, h + 10, 20, 20);
    p.close[3] = at(cx - 20, h + 10, 20, 20);
    p.caption[0] = at(0, 0, c, 20);
    p.caption[1] = at(b, 0, c, 20);
    p.caption[2] = at(0, h + 10, c, 20);
    p.caption[3] = at(b, h + 10, c, 20);
    return p;
}

BOOL CGlobalEyeDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // Set before the controls exist, so a size message from here on reaches LayoutControls, which
    // tests each handle before moving it.
    m_bLaidOut = 1;
    // The close buttons show picture 351, and 352 while pressed.
    CBitmap normal, pressed;
    // Both pictures must load; otherwise the buttons get no strip at all.
    const BOOL pictures = normal.LoadBitmap(kCloseNormal) && pressed.LoadBitmap(kClosePressed);
    CBitmap strip;
    if (pictures) {
        CClientDC screen(this);
        CDC src, dst;
        src.CreateCompatibleDC(&screen);
        dst.CreateCompatibleDC(&screen);
        strip.CreateCompatibleBitmap(&screen, 60, 20);
        CBitmap* oldDst = dst.SelectObject(&strip);
        // The strip holds three 20 x 20 cells side by side: normal at x = 0, pressed at 20 and
        // normal again at 40.
        CBitmap* const cells[3] = {&normal, &pressed, &normal};
        for (int i = 0; i < 3; ++i) {
            CBitmap* oldSrc = src.SelectObject(cells[i]);
            dst.BitBlt(20 * i, 0, 20, 20, &src, 0, 0, SRCCOPY);
            src.SelectObject(oldSrc);
        }
        // A bitmap can be selected into only one device context at a time, so the strip is
        // released here before the buttons receive it.
        dst.SelectObject(oldDst);
    }
    m_font.CreatePointFont(100, "宋体");
    for (int i = 0; i < kPlayers; ++i) {
        CRect rc(0, 0, 20, 20);
        // The placeholder is destroyed before the live control takes over its id, so GetDlgItem
        // and the click handlers find just one child under that id.
        if (CWnd* placeholder = GetDlgItem(static_cast<int>(IDC_GLOBALEYE_PLAYER1 + i))) {
            placeholder->GetWindowRect(&rc);
            ScreenToClient(&rc);
            placeholder->DestroyWindow();
        }
        m_players[i].Create("", WS_CHILD | WS_VISIBLE, rc, this, IDC_GLOBALEYE_PLAYER1 + i);
        if (CWnd* placeholder = GetDlgItem(static_cast<int>(IDC_GLOBALEYE_CLOSE1 + i))) placeholder->DestroyWindow();
        m_closeButtons[i].Create("", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(0, 0, 20, 20), this,
                                 IDC_GLOBALEYE_CLOSE1 + i);
        if (pictures) m_closeButtons[i].SetStripBitmap(strip);
        m_captions[i].Create("", WS_CHILD | WS_VISIBLE, CRect(0, 0, 20, 20), this);
        m_captions[i].SetFont(&m_font);
        m_captions[i].SetWindowText("");
        m_players[i].SetPlayerOption(1);
    }
    CRect client;
    GetClientRect(&client);
    LayoutControls(client.Width(), client.Height());
    return TRUE;
}

void CGlobalEyeDlg::OnSize(UINT, int cx, int cy) { LayoutControls(cx, cy); }

void CGlobalEyeDlg::LayoutControls(int cx, int cy) {
    // WM_SIZE can arrive before OnInitDialog has run; there is nothing to place then.
    if (!m_bLaidOut) return;
    const Placement p = ComputeLayout(cx, cy);
    for (int i = 0; i < kPlayers; ++i) {
        if (m_players[i].GetSafeHwnd()) m_players[i].MoveWindow(&p.player[i]);
        if (m_closeButtons[i].GetSafeHwnd()) m_closeButtons[i].MoveWindow(&p.close[i]);
        if (m_captions[i].GetSafeHwnd()) m_captions[i].MoveWindow(&p.caption[i]);
    }
    Invalidate();
}

// The account is checked before a window is claimed, so a missing user name or password leaves the
// flags untouched.
BOOL CGlobalEyeDlg::PlayChannel(const std::string& vehicleId, const std::string& channelDeviceId) {
    const std::string host = ConfigValue("IP");
    const long port = std::atol(ConfigValue("Port").c_str());
    std::string user, password;
    // Both texts are cleared when the lookup fails, so a half-filled account cannot pass the test
    // below.
    if (!m_pHost || !m_pHost->GetGlobalEyeAccount(vehicleId, user, password)) user.clear(), password.clear();
    if (user.empty() || password.empty()) {
        AfxMessageBox("用户名或密码不能为空!");
        return FALSE;
    }
    int n = 0;
    while (n < kPlayers && m_bBusy[n]) ++n;
    if (n == kPlayers) {
        AfxMessageBox("视频窗口已满，请关闭某一视频!");
        return FALSE;
    }
    // Claimed ahead of the login; both failure paths below give the window back.
    m_bBusy[n] = 1;
    const long login = m_players[n].Login(host.c_str(), port, user.c_str(), password.c_str());
    // Either 200 or 500 lets the attempt go on to PlayChannel; other answers end it.
    if (login != 200 && login != 500) {
        m_bBusy[n] = 0;
        AfxMessageBox("登陆服务器失败,请检查用户名或密码!");
        return FALSE;
    }
    const long play = m_players[n].PlayChannel(channelDeviceId.c_str(), 1, 0);
    if (play == 200) {
        SetCaption(vehicleId, n);
        return TRUE;
    }
    m_bBusy[n] = 0;
    // Only 410 brings up a message; for other failures the caller has just the FALSE.
    if (play == 410) AfxMessageBox("没有权限播放该视频!");
    return FALSE;
}

void CGlobalEyeDlg::SetCaption(const std::string& vehicleId, int n) {
    const std::string plate = m_pHost ? m_pHost->LookupPlate(vehicleId) : std::string();
    // An unknown plate leaves the caption as it was, which is blank after a close.
    if (!plate.empty() && m_captions[n].GetSafeHwnd()) m_captions[n].SetWindowText(plate.c_str());
}

std::string CGlobalEyeDlg::GetCaption(int n) const {
    std::string text;
    if (m_captions[n].GetSafeHwnd()) m_captions[n].GetWindowText(text);
    return text;
}

void CGlobalEyeDlg::OnCloseButton(int n) {
    // A click on an idle window's button does nothing. A busy one is stopped but not logged out;
    // StopAll does that.
    if (n < 0 || n >= kPlayers || !m_bBusy[n]) return;
    m_players[n].StopPlay();
    m_bBusy[n] = 0;
    if (m_captions[n].GetSafeHwnd()) m_captions[n].SetWindowText("");
}

void CGlobalEyeDlg::OnClose1() { OnCloseButton(0); }
void CGlobalEyeDlg::OnClose2() { OnCloseButton(1); }
void CGlobalEyeDlg::OnClose3() { OnCloseButton(2); }
void CGlobalEyeDlg::OnClose4() { OnCloseButton(3); }

// Runs over all four players whatever their flags say, so idle ones are stopped and logged out
// too.
void CGlobalEyeDlg::StopAll() {
    for (int i = 0; i < kPlayers; ++i) {
        m_players[i].StopPlay();
        m_players[i].Logout();
        m_bBusy[i] = 0;
        if (m_captions[i].GetSafeHwnd()) m_captions[i].SetWindowText("");
    }
}
