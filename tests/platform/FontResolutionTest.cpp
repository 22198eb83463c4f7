// A font description is resolved through the font database once; a font made
// again from the same description is the same font with the same metrics, and
// every field that is drawn keeps descriptions apart.
#include "GdiObjects.h"
#include "UiTestSupport.h"
#include "qt/GdiPrivate.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

LOGFONT Base() {
    LOGFONT lf{};
    lf.lfHeight = -13;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = GB2312_CHARSET;
    std::strcpy(lf.lfFaceName, "宋体");
    return lf;
}

const FontData& DataOf(const CFont& font) { return *gdi::As<FontData>(font.m_hObject, GdiKind::Font); }

void ExpectSameFont(const FontData& a, const FontData& b) {
    EXPECT_EQ(a.font, b.font);
    EXPECT_EQ(a.ascent, b.ascent);
    EXPECT_EQ(a.descent, b.descent);
    EXPECT_EQ(a.height, b.height);
    EXPECT_EQ(a.internalLeading, b.internalLeading);
    EXPECT_EQ(a.externalLeading, b.externalLeading);
    EXPECT_EQ(a.aveCharWidth, b.aveCharWidth);
    EXPECT_EQ(a.maxCharWidth, b.maxCharWidth);
}

class FontResolution : public ::testing::Test {
protected:
    void SetUp() override { EnsureUi(); }
};

TEST_F(FontResolution, TheSameDescriptionIsResolvedOnceAndGivesTheSameFont) {
    LOGFONT lf = Base();
    lf.lfHeight = -17;  // a size no other test asks for first
    CFont first;
    ASSERT_TRUE(first.CreateFontIndirect(&lf));
    const int after = gdi::FontResolutions();
    CFont again;
    ASSERT_TRUE(again.CreateFontIndirect(&lf));
    // Not drawn: width, escapement and character set.
    LOGFONT undrawn = lf;
    undrawn.lfWidth = 5;
    undrawn.lfEscapement = 900;
    undrawn.lfCharSet = ANSI_CHARSET;
    CFont alike;
    ASSERT_TRUE(alike.CreateFontIndirect(&undrawn));
    EXPECT_EQ(gdi::FontResolutions(), after);
    ExpectSameFont(DataOf(first), DataOf(again));
    ExpectSameFont(DataOf(first), DataOf(alike));
    // The DCs' store of laid-out texts tells realisations apart by serial.
    EXPECT_NE(DataOf(first).serial, DataOf(again).serial);
}

TEST_F(FontResolution, EachDrawnFieldMakesAFontOfItsOwn) {
    struct Case {
        const char* field;
        std::function<void(LOGFONT&)> change;
        std::function<bool(const FontData& base, const FontData& changed)> shows;
    };
    const Case cases[] = {
        {"character height", [](LOGFONT& lf) { lf.lfHeight = -20; },
         [](const FontData&, const FontData& c) { return c.font.pixelSize() == 20; }},
        {"cell height", [](LOGFONT& lf) { lf.lfHeight = 13; },
         [](const FontData& b, const FontData& c) { return c.height <= 13 && c.font.pixelSize() < b.font.pixelSize(); }},
        {"weight", [](LOGFONT& lf) { lf.lfWeight = FW_BOLD; },
         [](const FontData&, const FontData& c) { return c.font.weight() == QFont::Bold; }},
        {"italic", [](LOGFONT& lf) { lf.lfItalic = 1; },
         [](const FontData&, const FontData& c) { return c.font.italic(); }},
        {"underline", [](LOGFONT& lf) { lf.lfUnderline = 1; },
         [](const FontData&, const FontData& c) { return c.font.underline(); }},
        {"strike-out", [](LOGFONT& lf) { lf.lfStrikeOut = 1; },
         [](const FontData&, const FontData& c) { return c.font.strikeOut(); }},
        {"quality", [](LOGFONT& lf) { lf.lfQuality = NONANTIALIASED_QUALITY; },
         [](const FontData&, const FontData& c) { return (c.font.styleStrategy() & QFont::NoAntialias) != 0; }},
        {"face", [](LOGFONT& lf) { std::strcpy(lf.lfFaceName, "Arial"); },
         [](const FontData& b, const FontData& c) { return c.font.families() != b.font.families(); }},
    };
    const LOGFONT base = Base();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        CFont plain;
        ASSERT_TRUE(plain.CreateFontIndirect(&base));
        LOGFONT lf = base;
        c.change(lf);
        CFont changed;
        ASSERT_TRUE(changed.CreateFontIndirect(&lf));
        EXPECT_TRUE(c.shows(DataOf(plain), DataOf(changed)));
        // Made after the changed one, the plain font is still the plain one.
        CFont plainAgain;
        ASSERT_TRUE(plainAgain.CreateFontIndirect(&base));
        ExpectSameFont(DataOf(plain), DataOf(plainAgain));
        EXPECT_FALSE(c.shows(DataOf(plain), DataOf(plainAgain)));
    }
}

// The fixed stock font is resolved when first asked for, not with the table: it
// comes as the same font a window would make from its description.
TEST_F(FontResolution, TheFixedStockFontComesResolvedWhenAskedFor) {
    auto* fixed = gdi::As<FontData>(GetStockObject(ANSI_FIXED_FONT), GdiKind::Font);
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(gdi::As<FontData>(GetStockObject(ANSI_FIXED_FONT), GdiKind::Font), fixed);
    CFont made;
    ASSERT_TRUE(made.CreateFontIndirect(&fixed->lf));
    EXPECT_GT(fixed->height, 0);
    EXPECT_GT(fixed->aveCharWidth, 0);
    ExpectSameFont(*fixed, DataOf(made));
}

}  // namespace
