// "Cpo.sys", "Sign.sys" and "Road.sys": layouts byte by byte, round trips, rewrites
// that keep the old file when they fail.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "KorbexEngine.h"
#include "MapFile.h"
#include "TempFolder.h"

namespace {
// Puts four bytes together with the lowest first, so E8 03 00 00 reads as 1000. The casts to
// unsigned char keep bytes from 0x80 up from being sign-extended, and the top byte is widened
// before its shift so that it cannot run into the sign bit of an int. There is no bounds check:
// callers assert the size of the file before they read fields.
std::uint32_t Le32(const std::string& s, std::size_t at) {
    return static_cast<unsigned char>(s[at]) | (static_cast<unsigned char>(s[at + 1]) << 8) |
           (static_cast<unsigned char>(s[at + 2]) << 16) | (static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 3])) << 24);
}
std::uint16_t Le16(const std::string& s, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(s[at]) | (static_cast<unsigned char>(s[at + 1]) << 8));
}
// Takes x first, while the files store y before x. Tests that check single coordinates therefore
// use points whose x and y differ where the order matters.
CMapPoint Pt(int x, int y) {
    CMapPoint p;
    p.x = x;
    p.y = y;
    return p;
}
}  // namespace

TEST(TextProtection, EachFormUndoesItself) {
    const std::string text = "中山路ab";
    // The zero padding is part of the protected field, so the comparisons below cover all 20 bytes
    // and not just the text.
    char field[20] = {};
    std::memcpy(field, text.data(), text.size());
    char copy[20];
    std::memcpy(copy, field, 20);
    // The last argument gives the direction: TRUE scrambles, FALSE restores.
    ScrambleText(copy, 20, TRUE);
    EXPECT_NE(std::memcmp(copy, field, 20), 0);
    ScrambleText(copy, 20, FALSE);
    EXPECT_EQ(std::memcmp(copy, field, 20), 0);
    // Swapping pairs and XOR have no direction flag, because each is its own inverse. Both are
    // applied twice before the single comparison at the end, which fails if either pass leaves a
    // byte changed.
    SwapBytePairs(copy, 20);
    EXPECT_EQ(copy[0], field[1]);
    SwapBytePairs(copy, 20);
    XorBytes(copy, 20);
    XorBytes(copy, 20);
    EXPECT_EQ(std::memcmp(copy, field, 20), 0);
}

TEST(UserFiles, AlertZoneAppendClosesTheRingAndCounts) {
    TempFolder folder;
    std::string path = folder.File("Cpo.sys");
    CMapFile file;
    EXPECT_FALSE(file.OpenUserUpdate(path));  // a zone needs the file first
    ASSERT_TRUE(file.CreateUser(path));
    // An empty list still writes a file: 200 bytes, then the 4-byte record count at offset 200,
    // 204 in all. AppendAlertZone later raises that count.
    ASSERT_TRUE(file.WriteAlertZones({}));
    ASSERT_TRUE(file.CloseUser());
    EXPECT_EQ(folder.Read("Cpo.sys").size(), 204u);

    ASSERT_TRUE(file.OpenUserUpdate(path));
    ASSERT_TRUE(file.AppendAlertZone("测试区", "AB123456", 7, {Pt(1000, 1000), Pt(2000, 1000), Pt(2000, 2000)}));
    // A zone without points is refused and must leave no trace: the size and the count of 1
    // checked below hold only if nothing was written for it.
    EXPECT_FALSE(file.AppendAlertZone("空", "AB123456", 7, {}));
    ASSERT_TRUE(file.CloseUser());
    std::string bytes = folder.Read("Cpo.sys");
    // One record is an 18-byte name, a 2-byte number, an 8-byte code, a 4-byte point count and 8
    // bytes for each point. With the closing point added that makes 64 bytes, so the file has 268.
    ASSERT_EQ(bytes.size(), 204u + 18 + 2 + 8 + 4 + 4 * 8);
    EXPECT_EQ(Le32(bytes, 200), 1u);
    EXPECT_EQ(Le16(bytes, 204 + 18), 7);
    EXPECT_EQ(Le32(bytes, 204 + 28), 4u);  // three points stored as four
    // Name pair-swapped: the first two bytes of "测" exchanged.
    EXPECT_EQ(bytes[204], std::string("测")[1]);
    EXPECT_EQ(Le32(bytes, 204 + 32), 1000u);  // y first
    // The fourth point starts 24 bytes after the first, and its x lies 4 bytes further on. The
    // third point has x 2000, so 1000 here can only be the repeated first point.
    EXPECT_EQ(Le32(bytes, 204 + 32 + 24 + 4), 1000u);  // the first point again

    std::list<CAlertZone> zones;
    ASSERT_TRUE(file.OpenUserRead(path));
    ASSERT_TRUE(file.ReadAlertZones(zones));
    file.CloseUser();
    ASSERT_EQ(zones.size(), 1u);
    EXPECT_EQ(zones.front().name, "测试区");
    EXPECT_EQ(zones.front().code, "AB123456");
    // The closing point stays in the list after reading; the reader does not strip it back to
    // three.
    EXPECT_EQ(zones.front().points.size(), 4u);

    // A deleted zone stays in the list but is skipped by WriteAlertZones, so the rewritten file
    // shrinks to the bare 204 bytes.
    zones.front().deleted = 1;
    ASSERT_TRUE(file.CreateUser(path));
    ASSERT_TRUE(file.WriteAlertZones(zones));
    ASSERT_TRUE(file.CloseUser());
    EXPECT_EQ(folder.Read("Cpo.sys").size(), 204u);
}

