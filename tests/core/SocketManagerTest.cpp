// The server link's reassembly, dispatcher and record parsers, fed directly with
// frames on the UI thread (sends then run their handlers at once).
#include "Hex.h"
#include "LinkTestSupport.h"
#include "OrvekApp.h"
#include "StatusItemCompare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <sstream>
#include <thread>

namespace {

// Joins a link and a recording host on the test's own thread. Members are built in the order
// declared: the log capture comes first, so it also outlives the link and the host, and the host
// takes the address of a link that already exists. A test feeds bytes or records to the link, then
// reads what the host's windows, its tree calls and the log have collected. Messages that are
// posted and not sent show up only after a PumpUntil or PumpFor.
class LinkTest : public ::testing::Test {
protected:
    LinkTest() : link(0, 65536), host(&link) {
        link.SetHost(&host);
        link.SetParsing(TRUE);
        host.mainLink = &link;
    }
    // Goes through the reassembly, so bytes left over from one call are still there in the next.
    // The result is the link's own: in these tests 0 goes with bytes taken or dropped, 1 with an
    // end marker and 2 with a frame too long for the buffer.
    int Feed(const std::vector<BYTE>& bytes) { return link.ProcRcvTCPData(bytes.data(), static_cast<int>(bytes.size())); }
    // Skips the reassembly: the payload is the command byte followed by the record, the same bytes
    // that stand behind the sync and the length in a frame. Use it where the framing does not
    // matter, or from a worker thread that plays the parse thread.
    int Dispatch(BYTE command, const Rec& r) {
        std::vector<BYTE> payload = {command};
        payload.insert(payload.end(), r.bytes.begin(), r.bytes.end());
        return link.DispatchRecord(payload.data(), static_cast<int>(payload.size()));
    }
    // The record is built twice, once for its bytes and once for its size; both temporaries live
    // until the call has returned, so the pointer stays valid. An ASSERT in a helper leaves just
    // the helper: the test goes on, and a vehicle that was not filed shows as a failure here
    // before it shows anywhere else.
    void AddCar(const std::string& id, const std::string& plate, const std::string& state = "行驶", int limit = 80) {
        ASSERT_EQ(link.SaveCarLastInfo_0x50(ListRecord(id, plate, state, "公司A", "一队", true, limit).data(),
                                            ListRecord(id, plate, state, "公司A", "一队", true, limit).size()),
                  1);
    }
    LogCapture log;
    CSocketManager link;
    CTestHost host;
};

std::vector<BYTE> Cat(std::initializer_list<std::vector<BYTE>> parts) {
    std::vector<BYTE> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Three zero-terminated texts: the class ID, "0", and the name. A class not seen before makes the
// main window get three messages, for the class, state and check trees, so tests that count all
// messages expect three per new class.
std::vector<BYTE> ClassFrame(const std::string& id) { return Rec().z(id).z("0").z("类" + id).Frame(0x5E); }

// ------------------------------------------------------------------ reassembly

TEST_F(LinkTest, ReassemblesFrameSplitAtEveryByte) {
    const auto frame = ClassFrame("C1");
    // Cuts from 1 to size - 1 leave neither part empty and fall in turn inside the sync bytes, the
    // length, the command and the texts.
    for (std::size_t cut = 1; cut < frame.size(); ++cut) {
        // The class has to be forgotten between rounds: a class already known is not announced
        // again, so without this the second cut would post nothing and look like a lost frame.
        link.ClearCarData();
        host.main.Clear();
        Feed(std::vector<BYTE>(frame.begin(), frame.begin() + static_cast<long>(cut)));
        EXPECT_EQ(host.main.Count(WM_ADD_CLASS_NODE), 0) << cut;
        Feed(std::vector<BYTE>(frame.begin() + static_cast<long>(cut), frame.end()));
        EXPECT_EQ(host.main.Count(WM_ADD_CLASS_NODE), 1) << cut;
    }
    // A read that ends after the frame's first byte loses nothing.
    EXPECT_FALSE(log.Has("-1 == CurrPos"));
}

TEST_F(LinkTest, DispatchesMergedFramesInOrderAndKeepsATrailingByte) {
    auto bytes = Cat({ClassFrame("C1"), ClassFrame("C2"), {0xAA}});
    Feed(bytes);
    auto seen = host.main.Messages();
    // Two new classes at three messages each make six, so the second frame's messages begin at
    // index 3.
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen[0].text1, "C1");
    EXPECT_EQ(seen[3].text1, "C2");
    // The kept 0xAA begins the next frame.
    auto next = ClassFrame("C3");
    // The first byte of the frame is left out, since the 0xAA kept from the chunk before stands in
    // for it. Had that byte been dropped, this chunk would hold no sync and C3 would be lost.
    Feed(std::vector<BYTE>(next.begin() + 1, next.end()));
    EXPECT_EQ(host.main.Count(WM_ADD_CLASS_NODE), 3);
}

TEST_F(LinkTest, SkipsGarbageBeforeAndBetweenFrames) {
    // Neither run of garbage holds a 0xAA, so the search for the sync has to pass over whole runs,
    // one at the very start and one after a frame has been taken.
    Feed(Cat({Hex("01 02 03"), ClassFrame("C1"), Hex("55 66 77 88"), ClassFrame("C2")}));
    EXPECT_EQ(host.main.Count(WM_ADD_CLASS_NODE), 2);
}

TEST_F(LinkTest, ChunkWithoutSyncIsDroppedAndLogged) {
    // Dropping such a chunk is no reason to end the link: the result is 0 and the log line is the
    // one trace of it.
    EXPECT_EQ(Feed(Hex("01 02 03 04")), 0);
    EXPECT_TRUE(log.Has("CSocketManager::ProcRcvTCPData -1 == CurrPos"));
}

TEST_F(LinkTest, LoneTrailingSyncByteSurvivesAChunkWithoutFrame) {
    auto frame = ClassFrame("C1");
    // No frame can start in this chunk, yet its last byte may be the first half of a sync, so it
    // alone is kept and the two bytes before it go.
    Feed({0x01, 0x02, 0xAA});
    Feed(std::vector<BYTE>(frame.begin() + 1, frame.end()));
    EXPECT_EQ(host.main.Count(WM_ADD_CLASS_NODE), 1);
}

TEST_F(LinkTest, BufferHoldsUpTo32767Bytes) {
    // The longest frame that fits, kept whole but one byte: the last byte completes it.
    std::vector<BYTE> head = {0xAA, 0xBC, 0x7F, 0xFB, 0x5E};
    // The length 0x7FFB is 32763 and counts the command; with the 4 bytes of sync and length the
    // frame is 32767 long. Five bytes of head and 32761 of fill make 32766, so the link holds all
    // but the last byte after the first call.
    std::vector<BYTE> fill(32766 - head.size(), 0x41);
    EXPECT_EQ(Feed(Cat({head, fill})), 0);
    EXPECT_EQ(Feed({0x00}), 0);
    EXPECT_EQ(host.main.Count(WM_ADD_CLASS_NODE), 1);
    EXPECT_FALSE(log.Has("(nRestLen+nLen)>=PARES_BUF_SIZE"));
}

TEST_F(LinkTest, OverflowAt32768ClearsAndLogs) {
    std::vector<BYTE> head = {0xAA, 0xBC, 0x7F, 0xFB, 0x5E};
    std::vector<BYTE> fill(32766 - head.size(), 0x41);
    Feed(Cat({head, fill}));
    // 32766 bytes held and 2 more make 32768, which reaches the limit. The check comes before the
    // parsing, so the frame is thrown away although its last byte is among the two that came.
    EXPECT_EQ(Feed({0x00, 0x00}), 0);
    EXPECT_TRUE(log.Has("CSocketManager::ProcRcvTCPData (nRestLen+nLen)>=PARES_BUF_SIZE"));
    EXPECT_EQ(host.main.Count(WM_ADD_CLASS_NODE), 0);
    // Shows that the buffer is empty and usable after the overflow: if the old bytes had stayed,
    // these would be taken for the rest of the long frame and C9 would not be announced by itself.
    Feed(ClassFrame("C9"));
    EXPECT_EQ(host.main.Count(WM_ADD_CLASS_NODE), 1);
}

TEST_F(LinkTest, FrameThatCanNeverFitDropsTheLink) {
    // A length of 0xFFFF asks for 65539 bytes in all, more than the 32767 the buffer can hold.
    // Waiting for the rest could never end, so 2 comes back as soon as the length is read, with
    // one payload byte there.
    EXPECT_EQ(Feed({0xAA, 0xBC, 0xFF, 0xFF, 0x51}), 2);
}

TEST_F(LinkTest, MarkersEndParsingAfterTheFramesBeforeThem) {
    link.m_strViewTitle = "沪A00001";
    CRecordWnd& view = host.View("沪A00001");
    // The marker stands between two frames. C1 is dispatched, the marker ends the call with 1, and
    // C2 behind it is not announced, as the count of one shows. AB CB leaves the parsing switched
    // on, while BA CB further down switches it off.
    EXPECT_EQ(Feed(Cat({ClassFrame("C1"), Hex("AB CB"), ClassFrame("C2")})), 1);
    EXPECT_EQ(host.main.Count(WM_ADD_CLASS_NODE), 1);
    EXPECT_TRUE(link.IsParsing());
    // The marker's message is queued for the window and not sent, so the queue has to be served
    // before the count can change. The EXPECT after it gives the real count if the wait runs out.
    PumpUntil([&] { return view.Count(WM_REQUEST_DATA_END) == 1; });
    EXPECT_EQ(view.Count(WM_REQUEST_DATA_END), 1);

    EXPECT_EQ(Feed(Hex("BA CB")), 1);
    EXPECT_FALSE(link.IsParsing());
    PumpUntil([&] { return view.Count(WM_HISTORY_END) == 1; });
    EXPECT_EQ(view.Count(WM_HISTORY_END), 1);
}

TEST_F(LinkTest, HistoryEndReachesThePlaybackWindowForItsRequester) {
    CRecordWnd& playback = host.View("轨迹回放窗口");
    // The test sets this global and leaves the link's own m_nHistoryRequester alone. It goes back
    // to 0 right after the feed, because it is shared by the whole process and a later test would
    // otherwise have its end marker sent to the playback window.
    g_nHistoryRequester = 1;
    EXPECT_EQ(Feed(Hex("BA CB")), 1);
    g_nHistoryRequester = 0;
    EXPECT_TRUE(PumpUntil([&] { return playback.Count(WM_HISTORY_END) == 1; }));
}

TEST_F(LinkTest, ResetMarkerEndsTheTransferOfAVehicleWindow) {
    link.m_strViewTitle = "沪A00002";
    CRecordWnd& view = host.View("沪A00002");
    // These are the two bytes a socket link delivers by itself when its connection is lost.
    // Handling them like an end of transfer lets a vehicle window stop waiting for points that
    // will not come.
    EXPECT_EQ(Feed(Hex("A7 23")), 1);
    EXPECT_FALSE(link.IsParsing());
    EXPECT_TRUE(PumpUntil([&] { return view.Count(WM_HISTORY_END) == 1; }));
}

TEST_F(LinkTest, UnknownCommandsAndEmptyFramesChangeNothing) {
    // The first frame has a length of 0, so not even a command; the second has a length of 2 and a
    // command that no parser takes. Both must be stepped over without a message or a vehicle.
    Feed(Cat({Hex("AA BC 00 00"), Hex("AA BC 00 02 7F 01")}));
    EXPECT_TRUE(host.main.Messages().empty());
    EXPECT_EQ(link.GetCarCount(), 0u);
}

TEST_F(LinkTest, ReadyFlagsFollowListAndStatusRecords) {
    // Both flags start at 1, so that the list record can be seen to lower them. A status record
    // (0x48) raises them again, which is how the arrival of the list and then of the statuses is
    // told.
    g_bCarListReady = 1;
    g_bCarStatusReady = 1;
    Feed(ListRecord("10000001", "A12345", "行驶").Frame(0x50));
    EXPECT_EQ(g_bCarListReady.load(), 0);
    EXPECT_EQ(g_bCarStatusReady.load(), 0);
    Rec h;
    h.fixed("20240102").fixed("101010").z("10000001").coord(31, 1, 0).coord(121, 1, 0).w(1).w(2).b(0);
    h.fixed("20240102101010").b(1).b(2).b(3).b(4).z("a").z("b").b(9);
    Feed(h.Frame(0x48));
    EXPECT_EQ(g_bCarListReady.load(), 1);
    EXPECT_EQ(g_bCarStatusReady.load(), 1);
}

TEST_F(LinkTest, NothingIsParsedWithoutAMainWindow) {
    // The frame is not dropped while there is no main window: it waits in the buffer and is parsed
    // with the next feed, ahead of the newer one. The six messages are three for C1 and then three
    // for C2.
    host.noMainWindow = true;
    Feed(ClassFrame("C1"));
    host.noMainWindow = false;
    Feed(ClassFrame("C2"));  // the kept frame comes first
    auto seen = host.main.Messages();
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen[0].text1, "C1");
}

