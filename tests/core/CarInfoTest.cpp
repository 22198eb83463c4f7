/*
 * Checks the vehicle record: its initial values, what CopyFrom takes over and what it leaves to
 * the target, and the tip, date and driver texts built from it. The copy tests give source and
 * target different values, so that a field wrongly copied or wrongly kept shows up. The tip tests
 * also need an application object, whose settings choose the form of the text. The class path and
 * the driver list are run through long random sequences next to a standard container that gets the
 * same changes, and the two are compared after each step.
 */
#include "CarInfo.h"

#include "OrvekApp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <random>
#include <string>
#include <vector>

namespace {

// Fills the fields that make up the basic tip. Waybill, drivers and owner's phone stay empty, so
// their lines are missing until a test sets them.
CCarInfo SampleCar() {
    CCarInfo car;
    car.m_strPlate = "沪A12345";
    car.m_strCarType = "大巴";
    car.m_nSpeed = 62;
    car.m_strStateText = "行驶";
    car.m_strGpsDate = "20170102";
    car.m_strGpsTime = "10:00:00";
    car.m_strBranch = "一分公司";
    car.EditAddress().m_strPosition = "人民广场";
    car.EditAddress().m_strRoadName = "南京路";
    car.EditAddress().m_strCrossing = "西藏路";
    return car;
}

}  // namespace

TEST(CarInfoTest, NewRecordStartsEmptyWithItsMarkers) {
    CCarInfo car;
    EXPECT_EQ(car.m_byRentState, 255);
    EXPECT_EQ(car.m_dDestLat, -1.0);
    EXPECT_EQ(car.m_dDestLng, -1.0);
    EXPECT_EQ(car.m_nOnlineState, -1);
    EXPECT_TRUE(car.m_strCarID.empty() && car.m_strPlate.empty() && car.Address().m_strPosition.empty());
    // IsMade is asked after Get, which shows that reading the extra values does not create the
    // map.
    EXPECT_TRUE(car.m_listClass.empty() && car.m_mapExtra.Get().empty() && !car.m_mapExtra.IsMade());
}

TEST(CarInfoTest, GpsDateTimeTextNeedsAnEightDigitDate) {
    CCarInfo car;
    car.m_strGpsTime = "10:00:00";
    car.m_strGpsDate = "20170102";
    EXPECT_EQ(car.GetGpsDateTimeText(), "2017-01-02 10:00:00");
    // With six digits the whole text is empty; the time is not shown alone.
    car.m_strGpsDate = "170102";
    EXPECT_EQ(car.GetGpsDateTimeText(), "");
}

