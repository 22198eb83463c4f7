#include "UserRights.h"

#include <gtest/gtest.h>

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

}  // namespace