// ------------------------------------------------------------------ 'P'

TEST_F(LinkTest, ListRecordFilesTheVehicle) {
    // The spaces around the ID are there on purpose. The table is keyed by the trimmed ID, while
    // the class key and the device ID are texts of their own and keep their spaces, as the checks
    // on "KEY  10000001 " and "DEV  10000001 " show.
    Rec r = ListRecord("  10000001 ", "A12345", "行驶", "公司A", "一队");
    EXPECT_EQ(link.SaveCarLastInfo_0x50(r.data(), r.size()), 1);
    CarPtr car = link.FindCar("10000001");
    ASSERT_TRUE(car);
    EXPECT_EQ(car->m_strGpsTime, "10:10:10");
    EXPECT_EQ(car->m_strStateText, "行驶");
    EXPECT_EQ(car->m_strStateText2, "二");
    EXPECT_EQ(car->m_strPlate, "A12345");
    EXPECT_EQ(car->m_strBranch, "一队");
    EXPECT_EQ(car->m_bySpeedLimit, 80);
    EXPECT_EQ(car->m_nSpeed, 30);
    EXPECT_EQ(car->m_nDirection, 90);
    EXPECT_EQ(car->m_nListValue, 7);
    ASSERT_EQ(car->m_arrDriverInfo.size(), 1u);
    EXPECT_EQ(car->m_arrDriverInfo[0], "张三|1390|A1");
    EXPECT_EQ(car->m_mapExtra.Get().at("5"), "v5");
    EXPECT_EQ(car->m_strDeviceID, "DEV  10000001 ");
    // The class path runs from the innermost class outwards, team before company. The path sent to
    // the state tree has the same order with the state put in front.
    EXPECT_EQ((CCarClassPath{"一队", "公司A"}), car->m_listClass);
    EXPECT_EQ(link.m_mapPlateToId.at("A12345"), "10000001");
    EXPECT_EQ(link.m_mapDeviceToCar.at("DEV  10000001 "), "10000001");
    EXPECT_EQ(host.treeCalls.front(), "insert A12345(行驶) KEY  10000001 ");
    auto seen = host.main.Messages();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].message, WM_STATETREE_SETCAR);
    EXPECT_EQ(seen[0].text1, "A12345");
    EXPECT_EQ((std::vector<std::string>{"行驶", "一队", "公司A"}), seen[0].path);
}

TEST_F(LinkTest, ListRecordCases) {
    // An empty state leaves the brackets out of the label, "A2" and not "A2()". A record that
    // stops after item 29 is still whole enough to be filed, and its vehicle shows up like any
    // other.
    struct Case {
        const char* name;
        Rec record;
        int result;
        bool filed;
        const char* label;
    } cases[] = {
        {"empty state", ListRecord("10000002", "A2", ""), 1, true, "insert A2 KEY10000002"},
        {"ends after item 29", ListRecord("10000003", "A3", "停车", "公司A", "一队", false), 1, true,
         "insert A3(停车) KEY10000003"},
    };
    for (Case& c : cases) {
        host.treeCalls.clear();
        // The ID starts 14 bytes into the record, behind 8 digits of date and 6 of time, and ends
        // with a zero, so it can be read in place as a C string.
        EXPECT_EQ(link.SaveCarLastInfo_0x50(c.record.data(), c.record.size()), c.result) << c.name;
        EXPECT_EQ(link.FindCar(reinterpret_cast<const char*>(c.record.data()) + 14) != nullptr, c.filed) << c.name;
        ASSERT_FALSE(host.treeCalls.empty()) << c.name;
        EXPECT_EQ(host.treeCalls.front(), c.label) << c.name;
    }
}

TEST_F(LinkTest, DroppedListRecordLeavesNothingBehind) {
    Rec first;  // first position without a degree value
    // The 60 bytes behind it keep the record from simply ending at the bad position, so it is the
    // missing degrees that the parser meets first.
    first.fixed("20240102").fixed("101010").z("10000009").noCoord().coord(121, 1, 0).w(1).raw(std::vector<BYTE>(60, 0));
    EXPECT_EQ(link.SaveCarLastInfo_0x50(first.data(), first.size()), 0);
    Rec second = ListRecord("10000008", "B8", "行驶");
    // Spoil the second position (item 9): it follows 14 + 9 + 8 + 2 + 2 + 1 + 4 bytes.
    second.bytes[40] = 0xFC;
    EXPECT_EQ(link.SaveCarLastInfo_0x50(second.data(), second.size()), 0);
    Rec shortTime;
    // A time of four digits where six are needed; this is the one of the three drops whose log
    // line is checked.
    shortTime.fixed("20240102").fixed("1010");
    EXPECT_EQ(link.SaveCarLastInfo_0x50(shortTime.data(), shortTime.size()), 0);
    // The list, the ID array and the lookups by plate and by key are all checked, because an entry
    // left in one of them would point to a vehicle the others do not know.
    EXPECT_EQ(link.GetCarCount(), 0u);
    EXPECT_TRUE(link.m_arrCarID.empty());
    EXPECT_TRUE(link.m_mapPlateToId.empty());
    EXPECT_TRUE(link.m_mapKeyToCar.empty());
    EXPECT_TRUE(log.Has("strCurrTime.GetLength()!=6"));
}