TEST(CarInfoTest, CopyFromTakesTheReportedStateAndKeepsLocalFields) {
    CCarInfo source = SampleCar();
    source.m_listClass = {"车队", "公司"};
    source.m_arrDriverInfo = {"张三|138|IC1"};
    source.m_mapExtra.Edit() = {{"1", "a"}, {"2", "b"}};
    source.m_dWebLat = 31.2;
    source.EditAddress().m_strPosition = "source address";
    source.m_nOnlineState = 1;
    CCarInfo target;
    // The target starts with more classes and drivers than the source has, so that leftovers from
    // a copy that only overwrites would be seen.
    target.m_listClass = {"x", "y", "z"};
    target.m_arrDriverInfo = {"old1", "old2"};
    // Key 2 is in both maps, 1 only in the source and 9 only here, which covers the three cases of
    // a merge.
    target.m_mapExtra.Edit() = {{"2", "old"}, {"9", "mine"}};
    target.EditAddress().m_strPosition = "my address";
    target.EditAddress().m_strRoadName = "my road";
    target.m_dWebLat = 5;
    target.m_dWebLng = 6;
    target.m_strDeviceID = "dev";
    target.CopyFrom(source);
    EXPECT_EQ(target.m_strPlate, source.m_strPlate);
    EXPECT_EQ(target.m_nSpeed, 62);
    EXPECT_EQ(target.m_listClass, (CCarClassPath{"车队", "公司"}));
    EXPECT_EQ(target.m_arrDriverInfo, source.m_arrDriverInfo);
    // The extra values are merged, unlike the lists: 1 is added, 2 takes the source's value and 9
    // stays.
    EXPECT_EQ(target.m_mapExtra.Get(), (std::map<std::string, std::string> {{"1", "a"}, {"2", "b"}, {"9", "mine"}}));
    EXPECT_EQ(target.Address().m_strPosition, "my address");
    EXPECT_EQ(target.Address().m_strRoadName, "my road");
    CCarInfo plain;
    // A target without an address does not take the source's either.
    plain.CopyFrom(source);
    EXPECT_EQ(plain.Address().m_strPosition, "") << "the address is the record's own, never copied";

    // Task, waybill and driver texts are copied, also when the source has none; the
    // dispatch state stays the record's own.
    source.EditDispatch() = CCarInfoDispatch{"source state", "task", "W1", "D1"};
    plain.CopyFrom(source);
    EXPECT_EQ(plain.Dispatch().m_strExtraText, "task");
    EXPECT_EQ(plain.Dispatch().m_strWaybill, "W1");
    EXPECT_EQ(plain.Dispatch().m_strDriverInfo, "D1");
    EXPECT_EQ(plain.Dispatch().m_strDispatchState, "");
    plain.EditDispatch().m_strDispatchState = "mine";
    // Copying from an empty record clears the three copied texts, so an old task does not stay on
    // the vehicle. The dispatch state is kept.
    plain.CopyFrom(CCarInfo());
    EXPECT_EQ(plain.Dispatch().m_strExtraText, "");
    EXPECT_EQ(plain.Dispatch().m_strWaybill, "");
    EXPECT_EQ(plain.Dispatch().m_strDriverInfo, "");
    EXPECT_EQ(plain.Dispatch().m_strDispatchState, "mine");
    EXPECT_EQ(target.m_dWebLat, 5);
    EXPECT_EQ(target.m_dWebLng, 6);
    EXPECT_EQ(target.m_strDeviceID, "dev");
    // The source has 1 here; the online state is not among the copied fields.
    EXPECT_EQ(target.m_nOnlineState, -1);
}

TEST(CarInfoTest, TipTextLinesAndTheirOrder) {
    // BuildTipText gets no settings passed in, but a change to this object changes its result, so
    // the object must live as long as tips are built.
    COrvekApp app;
    CCarInfo car = SampleCar();
    std::string tip;
    car.BuildTipText(tip);
    EXPECT_EQ(tip,
              "车牌:沪A12345\r\n车型:大巴\r\n速度:62 km/h\r\n状态:行驶\r\n日期:2017-01-02\r\n时间:10:00:00\r\n"
              "分公司:一分公司\r\n位置:人民广场\r\n路名:南京路\r\n路口:西藏路");  // no line break at the end

    // A car type of "-1" counts as none, and its line is left out.
    car.m_strCarType = "-1";
    car.EditDispatch().m_strWaybill = "W1";
    car.EditDispatch().m_strDriverInfo = "D";
    car.m_arrDriverInfo = {"张三|138"};
    car.m_strOwnerPhone = "139";
    car.BuildTipText(tip);
    EXPECT_EQ(tip.find("车型"), std::string::npos);
    // The driver text of the dispatch group comes first, then one from the driver list, both under
    // the same label and both before the position.
    EXPECT_NE(tip.find("电子运单:W1\r\n驾驶员信息:D\r\n驾驶员信息:张三|138\r\n位置"), std::string::npos);
    EXPECT_TRUE(tip.ends_with("路口:西藏路\r\n车主电话:139"));

    app.m_strSpecialCarNum = "船号";  // the special label also drops type, waybill and driver lines
    car.m_strCarType = "大巴";
    car.BuildTipText(tip);
    EXPECT_TRUE(tip.starts_with("船号:沪A12345\r\n速度:62 km/h"));
    EXPECT_EQ(tip.find("电子运单"), std::string::npos);
    EXPECT_EQ(tip.find("驾驶员信息"), std::string::npos);
    EXPECT_EQ(tip.find("车型"), std::string::npos);

    // Longer than the whole tip may be: the text is cut to 1023 bytes at most.
    car.EditAddress().m_strPosition = std::string(2000, 'p');
    car.BuildTipText(tip);
    EXPECT_LE(tip.size(), 1023u);
}

