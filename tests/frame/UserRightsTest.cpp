/*
 * Checks how a list of granted right names turns into the flags and reminder times of UserRights,
 * and keeps the demo user's list in step with the names tested here. A table pairs each name with
 * its flag and expected value; one test parses its rows one at a time and reads the flags back,
 * another compares its names with the list found in the scripts folder. A right added on only one
 * of these two sides makes the last test fail. Everything is read from the object's public
 * members, so no window or server is needed.
 */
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
        // A pointer to member lets one loop read a different flag for each row, as r.*(c.flag).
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
    // The number before the # is the display time and the one after it the interval, both in
    // seconds: 30 and 3600 here.
    r.Parse({"COST_CALL_30#3600"});
    EXPECT_EQ(r.nCostCallShowSeconds, 30);
    EXPECT_EQ(r.nCostCallIntervalSeconds, 3600);
    // Parsed into the same object on purpose: the bare name carries no times, so the interval of
    // 3600 left by the previous list has to fall back to 0.
    r.Parse({"COST_CALL"});
    EXPECT_EQ(r.COST_CALL, 1);
    EXPECT_EQ(r.nCostCallIntervalSeconds, 0);
    // A new list replaces the old one whole.
    r.Parse({"VIEW_MAP"});
    EXPECT_EQ(r.COST_CALL, 0);
    EXPECT_EQ(r.VIEW_MAP, 1);
}

