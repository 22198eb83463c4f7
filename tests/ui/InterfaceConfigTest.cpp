/*
 * Checks how the toolbar button list is read from an XML file and what a failed read leaves
 * behind. LoadFrom carries the successful cases: it puts the text into a temporary folder, points
 * a new config at it and hands back the resulting names. The failure test calls Load directly,
 * since one config has to keep its list across two attempts. The last test looks at the path a
 * config holds before a caller sets it.
 */
#include "InterfaceConfig.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The path is set after construction and before Load, replacing the default one, so a case does
// not depend on a file beside the program. The list is returned by value because the config ends
// with the call.
std::vector<std::string> LoadFrom(const std::string& xml, BOOL* result = nullptr) {
    TempFolder dir;
    dir.Write("interface.xml", xml);
    CInterfaceConfig config;
    config.m_strPath = dir.File("interface.xml");
    BOOL ok = config.Load();
    if (result) *result = ok;
    return config.m_vecToolbarButtons;
}

}  // namespace

TEST(InterfaceConfigTest, ShowsOnlyEntriesMarkedTrueOrTRUEInFileOrder) {
    struct Case {
        const char* xml;
        std::vector<std::string> expected;
    } cases[] = {
        {"<root><toolbar><TBButton name=\"a\" show=\"true\"/><TBButton name=\"b\" show=\"TRUE\"/>"
         "<TBButton name=\"c\" show=\"True\"/><TBButton name=\"d\"/><TBButton name=\"e\" show=\"1\"/></toolbar></root>",
         {"a", "b"}},
        {"<root><toolbar><TBButton name=\"a\" show=\"true\"/><TBButton name=\"a\" show=\"true\"/></toolbar></root>",
         {"a", "a"}},  // a duplicate name appears twice
        {"<root><toolbar><treenode name=\"t\" show=\"true\"/><TBButton name=\"x\" show=\"true\"/></toolbar></root>",
         {"x"}},  // other entry elements are skipped
        {"<root><toolbar><TBButton show=\"true\"/></toolbar></root>", {""}},  // no name: an empty one
        {"<root><toolbar><TBButton name=\"1\" show=\"true\"/></toolbar><toolbar><TBButton name=\"2\" "
         "show=\"true\"/></toolbar></root>",
         {"1"}},  // only the first section counts
        {"<root><tree><treenode name=\"t\" show=\"true\"/></tree></root>", {}},
        {"<?xml version=\"1.0\" encoding=\"GB2312\"?><root><toolbar><TBButton name=\"\xB5\xD8\xCD\xBC\" "
         "show=\"true\"/></toolbar></root>",
         {"\xB5\xD8\xCD\xBC"}},  // GBK bytes as stored ("地图")
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><toolbar><TBButton name=\"\xE5\x9C\xB0\xE5\x9B\xBE\" "
         "show=\"true\"/></toolbar></root>",
         {"\xB5\xD8\xCD\xBC"}},  // "地图" in UTF-8, read as GBK
    };
    for (const Case& c : cases) {
        BOOL ok = FALSE;
        EXPECT_EQ(LoadFrom(c.xml, &ok), c.expected) << c.xml;
        // Load succeeds in every row, including the one with no toolbar section, where the list is
        // simply empty.
        EXPECT_TRUE(ok);
    }
}

TEST(InterfaceConfigTest, MissingOrMalformedFileFailsAndKeepsTheList) {
    TempFolder dir;
    CInterfaceConfig config;
    // Seeded so that clearing the list before parsing would show up in the last check.
    config.m_vecToolbarButtons = {"kept"};
    config.m_strPath = dir.File("interface.xml");
    EXPECT_FALSE(config.Load());
    dir.Write("interface.xml", "<root><toolbar>");
    EXPECT_FALSE(config.Load());
    EXPECT_EQ(config.m_vecToolbarButtons, std::vector<std::string> {"kept"});
}

TEST(InterfaceConfigTest, DefaultFileLiesInTheProgramFolder) {
    // The folder of the running program, as the system tells it (not as the code
    // under test works it out).
    const std::string folder = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
    CInterfaceConfig config;
    EXPECT_EQ(config.m_strPath, folder + "/interface.xml");
}