TEST(CarInfoTest, DispatchTipFollowsTheServerSettings) {
    COrvekApp app;
    CCarInfo car = SampleCar();
    std::string tip, plain;
    car.BuildTipText(plain);
    car.BuildDispatchTipText(tip);
    // With no server settings both tips are the same.
    EXPECT_EQ(tip, plain);
    app.m_strServerFlag = "1";
    car.BuildDispatchTipText(tip);
    // With the flag set, the car type and the address lines are gone, and the text ends with a
    // line break, which the plain tip does not.
    EXPECT_EQ(tip, "车牌:沪A12345\r\n速度:62 km/h\r\n状态:行驶\r\n日期:2017-01-02\r\n时间:10:00:00\r\n");
    // The flag is still "1" here. With the address set as well, the tip shrinks to plate, state
    // and dispatch state.
    app.m_strBigScreenUrl = "http://big";
    car.BuildDispatchTipText(tip);
    // The vehicle has no dispatch state yet, so a fixed label fills its line; the next case
    // replaces it.
    EXPECT_EQ(tip, "沪A12345 \r\n行驶\r\n调度状态\r\n");
    car.EditDispatch().m_strDispatchState = "空车";
    car.BuildDispatchTipText(tip);
    EXPECT_EQ(tip, "沪A12345 \r\n行驶\r\n空车\r\n");
}

TEST(CarInfoTest, DriverListTextJoinsItemsWithTwoBlanks) {
    CCarInfo car;
    car.m_arrDriverInfo = {"a|1", "b|2"};
    // The two blanks follow each item, the last one too.
    EXPECT_EQ(car.GetDriverListText(), "a|1  b|2  ");
    // 300 items of 6 characters and 2 blanks would make 2400, so the text is cut at 1023.
    car.m_arrDriverInfo.assign(300, "abcdef");
    EXPECT_EQ(car.GetDriverListText().size(), 1023u);
}

TEST(CarInfoTest, GroupsOutOfLineReadAsInitialUntilWrittenAndCopyAsTheirFieldsDo) {
    CCarInfo car;
    // Reading a group a vehicle never had gives the initial values and makes nothing.
    EXPECT_TRUE(car.Rent().m_strContractNo.empty());
    // Each group is read through its const accessor; only the Edit calls below create one.
    EXPECT_EQ(car.Alarms().m_byGuardCode, 0);
    EXPECT_EQ(car.Timetable().m_nTimetableValue, 0);
    EXPECT_TRUE(car.History().m_strHistText1.empty());

    CCarInfo source;
    source.EditRent().m_strContractNo = "HT1";
    source.EditRent().m_byBizByte = 7;
    source.EditAlarms().m_strStopTime2 = "20240102101010";
    source.EditHistory().m_strHistText2 = "h";
    // Set only to show that the timetable does not travel: the target must still have an empty
    // text after the copy.
    source.EditTimetable().m_strTimetableText1 = "source timetable";

    CCarInfo target;
    target.EditTimetable().m_nTimetableValue = 258;  // local: CopyFrom keeps it
    // The source has an alarm group but no guard text, so the copy must clear this one.
    target.EditAlarms().m_strGuardText = "old alarm";
    target.CopyFrom(source);
    EXPECT_EQ(target.Rent().m_strContractNo, "HT1");
    EXPECT_EQ(target.Rent().m_byBizByte, 7);
    EXPECT_EQ(target.Alarms().m_strStopTime2, "20240102101010");
    EXPECT_TRUE(target.Alarms().m_strGuardText.empty());  // copied whole, as every alarm field is
    EXPECT_EQ(target.History().m_strHistText2, "h");
    EXPECT_EQ(target.Timetable().m_nTimetableValue, 258);
    EXPECT_TRUE(target.Timetable().m_strTimetableText1.empty());

    // A source without a group leaves the target's copied fields at their initial values.
    CCarInfo empty;
    // The target's groups exist by now, so a copy that merely skipped groups the source lacks
    // would leave the old values in them.
    target.CopyFrom(empty);
    EXPECT_TRUE(target.Rent().m_strContractNo.empty());
    EXPECT_TRUE(target.Alarms().m_strStopTime2.empty());
    EXPECT_EQ(target.Timetable().m_nTimetableValue, 258);

    // A copy by value owns its groups.
    CCarInfo copy = source;
    copy.EditRent().m_strContractNo = "HT2";
    // The change to the copy must not reach the record it was made from.
    EXPECT_EQ(source.Rent().m_strContractNo, "HT1");
    EXPECT_EQ(copy.Alarms().m_strStopTime2, "20240102101010");
}

