/*
 * Checks how tile map settings come out of an INI file and how a host setting splits into name and
 * port. The first test loads a missing file for the defaults, then a written one whose keys
 * override them. The second runs a table through SplitHost, where a suffix that is no valid port
 * stays part of the name.
 */
#include "TempFolder.h"
#include "TileMapSettings.h"

#include <gtest/gtest.h>

TEST(TileMapSettings, DefaultsAndOverrides) {
    TempFolder tmp;
    const CTileMapSettings d = CTileMapSettings::Load(tmp.File("missing.ini"));
    ASSERT_EQ(d.hosts.size(), 4u);
    EXPECT_EQ(d.hosts[0], "localhost");
    EXPECT_EQ(d.cacheFolder, CTileMapSettings::DefaultCacheFolder());
    EXPECT_EQ(d.cacheFolder.back(), '/');
    EXPECT_NE(d.cacheFolder.find("/OrvekSuite/tiles/"), std::string::npos);
    EXPECT_EQ(d.placeSearchUrl, "");
    EXPECT_EQ(d.accessKey, "");
    EXPECT_EQ(d.attribution.size(), 24u);
    EXPECT_EQ(d.offsetGridFile.substr(d.offsetGridFile.size() - 15), "/offsetgrid.bin");

    tmp.Write("TileMap.ini",
              "[TileMap]\r\nHost2=tiles.example\r\nCacheFolder=/var/cache/x\r\nPlaceSearchUrl=http://s:81\r\n"
              "AccessKey=00ff\r\nOffsetGridFile=/data/grid.bin\r\n");
    const CTileMapSettings s = CTileMapSettings::Load(tmp.File("TileMap.ini"));
    // Host2 fills index 1, so index 0 keeps its default when the file names no other host.
    EXPECT_EQ(s.hosts[0], "localhost");
    EXPECT_EQ(s.hosts[1], "tiles.example");
    // The file gives the folder without a final slash; loading adds it, as the default folder also
    // ends in one.
    EXPECT_EQ(s.cacheFolder, "/var/cache/x/");
    EXPECT_EQ(s.placeSearchUrl, "http://s:81");
    EXPECT_EQ(s.accessKey, "00ff");
    EXPECT_EQ(s.offsetGridFile, "/data/grid.bin");
}

TEST(TileMapSettings, HostSettingsCarryAPortAfterTheirLastColon) {
    struct {
        const char* setting;
        const char* name;
        int port;
    } cases[] = {
        {"tiles.example", "tiles.example", 80},
        {"127.0.0.1:8081", "127.0.0.1", 8081},
        {"tiles.example:65535", "tiles.example", 65535},
        {"tiles.example:", "tiles.example:", 80},          // no digits: a name as written
        {"tiles.example:http", "tiles.example:http", 80},
        {"tiles.example:0", "tiles.example:0", 80},        // out of range
        {"tiles.example:65536", "tiles.example:65536", 80},
        {"tiles.example:-1", "tiles.example:-1", 80},
        {":8081", ":8081", 80},                            // a port without a name
    };
    for (const auto& c : cases) {
        std::string name;
        // No row expects 0, so a port of 80 shows that SplitHost wrote the default itself.
        int port = 0;
        CTileMapSettings::SplitHost(c.setting, name, port);
        EXPECT_EQ(name, c.name) << c.setting;
        EXPECT_EQ(port, c.port) << c.setting;
    }
}
