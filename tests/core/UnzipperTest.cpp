#include "Unzipper.h"

#include "GbkText.h"
#include "Paths.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Archives are made by the zip tool in a staging folder; `names` are relative to it,
// GBK in the source and UTF-8 on this platform's command line and file system.
void Zip(const TempFolder& dir, const std::string& archive, const std::string& options, const std::string& names,
         bool gbkNames = false) {
    std::string command = "cd '" + dir.File("stage") + "' && zip -q " + options + " '" + dir.File(archive) + "' " +
                          (gbkNames ? names : gbk::ToUtf8(names));
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// gbkName: the name stays GBK on disk, as a file copied from the original system.
void Stage(const TempFolder& dir, const std::string& relative, const std::string& content, bool gbkName = false) {
    fs::path p = fs::path(dir.File("stage")) / (gbkName ? relative : gbk::ToUtf8(relative));
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
}

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::time_t LocalTime(int y, int mo, int d, int h, int mi, int s) {
    std::tm tm {};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

std::time_t ModTime(const fs::path& p) {
    auto t = fs::last_write_time(p);
    return std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(t));
}

}  // namespace

TEST(UnzipperTest, UnpacksStoredAndDeflatedEntriesWithFoldersAndTimes) {
    TempFolder dir;
    Stage(dir, "a/b/c.txt", std::string(5000, 'c'));
    Stage(dir, "stored.bin", "plain");
    Stage(dir, "empty.txt", "");
    Stage(dir, "地图/说明.txt", "中文内容");
    fs::create_directories(dir.File("stage") + "/maps");
    ASSERT_EQ(std::system(("touch -d '2016-05-06 07:08:10' '" + dir.File("stage") + "/a/b/c.txt'").c_str()), 0);
    Zip(dir, "deflated.zip", "-r -9", "a empty.txt 地图 maps");
    Zip(dir, "stored.zip", "-0", "stored.bin");

    std::string out = dir.File("out");
    CUnzipper unzipper(dir.File("deflated.zip").c_str());
    EXPECT_GT(unzipper.GetFileCount(), 4);
    ASSERT_TRUE(unzipper.UnzipTo(out.c_str()));
    EXPECT_EQ(ReadFile(out + "/a/b/c.txt"), std::string(5000, 'c'));
    EXPECT_TRUE(fs::is_directory(out + "/a/b"));
    EXPECT_TRUE(fs::is_regular_file(out + "/empty.txt"));
    EXPECT_EQ(fs::file_size(out + "/empty.txt"), 0u);
    EXPECT_TRUE(fs::is_directory(out + "/maps"));  // a folder entry with nothing in it
    EXPECT_EQ(ReadFile(paths::ToFsPath(out + "/地图/说明.txt")), "中文内容");
    // DOS times have two-second steps and are local time.
    EXPECT_EQ(ModTime(out + "/a/b/c.txt"), LocalTime(2016, 5, 6, 7, 8, 10));
    for (auto& e : fs::recursive_directory_iterator(out))
        EXPECT_EQ(e.path().string().find(".unzip-part"), std::string::npos);

    ASSERT_TRUE(unzipper.OpenZip(dir.File("stored.zip").c_str()));
    ASSERT_TRUE(unzipper.GotoFirstFile());
    ZipEntryInfo info;
    ASSERT_TRUE(unzipper.GetFileInfo(info));
    EXPECT_EQ(info.name, "stored.bin");
    EXPECT_EQ(info.method, 0u);
    EXPECT_EQ(info.uncompressedSize, 5u);
    std::ofstream(out + "/stored.bin") << "an older, longer file";
    ASSERT_TRUE(unzipper.UnzipTo(out.c_str()));
    EXPECT_EQ(ReadFile(out + "/stored.bin"), "plain");  // an existing file is replaced
    EXPECT_TRUE(unzipper.CloseZip());
}

// Names made here arrive as UTF-8, names made on the original system as GBK; both
// come out as GBK text, and as UTF-8 names on disk.
TEST(UnzipperTest, EntryNamesUseBackslashesAndGbk) {
    TempFolder dir;
    Stage(dir, "地图/a.txt", "utf8");
    Zip(dir, "utf8.zip", "", "地图/a.txt");
    Stage(dir, "图层/b.txt", "gbk", true);
    Zip(dir, "gbk.zip", "", "图层/b.txt", true);
    struct Case {
        const char *archive, *name, *content;
    } cases[] = {{"utf8.zip", "地图\\a.txt", "utf8"}, {"gbk.zip", "图层\\b.txt", "gbk"}};
    for (const Case& c : cases) {
        CUnzipper unzipper(dir.File(c.archive).c_str());
        ASSERT_TRUE(unzipper.GotoFirstFile());
        ZipEntryInfo info;
        ASSERT_TRUE(unzipper.GetFileInfo(info));
        EXPECT_EQ(info.name, c.name);
        EXPECT_FALSE(info.folder);
        EXPECT_FALSE(unzipper.GotoNextFile());
        ASSERT_TRUE(unzipper.UnzipTo(dir.File("out").c_str()));
        std::string onDisk = gbk::ToUtf8(dir.File("out") + "/" + gbk::Replace(c.name, '\\', '/'));
        EXPECT_EQ(ReadFile(onDisk), c.content) << c.archive;
    }
}