TEST(CarInfoTest, CompactTextsReadWriteAndCopyAsTheirFieldsDo) {
    // The record's texts kept in the compact form, and whether CopyFrom takes them.
    const std::pair<CCompactText CCarInfo::*, bool> fields[] = {
        {&CCarInfo::m_strGpsDate, true},     {&CCarInfo::m_strGpsTime, true},
        {&CCarInfo::m_strStateText, true},   {&CCarInfo::m_strStateText2, true}, {&CCarInfo::m_strLatText, true},
        {&CCarInfo::m_strLngText, true},     {&CCarInfo::m_strSim, true},        {&CCarInfo::m_strTailText3, false},
        {&CCarInfo::m_strTailText1, false},  {&CCarInfo::m_strOwnerPhone, false}, {&CCarInfo::m_strCarKey2, false},
    };
    // The lengths 15 and 16 lie on both sides of the fifteen bytes that the target's text below is
    // meant to exceed; the others are empty, short, or long with multi-byte characters.
    const std::string texts[] = {"", "-1", "行驶", "121°28′30″", std::string(15, '7'), std::string(16, '8'),
                                 "浦东服务网点（北区）第二停车场"};
    for (const auto& [field, copied] : fields) {
        for (const std::string& text : texts) {
            SCOPED_TRACE(text);
            CCarInfo source;
            source.*field = text;
            EXPECT_EQ((source.*field).str(), text);
            CCarInfo target;
            // A long text to start with, so that a shorter or empty one has to replace it
            // completely.
            target.*field = "mine, longer than fifteen bytes";
            target.CopyFrom(source);
            EXPECT_EQ((target.*field).str(), copied ? text : "mine, longer than fifteen bytes");
            CCarInfo copy = source;
            // Changed after the copy was made, so a text shared between the two would show up in
            // the next check.
            source.*field = "changed";
            EXPECT_EQ((copy.*field).str(), text) << "a copy owns its texts";
        }
    }
    EXPECT_TRUE(CCarInfo().m_strStateText.empty());
}

// The class path follows a std::list of the same texts through every change the
// record's users make, across the in-place and buffered sizes.
TEST(CarInfoTest, ClassPathFollowsAListThroughRandomChanges) {
    const char* const names[] = {"公司A", "一队", "二队", "车队", "", "分公司"};
    // A fixed seed gives the same sequence in each run, so a step number in a failure can be
    // reached again.
    std::mt19937 rng(21);
    auto pick = [&] { return CSharedText(names[rng() % 6]); };
    // The second path and its list take part in copies and swaps, so that storage shared by
    // mistake would be noticed.
    CCarClassPath path, other;
    std::list<CSharedText> ref, otherRef;
    // A failed ASSERT leaves only this lambda and the loop goes on, so the first step reported is
    // the one to look at. Walking both ways checks the reverse iterators too.
    auto expectSame = [](const CCarClassPath& p, const std::list<CSharedText>& l, int step) {
        ASSERT_EQ(p.size(), l.size()) << "step " << step;
        ASSERT_EQ(p.empty(), l.empty());
        ASSERT_TRUE(std::equal(p.begin(), p.end(), l.begin(), l.end())) << "step " << step;
        ASSERT_TRUE(std::equal(p.rbegin(), p.rend(), l.rbegin(), l.rend())) << "step " << step;
        if (!l.empty()) {
            ASSERT_EQ(p.front(), l.front());
            ASSERT_EQ(p.back(), l.back());
        }
    };
    for (int step = 0; step < 20000; ++step) {
        switch (rng() % 12) {
        // Adding at the front has three of the twelve cases, so the path grows between the clears
        // and passes through many sizes.
        case 0: case 1: case 2: {
            const CSharedText t = pick();
            path.push_front(t);
            ref.push_front(t);
            break;
        }
        case 3: {
            const CSharedText t = pick();
            path.push_back(t);
            ref.push_back(t);
            break;
        }
        case 4:
            path.clear();
            ref.clear();
            break;
        case 5:
            // Taking from an empty std::list is undefined, so the step is skipped for both.
            if (!ref.empty()) {
                path.pop_front();
                ref.pop_front();
            }
            break;
        case 6:
            if (!ref.empty()) {
                path.pop_back();
                ref.pop_back();
            }
            break;
        case 7: {  // a path read from another record: 0 to 5 classes
            // Zero texts are possible, so assigning an empty range is covered as well.
            std::vector<CSharedText> texts(rng() % 6);
            for (auto& t : texts) t = pick();
            path.assign(texts.begin(), texts.end());
            ref.assign(texts.begin(), texts.end());
            break;
        }
        case 8:  // its own texts, or a part of them, given back to it
            if (!ref.empty()) {
                // The range lies in the path's own storage, so assign must not destroy texts
                // before it has read them. A std::list may not be given its own range, so the
                // reference drops its first element instead, which has the same result.
                path.assign(path.begin() + 1, path.end());
                ref.pop_front();
            } else {
                path.assign(path.begin(), path.end());
            }
            break;
        case 9:
            other = path;
            otherRef = ref;
            break;
        case 10:
            std::swap(path, other);
            std::swap(ref, otherRef);
            break;
        case 11:
            if (!ref.empty()) {
                const CSharedText t = pick();
                // Writes through the reference that front returns, which must change the path
                // itself.
                path.front() = t;
                ref.front() = t;
            }
            break;
        }
        expectSame(path, ref, step);
        // A change to path must leave other untouched, so both are checked after each step.
        expectSame(other, otherRef, step);
        ASSERT_EQ(path == other, ref == otherRef) << "step " << step;
    }
    path = {"一队", "公司A"};
    EXPECT_EQ(path, (CCarClassPath{CSharedText("一队"), CSharedText("公司A")}));
    // Only the new path is read after the move. Its texts come out last first, through the reverse
    // iterators.
    const CCarClassPath moved(std::move(path));
    EXPECT_EQ(std::vector<std::string>(moved.rbegin(), moved.rend()), (std::vector<std::string>{"公司A", "一队"}));
}

