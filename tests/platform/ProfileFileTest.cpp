/*
 * Checks reading, listing, writing and deleting in INI-style profile files, starting from one text
 * full of edge cases: repeated section names, broken headers, quotes and GBK bytes. The fixture
 * class writes that text to a fresh temporary folder before each test, so a write in one test
 * cannot reach another. Reads go through calls that fill a caller's buffer, calls that return a
 * string, and a snapshot object. Several write tests edit a copy of the same text and compare it
 * with the file byte by byte, so changing a line of the text also changes what they expect.
 */
#include "ProfileFile.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// 乚 is 0x81 0x5D: its trail byte is ']'.
const char kFixture[] =
    "; settings of the test\r\n"
    "[Server]\r\n"
    "  Name =  \xC9\xCF\xBA\xA3 \xD6\xF7\xD5\xBE  \r\n"
    "Port=8080\r\n"
    "Quoted=\"  padded  \"\r\n"
    "Single='x'\r\n"
    "Half=\"open\r\n"
    "Empty=\r\n"
    "Eq=v=w\r\n"
    "Negative=-3\r\n"
    "Digits=12abc\r\n"
    "\r\n"
    "[server]\r\n"
    "Name=second section of the same name\r\n"
    "Only=in second\r\n"
    "[Other]\r\n"
    "a line without an equals sign\r\n"
    "=no key\r\n"
    "[Broken\r\n"
    "Key=after broken header\r\n"
    "[\x81\x5D]\r\n"
    "K=trail\r\n";

class ProfileFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir.Write("config.dat", kFixture);
        m_file = m_dir.File("config.dat");
    }
    // The returned string ends at the first null byte, so this suits single values but not the
    // null-separated name lists. A size above 1024 would promise more room than the buffer has.
    std::string Read(const char* section, const char* key, const char* def = "", DWORD size = 256) {
        char buffer[1024];
        GetPrivateProfileString(section, key, def, buffer, size, m_file.c_str());
        return buffer;
    }
    TempFolder m_dir;
    std::string m_file;
};

TEST_F(ProfileFileTest, ReadsValuesWithTheOriginalRules) {
    struct Case {
        const char* section;
        const char* key;
        const char* def;
        std::string expected;
    } cases[] = {
        {"Server", "Name", "", "\xC9\xCF\xBA\xA3 \xD6\xF7\xD5\xBE"},  // trimmed, inner blank kept
        {"SERVER", "name", "", "\xC9\xCF\xBA\xA3 \xD6\xF7\xD5\xBE"},  // any case
        {"Server", "Port", "", "8080"},
        {"Server", "Quoted", "", "  padded  "},  // one pair of quotes goes, the blanks inside stay
        {"Server", "Single", "", "x"},
        {"Server", "Half", "", "\"open"},
        {"Server", "Empty", "dflt", ""},  // present but empty: not the default
        {"Server", "Eq", "", "v=w"},
        {"Server", "Only", "dflt", "dflt"},  // the first section of a name is the one read
        {"Server", "Missing", "dflt  ", "dflt"},  // default loses trailing blanks
        {"Server", "Missing", nullptr, ""},
        {"Nowhere", "Name", "d", "d"},
        {"Other", "a line without an equals sign", "d", "d"},  // malformed lines are skipped
        {"Broken", "Key", "d", "d"},
        {"Other", "Key", "d", "after broken header"},  // a broken header does not open a section
        {"\x81\x5D", "K", "", "trail"},  // a ']' trail byte does not close the header
    };
    // A snapshot of the file answers each read the same way.
    const CProfileSnapshot snapshot(m_file);
    // Both ways of reading must agree on each row. The null default goes to the buffer call as it
    // is, where it must read as empty; the snapshot gets an empty string in its place.
    for (const Case& c : cases) {
        EXPECT_EQ(Read(c.section, c.key, c.def), c.expected) << c.section << "/" << c.key;
        EXPECT_EQ(snapshot.Get(c.section, c.key, c.def ? c.def : ""), c.expected) << c.section << "/" << c.key;
    }
}