TEST(UnzipperTest, RefusesEntryLeavingTargetFolder) {
    TempFolder dir;
    Stage(dir, "sub/ok.txt", "fine");
    Stage(dir, "evil", "escaped");
    // The zip tool stores "../evil" as given when run from a sub-folder.
    std::string command = "cd '" + dir.File("stage") + "/sub' && zip -q '" + dir.File("evil.zip") + "' ok.txt ../evil";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::string out = dir.File("target/inner");
    CUnzipper unzipper(dir.File("evil.zip").c_str());
    EXPECT_FALSE(unzipper.UnzipTo(out.c_str()));
    EXPECT_FALSE(fs::exists(dir.File("target/evil")));
    EXPECT_EQ(ReadFile(out + "/ok.txt"), "fine");  // entries before the refused one stay

    struct Case {
        const char* name;
        bool safe;
    } cases[] = {{"a/b/c.txt", true}, {"a\\b.txt", true}, {"./a.txt", true},  {"../evil", false},
                 {"a/../../x", false}, {"/etc/passwd", false}, {"\\abs", false}, {"C:\\x.txt", false},
                 {"c:x", false},        {"", false},            {"..", false}};
    for (const Case& c : cases) EXPECT_EQ(!CUnzipper::SafeRelativePath(c.name).empty(), c.safe) << c.name;
}

TEST(UnzipperTest, RefusesSymbolicLinks) {
    TempFolder dir;
    fs::create_directories(dir.File("stage"));
    fs::create_symlink("/etc", dir.File("stage") + "/link");
    Zip(dir, "link.zip", "-y", "link");  // -y stores the link itself
    CUnzipper unzipper(dir.File("link.zip").c_str());
    EXPECT_FALSE(unzipper.UnzipTo(dir.File("out").c_str()));
    EXPECT_FALSE(fs::exists(dir.File("out") + "/link"));

    // A link already inside the target is not written through.
    Stage(dir, "inner/x.txt", "x");
    Zip(dir, "inner.zip", "", "inner/x.txt");
    fs::create_directories(dir.File("out2"));
    fs::create_directories(dir.File("elsewhere"));
    fs::create_directory_symlink(dir.File("elsewhere"), dir.File("out2") + "/inner");
    ASSERT_TRUE(unzipper.OpenZip(dir.File("inner.zip").c_str()));
    EXPECT_FALSE(unzipper.UnzipTo(dir.File("out2").c_str()));
    EXPECT_FALSE(fs::exists(dir.File("elsewhere") + "/x.txt"));
}

TEST(UnzipperTest, FailsForBadArchivesAndDestinations) {
    TempFolder dir;
    Stage(dir, "f.txt", "data");
    Zip(dir, "one.zip", "", "f.txt");
    CUnzipper unzipper;
    EXPECT_FALSE(unzipper.OpenZip(nullptr));
    EXPECT_FALSE(unzipper.OpenZip(""));
    EXPECT_FALSE(unzipper.OpenZip(dir.File("missing.zip").c_str()));
    dir.Write("junk.zip", "not a zip at all");
    EXPECT_FALSE(unzipper.OpenZip(dir.File("junk.zip").c_str()));
    EXPECT_FALSE(unzipper.UnzipTo(dir.File("out").c_str()));  // no archive open
    EXPECT_EQ(unzipper.GetFileCount(), 0);

    ASSERT_TRUE(unzipper.OpenZip(dir.File("one.zip").c_str()));
    dir.Write("file-not-folder", "x");
    EXPECT_FALSE(unzipper.UnzipTo(dir.File("file-not-folder").c_str()));
    EXPECT_FALSE(unzipper.UnzipTo(nullptr));

    // An empty archive is its end record alone; minizip does not even open it.
    dir.Write("empty.zip", std::string("PK\x05\x06", 4) + std::string(18, '\0'));
    unzipper.OpenZip(dir.File("empty.zip").c_str());
    EXPECT_EQ(unzipper.GetFileCount(), 0);
    EXPECT_FALSE(unzipper.UnzipTo(dir.File("out").c_str()));

    // A damaged entry is not left behind under its name.
    std::string bytes = dir.Read("one.zip");
    std::size_t at = bytes.find("data");
    ASSERT_NE(at, std::string::npos);
    bytes[at] = 'D';  // stored, so the CRC no longer matches
    dir.Write("bad.zip", bytes);
    ASSERT_TRUE(unzipper.OpenZip(dir.File("bad.zip").c_str()));
    EXPECT_FALSE(unzipper.UnzipTo(dir.File("out3").c_str()));
    EXPECT_FALSE(fs::exists(dir.File("out3") + "/f.txt"));
}
