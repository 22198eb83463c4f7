#include "XmlInput.h"

#include "TempFolder.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <memory>
#include <string>

namespace {

// Texts that end inside a UTF-8 character: TinyXML steps over the whole
// character and, without the padding, on past the end of the text (the first
// one was found by fuzzing the update list).
struct CutText {
    std::string text;
    bool parses;  // as TinyXML judges the text with NULs after it
} const kCutTexts[] = {
    {std::string("<?xml><T e=\"\xE0", 13), false},
    {std::string("<?xml><T e=\"\xF0", 13), false},
    {std::string("<?xml version=\"1.0\"?><T e='\xC2", 29), false},
    {"<T>\xE0", false},
    {"<T a=\"1\">text\xF0", false},
    {"<T \xE0", false},
    {"<\xF4", false},
    {"\xEF\xBB\xBF<T e=\"\xE0", false},
    {"<!--\xE0", true},  // a comment left open is taken as it stands
};

}  // namespace

TEST(XmlInput, TextsCutInsideACharacterAreErrorsWithoutReadingPast) {
    for (const auto& [text, parses] : kCutTexts) {
        // A heap block of exactly the text's size, as the fuzzer hands it over:
        // the address sanitizer sees any byte read after it.
        auto exact = std::make_unique<char[]>(text.size());
        std::copy(text.begin(), text.end(), exact.get());
        TiXmlDocument document;
        EXPECT_EQ(CXmlInput::Parse(document, std::string_view(exact.get(), text.size())), parses) << text;
        EXPECT_EQ(document.Error(), !parses) << text;
    }
}

TEST(XmlInput, ParsesWholeTextsAndPadsWithNuls) {
    TiXmlDocument document;
    ASSERT_TRUE(CXmlInput::Parse(document, "<?xml version=\"1.0\"?><T e=\"\xE4\xB8\xAD\">x</T>"));
    ASSERT_NE(document.RootElement(), nullptr);
    EXPECT_STREQ(document.RootElement()->Attribute("e"), "\xE4\xB8\xAD");
    // A NUL inside the text ends it there, as it always did.
    TiXmlDocument cut;
    EXPECT_TRUE(CXmlInput::Parse(cut, std::string("<A/>\0<B", 7)));
    EXPECT_STREQ(cut.RootElement()->Value(), "A");
    EXPECT_FALSE(CXmlInput::Parse(cut, ""));
    EXPECT_EQ(cut.ErrorId(), TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY);

    const std::string padded = CXmlInput::Padded("ab");
    EXPECT_EQ(padded.size(), 2 + CXmlInput::kPadding);
    EXPECT_EQ(padded.find_first_not_of('\0', 2), std::string::npos);
}

TEST(XmlInput, LoadsFilesAsTinyXmlDoes) {
    TempFolder dir;
    // Line ends reach the parser as "\n", as TinyXML's own reader hands them.
    dir.Write("crlf.xml", "<R>\r\n<V>a\r\nb\rc</V>\r\n</R>");
    dir.Write("cut.xml", std::string("<?xml><T e=\"\xE0", 13));
    dir.Write("empty.xml", "");
    // Whitespace kept as it stands, so that the line ends show.
    TiXmlBase::SetCondenseWhiteSpace(false);
    TiXmlDocument document, reference;
    ASSERT_TRUE(CXmlInput::LoadFile(document, dir.File("crlf.xml")));
    ASSERT_TRUE(reference.LoadFile(dir.File("crlf.xml").c_str()));
    TiXmlPrinter ours, theirs;
    document.Accept(&ours);
    reference.Accept(&theirs);
    EXPECT_EQ(ours.Str(), theirs.Str());
    EXPECT_STREQ(document.Value(), reference.Value());
    EXPECT_STREQ(document.RootElement()->FirstChildElement("V")->GetText(), "a\nb\nc");
    TiXmlBase::SetCondenseWhiteSpace(true);
    EXPECT_FALSE(CXmlInput::LoadFile(document, dir.File("cut.xml")));

    struct Case {
        const char* name;
        int error;
    } failures[] = {
        {"missing.xml", TiXmlBase::TIXML_ERROR_OPENING_FILE},
        {"empty.xml", TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY},
    };
    for (const Case& c : failures) {
        TiXmlDocument failed;
        EXPECT_FALSE(CXmlInput::LoadFile(failed, dir.File(c.name))) << c.name;
        EXPECT_EQ(failed.ErrorId(), c.error) << c.name;
        EXPECT_NE(std::string(failed.ErrorDesc()), "") << c.name;
    }
}

// The document's encoding as every reader judges it: the byte-order mark, then the
// declaration, then (undeclared) whether the bytes are UTF-8.
TEST(XmlInput, TellsUtf8DocumentsFromTheSystemsCodePage) {
    const std::string utf8 = reinterpret_cast<const char*>(u8"张三");
    const std::string gbk = "张三";  // the tree's literals are GBK
    struct Case {
        const char* name;
        std::string text;
        bool utf8;
    } cases[] = {
        {"declared UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r>" + utf8 + "</r>", true},
        {"declared utf8, single quotes", "<?xml version='1.0' encoding='utf8'?><r/>", true},
        {"byte-order mark", "\xEF\xBB\xBF<r>" + utf8 + "</r>", true},
        {"undeclared, UTF-8", "<r>" + utf8 + "</r>", true},
        {"undeclared, GBK", "<r>" + gbk + "</r>", false},
        {"declaration without encoding, UTF-8", "<?xml version=\"1.0\"?><r>" + utf8 + "</r>", true},
        {"declaration without encoding, GBK", "<?xml version=\"1.0\"?><r>" + gbk + "</r>", false},
        {"declared GB2312", "<?xml version=\"1.0\" encoding=\"GB2312\"?><r>" + gbk + "</r>", false},
        {"declared GBK over bytes that are UTF-8 too", " <?xml version=\"1.0\" encoding=\"gbk\"?><r>" + utf8 + "</r>", false},
        {"declared GB18030", "<?xml encoding=\"GB18030\"?><r/>", false},
        {"declared CP936", "<?xml encoding = \"cp936\"?><r/>", false},
        {"another encoding, bytes not UTF-8", "<?xml encoding=\"ISO-8859-1\"?><r>\xE9</r>", false},
        {"ASCII only", "<r>abc</r>", true},
    };
    for (const Case& c : cases) EXPECT_EQ(CXmlInput::IsUtf8(c.text), c.utf8) << c.name;
}