TEST_F(ProfileFileTest, ASnapshotAnswersFromTheFileAsItWasRead) {
    const CProfileSnapshot snapshot(m_file);
    // The write has to come after the snapshot is taken: the old snapshot must still say 8080
    // while a new one sees 9090.
    ASSERT_TRUE(WritePrivateProfileStdString("Server", "Port", "9090", m_file));
    EXPECT_EQ(snapshot.Get("Server", "Port", ""), "8080");
    EXPECT_EQ(CProfileSnapshot(m_file).Get("Server", "Port", ""), "9090");
    // Size 6 counts the terminator, leaving 5 bytes: two characters of two bytes each and the
    // blank.
    EXPECT_EQ(snapshot.Get("Server", "Name", "", 6), "\xC9\xCF\xBA\xA3 ");  // cut on a character boundary
    EXPECT_EQ(snapshot.Get("Server", "Port", "", 0), "");
    EXPECT_EQ(CProfileSnapshot(m_dir.File("missing.dat")).Get("Server", "Port", "7 "), "7");
}

TEST_F(ProfileFileTest, BoundedReadsCutOnACharacterBoundary) {
    // The result is the number of bytes copied without the terminator, so it is 2 here although 3
    // would fit.
    char buffer[16];
    // "上海 主站" is 9 bytes; a buffer of 4 holds 3 bytes: one character and no half.
    EXPECT_EQ(GetPrivateProfileString("Server", "Name", "", buffer, 4, m_file.c_str()), 2u);
    EXPECT_STREQ(buffer, "\xC9\xCF");
    EXPECT_EQ(GetPrivateProfileString("Server", "Port", "", buffer, 3, m_file.c_str()), 2u);
    EXPECT_STREQ(buffer, "80");
    EXPECT_EQ(GetPrivateProfileStdString("Server", "Name", "", m_file, 6), "\xC9\xCF\xBA\xA3 ");
    std::string longValue(400, 'v');
    ASSERT_TRUE(WritePrivateProfileStdString("Server", "Long", longValue, m_file));
    // The call without a size cuts the 400 bytes to 255, the last byte being kept for the
    // terminator.
    EXPECT_EQ(GetPrivateProfileStdString("Server", "Long", "", m_file), std::string(255, 'v'));  // 256-byte buffer
}

TEST_F(ProfileFileTest, ReadsNumbers) {
    EXPECT_EQ(GetPrivateProfileInt("Server", "Port", 5, m_file.c_str()), 8080u);
    // The number comes back unsigned, so the cast is needed to compare it with -3.
    EXPECT_EQ(static_cast<int>(GetPrivateProfileInt("Server", "Negative", 5, m_file.c_str())), -3);
    EXPECT_EQ(GetPrivateProfileInt("Server", "Digits", 5, m_file.c_str()), 12u);
    // An empty value gives the default, as a missing key does, but text that does not start with a
    // number gives 0, as Name shows below.
    EXPECT_EQ(GetPrivateProfileInt("Server", "Empty", 5, m_file.c_str()), 5u);
    EXPECT_EQ(GetPrivateProfileInt("Server", "Missing", 7, m_file.c_str()), 7u);
    EXPECT_EQ(GetPrivateProfileInt("Server", "Name", 7, m_file.c_str()), 0u);
}

TEST_F(ProfileFileTest, ListsSectionsAndKeys) {
    // Names are listed in file order with their own spelling, and a repeated section is listed
    // again. Keys, in contrast, come from the first matching section alone, so Only is absent
    // below.
    EXPECT_EQ(GetPrivateProfileSectionNames(m_file),
              (std::vector<std::string>{"Server", "server", "Other", "\x81\x5D"}));
    EXPECT_EQ(GetPrivateProfileKeys("SERVER", m_file),
              (std::vector<std::string>{"Name", "Port", "Quoted", "Single", "Half", "Empty", "Eq", "Negative", "Digits"}));
    EXPECT_TRUE(GetPrivateProfileKeys("Nowhere", m_file).empty());

    char buffer[64];
    DWORD n = GetPrivateProfileString(nullptr, nullptr, nullptr, buffer, sizeof buffer, m_file.c_str());
    // Each name counts with its null: 7 + 7 + 6 + 3 = 23. One more null closes the list, which is
    // why 24 bytes are compared.
    EXPECT_EQ(n, 23u);
    EXPECT_EQ(std::string(buffer, n + 1), std::string("Server\0server\0Other\0\x81\x5D\0", 24));
    n = GetPrivateProfileString(nullptr, nullptr, nullptr, buffer, 10, m_file.c_str());  // does not fit
    // A list that is cut still ends in two nulls, so the result is the size less 2: seven bytes
    // for the first name and its null, then one letter of the second.
    EXPECT_EQ(n, 8u);
    EXPECT_EQ(std::string(buffer, 10), std::string("Server\0s\0\0", 10));
    // Whole names up to the last byte but one: the next name finds no room at all
    // (found by fuzzing: it was copied with a length below zero).
    n = GetPrivateProfileString(nullptr, nullptr, nullptr, buffer, 15, m_file.c_str());
    EXPECT_EQ(n, 13u);
    EXPECT_EQ(std::string(buffer, 15), std::string("Server\0server\0\0", 15));
}

