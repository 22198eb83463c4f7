#include "Paths.h"

#include "ScopedVariable.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class PathsTest : public ::testing::Test {
protected:
    void SetUp() override { paths::SetDriveFolder('D', m_dir.File("drive_d")); }
    TempFolder m_dir;
};

TEST_F(PathsTest, MapsTheOriginalsPathForms) {
    const std::string d = m_dir.File("drive_d");
    struct Case {
        std::string windows;
        std::string linux;
    } cases[] = {
        {"mapabc\\mapabc.html", "mapabc/mapabc.html"},
        {"/opt/suite\\Quillon.exe", "/opt/suite/Quillon"},
        {"/opt/suite/QUILLONMAIN.EXE", "/opt/suite/QUILLONMAIN"},
        {"/opt/suite\\\\login.exe", "/opt/suite/login"},
        {"D:\\wap\\telephone.spu", d + "/wap/telephone.spu"},
        {"d:\\", d + "/"},
        {"D:", d + "/"},
        {"\x81\x5C\\x.ini", "\x81\x5C/x.ini"},  // the trail byte '\\' stays
        {"a.exe.txt", "a.exe.txt"},
        {".exe", ".exe"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(paths::MapWindowsPath(c.windows), c.linux) << c.windows;
}

// A default or stored folder of the original's form ("C:\\") is a folder of this
// user's that exists; other paths are left alone.
TEST_F(PathsTest, DriveFoldersOfSettingsBecomeTheUsersDocumentsFolder) {
    const char* oldHome = std::getenv("HOME");
    const std::string savedHome = oldHome ? oldHome : "";
    const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
    const std::string savedConfig = oldConfig ? oldConfig : "";
    setenv("HOME", m_dir.Path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", m_dir.File("config").c_str(), 1);
    const std::string docs = m_dir.File("Documents");
    struct Case {
        std::string setting;
        std::string folder;
        bool made;
    } cases[] = {
        {"C:\\", docs, true},
        {"c:", docs, true},
        {"D:\\\xB1\xA8\xB1\xED\\", docs + "/\xB1\xA8\xB1\xED", true},  // D:\报表\ (GBK)
        {"E:/out/day", docs + "/out/day", true},
        {m_dir.File("mine"), m_dir.File("mine"), false},  // a Linux folder is the user's own choice
        {"reports", "reports", false},
        {"", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        EXPECT_EQ(paths::UserFolderFor(c.setting), c.folder);
        if (!c.folder.empty()) EXPECT_EQ(paths::FolderExists(c.folder), c.made);
    }
    if (oldHome) setenv("HOME", savedHome.c_str(), 1);
    else unsetenv("HOME");
    if (oldConfig) setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
}

TEST_F(PathsTest, ConvertsGbkNamesToUtf8OnDisk) {
    std::string gbkName = m_dir.Path() + "\\\xD6\xD0\xCE\xC4.txt";  // 中文.txt
    std::filesystem::path fs = paths::ToFsPath(gbkName);
    EXPECT_EQ(fs.filename().string(), "\xE4\xB8\xAD\xE6\x96\x87.txt");
    std::ofstream(fs) << "x";
    EXPECT_TRUE(paths::FileExists(gbkName));
    EXPECT_EQ(paths::FromFsPath(fs), m_dir.Path() + "/\xD6\xD0\xCE\xC4.txt");
}

TEST_F(PathsTest, FindsAFileNamedInAnotherCase) {
    std::filesystem::create_directories(m_dir.File("Map/Icons"));
    m_dir.Write("Map/Icons/MapIcon.TXT", "x");
    EXPECT_EQ(paths::ToFsPath(m_dir.Path() + "\\map\\icons\\mapicon.txt"), m_dir.File("Map/Icons/MapIcon.TXT"));
    // A file that does not exist keeps the name it was given, under the folders found.
    EXPECT_EQ(paths::ToFsPath(m_dir.Path() + "/MAP/new.txt"), m_dir.File("Map/new.txt"));
    EXPECT_FALSE(paths::FileExists(m_dir.Path() + "/map/icons/other.txt"));
}

TEST_F(PathsTest, KnowsTheProgramFolder) {
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
    EXPECT_EQ(paths::ProgramFolder(), exe.parent_path().string());
    EXPECT_EQ(paths::ProgramFileName(), exe.filename().string());
}

TEST_F(PathsTest, JoinsWithOneSeparator) {
    EXPECT_EQ(paths::Join("/a", "b"), "/a/b");
    EXPECT_EQ(paths::Join("/a/", "\\b"), "/a/b");
    EXPECT_EQ(paths::Join("/a\\", "b"), "/a\\b");
    EXPECT_EQ(paths::Join("/\x81\x5C", "b"), "/\x81\x5C/b");  // that backslash is half a character
    EXPECT_EQ(paths::Join("", "b"), "b");
}

TEST_F(PathsTest, DriveFoldersAreSettings) {
    EXPECT_TRUE(paths::DriveExists('d'));
    EXPECT_TRUE(paths::FolderExists(m_dir.File("drive_d")));
    setenv("XDG_CONFIG_HOME", m_dir.File("cfg").c_str(), 1);
    std::filesystem::create_directories(m_dir.File("cfg/OrvekSuite"));
    m_dir.Write("cfg/OrvekSuite/drives.ini", "[Drives]\r\nE=/srv/e\r\n");
    EXPECT_EQ(paths::DriveFolder('e'), "/srv/e");
    EXPECT_EQ(paths::MapWindowsPath("E:\\x"), "/srv/e/x");
    unsetenv("XDG_CONFIG_HOME");
}

}  // namespace

namespace {

// An install folder this user may not write (as after a package install) is worked
// in through the user's own copy: folders of its own, the install's files linked,
// its settings copied once and kept, links to files the install no longer has
// removed. A folder the user may write is no copy's.
TEST(UserProgramFolder, CopiesSettingsLinksTheRestAndKeepsTheUsersChanges) {
    TempFolder dir;
    const char* old = std::getenv("XDG_STATE_HOME");
    const std::string saved = old ? old : "";
    setenv("XDG_STATE_HOME", dir.File("state").c_str(), 1);
    std::filesystem::create_directories(dir.File("opt/suite/res"));
    dir.Write("opt/suite/config.dat", "[Server]\r\nIP_0=10.0.0.1\r\n");
    dir.Write("opt/suite/res/1.bmp", "BM");
    dir.Write("opt/suite/Orvek", "program");
    const std::string install = dir.File("opt/suite");

    EXPECT_TRUE(paths::FolderWritable(install));
    EXPECT_FALSE(paths::FolderWritable("/proc/1"));  // not even root makes a file there
    EXPECT_FALSE(paths::FolderWritable(dir.File("missing")));

    const std::string copy = paths::UserProgramFolder(install);
    std::string key = install.substr(1);
    std::replace(key.begin(), key.end(), '/', '_');
    EXPECT_EQ(copy, dir.File("state/OrvekSuite/" + key));
    namespace fs = std::filesystem;
    EXPECT_FALSE(fs::is_symlink(copy + "/config.dat"));
    EXPECT_TRUE(fs::is_symlink(copy + "/Orvek"));
    EXPECT_TRUE(fs::is_directory(copy + "/res") && !fs::is_symlink(copy + "/res"));
    EXPECT_TRUE(fs::is_symlink(copy + "/res/1.bmp"));
    EXPECT_EQ(dir.Read("state/OrvekSuite/" + key + "/res/1.bmp"), "BM");

    // The user's settings stay; what the install gained comes in, what it lost goes.
    dir.Write("state/OrvekSuite/" + key + "/config.dat", "mine");
    dir.Write("opt/suite/TileMap.ini", "[TileMap]\r\n");
    fs::remove(dir.File("opt/suite/res/1.bmp"));
    EXPECT_EQ(paths::UserProgramFolder(install), copy);
    EXPECT_EQ(dir.Read("state/OrvekSuite/" + key + "/config.dat"), "mine");
    EXPECT_EQ(dir.Read("state/OrvekSuite/" + key + "/TileMap.ini"), "[TileMap]\r\n");
    EXPECT_FALSE(fs::exists(fs::symlink_status(copy + "/res/1.bmp")));

    // Folder names that would run together stay apart.
    EXPECT_NE(paths::UserProgramFolder(dir.File("opt/a_b")), paths::UserProgramFolder(dir.File("opt/a/b")));
    if (old) setenv("XDG_STATE_HOME", saved.c_str(), 1);
    else unsetenv("XDG_STATE_HOME");
}

}  // namespace

namespace {

// A user started without HOME (a cleared environment, a service) keeps the folders
// of the home the user database gives, not a folder of /tmp that anybody could have
// made first.
TEST(UserFolders, WithoutHomeAreTheUsersHomeOfTheUserDatabase) {
    const passwd* user = ::getpwuid(::getuid());
    ASSERT_NE(user, nullptr);
    std::error_code ec;
    if (!std::filesystem::is_directory(user->pw_dir, ec)) GTEST_SKIP() << "this user's home " << user->pw_dir << " is missing";
    const std::string home = user->pw_dir;
    ScopedVariable noHome("HOME", "");
    ScopedVariable noState("XDG_STATE_HOME", "");
    ScopedVariable noConfig("XDG_CONFIG_HOME", "");
    EXPECT_EQ(paths::StateFolder(), home + "/.local/state/OrvekSuite");
    EXPECT_EQ(paths::ConfigFolder(), home + "/.config/OrvekSuite");
}

// The folder of a user without a home is theirs alone: what stands at its place
// and is not (a link, a file, someone else's folder) is never used.
TEST(UserFolders, PrivateFolderIsNeverAnotherUsersOrALink) {
    TempFolder dir;
    namespace fs = std::filesystem;
    fs::create_directories(dir.File("elsewhere"));
    fs::create_directories(dir.File("open"));
    fs::permissions(dir.File("open"), fs::perms::all);
    fs::create_directory_symlink(dir.File("elsewhere"), dir.File("link"));
    dir.Write("file", "x");
    fs::create_directories(dir.File("others"));
    const bool root = ::getuid() == 0;
    if (root) ASSERT_EQ(::chown(dir.File("others").c_str(), 65534, 65534), 0);
    struct Case {
        const char* name;
        bool itself;  // the place itself is used
    } cases[] = {
        {"new", true},
        {"open", true},  // this user's own, closed to the others now
        {"link", false},
        {"file", false},
        {"others", !root},  // this user's own when the test cannot give it away
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string place = dir.File(c.name);
        const std::string folder = paths::PrivateFolder(place);
        if (c.itself) EXPECT_EQ(folder, place);
        else EXPECT_TRUE(folder != place && folder.starts_with(place + "-")) << folder;
        struct stat st {};
        ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_uid, ::getuid());
        EXPECT_EQ(st.st_mode & 077, 0u);
    }
    EXPECT_TRUE(fs::is_empty(dir.File("elsewhere")));
    EXPECT_EQ(dir.Read("file"), "x");
}

}  // namespace