// The driver list follows a vector of the same texts through what its users do:
// items read from the vehicle list (short, long, empty), the whole list replaced,
// copies, and reads by index and in order.
TEST(CarInfoTest, DriverListFollowsAVectorThroughRandomChanges) {
    // An empty text, short ones, lengths 15 and 16, and one of 300, so that items of very
    // different size follow each other in the list.
    const std::string items[] = {"", "a|1", "张三|13900000001|C1", "李四|", std::string(15, 'x'), std::string(16, 'y'),
                                 std::string(300, 'z')};
    std::mt19937 rng(8);
    auto pick = [&]() -> const std::string& { return items[rng() % std::size(items)]; };
    CCarDriverList list, copy;
    std::vector<std::string> ref, copyRef;
    for (int step = 0; step < 5000; ++step) {
        switch (rng() % 6) {
        case 0: case 1: {
            const std::string& t = pick();
            list.push_back(t);
            ref.push_back(t);
            break;
        }
        case 2:
            list.clear();
            ref.clear();
            break;
        case 3: {
            // From 0 to 3 equal items; with 0, assign has to leave the list empty.
            const std::size_t n = rng() % 4;
            const std::string& t = pick();
            list.assign(n, t);
            ref.assign(n, t);
            break;
        }
        case 4: {
            const std::string& a = pick();
            const std::string& b = pick();
            // Both may be the same text, and either may be empty; an empty item still counts in
            // the size.
            list = {a, b};
            ref = {a, b};
            break;
        }
        case 5:
            // The copy is compared again in later steps, when list has changed, and must still
            // hold what it was given here.
            copy = list;
            copyRef = ref;
            break;
        }
        ASSERT_EQ(list.size(), ref.size()) << "step " << step;
        ASSERT_EQ(list.empty(), ref.empty());
        ASSERT_TRUE(std::equal(list.begin(), list.end(), ref.begin(), ref.end())) << "step " << step;
        // Index and iterator must lead to the same items, so both ways of reading are checked.
        for (std::size_t i = 0; i < ref.size(); ++i) ASSERT_EQ(list[i], ref[i]) << "step " << step;
        // Equality must also be false where the reference vectors differ, so the two results are
        // compared rather than the lists.
        ASSERT_EQ(list == copy, ref == copyRef) << "step " << step;
    }
    // An item given with a zero byte ends at it, as the zero-ended texts it is read from do.
    list = {std::string_view("ab\0cd", 5), "e"};
    // "ab" shows that the rest of the five bytes is dropped, and "e" that the next item still
    // starts in the right place.
    EXPECT_EQ(std::vector<std::string>(list.begin(), list.end()), (std::vector<std::string>{"ab", "e"}));
}
