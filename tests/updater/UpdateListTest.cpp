/*
 * Feeds update lists to CUpdateList as XML text and checks the items that come out, then checks
 * CSha256 against known digests and OpenSSL. A list is built on a program folder, Parse or Load
 * fills it, SelectNeeded drops the items already installed in the wanted version, and TotalLength
 * and PopFront then work on what is left, so the tests call them in that order. Parse runs without
 * a window, while Load reads a file and needs one to send program names to. Most tests walk a
 * table of cases and build a fresh list for each, so no items carry over.
 */
#include "UpdateList.h"

#include "Sha256.h"

#include "GbkText.h"
#include "UpdaterMessages.h"
#include "UpdaterTestSupport.h"
#include "Wnd.h"

#include <gtest/gtest.h>

#include <openssl/sha.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

// Collects the names the list parser sends.
class CNameSink : public CWnd {
public:
    // In order of arrival, as one of the tests compares the sequence and not just the set.
    std::vector<std::string> names;
    // The window is never shown; it exists to give Load a handle that messages can be sent to.
    BOOL CreateHidden() { return CreateEx(0, nullptr, "", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0); }

protected:
    LRESULT OnAddProgramToClose(WPARAM wParam, LPARAM) {
        // The message carries a pointer to a C string; the text is copied here, so the sink
        // doesn't depend on the sender's buffer after the handler returns.
        names.emplace_back(reinterpret_cast<const char*>(wParam));
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CNameSink, CWnd)
    ON_MESSAGE(WM_ADD_PROGRAM_TO_CLOSE, OnAddProgramToClose)
END_MESSAGE_MAP()

const std::string kFolder = "/opt/suite";

}  // namespace

// Element names are matched with their case: "filename" is passed over, or its "x" would have
// replaced "c.txt". The name of the document element doesn't matter, as both "UpdateList" and "L"
// load. A File without a name still makes an item, but with an empty target.
TEST(UpdateListTest, ReadsItemsFromATableOfLists) {
    // Names and targets are read by the same index, so both need one entry per item. A target
    // drops ".exe": "b.exe" is expected at "/opt/suite/b". The document cut inside a character is
    // given its length, 13 bytes, so that it ends on the lone byte 0xE0.
    struct Case {
        const char* what;
        std::string xml;
        bool loads;
        std::vector<std::string> names;     // file names of the items, in order
        std::vector<std::string> targets;   // their targets ("" refused)
    } cases[] = {
        {"two files at any depth", "<UpdateList><File><FileName>a.dll</FileName></File><Group><File><FileName>b.exe</FileName></File></Group></UpdateList>",
         true, {"a.dll", "b.exe"}, {kFolder + "/a.dll", kFolder + "/b"}},
        {"no File element", "<UpdateList><Other/></UpdateList>", true, {}, {}},
        {"missing elements keep defaults", "<UpdateList><File/></UpdateList>", true, {""}, {""}},
        {"unknown elements are passed over", "<UpdateList><File><Colour>red</Colour><FileName>c.txt</FileName><filename>x</filename></File></UpdateList>",
         true, {"c.txt"}, {kFolder + "/c.txt"}},
        {"a later element of a name wins", "<UpdateList><File><FileName>x</FileName><FileName>y.txt</FileName></File></UpdateList>",
         true, {"y.txt"}, {kFolder + "/y.txt"}},
        {"Chinese names in UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><UpdateList><File><FileName>" + gbk::ToUtf8("地图.dat") + "</FileName><LocalPath>" + gbk::ToUtf8("数据") + "</LocalPath></File></UpdateList>",
         true, {"地图.dat"}, {kFolder + "/数据/地图.dat"}},
        {"Chinese names in GB2312", "<?xml version=\"1.0\" encoding=\"GB2312\"?><UpdateList><File><FileName>地图.dat</FileName></File></UpdateList>",
         true, {"地图.dat"}, {kFolder + "/地图.dat"}},
        {"Chinese names undeclared in GBK", "<UpdateList><File><FileName>地图.dat</FileName></File></UpdateList>",
         true, {"地图.dat"}, {kFolder + "/地图.dat"}},
        {"malformed document", "<UpdateList><File><FileName>a</File></UpdateList>", false, {}, {}},
        {"no document element", "", false, {}, {}},
        {"cut inside a character after a declaration", std::string("<?xml><T e=\"\xE0", 13), false, {}, {}},
        {"system folders land in the program folder", "<L><File><FileName>s.dll</FileName><InstallDir>systemdir</InstallDir></File><File><FileName>w.dll</FileName><InstallDir>WINDOWSDIR</InstallDir></File></L>",
         true, {"s.dll", "w.dll"}, {kFolder + "/s.dll", kFolder + "/w.dll"}},
    };
    for (const Case& c : cases) {
        CUpdateList list(kFolder);
        ASSERT_EQ(list.Parse(c.xml, nullptr) != FALSE, c.loads) << c.what;
        // Stops the test on a wrong count, since the loop below indexes the expected names by the
        // list's own count. For a document that fails to load the expected count is 0.
        ASSERT_EQ(list.GetCount(), static_cast<int>(c.names.size())) << c.what;
        for (int i = 0; i < list.GetCount(); ++i) {
            EXPECT_EQ(list.GetAt(i)->m_strFileName, c.names[i]) << c.what;
            EXPECT_EQ(list.GetAt(i)->m_strTargetPath, c.targets[i]) << c.what;
        }
    }
}