TEST_F(LinkTest, DuplicateListRecordIsLoggedAndIgnored) {
    AddCar("10000001", "A12345");
    host.main.Clear();
    // The same ID with another plate and state. The first record wins: nothing is overwritten, no
    // window hears of it, and the result is 0 with a line in the log.
    Rec again = ListRecord("10000001", "Z99999", "停车");
    EXPECT_EQ(link.SaveCarLastInfo_0x50(again.data(), again.size()), 0);
    EXPECT_EQ(link.FindCar("10000001")->m_strPlate, "A12345");
    EXPECT_TRUE(host.main.Messages().empty());
    EXPECT_TRUE(log.Has("CSocketManager::SaveCarLastInfo_0x50 m_mapCarList.LookupKey"));
}

TEST_F(LinkTest, ClassPairsAreCollectedOnce) {
    AddCar("10000001", "A1");
    AddCar("10000002", "A2");
    Rec other = ListRecord("10000003", "A3", "行驶", "公司B", "二队");
    link.SaveCarLastInfo_0x50(other.data(), other.size());
    // Two vehicles of the same class give one pair. A pair is written outer class first,
    // "company:team", the other way round from the path in the record, and the pairs stand in the
    // order they came.
    EXPECT_EQ((std::vector<std::string>{"公司A:一队", "公司B:二队"}), link.m_arrClassPairs);
}

// ------------------------------------------------------------------ 'H' and 'I'

Rec StatusRecord(const std::string& id, int speed, bool full) {
    Rec r;
    r.fixed("20240102").fixed("101010").z(id).coord(31, 1, 0).coord(121, 1, 0).w(speed).w(2).b(0);
    r.fixed("20240102101010").b(1).b(2).b(3).b(4);
    // With the two texts and the last byte this is the whole status record (0x48); without them it
    // is the shorter update (0x49). Both share the layout before that point.
    if (full) r.z("a").z("b").b(9);
    return r;
}

TEST_F(LinkTest, StatusSnapshotIsKeptAndUpdatesAreSent) {
    CRecordWnd& view = host.View("监控状态");
    Rec update = StatusRecord("10000001", 55, false);
    EXPECT_EQ(link.SaveCarLastInfo_0x49(update.data(), update.size()), 1);  // no item yet: ignored
    EXPECT_EQ(view.Count(WM_CAR_STATUS), 0);
    // The second whole record for a vehicle does not replace the first: the speed stays 10, not
    // 20. Only an update changes the kept item, and it leaves the texts it does not carry, such as
    // "a", as they were.
    Rec h1 = StatusRecord("10000001", 10, true), h2 = StatusRecord("10000001", 20, true);
    EXPECT_EQ(link.SaveCarLastInfo_0x48(h1.data(), h1.size()), 1);
    EXPECT_EQ(link.SaveCarLastInfo_0x48(h2.data(), h2.size()), 1);
    EXPECT_EQ(link.m_mapStatusItems["10000001"].m_nSpeed, 10);
    EXPECT_EQ(link.m_mapStatusItems["10000001"].Expand("10000001").m_strDate, "2024年01月02日");
    EXPECT_EQ(link.m_mapStatusItems["10000001"].Expand("10000001").m_strDataTime, "2024年01月02日 10:10:10");
    EXPECT_EQ(link.SaveCarLastInfo_0x49(update.data(), update.size()), 1);
    EXPECT_EQ(link.m_mapStatusItems["10000001"].m_nSpeed, 55);
    EXPECT_EQ(link.m_mapStatusItems["10000001"].m_strText1, "a");
    auto seen = view.Messages();
    // One message for four records: the update for an unknown vehicle and the two whole records
    // send nothing, and the last update is what the view hears of.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text1, "10000001");
}

// An update stores what it reads until the record ends: the fields read before an early
// end stay, the others keep what the vehicle had.
TEST_F(LinkTest, StatusUpdateStoresWhatItReadsUntilTheRecordEnds) {
    // A whole update, cut where a case says.
    auto head = [] { return Rec().fixed("20250304").fixed("111213").z("10000001"); };
    // The pieces take the record by value and return it longer, so a case can stop after any of
    // them while the shared beginning stays unchanged for the next case.
    auto motion = [](Rec r) { return r.w(66).w(7); };
    auto rest = [](Rec r) { return r.b(1).fixed("20250304111213").b(5).b(6).b(7).b(8); };
    // The item after the update, from the one before, as far as each part is read.
    // Written out by hand, not read by the reader under test: 30°2′ and 120°3′ in
    // degrees, rounded up at the seventh decimal; without a latitude it stays.
    auto readPosition = [](bool lat) {
        return [lat](CCarStatusItem& i) {
            i.m_strDate = "2025年03月04日";
            i.m_strTime = "11:12:13";
            if (lat) {
                i.m_dLat = 30.0333334;
                i.m_strLatText = "30°2′0″";
            }
            i.m_dLng = 120.05;
            i.m_strLngText = "120°3′0″";
        };
    };
    auto readMotion = [](CCarStatusItem& i) {
        i.m_nSpeed = 66;
        i.m_nDirection = 7;
    };
    auto readRest = [](CCarStatusItem& i) {
        i.m_strDataTime = "2025年03月04日 11:12:13";
        SetStatusCodes(i, 1, 5, 6, 7, 8);
    };
    struct Case {
        const char* name;
        Rec update;
        int result;
        std::vector<std::function<void(CCarStatusItem&)>> changes;
    };
    const Rec position = head().coord(30, 2, 0).coord(120, 3, 0);
    // An early end gives 0 although what was read before it stays. Speed and direction are stored
    // together: a record that ends right after the speed changes neither. The same holds for the
    // codes and the data time, where a time of 13 digits instead of 14 also leaves the code read
    // before it unstored. A position without a latitude is no early end, so that record gives 1.
    const std::vector<Case> cases = {
        {"whole", rest(motion(position)), 1, {readPosition(true), readMotion, readRest}},
        {"ends inside the speed", Rec(position).b(0), 0, {readPosition(true)}},
        {"ends after the speed", Rec(position).w(66), 0, {readPosition(true)}},
        {"ends inside the data time", motion(position).b(1).fixed("2025030411121"), 0, {readPosition(true), readMotion}},
        {"no latitude", rest(motion(head().noCoord().coord(120, 3, 0))), 1,
         {readPosition(false), readMotion, readRest}},
    };
    for (const Case& c : cases) {
        // Needed before each case, because a second whole record for a known vehicle is ignored
        // and the item would still carry what the case before had changed.
        link.ClearCarData();
        Rec h = StatusRecord("10000001", 10, true);
        ASSERT_EQ(link.SaveCarLastInfo_0x48(h.data(), h.size()), 1);
        // The expectation starts from the item as it stands before the update and gets the
        // hand-written changes, so fields the update must not touch are compared as well.
        CCarStatusItem expected = link.m_mapStatusItems.at("10000001").Expand("10000001");
        for (const auto& change : c.changes) change(expected);
        EXPECT_EQ(link.SaveCarLastInfo_0x49(c.update.data(), c.update.size()), c.result) << c.name;
        ExpectSame(link.m_mapStatusItems.at("10000001").Expand("10000001"), expected, c.name);
    }
}

// ------------------------------------------------------------------ 'Q'

TEST_F(LinkTest, PositionUpdatesTheRecordAndTellsTheViews) {
    AddCar("10000001", "A12345");
    CRecordWnd& carView = host.View("A12345");
    CRecordWnd& stateList = host.View("运营状况");
    CRecordWnd& overSpeed = host.View("超速监控");
    CRecordWnd& multi = host.View("多选监控");
    // One second later than the list record's 10:10:10, so the position counts as newer.
    Rec q = PositionRecord("10000001", "20240102101011", 40, "行驶");
    EXPECT_EQ(link.AnalyUpLoadData_0x51(q.data(), q.size()), 1);
    CarPtr car = link.FindCar("10000001");
    EXPECT_EQ(car->m_nSpeed, 40);
    EXPECT_EQ(car->m_nDirection, 45);
    EXPECT_EQ(car->Dispatch().m_strWaybill, "W1");
    EXPECT_NEAR(car->m_dRawLat, 31.25, 1e-6);
    // On the interface thread the sends to these views run their handlers at once, so the messages
    // are there without serving the queue. The illegal driving and fatigue pages below are posted
    // to and need a PumpUntil.
    for (CRecordWnd* w : {&carView, &stateList, &overSpeed, &multi}) {
        auto seen = w->Messages();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].speed, 40);
    }
    EXPECT_EQ(carView.Messages()[0].message, WM_MONITOR_CAR_UPDATE);
    EXPECT_TRUE(PumpUntil([&] { return host.illegalDrive.Count(WM_ALARM_ILLEGALDRIVE) == 1; }));
    EXPECT_TRUE(PumpUntil([&] { return host.fatigue.Count(WM_CAR_UPLOAD) == 1; }));
}

