// Links the platform's pages navigate to, read as the page commands read them: the
// page's address is the platform's, the link any text, so every command's values go
// through their checks. The first line of the input is the link; a second line, when
// given, is the page's address instead of the platform's.
#include "PageCommandFilter.h"
#include "PageCommandHost.h"
#include "PageLink.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace {

constexpr const char* kPlatform = "http://127.0.0.1:8080/platform/index.jsp";

// Answers as the frame does with one known vehicle and an open link; every command
// is taken and dropped.
class CFuzzPageHost : public CPageCommandHost {
public:
    BOOL IsLinkOpen() override { return TRUE; }
    std::string VehicleIdToPlate(const std::string& id) override { return id == "10000001" ? "F1" : ""; }
    std::string PlateToVehicleId(const std::string& plate) override { return plate == "F1" ? "10000001" : ""; }
    std::string GetManagerUrl() override { return kPlatform; }
    std::string GetNewsUrl() override { return "http://127.0.0.1:8080/platform/news.jsp?CMD=infodataIndex&"; }
    void OpenVehicleView(const std::string&) override {}
    void PlaybackVehicle(const std::string&, const std::string&, const std::string&) override {}
    void ShowTrackReport(const std::string&, const std::string&, const std::string&, const std::string&) override {}
    void OpenMultiCarView(const std::string&, const std::string&, const std::string&) override {}
    void ReopenLineTrackView(const std::string&) override {}
    void OpenMapManagerView(const std::string&, const std::string&) override {}
    void SetReloadRequest() override {}
    int ShowMessage(const std::string&, const std::string&, UINT) override { return 1; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t nl = input.find('\n');
    const std::string url(input.substr(0, nl));
    const std::string page = nl == std::string_view::npos ? kPlatform : std::string(input.substr(nl + 1));
    CFuzzPageHost host;
    for (auto kind : {CPageCommandFilter::Page::News, CPageCommandFilter::Page::Business}) {
        CPageCommandFilter filter(kind);
        filter.OnBeforeNavigate(&host, page, url);
    }
    std::string scheme, name;
    int port = 0;
    pagelink::GetOrigin(url, scheme, name, port);
    const std::string decoded = pagelink::PercentDecode(url);
    // Encoding and decoding give the bytes back.
    if (pagelink::PercentDecode(pagelink::PercentEncode(decoded)) != decoded) __builtin_trap();
    pagelink::NewsPostAddress(url);
    return 0;
}
