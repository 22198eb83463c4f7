// Stand-in for the outside Global Eye player {AB70953C-CD32-4CE0-BEA8-07365E319C2B}:
// the five members the Global Eye page uses, with result codes a tester can set,
// and a window that shows which channel plays. The service itself is not reached.
//
// Results come from the environment variable ORVEK_GLOBALEYE_RESULTS, read at each
// call: entries "login=CODE", "login:USER=CODE", "play=CODE", "play:DEVICE=CODE"
// separated by ';' (the most specific wins). Without an entry a login answers 200
// when user and password are not empty (else 401) and a play answers 200.
#include "DC.h"
#include "GdiObjects.h"
#include "OleControl.h"

#include <cstdlib>
#include <string>
#include <strings.h>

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

class CGlobalEyePlayer : public COleControl {
public:
    CGlobalEyePlayer() {
        DispFunction(21, &CGlobalEyePlayer::SetPlayerOption);
        DispFunction(28, &CGlobalEyePlayer::StopPlay);
        DispFunction(47, &CGlobalEyePlayer::Login);
        DispFunction(48, &CGlobalEyePlayer::Logout);
        DispFunction(55, &CGlobalEyePlayer::PlayChannel);
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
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
        m_strChannel.clear();
        if (m_hWnd) Invalidate();
        return 0;
    }
    LONG Login(LPCTSTR host, LONG port, LPCTSTR user, LPCTSTR password) {
        (void)host;
        (void)port;
        const long code = Configured("login", user ? user : "");
        if (code >= 0) return code;
        return user && *user && password && *password ? 200 : 401;
    }
    LONG Logout() { return 0; }
    LONG PlayChannel(LPCTSTR channel, LONG a, LONG b) {
        (void)a;
        (void)b;
        const std::string id = channel ? channel : "";
        long code = Configured("play", id);
        if (code < 0) code = 200;
        if (code == 200) {
            m_strChannel = id;
            if (m_hWnd) Invalidate();
        }
        return code;
    }

    LONG m_option = 0;
    std::string m_strChannel;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) COleControl* OrvekCreateControl(const char* pszClassId) {
    if (pszClassId == nullptr || strcasecmp(pszClassId, kClassId) != 0) return nullptr;
    return new CGlobalEyePlayer;
}