// A UTF-8 document reaches its reader in GBK: names, texts, comments and attributes,
// at any depth; a GBK document stays as it is.
TEST(XmlInput, UTF8DocumentsAreReadInTheSystemsCodePage) {
    const char* utf8 = reinterpret_cast<const char*>(
        u8"<?xml version=\"1.0\" encoding=\"UTF-8\"?><车辆 名称=\"张三\"><!--注释--><a><b><c>李四</c></b></a>"
        u8"<d>倉</d></车辆>");
    const std::string gbk = "<?xml version=\"1.0\" encoding=\"GB2312\"?><车辆 名称=\"张三\"><!--注释--><a><b><c>李四</c></b></a>"
                            "<d>倉</d></车辆>";
    for (const std::string& text : {std::string(utf8), gbk}) {
        TiXmlDocument document;
        ASSERT_TRUE(CXmlInput::ParseAsGbk(document, text));
        const TiXmlElement* root = document.RootElement();
        ASSERT_NE(root, nullptr);
        EXPECT_STREQ(root->Value(), "车辆");
        EXPECT_STREQ(root->Attribute("名称"), "张三");
        EXPECT_STREQ(root->FirstChild()->ToComment()->Value(), "注释");
        EXPECT_STREQ(root->FirstChildElement("a")->FirstChildElement("b")->FirstChildElement("c")->GetText(), "李四");
        EXPECT_STREQ(root->FirstChildElement("d")->GetText(), "倉");
    }
    // From a file, with its line ends.
    TempFolder dir;
    dir.Write("g.xml", "\xEF\xBB\xBF<r>\r\n<n>" + std::string(reinterpret_cast<const char*>(u8"张三")) + "</n></r>");
    TiXmlDocument document;
    ASSERT_TRUE(CXmlInput::LoadFileAsGbk(document, dir.File("g.xml")));
    EXPECT_STREQ(document.RootElement()->FirstChildElement("n")->GetText(), "张三");
    EXPECT_FALSE(CXmlInput::LoadFileAsGbk(document, dir.File("none.xml")));
}


namespace {

std::string Nested(int depth, const std::string& open = "<a>", const std::string& close = "</a>") {
    std::string text;
    for (int i = 0; i < depth; ++i) text += open;
    for (int i = 0; i < depth; ++i) text += close;
    return text;
}

}  // namespace

TEST(XmlInput, CountsNestingAsTinyXmlReadsTags) {
    const struct {
        std::string text;
        int depth;
    } cases[] = {
        {"", 0},
        {"<a/>", 0},
        {"<a><b/><c x='1'/></a>", 1},
        {"<?xml version=\"1.0\"?><a><b><c>t</c></b><b/></a>", 3},
        {"<a b=\"/>\"><c d='>'>", 2},          // quoted values close nothing
        {"<a><!-- <b><c><d> --><![CDATA[<e><f>]]></a>", 1},
        {"<!DOCTYPE a><a>< b>x</a>", 1},      // "< " starts no element for TinyXML
        {"<a></a></a></a><b><c>", 2},          // a stray close cannot hide what follows
        {"<a>\n<b\n/>\n</a>", 1},
        {std::string("<a><b>\0<c><d>", 13), 2},  // the text ends at a NUL
        {Nested(5000), 5000},
    };
    for (const auto& [text, depth] : cases) EXPECT_EQ(CXmlInput::NestingDepth(text), depth) << text.substr(0, 60);
}

// TinyXML reads each level of elements one call deeper: a downloaded text nested
// a hundred thousand levels ended the program on a worker's stack.
TEST(XmlInput, TextsNestedPastTheLimitAreErrors) {
    for (const std::string& text :
         {Nested(CXmlInput::kMaxDepth + 1), Nested(100000), Nested(100000, "<a x='1'>", "</a>"),
          "<r>" + Nested(100000, "<b><!-- c -->", "</b>") + "</r>"}) {
        TiXmlDocument document;
        EXPECT_FALSE(CXmlInput::Parse(document, text));
        EXPECT_EQ(document.ErrorId(), TiXmlBase::TIXML_ERROR_PARSING_ELEMENT);
        EXPECT_EQ(document.RootElement(), nullptr);
        TiXmlDocument legacy;
        EXPECT_FALSE(CXmlInput::ParseLegacy(legacy, text));
    }
    TiXmlDocument deepest;
    ASSERT_TRUE(CXmlInput::Parse(deepest, Nested(CXmlInput::kMaxDepth)));
    EXPECT_STREQ(deepest.RootElement()->Value(), "a");
    TempFolder dir;
    dir.Write("deep.xml", Nested(100000));
    TiXmlDocument file;
    EXPECT_FALSE(CXmlInput::LoadFile(file, dir.File("deep.xml")));
}
