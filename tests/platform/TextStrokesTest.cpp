// Chinese text at the sizes the grids, bars and tabs use keeps every stroke, and
// comes from the fonts the face table names, whatever else is installed.
#include "DC.h"
#include "GbkText.h"
#include "UiTestSupport.h"
#include "qt/GdiPrivate.h"

#include <QApplication>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

// How large the reference glyphs are drawn before they are scaled down.
constexpr int kScale = 8;
// White round the character, in small pixels.
constexpr int kPad = 2;

// How dark each pixel is (0 white, 1 black).
struct Ink {
    int w = 0, h = 0;
    std::vector<double> dark;
    double At(int x, int y) const { return x < 0 || y < 0 || x >= w || y >= h ? 0.0 : dark[y * w + x]; }
};

// Draws `text` black on white through a memory DC in the font, `scale` times the
// size of a w x h box, and averages each scale x scale block into one pixel.
Ink DrawScaledDown(CFont& font, const std::string& text, int w, int h, int scale) {
    CDC dc;
    CBitmap picture;
    EXPECT_TRUE(dc.CreateCompatibleDC(nullptr));
    EXPECT_TRUE(picture.CreateCompatibleBitmap(&dc, w * scale, h * scale));
    CBitmap* oldPicture = dc.SelectObject(&picture);
    CFont* oldFont = dc.SelectObject(&font);
    dc.FillSolidRect(0, 0, w * scale, h * scale, RGB(255, 255, 255));
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(0, 0, 0));
    CRect box(kPad * scale, kPad * scale, w * scale, h * scale);
    dc.DrawText(text, &box, DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
    dc.SelectObject(oldFont);
    dc.SelectObject(oldPicture);
    const std::vector<BYTE> bits = picture.GetBits(32, false);
    Ink ink;
    ink.w = w;
    ink.h = h;
    ink.dark.assign(static_cast<std::size_t>(w * h), 0.0);
    const int stride = w * scale * 4;
    for (int y = 0; y < h * scale; ++y)
        for (int x = 0; x < w * scale; ++x) {
            const BYTE* px = &bits[static_cast<std::size_t>(y * stride + x * 4)];
            const double dark = 1.0 - (px[0] + px[1] + px[2]) / (3.0 * 255.0);
            ink.dark[static_cast<std::size_t>((y / scale) * w + x / scale)] += dark / (scale * scale);
        }
    return ink;
}

// The characters of a GBK text, one by one.
std::vector<std::string> Characters(const std::string& text) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = static_cast<unsigned char>(text[i]) >= 0x80 && i + 1 < text.size() ? 2 : 1;
        out.push_back(text.substr(i, n));
        i += n;
    }
    return out;
}

// Pixels that are dark in the reference (at least half covered) while the small
// rendering has no ink at them nor next to them: a stroke that went missing.
// Hinting may move a stem by a pixel, so the neighbours count.
int MissingInk(const Ink& small, const Ink& reference) {
    int missing = 0;
    for (int y = 0; y < reference.h; ++y)
        for (int x = 0; x < reference.w; ++x) {
            if (reference.At(x, y) < 0.5) continue;
            double near = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) near = std::max(near, small.At(x + dx, y + dy));
            missing += near < 0.2;
        }
    return missing;
}

std::string Picture(const Ink& ink) {
    std::ostringstream out;
    for (int y = 0; y < ink.h; ++y) {
        for (int x = 0; x < ink.w; ++x) out << (ink.At(x, y) >= 0.5 ? '#' : ink.At(x, y) >= 0.2 ? '+' : '.');
        out << '\n';
    }
    return out.str();
}

class TextStrokes : public ::testing::Test {
protected:
    void SetUp() override { EnsureUi(); }
};

