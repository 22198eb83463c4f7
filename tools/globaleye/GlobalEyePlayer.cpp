// Stand-in for the outside Global Eye player {AB70953C-CD32-4CE0-BEA8-07365E319C2B}:
// the five members the Global Eye page uses, with result codes a tester can set.
// A channel that plays asks the server of the login (the video-server stand-in,
// protocol tools/videosim/VideoWire.h) for the camera's stream with the account,
// and decodes it into the window through the video control stand-in's playing
// module beside it (NetVideoPlay.h); without a server, or until the first picture,
// the window names the channel. The socket runs on the user-interface thread.
//
// Results come from the environment variable ORVEK_GLOBALEYE_RESULTS, read at each
// call: entries "login=CODE", "login:USER=CODE", "play=CODE", "play:DEVICE=CODE"
// separated by ';' (the most specific wins). Without an entry a login answers 200
// when user and password are not empty (else 401) and a play answers 200.
#include "DC.h"
#include "GdiObjects.h"
#include "NetVideoPlay.h"
#include "OleControl.h"
#include "VideoWire.h"
#include "WireSocket.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <strings.h>
#include <vector>

namespace {

constexpr const char* kClassId = "{AB70953C-CD32-4CE0-BEA8-07365E319C2B}";

// The code configured for "what" or "what:key", -1 when none.
long Configured(const std::string& what, const std::string& key) {
    const char* env = std::getenv("ORVEK_GLOBALEYE_RESULTS");
    if (env == nullptr) return -1;
    const std::string all = env;
    long general = -1, specific = -1;
    std::size_t from = 0;
    while (from <= all.size()) {
        std::size_t end = all.find(';', from);
        if (end == std::string::npos) end = all.size();
        const std::string entry = all.substr(from, end - from);
        const std::size_t eq = entry.find('=');
        if (eq != std::string::npos) {
            const std::string name = entry.substr(0, eq);
            const long code = std::atol(entry.c_str() + eq + 1);
            if (name == what) general = code;
            else if (name == what + ":" + key) specific = code;
        }
        from = end + 1;
    }
    return specific >= 0 ? specific : general;
}

const NetVideoPlayTable* Play() { return LoadNetVideoPlay(reinterpret_cast<const void*>(&Play), "Global Eye player"); }

class CGlobalEyePlayer;
using CStreamSocket = CWireSocketOf<CGlobalEyePlayer>;

class CGlobalEyePlayer : public COleControl {
public:
    CGlobalEyePlayer() {
        DispFunction(21, &CGlobalEyePlayer::SetPlayerOption);
        DispFunction(28, &CGlobalEyePlayer::StopPlay);
        DispFunction(47, &CGlobalEyePlayer::Login);
        DispFunction(48, &CGlobalEyePlayer::Logout);
        DispFunction(55, &CGlobalEyePlayer::PlayChannel);
    }
    ~CGlobalEyePlayer() override { Drop(); }

