// Shared texts read, compare and join as the strings they were given, whoever else
// holds the same text, and two threads filing texts at once get one entry per text.
#include "CarInfo.h"
#include "SharedText.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <thread>
#include <vector>

TEST(SharedText, ReadsAndComparesAsTheStringItWasGiven) {
    const std::string withNul("a\0b", 3);
    const std::vector<std::string> texts = {"", "浦东客运", "一队", "a", withNul, std::string(300, 'x'), "浦东客运 "};
    for (const std::string& text : texts) {
        CSharedText shared;
        shared = text;
        const std::string& read = shared;
        EXPECT_EQ(read, text);
        EXPECT_EQ(shared.size(), text.size());
        EXPECT_EQ(shared.empty(), text.empty());
        EXPECT_TRUE(shared == text);
        EXPECT_EQ(shared + "|", text + "|");
        EXPECT_EQ("|" + shared, "|" + text);
        EXPECT_EQ(std::string("<") + shared + ">", "<" + text + ">");
        std::ostringstream out;
        out << shared;
        EXPECT_EQ(out.str(), text);
        for (const std::string& other : texts) {
            CSharedText second(other);
            EXPECT_EQ(shared == second, text == other) << text << " / " << other;
            EXPECT_EQ(shared != other, text != other) << text << " / " << other;
        }
    }
    CSharedText fromChars("一队"), fromNull(static_cast<const char*>(nullptr));
    EXPECT_EQ(fromChars, std::string("一队"));
    EXPECT_TRUE(fromNull.empty());
}

TEST(SharedText, ChangingOneRecordsTextLeavesTheOthersAlone) {
    CCarInfo a, b;
    a.m_strCompanyName = "浦东客运";
    b.m_strCompanyName = std::string("浦东") + "客运";
    EXPECT_EQ(a.m_strCompanyName.c_str(), b.m_strCompanyName.c_str());  // one entry
    a.m_strCompanyName = "浦西客运";
    EXPECT_EQ(a.m_strCompanyName, "浦西客运");
    EXPECT_EQ(b.m_strCompanyName, "浦东客运");
    CCarInfo copy;
    copy.CopyFrom(b);
    b.m_strCompanyName = "";
    EXPECT_EQ(copy.m_strCompanyName, "浦东客运");
    EXPECT_TRUE(b.m_strCompanyName.empty());
}

TEST(SharedText, ThreadsFilingTheSameTextsAtOnceShareOneEntryEach) {
    // The table lives as long as the process: texts of their own for each run of the
    // test (the program may repeat it), so that all 200 are new.
    static int run = 0;
    const std::string prefix = "线程共享" + std::to_string(++run) + "-";
    const std::size_t before = CSharedText::GetTableSize();
    std::vector<std::vector<const char*>> seen(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &seen, &prefix] {
            for (int round = 0; round < 50; ++round)
                for (int n = 0; n < 200; ++n) {
                    CSharedText text(prefix + std::to_string(n));
                    if (round == 0) seen[t].push_back(text.c_str());
                    else if (seen[t][n] != text.c_str()) seen[t][n] = nullptr;
                }
        });
    for (std::thread& thread : threads) thread.join();
    for (int t = 1; t < 4; ++t) EXPECT_EQ(seen[t], seen[0]);
    for (int n = 0; n < 200; ++n) {
        ASSERT_NE(seen[0][n], nullptr) << n;
        EXPECT_EQ(std::string(seen[0][n]), prefix + std::to_string(n));
    }
    EXPECT_EQ(CSharedText::GetTableSize(), before + 200);
}