TEST_F(ProfileFileTest, WritesChangeOneKeyInPlaceAndKeepEverythingElse) {
    // Section and key are found in any case, and the line keeps the spelling it had in the file:
    // Port, not PORT.
    ASSERT_TRUE(WritePrivateProfileString("server", "PORT", "9090", m_file.c_str()));
    std::string expected = kFixture;
    expected.replace(expected.find("Port=8080"), 9, "Port=9090");
    EXPECT_EQ(m_dir.Read("config.dat"), expected);
}

TEST_F(ProfileFileTest, NewKeysAndSectionsGoAtTheEndOfTheirPlace) {
    ASSERT_TRUE(WritePrivateProfileString("Server", "Added", "1", m_file.c_str()));
    ASSERT_TRUE(WritePrivateProfileString("New", "Key", "\xD6\xD0", m_file.c_str()));
    std::string expected = kFixture;
    // Before the blank line that ends [Server].
    expected.insert(expected.find("\r\n\r\n[server]") + 2, "Added=1\r\n");
    expected += "[New]\r\nKey=\xD6\xD0\r\n";
    EXPECT_EQ(m_dir.Read("config.dat"), expected);
    EXPECT_EQ(GetPrivateProfileStdString("new", "key", "", m_file), "\xD6\xD0");
}

TEST_F(ProfileFileTest, DeletesKeysAndSections) {
    ASSERT_TRUE(DeletePrivateProfileKey("Server", "Port", m_file));
    // A null key removes the whole section, header included.
    ASSERT_TRUE(WritePrivateProfileString("Other", nullptr, nullptr, m_file.c_str()));
    // Deleting a key that is not there counts as success and changes nothing.
    ASSERT_TRUE(DeletePrivateProfileKey("Server", "NotThere", m_file));
    std::string expected = kFixture;
    expected.erase(expected.find("Port=8080\r\n"), 11);
    std::size_t other = expected.find("[Other]");
    expected.erase(other, expected.find("[\x81\x5D]") - other);  // "[Broken" opens nothing
    EXPECT_EQ(m_dir.Read("config.dat"), expected);
    EXPECT_EQ(GetPrivateProfileStdString("Server", "Port", "gone", m_file), "gone");
}

TEST_F(ProfileFileTest, ReadOnlyFileRefusesWritesEvenForRoot) {
    // Permission bits alone do not stop root from writing, so the refusal must also hold when the
    // tests run as root. The same write succeeds once the mark is taken off.
    ASSERT_TRUE(SetFileReadOnly(m_file, true));
    EXPECT_TRUE(IsFileReadOnly(m_file));
    EXPECT_FALSE(WritePrivateProfileString("Server", "Port", "1", m_file.c_str()));
    EXPECT_FALSE(DeletePrivateProfileSection("Server", m_file));
    EXPECT_EQ(m_dir.Read("config.dat"), kFixture);
    ASSERT_TRUE(SetFileReadOnly(m_file, false));
    EXPECT_TRUE(WritePrivateProfileString("Server", "Port", "1", m_file.c_str()));
}

TEST_F(ProfileFileTest, KeepsTheFilesLineEndsAndPermissions) {
    m_dir.Write("lf.ini", "[A]\nx=1\n");
    std::filesystem::permissions(m_dir.File("lf.ini"), std::filesystem::perms(0640));
    ASSERT_TRUE(WritePrivateProfileStdString("A", "y", "2", m_dir.File("lf.ini")));
    // The added line takes the bare line feed the file already uses; a file newly created by a
    // write gets CR LF instead.
    EXPECT_EQ(m_dir.Read("lf.ini"), "[A]\nx=1\ny=2\n");
    EXPECT_EQ(std::filesystem::status(m_dir.File("lf.ini")).permissions(), std::filesystem::perms(0640));
}