TEST(UpdateListTest, ReadsEveryFieldAsTheListWritesIt) {
    CUpdateList list(kFolder);
    // Numbers are read leniently: leading blanks are skipped and reading stops at the first
    // character that isn't a digit, so "  -12abc" gives -12 and "x" gives 0.
    ASSERT_TRUE(list.Parse("<UpdateList><File>"
                           "<FileName>a.dll</FileName><FileVersion>2.0B</FileVersion><ProductVersion>8.1</ProductVersion>"
                           "<Length>  -12abc</Length><FileDateLow>99999999999</FileDateLow><FileDateHigh>x</FileDateHigh>"
                           "<InstallDir>CURRENTDIR</InstallDir><LocalPath>plugins</LocalPath>"
                           "<Register>yes</Register><ZipFile>YES</ZipFile><ForceOverwrite>YES</ForceOverwrite>"
                           "<Execute>Yes</Execute><ExecutePar>-q</ExecutePar><URL>http://h/a.dll</URL>"
                           "<UserName>u</UserName><Password>p</Password></File></UpdateList>",
                           nullptr));
    const CUpdateItem* item = list.GetAt(0);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->m_strFileVersion, "2.0B");
    EXPECT_EQ(item->m_strProductVersion, "8.1");
    EXPECT_EQ(item->m_nLength, -12);
    // 99999999999 doesn't fit the date's 32 bits and is capped at the largest int instead of
    // wrapping round. Lengths have 64 bits and a higher cap.
    EXPECT_EQ(item->m_nFileDateLow, 2147483647);
    EXPECT_EQ(item->m_nFileDateHigh, 0);
    EXPECT_FALSE(item->m_bRegister);  // only "YES"
    EXPECT_TRUE(item->m_bZipFile);
    EXPECT_TRUE(item->m_bForceOverwrite);
    // "Yes" isn't enough either: the flags are compared with their case.
    EXPECT_FALSE(item->m_bExecute);
    EXPECT_EQ(item->m_strExecutePar, "-q");
    EXPECT_EQ(item->m_strURL, "http://h/a.dll");
    EXPECT_EQ(item->m_strUserName, "u");
    EXPECT_EQ(item->m_strPassword, "p");
    EXPECT_EQ(item->m_strTargetPath, "/opt/suite/plugins/a.dll");
}

// Backslashes count as separators and one at the end is accepted. Refused are "..", a leading
// separator, a drive letter, an empty part as in "a\\b", and a file name that is empty or holds a
// separator itself. Even "plugins\..\.." is refused, though it starts inside the folder.
TEST(UpdateListTest, ConfinesTargetsToTheProgramFolder) {
    struct Case {
        const char* localPath;
        const char* fileName;
        const char* relative;  // nullptr: refused
    } cases[] = {
        {"plugins", "a.dll", "plugins/a.dll"},
        {"", "a.dll", "a.dll"},
        {"plugins\\sub\\", "a.dll", "plugins/sub/a.dll"},
        {"数据\\地图", "表.dat", "数据/地图/表.dat"},
        {"", "Orvek.exe", "Orvek"},
        {"..", "a.dll", nullptr},
        {"plugins\\..\\..", "a.dll", nullptr},
        {"/etc", "a.dll", nullptr},
        {"\\etc", "a.dll", nullptr},
        {"C:\\Windows", "a.dll", nullptr},
        {"a\\\\b", "a.dll", nullptr},
        {"", "../a.dll", nullptr},
        {"", "sub/a.dll", nullptr},
        {"", "..", nullptr},
        {"", "", nullptr},
    };
    for (const Case& c : cases) {
        std::string target, relative;
        BOOL ok = CUpdateList::MakeTargetPath("/opt/suite", c.localPath, c.fileName, target, relative);
        if (c.relative) {
            EXPECT_TRUE(ok) << c.localPath << " " << c.fileName;
            EXPECT_EQ(relative, c.relative);
            EXPECT_EQ(target, std::string("/opt/suite/") + c.relative);
        } else {
            EXPECT_FALSE(ok) << c.localPath << " " << c.fileName;
            // A refused path comes back empty, the same mark that a refused item carries in
            // m_strTargetPath.
            EXPECT_TRUE(target.empty());
        }
    }
}

