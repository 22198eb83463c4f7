// The resource script reader: each kind of resource, texts handed out in GBK, and
// files that do not parse leaving nothing behind.
#include "Menu.h"
#include "ResourceData.h"

#include "../TempFolder.h"

#include <gtest/gtest.h>

namespace {

// Scripts are UTF-8 on disk; u8 literals keep them so whatever the compiler's
// execution character set.
std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// One script holds all four resource kinds for the first test. Menu and accelerator table share
// the number 129, so the lookups must keep their numbers apart by kind. The literal is raw, so \n
// and \t reach the reader as a backslash and a letter, and "" as two quotes, for the reader to
// turn into single characters. The comma after a string's number is there once and missing twice:
// both forms must parse.
const char8_t* kScript = u8R"rc(
// a comment
STRINGTABLE
BEGIN
    57345, "就绪"
    3001 "查询车辆\n查询车辆"
    3002 "say ""hi""\tnow"
END

129 MENU
BEGIN
    POPUP "文件(&F)"
    BEGIN
        MENUITEM "新建(&N)\tCtrl+N", 57600
        MENUITEM SEPARATOR
        MENUITEM "打印", 57607, GRAYED, CHECKED
        POPUP "最近"
        BEGIN
            MENUITEM "一", 0xE110
        END
    END
    MENUITEM "帮助", 57664, HELP
END

221 DIALOGEX 0, 0, 239, 151
STYLE 0x80C800C0 | 0x1
EXSTYLE 0x80
CAPTION "登录"
FONT 9, "宋体", 400, 0, 0x86
BEGIN
    CONTROL "", 1280, "ComboBox", 0x50210003, 60, 20, 100, 80
    CONTROL "登录", 1, "Button", 0x50010001, 40, 120, 50, 14, 0x4
END

129 ACCELERATORS
BEGIN
    0x4E, 57600, VIRTKEY, CONTROL
    "^P", 57607
    "a", 3001
    0x74, 3002, VIRTKEY, SHIFT, ALT
END
)rc";

TEST(ResourceData, ReadsEveryKindWithGbkTexts) {
    CResourceData res;
    ASSERT_TRUE(res.LoadText(U8(kScript), "test.rc"));

    std::string s;
    ASSERT_TRUE(res.FindString(57345, s));
    EXPECT_EQ(s, "就绪");
    ASSERT_TRUE(res.FindString(3001, s));
    EXPECT_EQ(s, "查询车辆\n查询车辆");
    ASSERT_TRUE(res.FindString(3002, s));
    EXPECT_EQ(s, "say \"hi\"\tnow");
    // Number 4 is in no table; a lookup that finds nothing reports it by its result.
    EXPECT_FALSE(res.FindString(4, s));

    const auto* menu = res.FindMenu(129);
    ASSERT_NE(menu, nullptr);
    // Only the top level counts here: the popup and the help item. Nested entries hang in the
    // popup's children.
    ASSERT_EQ(menu->size(), 2u);
    const MenuItemTemplate& file = (*menu)[0];
    EXPECT_EQ(file.strText, "文件(&F)");
    EXPECT_EQ(file.nFlags & MF_POPUP, MF_POPUP);
    ASSERT_EQ(file.children.size(), 4u);
    EXPECT_EQ(file.children[0].strText, "新建(&N)\tCtrl+N");
    EXPECT_EQ(file.children[0].nID, 57600u);
    EXPECT_EQ(file.children[1].nFlags, MF_SEPARATOR);
    EXPECT_EQ(file.children[2].nFlags, MF_GRAYED | MF_CHECKED);
    // at(0) throws if the nested popup came out empty, where [0] would read past the end. Its
    // number is written in hex, so both notations must be read.
    EXPECT_EQ(file.children[3].children.at(0).nID, 0xE110u);
    EXPECT_EQ((*menu)[1].nID, 57664u);
    EXPECT_EQ((*menu)[1].nFlags, MF_HELP);

    const DialogTemplate* dlg = res.FindDialog(221);
    ASSERT_NE(dlg, nullptr);
    // The reader works out the | between numbers: 0x80C800C0 | 0x1 gives 0x80C800C1.
    EXPECT_EQ(dlg->dwStyle, 0x80C800C1u);
    EXPECT_EQ(dlg->dwExStyle, 0x80u);
    EXPECT_EQ(dlg->cx, 239);
    EXPECT_EQ(dlg->cy, 151);
    EXPECT_EQ(dlg->strCaption, "登录");
    EXPECT_EQ(dlg->strFaceName, "宋体");
    EXPECT_EQ(dlg->wPointSize, 9);
    ASSERT_EQ(dlg->items.size(), 2u);
    // A CONTROL line gives text, number, class, style, then x, y, width and height, so the 80
    // ending the first line is cy.
    EXPECT_EQ(dlg->items[0].nID, 1280u);
    EXPECT_EQ(dlg->items[0].strClass, "ComboBox");
    EXPECT_EQ(dlg->items[0].dwStyle, 0x50210003u);
    EXPECT_EQ(dlg->items[0].cy, 80);
    EXPECT_EQ(dlg->items[1].strText, "登录");
    // The extended style is an optional ninth value; only the second control has one.
    EXPECT_EQ(dlg->items[1].dwExStyle, 0x4u);

    const auto* acc = res.FindAccelerators(129);
    ASSERT_NE(acc, nullptr);
    ASSERT_EQ(acc->size(), 4u);
    EXPECT_EQ((*acc)[0].key, 0x4E);
    EXPECT_EQ((*acc)[0].fVirt, FVIRTKEY | FCONTROL);
    // The caret in "^P" is not part of the key: it turns into FCONTROL, and the letter is stored
    // as a virtual key.
    EXPECT_EQ((*acc)[1].key, 'P');
    EXPECT_EQ((*acc)[1].fVirt, FVIRTKEY | FCONTROL);
    EXPECT_EQ((*acc)[1].cmd, 57607);
    // A lower-case letter in quotes is stored as its upper-case key code, so "a" gives 'A'.
    EXPECT_EQ((*acc)[2].key, 'A');
    EXPECT_EQ((*acc)[3].fVirt, FVIRTKEY | FSHIFT | FALT);
}