// The grids' own texts ("开关门状态" read "J 关门状态", "浦东客运" "消么客运", "在线"
// "左线", "年" "午" when outline fonts were drawn unsmoothed) and a row of typical
// cells, in every font the grids, bars, tabs and map tools make.
TEST_F(TextStrokes, ChineseTextKeepsEveryStrokeAtTheWindowsSizes) {
    struct Case {
        const char* where;
        const char* face;
        int height;  // CreateFont's height, or tenths of a point for a point font
        bool points;
    };
    const Case cases[] = {
        {"grid cells, dialogs", "宋体", -12, false},
        {"monitoring grids", "Tahoma", -11, false},
        {"docked page tabs", "Tahoma", 85, true},
        {"window tabs, menus", "宋体", 90, true},
        {"state pane, status bar", "宋体", 12, false},
        {"map tool labels", "Arial", 14, false},
        {"map labels", "Arial", 16, false},
        {"balloon tips", "微软雅黑", 18, false},
    };
    const char* texts[] = {"开关门状态", "浦东客运", "在线", "年",
                           "车牌号码沪A12345所属公司状态空车重车速度方向东北定位时间2026年12月24日报警超速"};
    // The table's first Chinese choice, and in its place another of Debian's
    // Chinese fonts, as a machine without Noto's files would draw.
    const QString cjk = QString::fromUtf8(MapFontFace("宋体"));
    const QString other = QStringLiteral("WenQuanYi Zen Hei");
    auto drawChineseWith = [&](CFont& font, const QString& chinese) {
        auto* f = gdi::As<FontData>(font.m_hObject, GdiKind::Font);
        QStringList families = f->font.families();
        families.removeAll(other);
        families.replaceInStrings(cjk, chinese);
        f->font.setFamilies(families);
    };
    for (const QString& chinese : {cjk, other}) {
        for (const Case& c : cases) {
            CFont small, large;
            if (c.points) ASSERT_TRUE(small.CreatePointFont(c.height, c.face));
            else ASSERT_TRUE(small.CreateFont(c.height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, c.face));
            drawChineseWith(small, chinese);
            CDC measure;
            ASSERT_TRUE(measure.CreateCompatibleDC(nullptr));
            measure.SelectObject(&small);
            TEXTMETRIC tm{};
            measure.GetTextMetrics(&tm);
            const int pixels = tm.tmHeight - tm.tmInternalLeading;
            ASSERT_GT(pixels, 6) << c.where;
            ASSERT_TRUE(large.CreateFont(-pixels * kScale, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                                         c.face));
            drawChineseWith(large, chinese);
            for (const char* text : texts) {
                for (const std::string& ch : Characters(text)) {
                    const int w = measure.GetTextExtent(ch).cx + 2 * kPad, h = tm.tmHeight + 2 * kPad;
                    const Ink got = DrawScaledDown(small, ch, w, h, 1);
                    const Ink want = DrawScaledDown(large, ch, w, h, kScale);
                    EXPECT_EQ(MissingInk(got, want), 0)
                        << c.where << " (" << gbk::ToUtf8(c.face) << " " << c.height << ", " << pixels
                        << " px, Chinese in " << chinese.toStdString() << "): " << gbk::ToUtf8(ch) << "\nreference\n"
                        << Picture(want) << "drawn\n" << Picture(got);
                }
            }
        }
    }
}

// Chinese glyphs come from the fonts the table names even in a Latin face, never
// from what fontconfig would pick among whatever is installed beside them.
TEST_F(TextStrokes, ChineseInEveryFaceComesFromTheChosenFonts) {
    const QString cjk = QString::fromUtf8(MapFontFace("宋体"));
    struct Row {
        const char* face;
        int height;
    };
    const Row rows[] = {{"宋体", -12}, {"Tahoma", -11}, {"Arial", 14}, {"MS Sans Serif", -11},
                        {"Times New Roman", -16}, {"Courier New", -13}, {"楷体_GB2312", -16}, {"System", -12}};
    for (const Row& r : rows) {
        CFont font;
        ASSERT_TRUE(font.CreateFont(r.height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, r.face));
        const auto* f = gdi::As<FontData>(font.m_hObject, GdiKind::Font);
        ASSERT_NE(f, nullptr);
        QTextLayout layout(QString::fromUtf8(gbk::ToUtf8("A开关门状态")), f->font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        QStringList families;
        for (const QGlyphRun& run : layout.glyphRuns()) families << run.rawFont().familyName();
        families.removeDuplicates();
        families.sort();
        const QString latin = QString::fromUtf8(MapFontFace(r.face));
        QStringList want{latin, cjk};
        want.removeDuplicates();
        want.sort();
        EXPECT_EQ(families.join(", ").toStdString(), want.join(", ").toStdString()) << gbk::ToUtf8(r.face);
    }
}

// Native controls show the GUI font ("宋体" 9 points) through the same table,
// smoothed as the layer's own text is.
TEST_F(TextStrokes, NativeControlsUseTheGuiFontThroughTheFaceTable) {
    const QFont app = QApplication::font();
    EXPECT_EQ(app.families(), gdi::FontFamilies("宋体"));
    EXPECT_EQ(app.families().value(0), QString::fromUtf8(MapFontFace("宋体")));
    EXPECT_EQ(app.pixelSize(), 12);
    EXPECT_FALSE(app.styleStrategy() & QFont::NoAntialias);
}

}  // namespace
