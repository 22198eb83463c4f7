#pragma once
// What the video tests share: a host with a plate map, the video-server stand-in
// with a few devices, the user interface, and what a window shows.
#include "DC.h"
#include "VideoHost.h"
#include "Wnd.h"
#include "VideoSim.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CFakeVideoHost : public CVideoHost {
public:
    std::string LookupPlate(const std::string& id) override {
        auto it = plates.find(id);
        return it == plates.end() ? std::string() : it->second;
    }
    void OnVideoDownloadStatus(const std::string& rst, const std::string& url, const std::string& size) override {
        statuses.push_back({rst, url, size});
    }
    void ClearDownloadRunning() override { ++cleared; }
    BOOL GetGlobalEyeAccount(const std::string& id, std::string& user, std::string& password) override {
        auto it = accounts.find(id);
        if (it == accounts.end()) return FALSE;
        user = it->second.first;
        password = it->second.second;
        return TRUE;
    }

    std::map<std::string, std::string> plates;
    std::map<std::string, std::pair<std::string, std::string>> accounts;
    std::vector<std::vector<std::string>> statuses;
    int cleared = 0;
};

// The stand-in with its clips; devices are added by the test.
inline std::unique_ptr<CVideoSim> MakeVideoSim() {
    auto sim = std::make_unique<CVideoSim>();
    std::vector<std::string> clips;
    for (int i = 1; i <= 6; ++i) clips.push_back(std::string(VIDEOSIM_DIR) + "/clip" + std::to_string(i) + ".h264");
    if (!sim->LoadClips(clips)) return nullptr;
    sim->SetRecording(std::string(VIDEOSIM_DIR) + "/record.mp4");
    return sim;
}

inline SimVideoDevice SimDevice(const std::string& vid, int channels, bool online = true) {
    SimVideoDevice d;
    d.vid = vid;
    for (int i = 1; i <= channels; ++i) d.channels.push_back("镜头" + std::to_string(i));
    d.online = online;
    return d;
}

// Every seventh pixel of a window's client area.
inline std::vector<COLORREF> Pixels(CWnd* wnd) {
    std::vector<COLORREF> out;
    if (wnd == nullptr || !wnd->GetSafeHwnd()) return out;
    CRect rc;
    wnd->GetClientRect(&rc);
    CClientDC dc(wnd);
    for (int y = 2; y < rc.Height(); y += 7)
        for (int x = 2; x < rc.Width(); x += 7) out.push_back(dc.GetPixel(x, y));
    return out;
}

// A picture, not the control's empty background.
inline bool ShowsPicture(CWnd* wnd) {
    const std::vector<COLORREF> p = Pixels(wnd);
    if (p.empty()) return false;
    const auto distinct = std::count_if(p.begin(), p.end(), [&](COLORREF c) { return c != p.front(); });
    return distinct > static_cast<long>(p.size() / 10);
}