TEST(ResourceData, FileThatDoesNotParseLeavesNothing) {
    // Each text goes wrong in its own way. The dialog has three of its four numbers, and the
    // control has its style 0x1 where the quoted class belongs.
    const struct {
        const char* name;
        const char* text;
    } cases[] = {
        {"unterminated text", "STRINGTABLE BEGIN 1 \"abc END"},
        {"menu without end", "5 MENU BEGIN MENUITEM \"a\", 1"},
        {"unknown kind", "5 BITMAP \"x.bmp\""},
        {"dialog short of numbers", "7 DIALOG 0, 0, 10 BEGIN END"},
        {"control without class", "7 DIALOG 0, 0, 10, 10 BEGIN CONTROL \"a\", 1, 0x1, 1, 2, 3, 4 END"},
        {"unknown escape", "STRINGTABLE BEGIN 1 \"a\\q\" END"},
        {"bad accelerator flag", "9 ACCELERATORS BEGIN 65, 1, SUPER END"},
    };
    for (const auto& c : cases) {
        // A new object for each case, so that no entry from an earlier one can be found.
        CResourceData res;
        // The string table entry before the fault must not survive either.
        const std::string text = std::string("STRINGTABLE BEGIN 77 \"kept?\" END\n") + c.text;
        EXPECT_FALSE(res.LoadText(text, c.name)) << c.name;
        std::string s;
        EXPECT_FALSE(res.FindString(77, s)) << c.name;
    }
}

TEST(ResourceData, FolderReadInNameOrderLaterFilesWin) {
    TempFolder dir;
    // Number 1 is in both scripts and number 2 only here, which tells overriding single entries
    // from replacing the whole table.
    dir.Write("a.rc", "STRINGTABLE BEGIN 1 \"first\" 2 \"only a\" END");
    // The three leading bytes are the UTF-8 byte order mark, which has to be skipped before the
    // first keyword. The \xBF escape ends at the S because S is no hex digit.
    dir.Write("b.rc", "\xEF\xBB\xBFSTRINGTABLE BEGIN 1 \"second\" END");
    // A file with another ending must not make LoadFolder fail.
    dir.Write("c.txt", "not a script");
    CResourceData res;
    EXPECT_TRUE(res.LoadFolder(dir.Path()));
    std::string s;
    ASSERT_TRUE(res.FindString(1, s));
    EXPECT_EQ(s, "second");
    ASSERT_TRUE(res.FindString(2, s));
    EXPECT_EQ(s, "only a");
    EXPECT_FALSE(res.LoadFolder(dir.File("missing")));
}

TEST(ResourceData, ProgramResourcesHoldTheIdleText) {
    // The test program sits apart from the program folder; read the scripts the build copies there.
    ASSERT_TRUE(CResourceData::Get().LoadFolder(ORVEK_RC_DIR));
    // Room for four text bytes and the closing zero.
    char buf[5];
    // "就绪" is four GBK bytes; a buffer of 4 holds only the first character.
    EXPECT_EQ(LoadString(57345, buf, sizeof buf), 4);
    EXPECT_STREQ(buf, "就绪");
    // Of 4 bytes one goes to the closing zero. The three left hold one two-byte character, and the
    // odd byte stays unused rather than taking half of the next.
    EXPECT_EQ(LoadString(57345, buf, 4), 2);
    EXPECT_STREQ(buf, "就");
    EXPECT_EQ(LoadString(1, buf, sizeof buf), 0);
    EXPECT_EQ(AfxLoadString(57345), "就绪");
}

}  // namespace