std::string ReadAll(const std::filesystem::path& file) {
    // Binary mode keeps the bytes as they are; a file that cannot be opened gives an empty text,
    // which matches nothing later.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The rights the server grants, each with the flag it sets and the flag's value.
struct RightName {
    const char* name;
    BYTE UserRights::*flag;
    BYTE value;
};
// The two speed curve names share one flag with the values 1 and 2, which add up to 3 when both
// are granted. The other rows have a flag of their own.
const RightName kRightNames[] = {
    {"DeviceInfo", &UserRights::DeviceInfo, 1},
    {"MSG_PRIV_SEND", &UserRights::MSG_PRIV_SEND, 1},
    {"PhoneInfo", &UserRights::PhoneInfo, 1},
    {"SpeedCurve_NoBar", &UserRights::SpeedCurveMode, 1},
    {"SpeedCurve_MoreBar", &UserRights::SpeedCurveMode, 2},
    {"VEHICLE_CAMERA", &UserRights::VEHICLE_CAMERA, 1},
    {"VIEW_NEWS", &UserRights::VIEW_NEWS, 1},
    {"VIEW_MAP", &UserRights::VIEW_MAP, 1},
    {"VIEW_MAP_AREA", &UserRights::VIEW_MAP_AREA, 1},
    {"SendMessage", &UserRights::SendMessage, 1},
    {"SendDestAddress", &UserRights::SendDestAddress, 1},
    {"QueryGuradStatus", &UserRights::QueryGuradStatus, 1},
    {"LockCar", &UserRights::LockCar, 1},
    {"UnlockCar", &UserRights::UnlockCar, 1},
    {"CutCarGas", &UserRights::CutCarGas, 1},
    {"TRACK_DIRECT_ICO", &UserRights::TRACK_DIRECT_ICO, 1},
    {"AREA_RULE", &UserRights::AREA_RULE, 1},
    {"EXP_GPS_STD_TRACK", &UserRights::EXP_GPS_STD_TRACK, 1},
    {"VIDEO_3G", &UserRights::VIDEO_3G, 1},
    {"DOWNLOAD_3G", &UserRights::DOWNLOAD_3G, 1},
    {"COST_CALL", &UserRights::COST_CALL, 1},
    {"GLOBAL_EYE", &UserRights::GLOBAL_EYE, 1},
    {"CORP_ASK", &UserRights::CORP_ASK, 1},
    {"AUTO_REMIND", &UserRights::AUTO_REMIND, 1},
};

// Each right alone sets its own flag and no other.
TEST(UserRights, EachRightSetsItsFlagAndNoOther) {
    for (const RightName& right : kRightNames) {
        SCOPED_TRACE(right.name);
        UserRights r;
        r.Parse({right.name});
        for (const RightName& other : kRightNames) {
            // Compared by flag and not by name: with SpeedCurve_NoBar parsed, the
            // SpeedCurve_MoreBar row reads the same flag and must find 1, the parsed right's
            // value, not its own 2.
            if (other.flag == right.flag) EXPECT_EQ(r.*(other.flag), right.value) << other.name;
            else EXPECT_EQ(r.*(other.flag), 0) << other.name;
        }
    }
}

// The reminder's times as the timer takes them: seconds in milliseconds, a count
// too large for the timer at its longest period (never wrapped to a short one).
TEST(UserRights, CostCallTimesBecomeTimerPeriodsWithoutWrapping) {
    // 2147483 s is the longest whole second whose milliseconds fit a signed 32-bit number
    // (2147483647), so 2147484 s is already held at 2147483000. Unchecked, 4294968 s would be
    // 4294968000 ms and wrap in 32 bits to 704. A negative time gives 0.
    struct Case {
        const char* right;
        UINT showMs, intervalMs;
    } cases[] = {
        {"COST_CALL_30#3600", 30000u, 3600000u},
        {"COST_CALL_1#1", 1000u, 1000u},
        {"COST_CALL_30#4294968", 30000u, 2147483000u},
        {"COST_CALL_30#2147483", 30000u, 2147483000u},
        {"COST_CALL_4294968#2147484", 2147483000u, 2147483000u},
        {"COST_CALL_30#-5", 30000u, 0u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.right);
        UserRights r;
        r.Parse({c.right});
        EXPECT_EQ(UserRights::TimerMs(r.nCostCallShowSeconds), c.showMs);
        EXPECT_EQ(UserRights::TimerMs(r.nCostCallIntervalSeconds), c.intervalMs);
    }
}

// The demo user's rights of "make run": the users file the set-up writes for the
// monitoring-server simulator ("admin admin RIGHT,RIGHT,...").
std::vector<std::string> DemoUserRights() {
    // Matches a shell line such as printf 'admin admin A,B\n' >"$work/users". The first group is
    // the user name, the second the comma list, which ends at a blank, a quote or a backslash.
    const std::regex line(R"re(printf '(\w+) \w+ ([^ '\\]+)\\n' >"\$work/users")re");
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(ORVEK_SOURCE_DIR) / "scripts")) {
        const std::string text = ReadAll(entry.path());
        std::smatch m;
        // The first file that matches wins, and the directory is walked in no fixed order, so only
        // one script should hold such a line.
        if (!std::regex_search(text, m, line)) continue;
        std::vector<std::string> rights;
        std::istringstream list(m[2].str());
        // An empty entry between two commas is kept, and the caller then reports it as a right
        // checked nowhere.
        for (std::string r; std::getline(list, r, ',');) rights.push_back(r);
        return rights;
    }
    return {};
}

TEST(UserRights, DemoUserHoldsEveryRightAndNoOther) {
    std::set<std::string> checked;
    for (const RightName& right : kRightNames) checked.insert(right.name);
    const std::vector<std::string> demo = DemoUserRights();
    // Stops here because an empty list would let the first loop below pass without checking
    // anything.
    ASSERT_FALSE(demo.empty()) << "no users file written in scripts/";
    // The cost reminder is told by its first nine characters, its times follow.
    auto covers = [](const std::string& name, const std::string& right) {
        // The table's name comes first, the granted right second. COST_CALL_30#3600 is covered by
        // COST_CALL, while other names must be equal in full.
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
    // The demo entry therefore has to carry its times: a bare COST_CALL would leave the interval
    // at 0.
    EXPECT_GT(r.nCostCallIntervalSeconds, 0);
}

}  // namespace
