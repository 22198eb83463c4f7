#pragma once
// The control's settings: section [TileMap] of "TileMap.ini" in the program folder.
// The outside services behind them (tile hosts, place search, the provider's page)
// are not part of the suite, so every address and key is a setting.
//   Host1..Host4      the default tile hosts, "name" (port 80) or "name:port"
//                                                                  default "localhost"
//   CacheFolder       the tile cache, private to the user          default <XDG cache>/OrvekSuite/tiles/
//   PlaceSearchUrl    default base URL of the place-search service default "" (none)
//   AccessKey         the place-search access key                  default ""
//   Attribution       the provider's attribution text (24 chars)   default below
//   ProviderUrl       the page the attribution opens               default ""
//   OffsetGridFile    the offset grids, relative to the program folder  default "offsetgrid.bin"
#include <string>
#include <string_view>
#include <vector>

class CTileMapSettings {
public:
    // Reads the file (missing keys take their defaults).
    static CTileMapSettings Load(std::string_view iniFile = {});
    static std::string DefaultIniFile();
    static std::string DefaultCacheFolder();
    // A host setting's name and port: "name:port" with a port of 1 to 65535, else
    // the whole text on port 80.
    static void SplitHost(std::string_view setting, std::string& name, int& port);

    std::vector<std::string> hosts;
    std::string cacheFolder;  // ends with '/'
    std::string placeSearchUrl;
    std::string accessKey;
    std::string attribution;
    std::string providerUrl;
    std::string offsetGridFile;  // full GBK path
};