TEST(UserFiles, SignRecordsCarryTheirPositionsInTheLinks) {
    TempFolder folder;
    std::string path = folder.File("Sign.sys");
    std::list<CMapSign> signs;
    // AddUserSign puts new signs at the front. The sign added last is therefore the first record
    // in the file, which is why the names run against the order of the calls.
    AddUserSign(4, "第二个", Pt(222, 333), signs);
    AddUserSign(0, "第一个标志", Pt(111, 444), signs);
    CMapFile file;
    ASSERT_TRUE(file.CreateUser(path));
    ASSERT_TRUE(file.WriteUserSigns(signs));
    ASSERT_TRUE(file.CloseUser());
    std::string bytes = folder.Read("Sign.sys");
    // A sign record has 44 bytes: name 30, y 4, x 4, category 1, then two 2-byte link numbers with
    // a letter between them.
    ASSERT_EQ(bytes.size(), 204u + 2 * 44);
    EXPECT_EQ(Le32(bytes, 200), 2u);
    EXPECT_EQ(Le32(bytes, 204 + 30), 444u);  // y
    EXPECT_EQ(Le32(bytes, 204 + 34), 111u);  // x
    EXPECT_EQ(static_cast<unsigned char>(bytes[204 + 38]), 1);  // category 0 + 1
    // The link numbers are 0xFFF0 and 0xFFF4 plus the position of the record, counted from 0. The
    // second record, at 204 + 44 = 248, therefore holds 0xFFF1 and 0xFFF5.
    EXPECT_EQ(Le16(bytes, 204 + 39), 0xFFF0);
    EXPECT_EQ(bytes[204 + 41], 'T');
    EXPECT_EQ(Le16(bytes, 204 + 42), 0xFFF4);
    EXPECT_EQ(Le16(bytes, 248 + 39), 0xFFF1);
    EXPECT_EQ(Le16(bytes, 248 + 42), 0xFFF5);
    EXPECT_EQ(signs.front().link1Letter, 'A');

    std::list<CMapSign> read;
    ASSERT_TRUE(file.OpenUserRead(path));
    file.ReadUserSigns(read);
    file.CloseUser();
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read.front().name, "第一个标志");
    // The sign was added with category 4. The reader hands back the stored value, one higher,
    // without taking the one off again.
    EXPECT_EQ(read.back().category, 5);
    // This is the width of the name field in the record, not the length of the text.
    EXPECT_EQ(read.front().nameLength, 30);

    std::list<CMapSign> none;
    ASSERT_TRUE(file.CreateUser(path));
    ASSERT_TRUE(file.WriteUserSigns(none));
    ASSERT_TRUE(file.CloseUser());
    // Without signs the file is left with no bytes at all, not even the 204 that an empty alert
    // zone file keeps. Reading such a file must give an empty list.
    EXPECT_EQ(folder.Read("Sign.sys").size(), 0u);
    ASSERT_TRUE(file.OpenUserRead(path));
    // The assignment empties the list and passes that same list on, so entries from the earlier
    // read cannot hide a wrong result.
    file.ReadUserSigns(read = {});
    file.CloseUser();
    EXPECT_TRUE(read.empty());
}

