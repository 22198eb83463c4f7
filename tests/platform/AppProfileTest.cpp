/*
 * Writes integer, string and binary values through CAppProfile's static functions and reads them
 * back, with XDG_CONFIG_HOME pointed at a temporary folder so that the file lands there.
 * SetRegistryKey comes before the reads and writes because its two names form the folder and the
 * file name.
 */
#include "AppProfile.h"

#include "ScopedVariable.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(AppProfile, KeepsValuesInAFileUnderTheUsersConfigurationFolder) {
    TempFolder dir;
    const ScopedVariable config("XDG_CONFIG_HOME", dir.Path());
    CAppProfile::SetRegistryKey("Local AppWizard-Generated Applications", "Orvek");
    EXPECT_EQ(CAppProfile::FileName(), dir.Path() + "/OrvekSuite/Local AppWizard-Generated Applications/Orvek.ini");

    EXPECT_EQ(static_cast<int>(CAppProfile::GetProfileInt("Settings", "TVDispType", 1)), 1);
    ASSERT_TRUE(CAppProfile::WriteProfileInt("Settings", "TVDispType", 2));
    ASSERT_TRUE(CAppProfile::WriteProfileInt("Settings", "TVBackColor", -1));
    // These two bytes are not valid UTF-8, so the value has to come back byte for byte.
    ASSERT_TRUE(CAppProfile::WriteProfileString("Settings", "TVFileName", "\xD6\xD0.bmp"));
    unsigned char font[60];
    // The products pass 255 at i = 37 (259 is stored as 3), so the data holds a zero byte and high
    // values.
    for (int i = 0; i < 60; ++i) font[i] = static_cast<unsigned char>(i * 7);
    ASSERT_TRUE(CAppProfile::WriteProfileBinary("Settings", "TVLogoFont", font, sizeof font));

    EXPECT_EQ(static_cast<int>(CAppProfile::GetProfileInt("settings", "tvdisptype", 1)), 2);
    EXPECT_EQ(static_cast<int>(CAppProfile::GetProfileInt("Settings", "TVBackColor", 0)), -1);
    EXPECT_EQ(CAppProfile::GetProfileString("Settings", "TVFileName"), "\xD6\xD0.bmp");
    std::vector<BYTE> back;
    ASSERT_TRUE(CAppProfile::GetProfileBinary("Settings", "TVLogoFont", back));
    EXPECT_EQ(back, std::vector<BYTE>(font, font + 60));
    EXPECT_FALSE(CAppProfile::GetProfileBinary("Settings", "TVFileName", back));  // not hex
    EXPECT_FALSE(CAppProfile::GetProfileBinary("Settings", "Missing", back));

    // A key is one folder: separators in it stay inside the configuration folder.
    CAppProfile::SetRegistryKey("../../x", "App");
    // Each slash becomes an underscore and the dots stay, leaving one folder name.
    EXPECT_EQ(CAppProfile::FileName(), dir.Path() + "/OrvekSuite/.._.._x/App.ini");
}

}  // namespace
