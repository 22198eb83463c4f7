#include "UserRights.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace {

TEST(UserRights, NamesMatchWholeAndCostCallCarriesItsTimes) {
    struct Case {
        const char* name;
        std::vector<std::string> rights;
        BYTE UserRights::*flag;
        BYTE expected;
    } cases[] = {
        {"exact name", {"DeviceInfo"}, &UserRights::DeviceInfo, 1},
        {"only the start of a name", {"DeviceInfoX"}, &UserRights::DeviceInfo, 0},
        {"case differs", {"lockcar"}, &UserRights::LockCar, 0},
        {"both speed curves", {"SpeedCurve_NoBar", "SpeedCurve_MoreBar"}, &UserRights::SpeedCurveMode, 3},
        {"no-bar curve alone", {"SpeedCurve_NoBar"}, &UserRights::SpeedCurveMode, 1},
        {"more-bar curve alone", {"SpeedCurve_MoreBar"}, &UserRights::SpeedCurveMode, 2},
        {"cost call by its first nine characters", {"COST_CALL_30#3600"}, &UserRights::COST_CALL, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UserRights r;
        r.Parse(c.rights);
        EXPECT_EQ(r.*(c.flag), c.expected);
    }

    UserRights r;
    r.Parse({"COST_CALL_30#3600"});
    EXPECT_EQ(r.nCostCallShowSeconds, 30);
    EXPECT_EQ(r.nCostCallIntervalSeconds, 3600);
    r.Parse({"COST_CALL"});
    EXPECT_EQ(r.COST_CALL, 1);
    EXPECT_EQ(r.nCostCallIntervalSeconds, 0);
    // A new list replaces the old one whole.
    r.Parse({"VIEW_MAP"});
    EXPECT_EQ(r.COST_CALL, 0);
    EXPECT_EQ(r.VIEW_MAP, 1);
}

std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The right names the client checks, as the parser spells them: its table, the
// names it compares one by one and the prefix of the cost reminder.
std::set<std::string> RightNamesTheCodeChecks() {
    const std::string code = ReadAll(std::filesystem::path(ORVEK_SOURCE_DIR) / "frame" / "UserRights.cpp");
    std::set<std::string> names;
    const std::regex patterns[] = {std::regex(R"re(\{"(\w+)",\s*&UserRights::)re"),
                                   std::regex(R"re(right\s*==\s*"(\w+)")re"),
                                   std::regex(R"re(right\.compare\(0,\s*\d+,\s*"(\w+)"\))re")};
    for (const std::regex& pattern : patterns)
        for (std::sregex_iterator it(code.begin(), code.end(), pattern), end; it != end; ++it) names.insert((*it)[1]);
    return names;
}

// The demo user's rights of "make run": the users file the set-up writes for the
// monitoring-server simulator ("admin admin RIGHT,RIGHT,...").
std::vector<std::string> DemoUserRights() {
    const std::regex line(R"re(printf '(\w+) \w+ ([^ '\\]+)\\n' >"\$work/users")re");
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(ORVEK_SOURCE_DIR) / "scripts")) {
        const std::string text = ReadAll(entry.path());
        std::smatch m;
        if (!std::regex_search(text, m, line)) continue;
        std::vector<std::string> rights;
        std::istringstream list(m[2].str());
        for (std::string r; std::getline(list, r, ',');) rights.push_back(r);
        return rights;
    }
    return {};
}

TEST(UserRights, DemoUserHoldsEveryRightTheCodeChecksAndNoOther) {
    const std::set<std::string> checked = RightNamesTheCodeChecks();
    // The parser's table has some twenty names: a pattern that stopped matching
    // would otherwise pass with nothing to compare.
    ASSERT_GE(checked.size(), 20u);
    const std::vector<std::string> demo = DemoUserRights();
    ASSERT_FALSE(demo.empty()) << "no users file written in scripts/";
    // The cost reminder is told by its first nine characters, its times follow.
    auto covers = [](const std::string& name, const std::string& right) {
        return right == name || (name == "COST_CALL" && right.compare(0, 9, name) == 0);
    };
    for (const std::string& right : demo)
        EXPECT_TRUE(std::any_of(checked.begin(), checked.end(), [&](const auto& name) { return covers(name, right); }))
            << right << " is checked nowhere";
    for (const std::string& name : checked)
        EXPECT_TRUE(std::any_of(demo.begin(), demo.end(), [&](const auto& right) { return covers(name, right); }))
            << "the demo user lacks " << name;
    UserRights r;
    r.Parse(demo);
    EXPECT_EQ(r.SpeedCurveMode, 3);
    EXPECT_EQ(r.COST_CALL, 1);
    EXPECT_GT(r.nCostCallIntervalSeconds, 0);
}

}  // namespace