TEST(UserFiles, RoadAppendAndRewrite) {
    TempFolder folder;
    std::string path = folder.File("Road.sys");
    CMapFile file;
    EXPECT_FALSE(file.OpenUserUpdate(path));
    ASSERT_TRUE(file.CreateUser(path));  // a missing file is created
    // Nothing was written after CreateUser, so the append itself has to supply the first 204 bytes
    // and the count as well as the record.
    ASSERT_TRUE(file.AppendUserRoad("新建路", 'Z', 7, 1, 'S', 3, 2, 4, 1, 60, {Pt(10, 20), Pt(30, 40)}));
    ASSERT_TRUE(file.CloseUser());
    std::string bytes = folder.Read("Road.sys");
    // The fixed part of a road takes 37 bytes, the last two being the vertex count, and each
    // vertex takes 12. Two vertices give 61 bytes after the first 204.
    ASSERT_EQ(bytes.size(), 204u + 5 + 2 + 20 + 4 + 4 + 2 + 2 * 12);
    EXPECT_EQ(Le32(bytes, 200), 1u);
    std::size_t r = 204;
    EXPECT_EQ(bytes[r], 'Z');
    EXPECT_EQ(Le16(bytes, r + 1), 7);
    EXPECT_EQ(bytes[r + 3], 1);
    EXPECT_EQ(bytes[r + 4], 1);
    EXPECT_EQ(static_cast<unsigned char>(bytes[r + 5]), 0x61);
    EXPECT_EQ(bytes[r + 6], 1);
    EXPECT_EQ(bytes[r + 27], 'S');
    // Two arguments share this byte: 2 in the high four bits and 3 in the low four, 2 * 16 + 3 =
    // 0x23.
    EXPECT_EQ(static_cast<unsigned char>(bytes[r + 28]), 0x23);
    EXPECT_EQ(static_cast<unsigned char>(bytes[r + 31]), 60);
    EXPECT_EQ(static_cast<unsigned char>(bytes[r + 32]), 0xFE);
    EXPECT_EQ(static_cast<unsigned char>(bytes[r + 33]), 0xD6);
    EXPECT_EQ(static_cast<unsigned char>(bytes[r + 34]), 0xDC);
    EXPECT_EQ(Le16(bytes, r + 35), 2);
    EXPECT_EQ(static_cast<unsigned char>(bytes[r + 37]), 0xFE);
    EXPECT_EQ(bytes[r + 38], 0);
    // The y of the first vertex; as in the other user files it comes before x.
    EXPECT_EQ(Le32(bytes, r + 39), 20u);
    EXPECT_EQ(Le16(bytes, r + 47), 0x6381);

    ASSERT_TRUE(file.OpenUserUpdate(path));
    ASSERT_TRUE(file.AppendUserRoad("第二路", 'Y', 8, 0, 'D', 1, 0, 0, 0, 40, {Pt(50, 60)}));
    ASSERT_TRUE(file.CloseUser());
    std::list<CRoad> roads;
    ASSERT_TRUE(file.OpenUserRead(path));
    file.ReadUserRoads(roads);
    file.CloseUser();
    ASSERT_EQ(roads.size(), 2u);
    EXPECT_EQ(roads.front().segments.front().name, "新建路");
    // The reader copies the road name to the vertices too, not just to the segment.
    EXPECT_EQ(roads.front().segments.front().vertices[1].roadName, "新建路");
    EXPECT_EQ(roads.back().segments.front().roadLevel, 1);

    // Rewritten unchanged, then with every road deleted: 220 bytes.
    std::string before = folder.Read("Road.sys");
    ASSERT_TRUE(file.CreateUser(path));
    ASSERT_TRUE(file.WriteUserRoads(roads));
    ASSERT_TRUE(file.CloseUser());
    // Reading and writing back must lose nothing: the bytes whose meaning the list does not show
    // have to come out the same as well.
    EXPECT_EQ(folder.Read("Road.sys"), before);
    for (auto& road : roads) road.deleted = 1;
    ASSERT_TRUE(file.CreateUser(path));
    ASSERT_TRUE(file.WriteUserRoads(roads));
    ASSERT_TRUE(file.CloseUser());
    EXPECT_EQ(folder.Read("Road.sys").size(), 220u);
}

