// The compact text against std::string doing the same: texts at and around the
// 15 bytes kept in place, GBK bytes, zero bytes, copies, moves, texts assigned from a
// part of themselves, and a buffer kept for the later texts that fit.
#include "CompactText.h"

#include <gtest/gtest.h>

#include <sstream>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// What a reader of the text sees, as a std::string would show it.
void ExpectSame(const CCompactText& t, const std::string& s) {
    EXPECT_EQ(t.size(), s.size());
    EXPECT_EQ(t.empty(), s.empty());
    EXPECT_EQ(std::string(t.c_str(), t.size()), s);
    EXPECT_EQ(t.c_str()[t.size()], '\0');
    EXPECT_EQ(t.str(), s);
    EXPECT_TRUE(t == s);
    EXPECT_TRUE(s == t);
    EXPECT_FALSE(t != s);
    EXPECT_EQ(static_cast<std::string>(t), s);
}

const std::vector<std::string>& Texts() {
    static const std::vector<std::string> texts = {
        "",
        "-1",
        "\xD0\xD0\xCA\xBB",                                   // 行驶 in GBK
        "121\xA1\xE3" "28\xA1\xE4" "30\xA1\xE5",              // 13 bytes of degrees
        std::string(14, 'a'),
        std::string(15, 'b'),                                 // the most kept in place
        std::string(16, 'c'),                                 // the least kept apart
        std::string("a\0b", 3),                               // a zero inside
        std::string(15, '\0'),
        "\xC6\xD6\xB6\xAB\xB7\xFE\xCE\xF1\xCD\xF8\xB5\xE3\xA3\xA8\xB1\xB1\xA3\xA9",  // 18 GBK bytes
        std::string(300, 'x'),
    };
    return texts;
}

TEST(CompactText, ReadsAsAStdStringThroughEverySequenceOfAssignments) {
    for (const std::string& first : Texts()) {
        for (const std::string& second : Texts()) {
            SCOPED_TRACE(std::to_string(first.size()) + " then " + std::to_string(second.size()));
            CCompactText t(first);
            ExpectSame(t, first);
            CCompactText copy = t;
            t = second;
            ExpectSame(t, second);
            ExpectSame(copy, first);  // a copy owns its bytes
            copy = t;
            ExpectSame(copy, second);
            CCompactText moved = std::move(copy);
            ExpectSame(moved, second);
            ExpectSame(copy, "");
            moved = std::move(t);
            ExpectSame(moved, second);
            t = first.c_str();  // a C text ends at its first zero
            ExpectSame(t, std::string(first.c_str()));
            t.clear();
            ExpectSame(t, "");
        }
    }
}

TEST(CompactText, ComparesJoinsAndSearchesAsAStdString) {
    for (const std::string& a : Texts()) {
        for (const std::string& b : Texts()) {
            const CCompactText ta(a), tb(b);
            EXPECT_EQ(ta == tb, a == b);
            EXPECT_EQ(ta == b.c_str(), a == std::string(b.c_str()));
            EXPECT_EQ(ta < tb, a < b);
            EXPECT_EQ((ta.compare(b) > 0) - (ta.compare(b) < 0), (a.compare(b) > 0) - (a.compare(b) < 0));
            EXPECT_EQ(ta + b, a + b);
            EXPECT_EQ(a + tb, a + b);
            EXPECT_EQ(ta + tb, a + b);
            EXPECT_EQ(std::string(a) + tb, a + b);
            EXPECT_EQ(ta + "|", a + "|");
            EXPECT_EQ("|" + tb, "|" + b);
            if (!b.empty()) {
                EXPECT_EQ(ta.find(b), a.find(b));
            }
        }
        const CCompactText t(a);
        EXPECT_EQ(t.find('\xA1'), a.find('\xA1'));
        EXPECT_EQ(t.substr(t.size() / 2), a.substr(a.size() / 2));
        std::ostringstream out;
        out << t;
        EXPECT_EQ(out.str(), a);
    }
}

TEST(CompactText, TakesAPartOfItselfAndReusesItsBuffer) {
    for (const std::string& s : Texts()) {
        for (std::size_t from : {std::size_t(0), s.size() / 3, s.size()}) {
            CCompactText t(s);
            t = t.view().substr(from);
            ExpectSame(t, s.substr(from));
        }
    }
    CCompactText t(std::string(40, 'x'));
    const char* buffer = t.c_str();
    t = std::string(20, 'y');  // still too long to keep in place: the same buffer
    EXPECT_EQ(t.c_str(), buffer);
    ExpectSame(t, std::string(20, 'y'));
    // A short text too: a reader on another thread never finds the buffer's
    // address overwritten by characters.
    t = "ab";
    EXPECT_EQ(t.c_str(), buffer);
    ExpectSame(t, "ab");
    t.clear();
    EXPECT_EQ(t.c_str(), buffer);
    ExpectSame(t, "");
    t = std::string(41, 'z');  // longer than the buffer
    ExpectSame(t, std::string(41, 'z'));
    EXPECT_EQ(sizeof(CCompactText), 16u);
}

// A map keyed by compact texts (the grids' key-to-row map) follows one keyed by
// std::string through adds, overwrites, erases and lookups by each kind of text.
TEST(CompactText, KeyedMapFollowsAStringMap) {
    using Map = std::unordered_map<CCompactText, CCompactText, CCompactTextHash, std::equal_to<>>;
    std::vector<std::string> keys = Texts();
    for (int i = 0; i < 200; ++i) keys.push_back("\xBB\xA6A" + std::to_string(10000 + i * 37));  // plates
    std::mt19937 rng(5);
    Map compact;
    std::unordered_map<std::string, std::string> plain;
    for (int step = 0; step < 20000; ++step) {
        const std::string& key = keys[rng() % keys.size()];
        switch (rng() % 4) {
        case 0:
            compact[key] = std::to_string(step);
            plain[key] = std::to_string(step);
            break;
        case 1:
            ASSERT_EQ(compact.erase(CCompactText(key)), plain.erase(key)) << step;
            break;
        default: {
            const auto want = plain.find(key);
            const auto byString = compact.find(key);
            ASSERT_EQ(byString == compact.end(), want == plain.end()) << step;
            ASSERT_EQ(compact.find(std::string_view(key)), byString);
            ASSERT_EQ(compact.find(CCompactText(key)), byString);
            if (key.find('\0') == std::string::npos) ASSERT_EQ(compact.find(key.c_str()), byString);
            ASSERT_EQ(compact.count(key), plain.count(key));
            if (want != plain.end()) ASSERT_EQ(byString->second, want->second) << step;
        }
        }
        ASSERT_EQ(compact.size(), plain.size());
    }
    for (const auto& [key, row] : plain) EXPECT_EQ(compact.at(key), row);
}

}  // namespace
