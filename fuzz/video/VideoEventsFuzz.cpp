// The video servers' event texts as the 3G video window reads them: device
// announcements (channels, names, address), the user's remaining time and the
// recording download's reply, which goes on to the download progress window's
// reading of its result and size. The elements are taken out of the text as the
// video control does it (the video servers' stand-in's reader: the control is a
// component the fuzzer does not load). No window is made and nothing is fetched: the
// download folder is left unset, so a reply that names an address ends the run.
// Run with QT_QPA_PLATFORM=offscreen.
#include "3GVideoDlg.h"
#include "OrvekApp.h"
#include "Paths.h"
#include "VideoDeviceMap.h"
#include "VideoDeviceMap2.h"
#include "VideoDownloadDlg.h"
#include "VideoDownloadProgressDlg.h"
#include "VideoHost.h"
#include "VideoWire.h"
#include "WinApp.h"

#include "core/FuzzTemp.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

class CFuzzVideoHost : public CVideoHost {
public:
    std::string LookupPlate(const std::string& vehicleId) override { return "沪" + vehicleId.substr(0, 8); }
    void OnVideoDownloadStatus(const std::string& result, const std::string& url, const std::string& size) override {
        if (progress) progress->OnDownloadStatus(result, url, size);
    }
    void ClearDownloadRunning() override {}
    BOOL GetGlobalEyeAccount(const std::string&, std::string&, std::string&) override { return FALSE; }
    CVideoDownloadProgressDlg* progress = nullptr;
};

class CFuzzVideoDlg : public C3GVideoDlg {
public:
    CFuzzVideoDlg() : C3GVideoDlg(nullptr) {}

private:
    std::string Xml(const std::string& xml, const char* element) override { return videowire::XmlValue(xml, element); }
};

CFuzzVideoHost* g_host = nullptr;
C3GVideoDlg* g_video = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static COrvekApp app;
    app.m_strUserName = "dispatcher";
    char arg0[] = "fuzz_video_events";
    char* argv[] = {arg0, nullptr};
    AfxWinInit(1, argv);
    // Nobody answers a box while fuzzing.
    AfxSetMessageBoxHook([](const std::string&, const std::string&, UINT) { return IDOK; });
    // The window's folders ("D:\3G视频监控\...") go to a folder of the run's own.
    static FuzzTemp drives;
    paths::SetDriveFolder('C', drives.Path("c"));
    paths::SetDriveFolder('D', drives.Path("d"));
    g_strVideoDownloadFolder.clear();
    g_host = new CFuzzVideoHost;
    g_video = new CFuzzVideoDlg;
    g_video->SetHost(g_host);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 16384) return 0;
    // The first byte: which server's link, and the quota rule of the server type.
    COrvekApp::GetApp()->m_strVideoServerType = (data[0] & 2) ? "1" : "0";
    const std::string xml(reinterpret_cast<const char*>(data) + 1, size - 1);
    CVideoDownloadProgressDlg progress(g_video, g_host);
    g_host->progress = &progress;
    if (data[0] & 1) g_video->OnServer2Event(xml.c_str());
    else g_video->OnServer1Event(xml.c_str());
    g_host->progress = nullptr;
    g_video->Reset();
    // Each input starts from no known device.
    GetVideoDeviceMap()->RemoveAll();
    GetVideoDeviceMap2()->RemoveAll();
    PumpWaitingMessages();
    return 0;
}