TEST(UserFiles, DamagedUserFilesReadWhatIsIntact) {
    TempFolder folder;
    // All three are shorter than the 204 bytes up to the end of the count, the last by a single
    // byte, so no count can be read.
    const std::string cases[] = {std::string(), std::string(150, 'x'), std::string(203, '\0')};
    CMapFile file;
    for (const auto& bytes : cases) {
        folder.Write("u.sys", bytes);
        std::list<CAlertZone> zones;
        std::list<CMapSign> signs;
        std::list<CRoad> roads;
        ASSERT_TRUE(file.OpenUserRead(folder.File("u.sys")));
        file.ReadAlertZones(zones);
        file.ReadUserSigns(signs);
        file.ReadUserRoads(roads);
        file.CloseUser();
        EXPECT_TRUE(zones.empty() && signs.empty() && roads.empty());
    }
    // A count far beyond the records: only whole records are read.
    std::string big(204, '\0');
    // Lowest byte first, these four give 0x7FFFFFFF, the largest positive 32-bit int. A reader
    // that trusted it would loop or allocate far beyond the file.
    big[200] = static_cast<char>(0xFF);
    big[201] = static_cast<char>(0xFF);
    big[202] = static_cast<char>(0xFF);
    big[203] = static_cast<char>(0x7F);
    // One whole sign record of 44 bytes and 10 bytes of a second, which must be dropped.
    big += std::string(44 + 10, 'a');
    folder.Write("u.sys", big);
    std::list<CMapSign> signs;
    std::list<CAlertZone> zones;
    std::list<CRoad> roads;
    ASSERT_TRUE(file.OpenUserRead(folder.File("u.sys")));
    file.ReadUserSigns(signs);
    file.ReadAlertZones(zones);
    file.ReadUserRoads(roads);
    file.CloseUser();
    EXPECT_EQ(signs.size(), 1u);
    // Read as a zone, the 54 bytes hold the 32-byte fixed part and two whole points, with a point
    // count far too large. Keeping the cut zone and dropping it are both accepted.
    EXPECT_LE(zones.size(), 1u);
}

TEST(UserFiles, FailedRewriteKeepsTheOldFile) {
    TempFolder folder;
    std::string path = folder.File("Sign.sys");
    std::list<CMapSign> signs;
    AddUserSign(1, "保留", Pt(1, 2), signs);
    CMapFile file;
    ASSERT_TRUE(file.CreateUser(path));
    ASSERT_TRUE(file.WriteUserSigns(signs));
    ASSERT_TRUE(file.CloseUser());
    std::string before = folder.Read("Sign.sys");
    // A rewrite that is abandoned midway (the control dies) leaves the old file.
    {
        CMapFile dying;
        // The block ends without CloseUser, so the destructor has to abandon the rewrite and clean
        // up.
        ASSERT_TRUE(dying.CreateUser(path));
    }
    EXPECT_EQ(folder.Read("Sign.sys"), before);
    int leftovers = 0;
    // The comparison adds 1 for every entry other than the sign file, so a temporary file left in
    // the folder would be counted.
    for (auto& e : std::filesystem::directory_iterator(folder.Path())) leftovers += e.path().filename() != "Sign.sys";
    EXPECT_EQ(leftovers, 0);
}