TEST_F(LinkTest, FromTheParseThreadViewsGetEachReportAsItStoodWithoutTheParserWaiting) {
    // The parser hands the views their messages through its queue and goes on: it
    // has parsed both reports before any handler runs, however slow one is. The
    // windows that read the record get it as it stood at each report, in order; the
    // state list, which repaints the vehicle's row from the table, gets the record
    // itself once for both; a window that closes before the delivery gets nothing.
    AddCar("10000001", "A12345");
    CRecordWnd& multi = host.View("多选监控");
    CRecordWnd& carView = host.View("A12345");
    CRecordWnd& stateList = host.View("运营状况");
    CRecordWnd& overSpeed = host.View("超速监控");
    // A slow handler makes a wait noticeable: were the parser held up by the windows, it could not
    // finish while this one sleeps.
    stateList.m_delayMs = 50;
    std::atomic<bool> done {false};
    std::thread worker([&] {
        Dispatch(0x51, PositionRecord("10000001", "20240102101011", 40, "行驶"));
        Dispatch(0x51, PositionRecord("10000001", "20240102101012", 41, "行驶"));
        done = true;
    });
    // Nothing is served meanwhile: a parser that waited for a handler never ends.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    worker.join();
    ASSERT_TRUE(done.load()) << "the parser waited for the interface thread";
    for (CRecordWnd* w : {&multi, &carView, &stateList, &overSpeed}) EXPECT_TRUE(w->Messages().empty());
    // Closed after both reports are parsed and before anything is delivered, so messages already
    // waiting for it must be let go without being handed to a window that is gone.
    overSpeed.DestroyWindow();
    // Waits for the slowest expected outcome, then pumps 50 ms more, so that a second message to
    // the state list would be seen as well.
    ASSERT_TRUE(PumpUntil([&] { return carView.Messages().size() == 2u && !stateList.Messages().empty(); }, 5000));
    PumpFor(50);
    auto speeds = [](CRecordWnd& w) {
        std::vector<int> out;
        for (const Seen& s : w.Messages()) out.push_back(s.speed);
        return out;
    };
    EXPECT_EQ(speeds(multi), (std::vector<int> {40, 41}));
    EXPECT_EQ(speeds(carView), (std::vector<int> {40, 41}));
    // One message, and its speed is 41: it carries the record itself, which had moved on to the
    // second report by the time the handler read it. The two views above got copies and so show 40
    // and 41.
    EXPECT_EQ(speeds(stateList), (std::vector<int> {41}));
    EXPECT_TRUE(overSpeed.Messages().empty());
    const Seen first[] = {multi.Messages()[0], carView.Messages()[0], stateList.Messages()[0]};
    EXPECT_EQ(first[0].message, WM_CAR_DATA_UPDATE);
    EXPECT_EQ(first[1].message, WM_MONITOR_CAR_UPDATE);
    EXPECT_EQ(first[2].message, WM_CAR_DATA_UPDATE);
    // The state list's message goes out with the first report, in the record's order.
    EXPECT_LT(first[0].order, first[1].order);
    EXPECT_LT(first[1].order, first[2].order);
    EXPECT_LT(first[2].order, multi.Messages()[1].order);
}

TEST_F(LinkTest, AViewThatTakesSomeVehiclesGetsOnlyTheirRecords) {
    // The multi-vehicle view draws the tracks of the vehicles ticked in its tree: the
    // others' records are not copied and queued for it.
    AddCar("10000001", "A12345");
    AddCar("10000002", "B12345");
    CRecordWnd& multi = host.View("多选监控");
    // The host's answer decides per window and vehicle: true for other windows, and for the
    // multi-vehicle view only when the vehicle is the second one.
    host.viewWants = [&](HWND view, const CCarInfo& car) { return view != multi.m_hWnd || car.m_strCarID == "10000002"; };
    Dispatch(0x51, PositionRecord("10000001", "20240102101011", 40, "行驶"));
    Dispatch(0x51, PositionRecord("10000002", "20240102101011", 41, "行驶"));
    ASSERT_EQ(multi.Messages().size(), 1u);
    EXPECT_EQ(multi.Messages()[0].carId, "10000002");
}

TEST_F(LinkTest, TheIllegalDrivingPageGetsEveryReportAsItWasThoughTheRecordMovedOn) {
    // The page is always there, so its copy is queued, not sent: reports that come
    // before the interface thread runs must still reach it each with its own speed.
    // The second round is written into the copies the first one handed back; the
    // third fills more than one batch while they wait.
    AddCar("10000001", "A12345");
    std::vector<int> many;
    // The speeds run from 0 to 119, twice over and then up to 59, so neighbouring reports always
    // differ and a copy handed over twice or out of order breaks the comparison.
    for (int i = 0; i < 300; ++i) many.push_back(i % 120);
    for (const std::vector<int>& round : {std::vector<int>{40, 0, 55}, std::vector<int>{7, 66, 12, 90}, many}) {
        host.illegalDrive.Clear();
        for (int speed : round) {
            Rec q = PositionRecord("10000001", "20240102101011", speed, "行驶");
            // Reports with the same time are accepted, since only an older one is dropped; that is
            // why one fixed time can serve for the whole round.
            EXPECT_EQ(link.AnalyUpLoadData_0x51(q.data(), q.size()), 1);
        }
        // Nothing may have arrived yet. This makes sure that the reports really waited together,
        // without which the check on the speeds would prove little.
        EXPECT_EQ(host.illegalDrive.Count(WM_ALARM_ILLEGALDRIVE), 0);
        EXPECT_TRUE(PumpUntil([&] { return host.illegalDrive.Count(WM_ALARM_ILLEGALDRIVE) == static_cast<int>(round.size()); }));
        std::vector<int> speeds;
        for (const Seen& s : host.illegalDrive.Messages()) {
            speeds.push_back(s.speed);
            EXPECT_EQ(s.plate, "A12345");
        }
        EXPECT_EQ(speeds, round);
        // The record itself holds the last speed of the round, so the different speeds seen by the
        // page can only have come from copies.
        EXPECT_EQ(link.FindCar("10000001")->m_nSpeed, round.back());
    }
}

TEST_F(LinkTest, PositionCases) {
    struct Case {
        const char* name;
        const char* time;
        bool position;
        int result;
        int speed;  // expected afterwards
        double lat;
    } cases[] = {
        {"one second older is dropped", "20240102101009", true, 0, 30, 31.2353334},
        {"same time is taken", "20240102101010", true, 1, 70, 31.25},
        {"no position keeps the old one", "20240102101010", false, 1, 70, 31.2353334},
    };
    // The list record's latitude is 31° 14.1234′, and 14.1234 / 60 is 0.23539, so about 31.23539
    // degrees, rounded up at the seventh decimal like the decoder does. Rows with a latitude under
    // 31.24 mean "still the list's position" and take this value in the loop.
    const double listLat = std::ceil((31 + 14 / 60.0 + 1234 / 600000.0) * 1e7) * 1e-7;
    for (Case& c : cases) {
        if (c.lat < 31.24) c.lat = listLat;
        link.ClearCarData();
        AddCar("10000001", "A1");
        Rec q = PositionRecord("10000001", c.time, 70, "行驶", c.position);
        EXPECT_EQ(link.AnalyUpLoadData_0x51(q.data(), q.size()), c.result) << c.name;
        CarPtr car = link.FindCar("10000001");
        EXPECT_EQ(car->m_nSpeed, c.speed) << c.name;
        EXPECT_NEAR(car->m_dRawLat, c.lat, 1e-6) << c.name;
        // Without a position the new speed of 70 is still taken, but the direction stays at the
        // list record's 90 along with the old position.
        if (!c.position) {
            EXPECT_EQ(car->m_nDirection, 90) << c.name;
        }
    }
    EXPECT_TRUE(log.Has("ts.GetTotalSeconds() is -1"));
}

TEST_F(LinkTest, PositionForUnknownVehicleIsLogged) {
    // A position never files a vehicle by itself: an ID the list lacks gives 0 and a log line
    // naming it.
    Rec q = PositionRecord("99999999", "20240102101010", 10, "行驶");
    EXPECT_EQ(link.AnalyUpLoadData_0x51(q.data(), q.size()), 0);
    EXPECT_TRUE(log.Has("CSocketManager::AnalyUpLoadData_0x51 strCarID is 99999999 没有找到"));
}

// The log's clock for the counts, moved by the test; the system's again afterwards.
std::atomic<std::int64_t> g_logNowMs {0};
// Puts the log on the test's clock for one scope. The destructor gives the clock back on every way
// out, also when an ASSERT leaves the test early.
struct LogClock {
    LogClock() { CLog::SetClock([] { return g_logNowMs.load(); }); }
    ~LogClock() { CLog::SetClock(nullptr); }
};