TEST_F(ProfileFileTest, MissingFileReadsDefaultsAndIsCreatedByAWrite) {
    std::string missing = m_dir.File("none.ini");
    EXPECT_EQ(GetPrivateProfileStdString("A", "B", "def", missing), "def");
    EXPECT_EQ(GetPrivateProfileInt("A", "B", 3, missing.c_str()), 3u);
    EXPECT_TRUE(GetPrivateProfileSectionNames(missing).empty());
    // Nothing to delete is a success, and it must not create the file as a write does.
    EXPECT_TRUE(DeletePrivateProfileKey("A", "B", missing));
    EXPECT_FALSE(std::filesystem::exists(missing));
    ASSERT_TRUE(WritePrivateProfileStdString("A", "B", "v", missing));
    EXPECT_EQ(m_dir.Read("none.ini"), "[A]\r\nB=v\r\n");
    // A write creates the file but not the folders above it.
    EXPECT_FALSE(WritePrivateProfileStdString("A", "B", "v", m_dir.File("no/such/folder.ini")));
}

TEST_F(ProfileFileTest, ALineBreakInAValueCannotPlantKeys) {
    ASSERT_TRUE(WritePrivateProfileStdString("Server", "Port", "1\r\n[Evil]\r\nKey=2", m_file));
    // CR and LF each become a blank, hence two blanks per break, and the value stays on one line.
    EXPECT_EQ(GetPrivateProfileStdString("Server", "Port", "", m_file), "1  [Evil]  Key=2");
    EXPECT_EQ(GetPrivateProfileStdString("Evil", "Key", "none", m_file), "none");
}

TEST_F(ProfileFileTest, FindsTheFileInAnotherCase) {
    EXPECT_EQ(GetPrivateProfileStdString("Server", "Port", "", m_dir.File("CONFIG.DAT")), "8080");
    ASSERT_TRUE(WritePrivateProfileStdString("Server", "Port", "1", m_dir.File("Config.Dat")));
    EXPECT_EQ(GetPrivateProfileStdString("Server", "Port", "", m_file), "1");
    // The write must land in the existing config.dat; a second file differing only in case would
    // leave later reads with two candidates.
    EXPECT_FALSE(std::filesystem::exists(m_dir.File("Config.Dat")));
}

TEST_F(ProfileFileTest, AFolderInsteadOfAFileFailsWithoutThrowing) {
    const std::string folder = m_dir.File("settings.ini");
    std::filesystem::create_directory(folder);
    // Tries a folder with a settings file's name and the temporary folder itself.
    for (const std::string& name : {folder, m_dir.Path()}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(GetPrivateProfileStdString("A", "B", "def", name), "def");
        EXPECT_EQ(GetPrivateProfileInt("A", "B", 7, name.c_str()), 7u);
        // Starts with other text so that the default is seen to be written into it.
        char buffer[16] = "x";
        EXPECT_EQ(GetPrivateProfileString("A", "B", "d", buffer, sizeof buffer, name.c_str()), 1u);
        EXPECT_STREQ(buffer, "d");
        EXPECT_EQ(GetPrivateProfileString(nullptr, nullptr, "", buffer, sizeof buffer, name.c_str()), 0u);
        EXPECT_TRUE(GetPrivateProfileSectionNames(name).empty());
        EXPECT_TRUE(GetPrivateProfileKeys("A", name).empty());
        EXPECT_FALSE(WritePrivateProfileStdString("A", "B", "v", name));
        EXPECT_FALSE(WritePrivateProfileString("A", "B", "v", name.c_str()));
        EXPECT_FALSE(DeletePrivateProfileKey("A", "B", name));
        EXPECT_FALSE(DeletePrivateProfileSection("A", name));
        // The refused writes and deletions must leave the folder in place, not replace it with a
        // file.
        EXPECT_TRUE(std::filesystem::is_directory(name));
    }
}

}  // namespace