TEST(UserFiles, NearTolerances) {
    std::list<CMapSign> signs;
    AddUserSign(0, "a", Pt(1000, 1000), signs);
    // The tolerance is exclusive and applies to each axis: 55 units off in x or in y misses, 54
    // off in both hits and removes the sign.
    EXPECT_FALSE(DeleteUserSignNear(1055, 1000, signs));
    EXPECT_FALSE(DeleteUserSignNear(1000, 945, signs));
    EXPECT_TRUE(DeleteUserSignNear(1054, 946, signs));
    EXPECT_TRUE(signs.empty());

    std::list<CRoad> roads;
    EXPECT_FALSE(MarkUserRoadNear(0, 0, roads, nullptr));
    CRoad road;
    road.letter = 'Q';
    road.number = 12;
    CRoadSegment seg;
    seg.name = "小路";
    CRoadVertex v;
    v.x = 500;
    v.y = 500;
    seg.vertices.push_back(v);
    road.segments.push_back(seg);
    roads.push_back(road);
    std::string asked;
    auto yes = [&](const std::string& q) {
        asked = q;
        return true;
    };
    // For roads the limit is 50, again exclusive. True means that roads exist but none was marked:
    // here nothing is near enough, so the question is not even asked. Below, a refused question
    // gives true as well, while a confirmed one gives false, as the empty list did.
    EXPECT_TRUE(MarkUserRoadNear(550, 550, roads, yes));
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(MarkUserRoadNear(549, 451, roads, [](const std::string&) { return false; }));
    EXPECT_FALSE(roads.front().deleted);
    EXPECT_FALSE(MarkUserRoadNear(549, 451, roads, yes));
    EXPECT_EQ(asked, "是否删除编号为:Q12 路名为:小路 吗?");
    // The road is only flagged and stays in the list; WriteUserRoads leaves it out at the next
    // rewrite.
    EXPECT_TRUE(roads.front().deleted);
}

TEST(RecordLists, EditPointStackAndKeys) {
    std::list<CMapPoint> stack;
    // TRUE takes the front point off and ignores the point passed in, FALSE pushes it on the
    // front. Taking from an empty stack does nothing.
    EditPointStack(Pt(1, 1), stack, TRUE);
    EXPECT_TRUE(stack.empty());
    EditPointStack(Pt(1, 1), stack, FALSE);
    EditPointStack(Pt(2, 2), stack, FALSE);
    EXPECT_EQ(stack.front().x, 2);
    EditPointStack(Pt(0, 0), stack, TRUE);
    EXPECT_EQ(stack.front().x, 1);
    // Only the first character moves, by its character code: 'F' is 70, and 70 - 16 = 54 is '6'.
    // Below, 54 + 22 = 76 is 'L', so the two shifts do not undo each other.
    EXPECT_EQ(ShiftKeyLetter("F1000000", -16), "61000000");
    EXPECT_EQ(ShiftKeyLetter("61000000", +22), "L1000000");
    CRegionMap map;
    auto r = NewRegion();
    r->key = "A1000000";
    r->name = "一";
    PutRegion(std::move(r), map);
    r = NewRegion();
    r->key = "A1000000";
    r->name = "二";
    // The map takes over the region, and a second one under the same key replaces the first
    // instead of joining it.
    PutRegion(std::move(r), map);
    EXPECT_EQ(map.GetCount(), 1u);
    CMapRegion copy;
    EXPECT_TRUE(CopyRegionByKey(map, "A1000000", &copy));
    EXPECT_EQ(copy.name, "二");
    EXPECT_FALSE(CopyRegionByKey(map, "A10000001", &copy));  // longer key: another key
    EXPECT_FALSE(CopyRegionByKey(map, "A1000000", nullptr));
}

TEST(KeyMap, IteratesBucketsInOrderNewestFirst) {
    CKeyMap<int> map(3);
    // Hash h*33+c: "a"=97 -> bucket 1, "b"=98 -> 2, "d"=100 -> 1.
    map.SetAt("a", std::make_unique<int>(1));
    map.SetAt("b", std::make_unique<int>(2));
    map.SetAt("d", std::make_unique<int>(3));
    map.SetAt("a", std::make_unique<int>(4));  // replaced in place
    std::string order;
    map.ForEach([&](const std::string& key, const int&) {
        order += key;
        return true;
    });
    // Bucket 0 is empty, bucket 1 gives "d" before the older "a", bucket 2 gives "b". Had the
    // second SetAt of "a" inserted a new entry at the front, the order would be "adb".
    EXPECT_EQ(order, "dab");
    EXPECT_EQ(*map.Lookup("a"), 4);
    // Characters enter the hash as signed values: 0xB0 is 176 - 256 = -80. An unsigned reading
    // would move keys with such bytes to other buckets and change the order of iteration.
    EXPECT_EQ(CKeyMap<int>::HashKey("\xB0"), static_cast<std::uint32_t>(-80));
}