// A server sending its backlog again, or positions of vehicles the list lacks: a log
// of 64 KB keeps what came before.
TEST_F(LinkTest, ABurstOfDroppedPositionsIsALinePerVehicleThenACount) {
    LogClock clock;
    // First case: 10:00:00 against the list's 10:10:10 is 610 seconds too old; 50,000 records of
    // 10 vehicles give 10 lines that name them and 49,990 that are counted. Second case: 50,000
    // unknown vehicles, one record each; the first 16 are named, the other 49,984 are counted and
    // belong to vehicles that were not named.
    struct Case {
        bool listed;   // the burst's vehicles are in the list
        int vehicles;  // the burst's 50,000 records go to them in turn
        const char* line;   // a named vehicle's line, its ID at %s
        const char* count;  // five seconds on
    } cases[] = {
        {true, 10, "CSocketManager::AnalyUpLoadData_0x51 ts.GetTotalSeconds() is -610 strCarID is %s",
         "CSocketManager::AnalyUpLoadData_0x51 ts.GetTotalSeconds() < 0 (49990 more times)"},
        {false, 50000, "CSocketManager::AnalyUpLoadData_0x51 strCarID is %s 没有找到",
         "CSocketManager::AnalyUpLoadData_0x51 strCarID 没有找到 (49984 more times, 49984 of them for others than the 16 "
         "named)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        // A file of its own for each case, so the lines of the first burst cannot be read again in
        // the second.
        const std::string file = StrFormat("burst%d.log", c.vehicles);
        log.dir.Write("burst.ini", "[Log]\r\nFile=" + file + "\r\nMaxSizeKB=64\r\nMaxFiles=1\r\n");
        ASSERT_TRUE(CLog::SetConfigFilePath(log.dir.File("burst.ini")));
        link.ClearCarData();
        auto id = [](int v) { return StrFormat("1%07d", v); };
        if (c.listed)
            for (int v = 0; v < c.vehicles; ++v) AddCar(id(v), "A" + id(v));
        // This line must still be there at the end. In a single file of 64 KB, one line for each
        // of 50,000 records would have pushed it out.
        CLog::LogString(0, "before the burst");
        std::vector<BYTE> stream;
        for (int n = 0; n < 50000; ++n) {
            const std::vector<BYTE> frame = PositionRecord(id(n % c.vehicles), "20240102100000", 30, "行驶").Frame(0x51);
            stream.insert(stream.end(), frame.begin(), frame.end());
        }
        // Pieces of 16384 bytes stay under the buffer's limit even with the unfinished frame of
        // the piece before in front of them. The cuts fall anywhere in a frame, so the burst also
        // goes through the reassembly.
        for (std::size_t at = 0; at < stream.size(); at += 16384)
            link.ProcRcvTCPData(stream.data() + at, static_cast<int>(std::min<std::size_t>(16384, stream.size() - at)));
        EXPECT_EQ(link.GetCarCount(), c.listed ? static_cast<std::size_t>(c.vehicles) : 0u);
        // The count of the suppressed lines is due five seconds on; moving the clock gets it
        // written without the test waiting for real.
        g_logNowMs += 5000;
        CLog::Flush();
        std::istringstream text(gbk::FromUtf8(log.dir.Read(file)));
        std::vector<std::string> lines;
        // Keeps just the message, cutting the line after the last "] " of its prefix, so times and
        // levels do not matter for the comparison.
        for (std::string line; std::getline(text, line);) lines.push_back(line.substr(line.rfind("] ") + 2));
        std::vector<std::string> expected = {"before the burst"};
        for (int v = 0; v < std::min(c.vehicles, 16); ++v) expected.push_back(StrFormat(c.line, id(v).c_str()));
        expected.push_back(c.count);
        EXPECT_EQ(lines, expected);
    }
}

TEST_F(LinkTest, OverSpeedIsPostedAtTheLimit) {
    struct Case {
        int speed;
        int posts;
    } cases[] = {{80, 1}, {79, 0}};
    // The limit itself counts as too fast: 80 with a limit of 80 posts the alarm and sets the
    // flag, 79 does neither.
    for (const Case& c : cases) {
        link.ClearCarData();
        host.main.Clear();
        AddCar("10000001", "A1", "行驶", 80);
        Rec q = PositionRecord("10000001", "20240102101011", c.speed, "行驶");
        link.AnalyUpLoadData_0x51(q.data(), q.size());
        // Pumps for a fixed time instead of waiting for a count, because the second case expects
        // that nothing comes.
        PumpFor(50);
        EXPECT_EQ(host.main.Count(WM_ALARM_OVERSPEED), c.posts) << c.speed;
        EXPECT_EQ(link.FindCar("10000001")->m_bOverSpeed, c.posts) << c.speed;
    }
}

TEST_F(LinkTest, StateChangeMovesTheVehicleInTheTree) {
    AddCar("10000001", "A12345", "行驶");
    host.main.Clear();
    host.treeCalls.clear();
    Rec q = PositionRecord("10000001", "20240102101011", 0, "停车");
    link.AnalyUpLoadData_0x51(q.data(), q.size());
    auto seen = host.main.Messages();
    ASSERT_GE(seen.size(), 2u);
    // The order matters: the vehicle has to leave its node under the old state before it is filed
    // under the new one, or the tree would hold it twice. The removal therefore still carries the
    // old state at the head of its path.
    EXPECT_EQ(seen[0].message, WM_STATETREE_RESETCAR);
    EXPECT_EQ(seen[0].path.front(), "行驶");
    EXPECT_EQ(seen[1].message, WM_STATETREE_SETCAR);
    EXPECT_EQ(seen[1].path.front(), "停车");
    EXPECT_EQ(seen[1].text2, "停车");
    EXPECT_EQ(host.treeCalls.front(), "update A12345(行驶) -> A12345(停车) KEY10000001");
}

TEST_F(LinkTest, NewVehiclesReachABatchHostTogetherAndBeforeAnyChangeToThem) {
    // Fed from a worker as the parse thread feeds it: the state change is queued
    // behind the batches, with no round trip to the interface thread.
    host.batches = true;
    // Five vehicles and batches of three: the first three go out when the batch is full, and the
    // two left over are pushed out by the state change that follows, so the change cannot overtake
    // the vehicle it is about.
    link.SetTreeBatchSize(3);
    std::atomic<bool> done {false};
    std::thread worker([&] {
        for (int i = 1; i <= 5; ++i) {
            const std::string id = "1000000" + std::to_string(i);
            Dispatch(0x50, ListRecord(id, "A" + std::to_string(i), i == 5 ? "行驶" : "停车", "公司A", "一队", true, 80,
                                      i == 2 ? 1 : 0));
        }
        Dispatch(0x51, PositionRecord("10000005", "20240102101011", 0, "停车"));
        done = true;
    });
    // The queue is served while the worker runs, and the join comes only after it is done, so a
    // send that needed this thread could not lock the two against each other.
    EXPECT_TRUE(PumpUntil([&] { return done.load(); }, 5000));
    worker.join();
    PumpFor(50);
    // No vehicle was filed by itself and no tree call made: one change, after both batches.
    EXPECT_TRUE(host.treeCalls.empty());
    const auto seen = host.main.Messages();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].message, WM_TREE_ADD_CARS);
    EXPECT_EQ(seen[0].path, (std::vector<std::string>{"A1", "A2", "A3"}));
    // One digit per vehicle of the batch. Only the second was given a 1 as its last argument
    // above.
    EXPECT_EQ(seen[0].text1, "010");  // the second is marked
    EXPECT_EQ(seen[1].message, WM_TREE_ADD_CARS);
    EXPECT_EQ(seen[1].path, (std::vector<std::string>{"A4", "A5"}));
    EXPECT_EQ(seen[2].message, WM_TREE_CHANGE_CAR);
    EXPECT_EQ(seen[2].text1, "A5(行驶) -> A5(停车) KEY10000005");
    EXPECT_EQ(seen[2].text2, "行驶 -> 停车 0");
    EXPECT_EQ(seen[2].path, (std::vector<std::string>{"停车", "一队", "公司A"}));

    // What a direct feeder leaves gathered goes out with StopLink; size 0 files one by one.
    host.main.Clear();
    // A single vehicle does not fill a batch of three, so it stays gathered and nothing is
    // announced until the link is stopped.
    Dispatch(0x50, ListRecord("10000006", "A6", "行驶"));
    EXPECT_EQ(host.main.Count(WM_TREE_ADD_CARS), 0);
    link.StopLink();
    EXPECT_EQ(host.main.Count(WM_TREE_ADD_CARS), 1);
    link.SetTreeBatchSize(0);
    link.SetParsing(TRUE);
    Dispatch(0x50, ListRecord("10000007", "A7", "行驶"));
    EXPECT_EQ(host.treeCalls.back(), "insert A7(行驶) KEY10000007");
}

TEST_F(LinkTest, AStateChangeParsedAsTheLinkStopsStillReachesTheTree) {
    // The record's new state is in the table before the tree hears of it: a link
    // stopped in between must still move the vehicle, queued for a host that takes
    // batches and sent for one that does not, or the vehicle stays filed under its
    // old state and is filed twice at its next change. The stop comes in the
    // record's look-up of the multi-vehicle view, after its writes.
    struct Case {
        bool batches;
        std::vector<UINT> moves;
    } cases[] = {
        {true, {WM_TREE_CHANGE_CAR}},
        {false, {WM_STATETREE_RESETCAR, WM_STATETREE_SETCAR}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.batches ? "batches" : "one by one");
        link.ClearCarData();
        host.onFindView = nullptr;
        host.batches = c.batches;
        link.SetTreeBatchSize(c.batches ? 2 : 0);
        link.SetParsing(TRUE);
        Dispatch(0x50, ListRecord("10000001", "A1", "行驶", "公司A", "一队", true, 80, 0));
        // Pushes out the vehicle just gathered: with a batch size of 2 a single one would wait,
        // and its message would then mix with the moves that are checked. The messages are cleared
        // after this for the same reason.
        link.StopLink();
        link.SetParsing(TRUE);
        host.main.Clear();
        host.treeCalls.clear();
        // Switches the parsing off in the middle of the record, at the look-up of the
        // multi-vehicle view. By then the new state is in the table, and the tree has still to be
        // told.
        host.onFindView = [this](const std::string& title) {
            if (title == CSocketManager::kMultiMonitorTitle) link.SetParsing(FALSE);
        };
        Dispatch(0x51, PositionRecord("10000001", "20240102101011", 0, "停车"));
        host.onFindView = nullptr;
        link.StopLink();
        // Makes sure the record was really taken. Without it, a position dropped because of the
        // stop would look like a tree that was not told.
        ASSERT_EQ(link.FindCar("10000001")->m_strStateText, "停车");
        std::vector<UINT> moves;
        for (const Seen& s : host.main.Messages()) moves.push_back(s.message);
        ASSERT_EQ(moves, c.moves);
        if (c.batches) {
            EXPECT_EQ(host.main.Messages().back().text1, "A1(行驶) -> A1(停车) KEY10000001");
        } else {
            EXPECT_EQ(host.main.Messages()[0].path.front(), "行驶");
            EXPECT_EQ(host.main.Messages()[1].path.front(), "停车");
            ASSERT_FALSE(host.treeCalls.empty());
            EXPECT_EQ(host.treeCalls.front(), "update A1(行驶) -> A1(停车) KEY10000001");
        }
    }
}