// Only items with Execute are named, in lower case. An archive stands for the program in it, so
// "Map.ZIP" with ZipFile gives "map.exe", while "Map.zip" without ZipFile keeps its ending as
// "map.zip". "data.zip" has no Execute and sends nothing.
TEST(UpdateListTest, SendsTheNamesOfProgramsToCloseAndNeedsAWindowToLoad) {
    EnsureUi();
    CNameSink sink;
    ASSERT_TRUE(sink.CreateHidden());
    TempFolder dir;
    dir.Write("list.xml", "<UpdateList><File><FileName>Map.ZIP</FileName><ZipFile>YES</ZipFile><Execute>YES</Execute></File>"
                          "<File><FileName>Orvek.exe</FileName><Execute>YES</Execute></File>"
                          "<File><FileName>Map.zip</FileName><Execute>YES</Execute></File>"
                          "<File><FileName>data.zip</FileName><ZipFile>YES</ZipFile></File></UpdateList>");
    CUpdateList list(dir.Path());
    // The file is well formed; the null window alone makes Load fail.
    EXPECT_FALSE(list.Load(dir.File("list.xml").c_str(), nullptr));
    ASSERT_TRUE(list.Load(dir.File("list.xml").c_str(), sink.GetSafeHwnd()));
    EXPECT_EQ(list.GetCount(), 4);
    // No messages are pumped between Load and this check, so the names must be sent and not
    // posted: posted ones would still be waiting in the queue.
    EXPECT_EQ(sink.names, (std::vector<std::string>{"map.exe", "orvek.exe", "map.zip"}));
    EXPECT_FALSE(list.Load(dir.File("missing.xml").c_str(), sink.GetSafeHwnd()));
    sink.DestroyWindow();
}

// An item is left out only if its name is recorded, the versions agree and its target is on disk.
// Versions agree without regard to case, and also as decimal numbers, so "6.1" equals "6.10". The
// archive itself isn't expected to stay: for "maps.zip" the folder "maps" is looked for, and for
// "prog.zip" with Execute the program "prog".
TEST(UpdateListTest, DecidesWhatNeedsInstalling) {
    TempFolder dir;
    dir.Write("have.dll", "x");
    std::filesystem::create_directory(dir.File("maps"));
    dir.Write("Map.ZIP", "zip");
    dir.Write("prog", "elf");  // our program "prog" for the list's prog.exe and prog.zip
    struct Case {
        const char* what;
        const char* file;
        const char* extra;
        const char* version;
        // The recorded versions by file name; the keys are in lower case, whatever case the list
        // uses.
        std::map<std::string, std::string> versions;
        bool needed;
    } cases[] = {
        {"no record at all", "have.dll", "", "1.0", {}, true},
        {"same version", "have.dll", "", "1.0", {{"have.dll", "1.0"}}, false},
        {"other version", "have.dll", "", "1.1", {{"have.dll", "1.0"}}, true},
        {"not recorded", "have.dll", "", "1.0", {{"other", "1.0"}}, true},
        {"recorded but missing", "gone.dll", "", "1.0", {{"gone.dll", "1.0"}}, true},
        {"name in another case", "HAVE.DLL", "", "1.0", {{"have.dll", "1.0"}}, false},
        {"capital letters in the list's version", "have.dll", "", "2.0B", {{"have.dll", "2.0b"}}, false},
        {"lower case in the list's version", "have.dll", "", "2.0b", {{"have.dll", "2.0b"}}, false},
        {"one decimal version written two ways", "have.dll", "", "6.1", {{"have.dll", "6.10"}}, false},
        {"archive of a folder", "maps.zip", "<ZipFile>YES</ZipFile>", "1", {{"maps.zip", "1"}}, false},
        {"archive of a program", "prog.zip", "<ZipFile>YES</ZipFile><Execute>YES</Execute>", "1", {{"prog.zip", "1"}}, false},
        {"program of the suite", "prog.exe", "", "1", {{"prog.exe", "1"}}, false},
        {"capital .ZIP is looked for as it stands", "Map.ZIP", "<ZipFile>YES</ZipFile><Execute>YES</Execute>", "1", {{"map.zip", "1"}}, false},
        {"archive whose folder is missing", "none.zip", "<ZipFile>YES</ZipFile>", "1", {{"none.zip", "1"}}, true},
    };
    for (const Case& c : cases) {
        CUpdateList list(dir.Path());
        ASSERT_TRUE(list.Parse(std::string("<L><File><FileName>") + c.file + "</FileName><FileVersion>" + c.version +
                                   "</FileVersion><Length>2048</Length>" + c.extra + "</File></L>",
                               nullptr));
        EXPECT_EQ(list.SelectNeeded(c.versions), c.needed ? 1 : 0) << c.what;
        // The total covers the selected items alone: 2048 for the one item if it is needed,
        // otherwise 0.
        EXPECT_EQ(list.TotalLength(), c.needed ? 2048u : 0u) << c.what;
    }
}

