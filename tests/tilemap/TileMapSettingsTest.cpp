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
    EXPECT_EQ(s.hosts[0], "localhost");
    EXPECT_EQ(s.hosts[1], "tiles.example");
    EXPECT_EQ(s.cacheFolder, "/var/cache/x/");
    EXPECT_EQ(s.placeSearchUrl, "http://s:81");
    EXPECT_EQ(s.accessKey, "00ff");
    EXPECT_EQ(s.offsetGridFile, "/data/grid.bin");
}