// State changes handed to the trees are taken back and filled again for later
// changes: each arrives with its own vehicle's labels and paths, never with what
// a longer path of another vehicle left behind.
TEST_F(LinkTest, ReusedStateChangesCarryOnlyTheirOwnVehiclesPaths) {
    host.batches = true;
    link.SetTreeBatchSize(1);
    Dispatch(0x50, ListRecord("10000001", "A1", "行驶", "公司A", "一队", true, 80, 0));
    Dispatch(0x50, ListRecord("10000002", "B2", "行驶", "公司B", "", true, 80, 0));
    // Cuts this vehicle's path to one level, where A1 has two. When a change filled for A1 is used
    // again for B2, the extra level would stay behind if the path were not shortened.
    link.FindCar("10000002")->m_listClass = {CSharedText("公司B")};  // a class of one level
    struct Step {
        const char* id;
        const char* time;
        const char* state;
        const char* change;  // labels, class key
        std::vector<std::string> path;
    };
    // The two vehicles take turns, so a change handed back by one is likely to be filled for the
    // other. With the state in front A1's paths have three parts and B2's two, and each vehicle's
    // second report is a second later, so it is not dropped as old.
    const Step steps[] = {
        {"10000001", "20240102101011", "停车", "A1(行驶) -> A1(停车) KEY10000001", {"停车", "一队", "公司A"}},
        {"10000002", "20240102101011", "停车", "B2(行驶) -> B2(停车) KEY10000002", {"停车", "公司B"}},
        {"10000001", "20240102101012", "离线", "A1(停车) -> A1(离线) KEY10000001", {"离线", "一队", "公司A"}},
        {"10000002", "20240102101012", "行驶", "B2(停车) -> B2(行驶) KEY10000002", {"行驶", "公司B"}},
    };
    for (const Step& step : steps) {
        host.main.Clear();
        Dispatch(0x51, PositionRecord(step.id, step.time, 0, step.state));
        ASSERT_TRUE(PumpUntil([&] { return host.main.Count(WM_TREE_CHANGE_CAR) == 1; })) << step.change;
        PumpFor(20);  // the delivered change goes back to be filled again
        for (const auto& s : host.main.Messages()) {
            if (s.message != WM_TREE_CHANGE_CAR) continue;
            EXPECT_EQ(s.text1, step.change);
            EXPECT_EQ(s.path, step.path) << step.change;
        }
    }
}

TEST_F(LinkTest, ChangesOfOneVehicleThatWaitTogetherArriveAsOne) {
    // The interface thread is busy while the parse thread queues: each vehicle's
    // state changes fold into one move from its first old state to its last new
    // one, and its over-speed posts into one (the handler reads the record as it is).
    host.batches = true;
    // Two vehicles fill the batch of two, so both are announced in one message before any of the
    // changes.
    link.SetTreeBatchSize(2);
    std::thread worker([&] {
        Dispatch(0x50, ListRecord("10000001", "A1", "行驶", "公司A", "一队", true, 80, 0));
        Dispatch(0x50, ListRecord("10000002", "A2", "行驶", "公司A", "一队", true, 80, 0));
        Dispatch(0x51, PositionRecord("10000001", "20240102101011", 0, "停车"));
        Dispatch(0x51, PositionRecord("10000002", "20240102101011", 90, "行驶"));
        Dispatch(0x51, PositionRecord("10000001", "20240102101012", 0, "离线"));
        Dispatch(0x51, PositionRecord("10000002", "20240102101012", 95, "行驶"));
        Dispatch(0x51, PositionRecord("10000001", "20240102101013", 0, "停车"));
        Dispatch(0x51, PositionRecord("10000002", "20240102101013", 0, "停车"));
    });
    // Joined before anything is pumped. All eight records are therefore parsed while the interface
    // thread serves nothing, which is what lets the changes wait together and fold.
    worker.join();
    PumpFor(50);
    std::vector<std::string> got;
    for (const auto& s : host.main.Messages()) {
        if (s.message == WM_TREE_ADD_CARS) got.push_back("add");
        else if (s.message == WM_TREE_CHANGE_CAR) got.push_back(s.text1 + " / " + s.text2 + " / " + s.path.front());
        else if (s.message == WM_ALARM_OVERSPEED) got.push_back("over-speed " + s.plate);
        else got.push_back("other " + std::to_string(s.message));
    }
    // A1 went to 停车, 离线 and back to 停车, which folds into one move from 行驶 to 停车 and keeps the
    // place of its first change. A2's speeds of 90 and 95 passed its limit of 80 twice but leave
    // one over-speed message, and its own move comes last.
    const std::vector<std::string> expected = {
        "add",
        "A1(行驶) -> A1(停车) KEY10000001 / 行驶 -> 停车 0 / 停车",
        "over-speed A2",
        "A2(行驶) -> A2(停车) KEY10000002 / 行驶 -> 停车 0 / 停车",
    };
    EXPECT_EQ(got, expected);
    // Each report still reached the night-driving list as it was.
    EXPECT_EQ(host.illegalDrive.Count(WM_ALARM_ILLEGALDRIVE), 6);
}

TEST_F(LinkTest, NearDestinationIsCleared) {
    // Either side of the distance at which a destination counts as reached: at 120 metres the flag
    // is cleared, at 400 it stays.
    struct Case {
        double metresNorth;
        int kept;
    } cases[] = {{120, 0}, {400, 1}};
    for (const Case& c : cases) {
        link.ClearCarData();
        AddCar("10000001", "A1");
        CarPtr car = link.FindCar("10000001");
        // The record's position is 31°15' N 121°29' E; the destination lies north of it.
        double lat = 31.25 + c.metresNorth / 111319.49;
        // The destination is stored as degrees times 100 plus minutes. For 120 metres the latitude
        // is about 31.25108 degrees, 15.065 minutes past 31, so the field gets 3115.065. The
        // longitude 12129.0 is 121° 29′, the same as the vehicle's, so only the northward distance
        // counts.
        double minutes = (lat - 31) * 60;
        car->m_dDestLat = 3100 + minutes;
        car->m_dDestLng = 12129.0;
        car->m_bDestination = 1;
        Rec q = PositionRecord("10000001", "20240102101011", 10, "行驶");
        link.AnalyUpLoadData_0x51(q.data(), q.size());
        EXPECT_EQ(car->m_bDestination, c.kept) << c.metresNorth;
    }
}

// A history link's points are copies, handed to the window the transfer is for:
// the vehicle window of its plate, or the track playback window when that one asked.
// Both windows of the same vehicle may be open, each with a transfer of its own; the
// link keeps whom it serves however the other one asks meanwhile.
TEST_F(LinkTest, HistoryPointsAreCopiesHandedToTheWindowThatAskedForThem) {
    AddCar("10000001", "A12345");
    CRecordWnd& view = host.View("A12345");
    CRecordWnd& playback = host.View("轨迹回放窗口");
    // The last two rows of columns follow the link's own requester and not the global one: with
    // requester 0 the point goes to the vehicle window even if the playback window has asked
    // since, and the other way round.
    struct Case {
        int requester;
        int askedSince;  // g_nHistoryRequester when the point comes
        int toView, toPlayback;
    } cases[] = {{0, 0, 1, 0}, {0, 1, 1, 0}, {1, 1, 0, 1}, {1, 0, 0, 1}};
    for (const Case& c : cases) {
        view.Clear();
        playback.Clear();
        // A second link beside the fixture's, on the same host. It holds no vehicle list of its
        // own here, and the point must still reach the window.
        CSocketManager history(1, 4096);
        history.SetHost(&host);
        history.m_strViewTitle = "A12345";
        history.m_nHistoryRequester = c.requester;
        g_nHistoryRequester = c.askedSince;
        SetPlaybackPlate("A12345");
        Rec q;
        q.fixed("20240102101011").z("10000001").coord(31, 15, 0).coord(121, 29, 0).w(50).w(45).b(2).dw(9);
        q.coord(31, 15, 0).coord(121, 29, 0).z("x").z("行驶").b(0).b(1).z("h1").z("h2");
        EXPECT_EQ(history.AnalyUpLoadData_0x51(q.data(), q.size()), 1);
        // Plate and requester are shared by the whole process; they are put back before the
        // checks, since an ASSERT that fails would leave the test at once.
        SetPlaybackPlate("");
        g_nHistoryRequester = 0;
        auto seen = view.Messages();
        ASSERT_EQ(static_cast<int>(seen.size()), c.toView) << c.requester << c.askedSince;
        if (c.toView) {
            EXPECT_EQ(seen[0].lParam, 1);
            EXPECT_EQ(seen[0].speed, 50);
        }
        EXPECT_EQ(playback.Count(WM_HISTORY_POINT), c.toPlayback) << c.requester << c.askedSince;
        // The point carried a speed of 50, while the vehicle in the main link's list keeps the 30
        // of its list record: an old track must not change where the vehicle is shown now.
        EXPECT_EQ(link.FindCar("10000001")->m_nSpeed, 30);  // the table's record is untouched
    }
}