    void SocketConnected(CStreamSocket* s, int error) {
        if (s != m_socket.get()) return;
        if (error != 0) return Lost();
        Send(videowire::Pack('G', m_strUser + "\n" + m_strPassword + "\n" + m_strChannel));
    }
    void SocketReadable(CStreamSocket* s) {
        if (s != m_socket.get()) return;
        s->ReceiveAll(m_buffer);
        char kind = 0;
        std::string payload;
        int r;
        while (m_socket && (r = videowire::Unpack(m_buffer, kind, payload)) == 1) {
            if (kind == 'V' && m_decoder) {
                Play()->inputData(reinterpret_cast<const unsigned char*>(payload.data()), static_cast<int>(payload.size()),
                                  m_decoder);
            } else if (kind == 'E') {
                CLog::LogFormat(1, "Global Eye player: the server refused %s: %s", m_strChannel.c_str(), payload.c_str());
                return Lost();
            }
        }
        if (m_socket && r < 0) Lost();
    }
    void SocketClosed(CStreamSocket* s) {
        if (s == m_socket.get()) Lost();
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_DESTROY) Drop();
        if (message != WM_PAINT) return COleControl::WindowProc(message, wParam, lParam);
        CPaintDC dc(this);
        CRect rc;
        GetClientRect(&rc);
        dc.FillSolidRect(&rc, m_strChannel.empty() ? RGB(40, 44, 52) : RGB(16, 64, 96));
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(RGB(220, 230, 240));
        const std::string text = m_strChannel.empty() ? std::string("全球眼") : "全球眼 " + m_strChannel;
        dc.DrawText(text.c_str(), -1, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        return 0;
    }

private:
    LONG SetPlayerOption(LONG option) {
        m_option = option;
        return 0;
    }
    LONG StopPlay() {
        Drop();
        m_strChannel.clear();
        if (m_hWnd) Invalidate();
        return 0;
    }
    LONG Login(LPCTSTR host, LONG port, LPCTSTR user, LPCTSTR password) {
        m_strHost = host ? host : "";
        m_nPort = port;
        m_strUser = user ? user : "";
        m_strPassword = password ? password : "";
        const long code = Configured("login", m_strUser);
        if (code >= 0) return code;
        return !m_strUser.empty() && !m_strPassword.empty() ? 200 : 401;
    }
    LONG Logout() {
        m_strUser.clear();
        m_strPassword.clear();
        return 0;
    }
    LONG PlayChannel(LPCTSTR channel, LONG a, LONG b) {
        (void)a;
        (void)b;
        const std::string id = channel ? channel : "";
        long code = Configured("play", id);
        if (code < 0) code = 200;
        if (code == 200) {
            Drop();
            m_strChannel = id;
            Open();
            if (m_hWnd) Invalidate();
        }
        return code;
    }

    // The stream of m_strChannel from the login's server, when it names one.
    void Open() {
        if (m_strHost.empty() || m_nPort <= 0 || m_nPort > 65535 || !m_hWnd) return;
        m_socket = std::make_unique<CStreamSocket>(this);
        if (!m_socket->Create()) return Drop();
        if (const NetVideoPlayTable* play = Play()) {
            std::int32_t error = 0;
            m_decoder = play->openDecoder(m_hWnd, &error);
        }
        if (m_socket->Connect(m_strHost.c_str(), static_cast<UINT>(m_nPort))) SocketConnected(m_socket.get(), 0);
        else if (CEventSocket::GetLastError() != WSAEWOULDBLOCK) Lost();
    }
    void Send(const std::string& bytes) {
        m_outgoing += bytes;
        while (m_socket && !m_outgoing.empty()) {
            const int n = m_socket->Send(m_outgoing.data(), static_cast<int>(m_outgoing.size()));
            if (n <= 0) return;
            m_outgoing.erase(0, static_cast<std::size_t>(n));
        }
    }
    // The stream ended: the picture goes, the channel's name shows again.
    void Lost() {
        Drop();
        if (m_hWnd) Invalidate();
    }
    // Ends the stream. A socket inside one of its own notifications is kept until
    // the next stream or the control's end.
    void Drop() {
        if (m_socket) {
            m_socket->Close();
            m_retired.push_back(std::move(m_socket));
        }
        if (m_retired.size() > 1) m_retired.erase(m_retired.begin(), m_retired.end() - 1);
        if (m_decoder) Play()->closeDecoder(m_decoder);
        m_decoder = nullptr;
        m_buffer.clear();
        m_outgoing.clear();
    }

    LONG m_option = 0;
    std::string m_strChannel;
    std::string m_strHost, m_strUser, m_strPassword;
    long m_nPort = 0;
    std::unique_ptr<CStreamSocket> m_socket;
    std::vector<std::unique_ptr<CStreamSocket>> m_retired;
    std::string m_buffer, m_outgoing;
    void* m_decoder = nullptr;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) COleControl* OrvekCreateControl(const char* pszClassId) {
    if (pszClassId == nullptr || strcasecmp(pszClassId, kClassId) != 0) return nullptr;
    return new CGlobalEyePlayer;
}
