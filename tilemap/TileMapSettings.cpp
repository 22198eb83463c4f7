/*
 * Load builds one settings object from the ini file it is given, or from the default one in the
 * program folder, with a fallback for each missing key. The cache folder always ends up non-empty
 * and closed by a slash, and the grid file is placed under the program folder unless its path is
 * already absolute. Load keeps the hosts as raw text; SplitHost takes one such text apart on its
 * own.
 */
#include "TileMapSettings.h"

#include "Paths.h"
#include "ProfileFile.h"

#include <cstdlib>

std::string CTileMapSettings::DefaultIniFile() { return paths::Join(paths::ProgramFolder(), "TileMap.ini"); }

std::string CTileMapSettings::DefaultCacheFolder() {
    // The user's own cache folder: tiles feed the GIF decoder and exports are
    // written there, so no other user may plant or swap files in it.
    std::string base;
    // A relative XDG_CACHE_HOME is passed over, as the XDG rules ask, and HOME is tried next.
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg == '/')
        base = paths::FromFsPath(xdg);
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = paths::FromFsPath(home) + "/.cache";
    else
        base = paths::DataFolder() + "/cache";
    return base + "/OrvekSuite/tiles/";
}

void CTileMapSettings::SplitHost(std::string_view setting, std::string& name, int& port) {
    name = std::string(setting);
    port = 80;
    const std::size_t colon = setting.rfind(':');
    if (colon == std::string_view::npos || colon == 0) return;
    const std::string_view digits = setting.substr(colon + 1);
    // Five digits at most keep atoi within int. "tiles:8080" gives "tiles" and 8080; "tiles:99999"
    // passes here, fails the range test below and stays whole on port 80.
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string_view::npos) return;
    const int value = std::atoi(std::string(digits).c_str());
    if (value < 1 || value > 65535) return;
    name = std::string(setting.substr(0, colon));
    port = value;
}

CTileMapSettings CTileMapSettings::Load(std::string_view iniFile) {
    const std::string file = iniFile.empty() ? DefaultIniFile() : std::string(iniFile);
    auto get = [&](const char* key, std::string_view def) {
        return GetPrivateProfileStdString("TileMap", key, def, file, 1024);
    };
    CTileMapSettings s;
    for (int i = 1; i <= 4; ++i) s.hosts.push_back(get(("Host" + std::to_string(i)).c_str(), "localhost"));
    s.cacheFolder = get("CacheFolder", "");
    if (s.cacheFolder.empty()) s.cacheFolder = DefaultCacheFolder();
    // back() needs a non-empty string, which the fallback above provides.
    if (s.cacheFolder.back() != '/') s.cacheFolder += '/';
    s.placeSearchUrl = get("PlaceSearchUrl", "");
    s.accessKey = get("AccessKey", "");
    // Two provider names, each after the copyright sign of the ANSI code page.
    s.attribution = get("Attribution", "\xA9 Orvek \xA9 OrvekMap Tiles");
    s.providerUrl = get("ProviderUrl", "");
    const std::string grid = get("OffsetGridFile", "offsetgrid.bin");
    s.offsetGridFile = (!grid.empty() && grid[0] == '/') ? grid : paths::Join(paths::ProgramFolder(), grid);
    return s;
}