// The end of a transfer and a reset that cuts it short reach the window the link
// was made for, whoever asked for a transfer since.
TEST_F(LinkTest, HistoryEndAndResetReachTheWindowTheLinkWasMadeFor) {
    CRecordWnd& view = host.View("A12345");
    CRecordWnd& playback = host.View("轨迹回放窗口");
    struct Case {
        const char* marker;
        int requester, askedSince;
        int toView, toPlayback;
    } cases[] = {{"BA CB", 0, 1, 1, 0}, {"BA CB", 1, 0, 0, 1}, {"A7 23", 0, 1, 1, 0}, {"A7 23", 1, 0, 0, 1}};
    for (const Case& c : cases) {
        view.Clear();
        playback.Clear();
        CSocketManager history(1, 4096);
        history.SetHost(&host);
        history.SetParsing(TRUE);
        history.m_strViewTitle = "A12345";
        history.m_nHistoryRequester = c.requester;
        g_nHistoryRequester = c.askedSince;
        const auto bytes = Hex(c.marker);
        EXPECT_EQ(history.ProcRcvTCPData(bytes.data(), static_cast<int>(bytes.size())), 1);
        g_nHistoryRequester = 0;
        // Waits until either window has its message and then pumps a little longer, so a second
        // message to the wrong window would be counted too.
        PumpUntil([&] { return view.Count(WM_HISTORY_END) + playback.Count(WM_HISTORY_END) > 0; }, 2000);
        PumpFor(20);
        EXPECT_EQ(view.Count(WM_HISTORY_END), c.toView) << c.marker << " " << c.requester;
        EXPECT_EQ(playback.Count(WM_HISTORY_END), c.toPlayback) << c.marker << " " << c.requester;
    }
}

TEST_F(LinkTest, SinglePositionGoesToTheWindowOfItsPlate) {
    CRecordWnd& view = host.View("B777");
    // No vehicle of this ID is in the list. The record carries its plate as the last field, and
    // that alone picks the window.
    Rec a;
    a.fixed("20240102").fixed("101010").z("10000007").coord(31, 1, 0).coord(121, 1, 0).w(12).w(3).b(0);
    a.coord(31, 1, 0).coord(121, 1, 0).z("行驶").b(0).z("B777");
    EXPECT_EQ(link.AnalyUpLoadData_0x61(a.data(), a.size()), 1);
    auto seen = view.Messages();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].message, WM_CAR_UPLOAD);
    EXPECT_EQ(seen[0].speed, 12);
}

// ------------------------------------------------------------------ 'R' to 'V'

TEST_F(LinkTest, IdleAlarmNeedsBothTimes) {
    // The two times are 14 digits each. With 28 the alarm is whole; with 27 the second time is one
    // digit short, so the result is 0 and the idle page hears nothing. The first time and the
    // alarm flag were stored before that was found out, and they stay.
    struct Case {
        int bytesAfterId;
        int result;
        int notified;
    } cases[] = {{28, 1, 1}, {27, 0, 0}};
    for (const Case& c : cases) {
        link.ClearCarData();
        host.idle.Clear();
        AddCar("10000001", "A1");
        Rec s;
        s.z("10000001").fixed(std::string("20240102101010" "20240102102010").substr(0, static_cast<std::size_t>(c.bytesAfterId)));
        EXPECT_EQ(link.StopAlarm_0x53(s.data(), s.size()), c.result);
        EXPECT_EQ(host.idle.Count(WM_ALARM_STOP), c.notified);
        CarPtr car = link.FindCar("10000001");
        EXPECT_EQ(car->m_bStopAlarm, 1);
        EXPECT_EQ(car->Alarms().m_strStopTime1, "20240102101010");
    }
    EXPECT_TRUE(log.Has("CSocketManager::StopAlarm_0x53 nCurrPos+14>nLen 002"));
}

// The first position 100 s after the alarm's second time ends it: information, not a
// failure, so a log of failures alone does not hear of it.
TEST_F(LinkTest, AStopAlarmThatEndsIsNoFailure) {
    // Level 0 must leave the line out, level 2 must write it as information. Each level has its
    // own file, so the second round cannot find lines of the first.
    for (int level : {0, 2}) {
        const std::string file = StrFormat("alarm%d.log", level);
        log.dir.Write("alarm.ini", StrFormat("[Log]\r\nFile=%s\r\nLevel=%d\r\n", file.c_str(), level));
        ASSERT_TRUE(CLog::SetConfigFilePath(log.dir.File("alarm.ini")));
        link.ClearCarData();
        AddCar("10000001", "A1");
        Rec s;
        s.z("10000001").fixed("20240102101000").fixed("20240102101010");
        ASSERT_EQ(link.StopAlarm_0x53(s.data(), s.size()), 1);
        // 10:11:50 is 100 seconds after the alarm's second time, 10:10:10, and already ends it, as
        // the message "100, nval is 100" shows: the bound itself counts.
        Rec q = PositionRecord("10000001", "20240102101150", 30, "行驶");
        ASSERT_EQ(link.AnalyUpLoadData_0x51(q.data(), q.size()), 1);
        EXPECT_EQ(link.FindCar("10000001")->m_bStopAlarm, 0) << level;
        CLog::Flush();
        const std::string text = log.dir.Read(file);
        const std::size_t at = text.find("CSocketManager::CompareTime ts TotalSeconds is 100, nval is 100");
        if (level == 0) {
            EXPECT_EQ(at, std::string::npos) << text;
        } else {
            ASSERT_NE(at, std::string::npos) << text;
            // Searches backwards from the message to the mark in front of it. That no "[E]" stands
            // anywhere in the file shows the whole exchange logged no failure.
            EXPECT_NE(text.rfind("[I]", at), std::string::npos);
            EXPECT_EQ(text.find("[E]"), std::string::npos) << text;
        }
    }
}

TEST_F(LinkTest, BusinessRecordCases) {
    AddCar("10000001", "A1");
    CRecordWnd& stateList = host.View("运营状况");
    Rec both;
    // Of the two driver texts the first is empty and leaves no entry, so the list ends up with
    // "12345" alone.
    both.z("10000001").b(2).z("HT1").fixed("20240101000000").fixed("20241231000000").z("").z("12345").z("客户").b(1);
    EXPECT_EQ(link.AnalyBuisnessData_0x52(both.data(), both.size()), 1);
    CarPtr car = link.FindCar("10000001");
    EXPECT_EQ(car->m_byRentState, 2);
    EXPECT_EQ((CCarDriverList{"12345"}), car->m_arrDriverInfo);
    EXPECT_EQ(stateList.Count(WM_CAR_DATA_UPDATE), 1);
    Rec none;
    // With both driver texts empty the list is emptied: a record replaces the drivers of the one
    // before and does not add to them.
    none.z("10000001").b(1).z("HT2").fixed("20240101000000").fixed("20241231000000").z("").z("").z("c").b(1);
    link.AnalyBuisnessData_0x52(none.data(), none.size());
    EXPECT_TRUE(car->m_arrDriverInfo.empty());
    Rec exact;  // 28 bytes after the contract number fail the strict bound
    exact.z("10000001").b(1).z("HT3").fixed("20240101000000").fixed("20241231000000");
    EXPECT_EQ(link.AnalyBuisnessData_0x52(exact.data(), exact.size()), 0);
    EXPECT_TRUE(log.Has("CSocketManager::AnalyBuisnessData_0x52 Failed"));
}

TEST_F(LinkTest, AlarmRecordsReachTheirWindows) {
    AddCar("10000001", "A1");
    Rec u;
    u.z("10000001").fixed("20240102101010").b(0x82).z("报警");
    EXPECT_EQ(link.BugAlarm_0x55(u.data(), u.size()), 1);
    EXPECT_EQ(link.FindCar("10000001")->Alarms().m_byGuardCode, 0x82);
    EXPECT_EQ(host.antiTheft.Count(WM_ALARM_BUG), 1);
    Rec v;
    v.z("10000001").fixed("20240102101010").fixed("20240102111010").b(3);
    EXPECT_EQ(link.TimeAreaAlarm_0x56(v.data(), v.size()), 1);
    EXPECT_EQ(host.timeArea.Count(WM_ALARM_TIMEAREA), 1);
    Rec t;  // outside the "RENT" edition: stored, nobody told
    t.z("10000001").fixed("20240102101010").fixed("20240102111010").b(3);
    EXPECT_EQ(link.LawUseAlarm_0x54(t.data(), t.size()), 1);
    EXPECT_EQ(link.FindCar("10000001")->Alarms().m_byLawUseType, 3);
    EXPECT_EQ(host.illegalUse.Count(WM_ALARM_LAWUSE), 0);
    // An alarm for a vehicle the list lacks gives 0 and a log line with its ID, and there is no
    // record it could be stored in.
    Rec missing;
    missing.z("99999999").fixed("20240102101010");
    EXPECT_EQ(link.BugAlarm_0x55(missing.data(), missing.size()), 0);
    EXPECT_TRUE(log.Has("CSocketManager::BugAlarm_0x55 查找车辆:99999999 失败"));
}

