// The XML files of installed versions and of server lists that Orvek and Quillon
// read: the input as "version_config.xml" (Orvek's version, its installed
// versions, Quillon's record read and written back), as the update list Orvek
// compares with it, and as the geographic data's time-stamp list.
#include "GeoDataUpdater.h"
#include "OrvekApp.h"
#include "UpdateRun.h"

#include "core/FuzzTemp.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <map>
#include <string>

namespace {

const char kRecord[] =
    "<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<xmlRoot><Product><File><FileName>Orvek.zip</FileName>"
    "<FileVersion>6.1</FileVersion></File></Product></xmlRoot>";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static FuzzTemp temp;
    static const std::string folder = [] {
        std::string f = temp.Path("");
        while (f.size() > 1 && f.back() == '/') f.pop_back();
        return f;
    }();
    const std::string text(reinterpret_cast<const char*>(data), size);

    // The input as the record.
    temp.Write("version_config.xml", data, size);
    COrvekApp app;
    app.m_strAppPath = folder;
    app.m_strExeName = "Orvek.exe";
    app.GetVersion();
    std::map<std::string, std::string> versions;
    app.LoadInstalledVersions(versions);
    {
        CUpdateRun run(nullptr, folder);
        if (run.ReadVersionRecord()) {
            run.RecordVersion("a.dll", "1.2");
            run.SaveVersionRecord();
        }
    }

    // The input as the update list, against a sound record.
    temp.Write("version_config.xml", reinterpret_cast<const std::uint8_t*>(kRecord), sizeof kRecord - 1);
    app.SetUpdateListFetcher([&](const std::string&) { return text; });
    app.m_strUpdateURL = "http://127.0.0.1:1/list.xml";
    app.CheckNewVersion();

    // The input as the time-stamp list; the archive it names is never fetched.
    CGeoDataUpdater geo;
    geo.m_strAppPath = folder;
    geo.m_strUserName = "user";
    geo.m_strGisInfoUrl = "http://127.0.0.1:1/gis?user=";
    geo.m_fnDownload = [&](const std::string& url, const std::string& path) -> BOOL {
        if (url != geo.m_strGisInfoUrl + geo.m_strUserName) return FALSE;
        std::ofstream(path, std::ios::binary | std::ios::trunc).write(text.data(), static_cast<std::streamsize>(text.size()));
        return TRUE;
    };
    geo.m_fnMessage = [](const std::string&) {};
    geo.GetGisInfoLastTime();
    return 0;
}