TEST(UpdateListTest, LengthsAndTheirTotalPassFourGigabytes) {
    // 3221225472 is too big for a signed 32-bit number and 5000000000 for an unsigned one too; the
    // twenty nines pass 64 bits and are capped at INT64_MAX.
    const struct {
        const char* length;
        std::int64_t read;
    } cases[] = {{"3221225472", 3221225472LL},
                 {"5000000000", 5000000000LL},
                 {"99999999999999999999", INT64_MAX},
                 {"-3221225472", -3221225472LL}};
    for (const auto& c : cases) {
        CUpdateList list(kFolder);
        ASSERT_TRUE(list.Parse(std::string("<L><File><FileName>big</FileName><Length>") + c.length +
                                   "</Length></File><File><FileName>small</FileName><Length>1024</Length></File></L>",
                               nullptr));
        // With no versions recorded both items are needed.
        EXPECT_EQ(list.SelectNeeded({}), 2);
        // A negative length counts nothing.
        const std::uint64_t big = c.read > 0 ? static_cast<std::uint64_t>(c.read) : 0;
        // The sum is unsigned, so even INT64_MAX + 1024 fits without overflow.
        EXPECT_EQ(list.TotalLength(), big + 1024) << c.length;
        // The item keeps a negative length as it was read; just the total leaves it out.
        EXPECT_EQ(list.PopFront()->m_nLength, c.read) << c.length;
    }
}

TEST(UpdateListTest, PopsItemsInListOrder) {
    CUpdateList list(kFolder);
    ASSERT_TRUE(list.Parse("<L><File><FileName>1</FileName><Length>5</Length></File><File><FileName>2</FileName><Length>7</Length></File></L>", nullptr));
    EXPECT_EQ(list.SelectNeeded({}), 2);
    EXPECT_EQ(list.TotalLength(), 12u);
    EXPECT_EQ(list.PopFront()->m_strFileName, "1");
    EXPECT_EQ(list.PopFront()->m_strFileName, "2");
    // An empty list gives null, so a caller has to check before using the item.
    EXPECT_EQ(list.PopFront(), nullptr);
}

TEST(Sha256Test, MatchesPublishedVectorsAndOpenSsl) {
    EXPECT_EQ(CSha256::HexDigestOf(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(CSha256::HexDigestOf("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(CSha256::HexDigestOf("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    // Every length around the block and padding edges, fed whole and in pieces.
    std::string data;
    // The factor 7 is odd, so the bytes run through all 256 values before they repeat.
    for (int i = 0; i < 300; ++i) data += static_cast<char>(i * 7 + 3);
    for (std::size_t n = 0; n <= data.size(); ++n) {
        unsigned char expected[SHA256_DIGEST_LENGTH];
        SHA256(reinterpret_cast<const unsigned char*>(data.data()), n, expected);
        std::string hex;
        for (unsigned char b : expected) hex += StrFormat("%02x", b);
        CSha256 pieces;
        // 13 doesn't divide the block size of 64, so pieces cross block edges: the fifth holds
        // bytes 52 to 64, and byte 64 already belongs to the second block. The last piece is cut
        // to what is left, and for n = 0 Update isn't called at all.
        for (std::size_t at = 0; at < n; at += 13) pieces.Update(data.data() + at, std::min<std::size_t>(13, n - at));
        EXPECT_EQ(CSha256::HexDigestOf(std::string_view(data).substr(0, n)), hex) << n;
        EXPECT_EQ(pieces.HexDigest(), hex) << n;
    }
}