TEST_F(LinkTest, IllegalUseIsShownInTheRentEdition) {
    COrvekApp app;
    // The same record as the one that told nobody in the test above. The edition is read from the
    // application object, which lives for this test alone, so the other tests are not affected.
    app.m_strFunctionType = "RENT";
    AddCar("10000001", "A1");
    Rec t;
    t.z("10000001").fixed("20240102101010").fixed("20240102111010").b(3);
    EXPECT_EQ(link.LawUseAlarm_0x54(t.data(), t.size()), 1);
    EXPECT_EQ(host.illegalUse.Count(WM_ALARM_LAWUSE), 1);
}

// ------------------------------------------------------------------ 'Z', '^', 0x60

TEST_F(LinkTest, ClassNodeIsAnnouncedOnce) {
    Feed(ClassFrame("C1"));
    Feed(ClassFrame("C1"));
    auto seen = host.main.Messages();
    // Three messages for two identical frames: the second finds the class already known and says
    // nothing.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].message, WM_ADD_CLASS_NODE);
    EXPECT_EQ(seen[1].message, WM_ADD_STATE_CLASS_NODE);
    EXPECT_EQ(seen[2].message, WM_ADD_CHECK_CLASS_NODE);
    EXPECT_EQ(seen[2].text2, "0");
    EXPECT_EQ(link.m_mapClassName["C1"], "类C1");
}

TEST_F(LinkTest, TimetableNeedsTwentyTwoBytes) {
    AddCar("1000001", "A1");
    CRecordWnd& onTime = host.View("正点时刻表");
    Rec r;  // 8 + 3 + 1 + 3 + 3 + 2 + 2 = 22 bytes
    r.z("1000001").z("t1").b(1).z("t2").z("t3").z("t").w(0x0102);
    ASSERT_EQ(r.size(), 22);
    // One byte short of the smallest whole record, so nobody is told. The ID has seven digits here
    // so that the texts and numbers add up to exactly 22.
    link.Timetable_0x60(r.data(), 21);
    EXPECT_EQ(onTime.Count(WM_TIMETABLE_RECORD), 0);
    link.Timetable_0x60(r.data(), r.size());
    EXPECT_EQ(onTime.Count(WM_TIMETABLE_RECORD), 1);
    // 0x0102 is 258. The two bytes differ, so reading them the wrong way round would give 513 and
    // be noticed.
    EXPECT_EQ(link.FindCar("1000001")->Timetable().m_nTimetableValue, 258);
}

TEST_F(LinkTest, MessageAnswerMarksTheSentMessage) {
    AddCar("10000001", "A1");
    Rec z;
    z.z("10000001").fixed("20240102").fixed("101112").b(0).z("M42");
    EXPECT_EQ(link.GPRSMsg_0x5A(z.data(), z.size()), 1);
    ASSERT_EQ(host.answered.size(), 1u);
    // The sent message is found again by its number, and the date and time of the answer come with
    // separators added to the bare digits of the record.
    EXPECT_EQ(host.answered[0], "2024/01/02 10:11:12 M42");
    Rec noId;
    // Without a number there is no message to mark, so the count stays at the one from before.
    noId.z("10000001").fixed("20240102").fixed("101112").b(0).z("");
    link.GPRSMsg_0x5A(noId.data(), noId.size());
    EXPECT_EQ(host.answered.size(), 1u);
}

TEST_F(LinkTest, DriverTextsReachTheFrameOnlyWhole) {
    AddCar("10000001", "A1");
    // The result tells whether the record could be read, not whether something was shown: an
    // unknown vehicle or an empty text gives 1 and hands nothing on, while a broken date or time,
    // or a record that ends before the text, gives 0. "10:11:" has the right length of six but is
    // refused for its colons.
    struct Case {
        const char* name;
        std::string id, date, time;
        bool withKind;
        std::string text;
        int result;
        const char* handed;  // empty: nothing reaches the frame
    } cases[] = {
        {"a text", "10000001", "20240102", "101112", true, "已到达", 1, "A1 20240102 101112 1 已到达"},
        {"unknown vehicle", "99999999", "20240102", "101112", true, "x", 1, ""},
        {"empty text", "10000001", "20240102", "101112", true, "", 1, ""},
        {"time not digits", "10000001", "20240102", "10:11:", true, "x", 0, ""},
        {"short date", "10000001", "2024", "", false, "", 0, ""},
        {"ends after the time", "10000001", "20240102", "101112", false, "", 0, ""},
    };
    for (const Case& c : cases) {
        host.driverTexts.clear();
        Rec r;
        r.z(c.id).fixed(c.date).fixed(c.time);
        if (c.withKind) r.b(1).z(c.text);
        EXPECT_EQ(link.DriverMsg_0x59(r.data(), r.size()), c.result) << c.name;
        if (*c.handed) {
            ASSERT_EQ(host.driverTexts.size(), 1u) << c.name;
            EXPECT_EQ(host.driverTexts[0], c.handed);
        } else {
            EXPECT_TRUE(host.driverTexts.empty()) << c.name;
        }
    }
    // A text without its terminating zero ends with the record.
    host.driverTexts.clear();
    Rec open;
    open.z("10000001").fixed("20240102").fixed("101112").b(1).fixed("到站");
    EXPECT_EQ(link.DriverMsg_0x59(open.data(), open.size()), 1);
    ASSERT_EQ(host.driverTexts.size(), 1u);
    EXPECT_EQ(host.driverTexts[0], "A1 20240102 101112 1 到站");
}

// ------------------------------------------------------------------ ownership

TEST_F(LinkTest, PostedRecordOutlivesClearCarData) {
    AddCar("10000001", "A1", "行驶", 10);
    Rec q = PositionRecord("10000001", "20240102101011", 90, "行驶");
    link.AnalyUpLoadData_0x51(q.data(), q.size());
    link.ClearCarData();  // the posted alarm still holds its record
    EXPECT_TRUE(PumpUntil([&] { return host.main.Count(WM_ALARM_OVERSPEED) == 1; }));
    EXPECT_EQ(host.main.Messages().back().plate, "A1");
}

// ------------------------------------------------------------------ dispatch status

TEST_F(LinkTest, DispatchReplyCases) {
    // 1, 2 and 4 have a text; 9 has none, so the vehicle's status stays empty, which is also what
    // a vehicle without an entry gives.
    link.ApplyDispatchReply("{\"12345678\" : \"2\", \"87654321\" : \"4\", \"11112222\" : \"9\", \"33334444\" : \"1\"}");
    EXPECT_EQ(link.GetDispatchStatus("12345678"), "空闲中");
    EXPECT_EQ(link.GetDispatchStatus("87654321"), "作业中");
    EXPECT_EQ(link.GetDispatchStatus("11112222"), "");
    EXPECT_EQ(link.GetDispatchStatus("33334444"), "待上车");
    // A colon elsewhere makes no entry; a second reply replaces the first.
    link.ApplyDispatchReply("{\"time\" : \"12:30:45\", \"note\" : \"a:b\"}");
    EXPECT_EQ(link.GetDispatchStatus("12345678"), "");
    EXPECT_EQ(link.m_mapDispatchStatus.size(), 0u);
}

TEST_F(LinkTest, DispatchQueryWithoutUrlGivesZero) {
    COrvekApp app;
    // An application object without an address for the query: the function gives 0 and leaves the
    // table as it was.
    EXPECT_EQ(link.QueryDispatchStatus(), 0);
    EXPECT_TRUE(link.m_mapDispatchStatus.empty());
}

}  // namespace

namespace {

// Four bytes hold a coordinate: degrees, minutes, and ten-thousandths of a minute, high byte
// first. The number must be exactly what reading the text form gives, with no tolerance: 31, 14
// and 1234 make "03114.1234", so 3114.1234.
TEST(CoordinateDecoding, NumberEqualsTheTextFormReadBack) {
    for (int degrees : {0, 1, 9, 30, 99, 121, 180, 254}) {
        for (int minutes = 0; minutes < 256; ++minutes) {
            // Values past the usual range are decoded too and must follow the text. A fraction of
            // 12345 prints five digits, so it reads as .12345 and not as 1.2345 minutes; minutes
            // of 100 and more widen the whole number in the same way.
            for (int fraction : {0, 1, 9, 99, 999, 1234, 5000, 9999, 10000, 12345, 65535}) {
                const BYTE bytes[] = {static_cast<BYTE>(degrees), static_cast<BYTE>(minutes),
                                      static_cast<BYTE>(fraction >> 8), static_cast<BYTE>(fraction & 0xFF)};
                CRecordFieldReader::Coordinate c;
                ASSERT_TRUE(CRecordFieldReader::DecodeCoordinate(bytes, c));
                char text[64];
                std::snprintf(text, sizeof text, "%03d%02d.%04d", degrees, minutes, fraction);
                ASSERT_EQ(c.number, std::atof(text)) << text;
                // The seconds are cut and not rounded: 1234 * 60 / 10000 is 7 in whole numbers, so
                // 31, 14 and 1234 read 31°14′7″.
                std::snprintf(text, sizeof text, "%d°%d′%d″", degrees, minutes, fraction * 60 / 10000);
                ASSERT_EQ(c.text, text);
            }
        }
    }
}

}  // namespace
