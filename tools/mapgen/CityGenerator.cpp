/*
 * Builds an artificial city and writes it into the map content structure in its various forms.
 * Crossings lie on a square grid and are joined by links drawn from one seeded generator; sheets
 * of six levels are then laid over the grid. Those links and sheets feed the regions, road blocks
 * and route cells, while signs and counties hang on the level-5 sheets and the bus lines follow
 * grid rows. The random stream is shared by the links and the signs, so adding, removing or
 * reordering a draw changes everything drawn after it.
 */
#include "CityGenerator.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <random>

#include "GbkText.h"

namespace mapgen {
namespace {

// Street s takes prefix s % 20 and ordinal s / 20 % 10, so StreetName(27, 3) is 江南一路. The stems
// repeat from street 200 on.
const char* const kPrefixes[] = {"中山", "解放", "人民", "东风", "环市", "天河", "黄埔", "江南", "滨江", "工业",
                                 "新港", "沿江", "东湖", "白云", "越秀", "海珠", "荔湾", "番禺", "花城", "先烈"};
const char* const kOrdinals[] = {"", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
const char* const kDistricts[] = {"越秀区", "海珠区", "天河区", "白云区", "黄埔区", "番禺区",
                                  "花都区", "南沙区", "从化区", "增城区", "荔湾区"};
// Indexed by sign category, 1 to 17. Category 6 is never looked up and category 14 gets no name,
// so neither entry reaches a sign.
const char* const kCategoryNouns[18] = {"",     "大厦",     "酒家",   "有限公司", "公园", "新村",
                                        "车站", "街道办事处", "客运站", "商场",     "中学", "服务点",
                                        "医院", "银行",     "",       "高速入口", "洗衣店", "路口"};
// Streets take their letter by s % 52, so streets 0 and 52 share one; the link numbers keep them
// apart.
const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

struct Rect {
    std::int32_t minX, minY, maxX, maxY;
    // All four edges belong to the rectangle. Crossings lie half a spacing inside the sheet edges,
    // so none falls on a border between two sheets.
    bool Holds(const Pt& p) const { return p.x >= minX && p.x <= maxX && p.y >= minY && p.y <= maxY; }
};

// Writes each number as two digits in base 33, so Code(35, 2) is "1202". Values stay distinct up
// to 1088.
std::string Code(int a, int b) {
    const char* digits = "0123456789ABCDEGHJKLMNPQRSTUVWXYZ";  // no 'F': "FFFF" marks fine regions
    int base = 33;
    std::string s;
    s += digits[(a / base) % base];
    s += digits[a % base];
    s += digits[(b / base) % base];
    s += digits[b % base];
    return s;
}

std::string StreetName(int s, int roadClass) {
    std::string name = kPrefixes[s % 20];
    name += kOrdinals[(s / 20) % 10];
    name += roadClass <= 1 ? "大道" : (roadClass <= 3 ? "路" : "街");
    return name;
}

// Ground length in metres, generous enough that a link never costs less than the
// straight-line distance the route search estimates.
double Metres(const Pt& a, const Pt& b) {
    // Coordinates are in 1/360000 degree, about 0.31 m of latitude each. At 23.05 degrees north,
    // 1000 units eastwards come to about 285 m. The latitude of a serves for both ends, which is
    // close enough at this distance.
    double lat = (a.y / 360000.0) * 3.14159265358979 / 180.0;
    double dx = (b.x - a.x) * 0.31 * std::cos(lat), dy = (b.y - a.y) * 0.31;
    return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

City GenerateCity(const CityOptions& o) {
    City city;
    // The same options and seed give the same city. mt19937 has a standardised sequence, and plain
    // % keeps that property, whereas the results of the standard distributions differ between
    // libraries.
    std::mt19937 rng(o.seed);
    auto chance = [&](int percent) { return static_cast<int>(rng() % 100) < percent; };
    const int g = o.grid, sp = o.spacing;
    city.origin = {40770000, 8298000};  // 113.25 E, 23.05 N
    city.extent = (g - 1) * sp;
    MapContent& m = city.content;
    m.nameMode = o.nameMode;
    m.segmentCount = o.segmentCount;
    const char kind = o.nameMode ? '1' : '0';

    // Crossing (i, j) gets index j * g + i. The links, road blocks, route cells and bus lines
    // below all compute indices this way.
    for (int j = 0; j < g; ++j)
        for (int i = 0; i < g; ++i) city.crossings.push_back({city.origin.x + i * sp, city.origin.y + j * sp});

    // Streets: rows are streets 0..g-1, columns g..2g-1.
    auto streetClass = [](int s) {
        // The first match wins: street 10 is class 1, street 5 class 2, street 8 class 3, street 9
        // class 5 and street 7 class 4.
        if (s % 10 == 0) return 1;
        if (s % 5 == 0) return 2;
        if (s % 2 == 0) return 3;
        return s % 3 == 0 ? 5 : 4;
    };
    std::map<char, int> numbers;
    // Adds one link from a to b, where b is the neighbour with the higher index. Letter and number
    // together identify the link in the road blocks and route cells.
    auto addLink = [&](int a, int b, int street) {
        CityLink l;
        l.a = a;
        l.b = b;
        l.routeClass = streetClass(street);
        if (chance(2)) l.routeClass = 0;  // ferry crossings: dearest when weighted
        // Both draws are made for each link, and the second overrides the first when both hit.
        if (chance(3)) l.routeClass = 6;  // alleys
        l.letter = static_cast<std::uint8_t>(kLetters[street % 52]);
        int& n = numbers[static_cast<char>(l.letter)];
        // Numbers count up separately for each letter, starting at 1, and 254 is followed by 256.
        if (++n == 255) ++n;
        l.number = static_cast<std::uint16_t>(n);
        l.name = StreetName(street, l.routeClass);
        // Streets 3, 10, 17 and so on run one way, from a to b, that is towards the higher index.
        l.oneWay = street % 7 == 3;
        l.barred = chance(1);
        // For a one-way link the draw is skipped altogether, so making a street two-way shifts the
        // random sequence after it.
        l.farSideStores = !l.oneWay && chance(10);
        Pt pa = city.crossings[a], pb = city.crossings[b];
        // The draw lies in -150 to 150 and is scaled to -bend to bend: a value of 75 with a bend
        // of 40 gives 20. Multiplying first keeps the integer division from losing it.
        int bend = (static_cast<int>(rng() % 301) - 150) * o.bend / 150;
        // The middle point moves only across the link: up or down for a row, sideways for a
        // column.
        Pt mid{(pa.x + pb.x) / 2 + (pa.y == pb.y ? 0 : bend), (pa.y + pb.y) / 2 + (pa.x == pb.x ? 0 : bend)};
        l.geometry = {pa, mid, pb};
        // Measured along the bent line, then raised by 5 percent, rounded up and increased by 5,
        // so 100.2 m costs 111. The margin keeps the cost above the straight distance that Metres
        // speaks of.
        l.cost = static_cast<std::uint32_t>(std::ceil((Metres(pa, mid) + Metres(mid, pb)) * 1.05)) + 5;
        city.links.push_back(std::move(l));
    };
    // A dropped link leaves a gap in its street, and some crossings may end up with few links or
    // none.
    for (int j = 0; j < g; ++j)
        for (int i = 0; i + 1 < g; ++i)
            if (!chance(o.dropPercent)) addLink(j * g + i, j * g + i + 1, j);
    for (int i = 0; i < g; ++i)
        for (int j = 0; j + 1 < g; ++j)
            if (!chance(o.dropPercent)) addLink(j * g + i, (j + 1) * g + i, g + i);

    // Lists for each crossing the links that touch it, in rising order, so a link appears under
    // both of its ends.
    std::vector<std::vector<int>> linksAt(city.crossings.size());
    for (int k = 0; k < static_cast<int>(city.links.size()); ++k) {
        linksAt[city.links[k].a].push_back(k);
        linksAt[city.links[k].b].push_back(k);
    }

    // Regions: level 6 sheets of 8 x 8 crossings, each coarser level doubling up to
    // level 3; levels 2 and 1 cover the whole city.
    const std::int32_t x0 = city.origin.x - sp / 2, y0 = city.origin.y - sp / 2;
    // One rectangle of the map at one level. Columns and rows are half-open ranges into the grid,
    // and ci = cj = -1 marks the extra fine sheet, which has no place in the grid of sheets.
    struct Sheet {
        int level, ci, cj;
        Rect rect;
        std::string key;
        int i0 = 0, i1 = 0, j0 = 0, j1 = 0;  // the crossings it holds: columns i0..i1-1, rows j0..j1-1
    };
    std::vector<Sheet> sheets;
    std::map<std::string, Rect> rectOf;
    std::map<std::tuple<int, int, int>, std::string> keyAt;
    for (int level = 6; level >= 1; --level) {
        // A side is 8, 16, 32 and 64 crossings at levels 6, 5, 4 and 3. At levels 2 and 1 it is g
        // + 8, which makes n come out as 1. With g = 20, level 6 has 3 sheets a side and level 5
        // has 2.
        int per = level >= 3 ? 8 << (6 - level) : g + 8;
        int n = (g + per - 1) / per;
        for (int ci = 0; ci < n; ++ci)
            for (int cj = 0; cj < n; ++cj) {
                Sheet s{level, ci, cj, {}, {}};
                std::int32_t size = per * sp;
                s.rect = {x0 + ci * size, y0 + cj * size, x0 + (ci + 1) * size, y0 + (cj + 1) * size};
                if (level <= 2) {
                    s.i0 = s.j0 = 0;
                    s.i1 = s.j1 = g;
                }
                // The two overview levels reach beyond the city by 5 spacings at level 2 and 10 at
                // level 1.
                if (level <= 2) s.rect = {x0 - 5 * sp * (3 - level), y0 - 5 * sp * (3 - level),
                                          x0 + g * sp + 5 * sp * (3 - level), y0 + g * sp + 5 * sp * (3 - level)};
                // Level letter, name mode, four code characters and "00": the level-6 sheet in
                // column 1, row 2 with names on is "F1010200".
                s.key = std::string(1, static_cast<char>('A' + level - 1)) + kind + Code(ci, cj) + "00";
                // Cuts the last sheet off at the edge of the grid. With g = 20 the third level-6
                // column holds crossings 16 to 19.
                s.i0 = std::min(g, ci * per);
                s.i1 = std::min(g, (ci + 1) * per);
                s.j0 = std::min(g, cj * per);
                s.j1 = std::min(g, (cj + 1) * per);
                keyAt[{level, ci, cj}] = s.key;
                rectOf[s.key] = s.rect;
                sheets.push_back(s);
            }
    }
    // One fine region over the first level-6 sheet, chosen only when a host prefers it.
    {
        // The loop starts at level 6, so the front is the sheet at column 0, row 0. The copy keeps
        // its level and crossings, and so gets a road block and a route cell of its own below.
        Sheet fine = sheets.front();
        fine.key = std::string("F") + kind + "FFFF00";
        fine.ci = fine.cj = -1;
        rectOf[fine.key] = fine.rect;
        sheets.push_back(fine);
    }
    // Turns the level letter into a digit, 'A' into '1' and 'F' into '6', and leaves the rest of
    // the key alone.
    auto listed = [](const std::string& key) { return std::string(1, static_cast<char>(key[0] - 16)) + key.substr(1); };
    auto shifted = [](const std::string& key, int d) { return std::string(1, static_cast<char>(key[0] + d)) + key.substr(1); };
    // Leaves out the name-mode character: "F1010200" becomes "RF010200".
    auto routeKey = [](const std::string& key) { return "R" + key.substr(0, 1) + key.substr(2, 4) + "00"; };

    for (const auto& s : sheets) {
        Region r;
        r.key = s.key;
        r.name = o.nameMode ? StrFormat("%d级图幅%s", s.level, s.key.substr(2, 4).c_str()) : s.key.substr(2, 4);
        r.valueA = static_cast<std::uint16_t>(s.level);
        r.valueB = 7;
        // Three corners fix the rectangle: north-west, south-west and south-east, as y grows
        // northwards.
        r.corners = {Pt{s.rect.minX, s.rect.maxY}, Pt{s.rect.minX, s.rect.minY}, Pt{s.rect.maxX, s.rect.minY}};
        r.routeKey = routeKey(s.key);
        if (s.ci >= 0) {
            // The neighbour order is north, south, west, east. At the edge of the city the entry
            // is left as it was.
            const int d[4][2] = {{0, 1}, {0, -1}, {-1, 0}, {1, 0}};
            for (int dir = 0; dir < 4; ++dir) {
                auto it = keyAt.find({s.level, s.ci + d[dir][0], s.cj + d[dir][1]});
                if (it != keyAt.end()) r.neighbours[dir][0] = listed(it->second);
            }
        }
        // A closed ring, with the first corner repeated as the fifth point.
        r.boundary = {r.corners[0], r.corners[1], r.corners[2], Pt{s.rect.maxX, s.rect.maxY}, r.corners[0]};
        if (s.level == 5)
            for (const auto& f : sheets)
                if (f.level == 6 && f.ci >= 0 && f.ci / 2 == s.ci && f.cj / 2 == s.cj) {
                    // A level-5 sheet takes up to four level-6 sheets: column 1, row 0 gets
                    // columns 2 and 3 of rows 0 and 1. The test for ci >= 0 is needed because -1 /
                    // 2 is 0 in C++, which would put the fine sheet under the first one.
                    Region::Sub sub;
                    sub.name = f.key.substr(2, 4);
                    sub.key = f.key;
                    sub.v1 = 6;
                    sub.v2 = 1;
                    sub.corners = {Pt{f.rect.minX, f.rect.maxY}, Pt{f.rect.minX, f.rect.minY},
                                   Pt{f.rect.maxX, f.rect.minY}};
                    r.subRegions.push_back(sub);
                }
        m.regions.push_back(std::move(r));
        if (s.level == 2) city.level2Key = s.key;
    }

    // Road blocks: every link starting in a region, coarser levels only the bigger roads.
    auto maxClass = [](int level) { return level == 6 ? 6 : (level == 5 ? 4 : (level == 4 ? 3 : (level == 3 ? 2 : 1))); };
    auto levelOfKey = [](const std::string& key) { return key[0] - 'A' + 1; };
    for (const auto& s : sheets) {
        RoadBlock b;
        // Road block keys use the letters 'G' to 'L' in place of 'A' to 'F'.
        b.key = shifted(s.key, +6);
        int level = s.level;
        // A link crossing a sheet edge is kept by the sheets of both its ends.
        std::vector<int> held;
        for (int j = s.j0; j < s.j1; ++j)
            for (int i = s.i0; i < s.i1; ++i)
                for (int k : linksAt[j * g + i]) held.push_back(k);
        std::sort(held.begin(), held.end());
        // A link with both ends in this sheet was collected twice, and std::unique removes only
        // neighbours, hence the sort before it.
        held.erase(std::unique(held.begin(), held.end()), held.end());
        for (int k : held) {
            const CityLink& l = city.links[k];
            // Level 6 keeps every class, level 5 up to 4, level 4 up to 3, level 3 up to 2 and the
            // top two up to 1. Class 0 passes at all levels.
            if (l.routeClass > maxClass(level)) continue;
            Road road;
            road.letter = l.letter;
            road.number = l.number;
            road.type = static_cast<std::uint8_t>(l.number % 4);
            Segment seg;
            seg.name = l.name;
            seg.direction = l.oneWay ? 'S' : 'D';
            // Classes 0 and 6 lie outside the range used here and are stored as 1 and 5.
            seg.roadLevel = static_cast<std::uint8_t>(std::clamp(l.routeClass, 1, 5));
            seg.nameLevel = static_cast<std::uint8_t>(l.routeClass % 4);
            seg.lane = static_cast<std::uint8_t>(l.number % 6);
            seg.height = static_cast<std::uint8_t>(l.number % 3);
            seg.tail = {static_cast<std::uint8_t>(l.routeClass <= 1 ? 80 : 40), 1, 2, 3};
            for (const auto& p : l.geometry) seg.vertices.push_back(Vertex{1, 2, p, 0x1234});
            road.segments.push_back(std::move(seg));
            b.roads.push_back(std::move(road));
        }
        Area park;
        // Gives 1 to 13. Adding 13 keeps the remainder from going negative for the fine sheet,
        // whose sum is -2 and whose class becomes 12.
        park.areaClass = static_cast<std::uint16_t>(1 + (s.ci + s.cj + 13) % 13);
        Pt c{(s.rect.minX + s.rect.maxX) / 2, (s.rect.minY + s.rect.maxY) / 2};
        park.points = {Pt{c.x - 300, c.y - 200}, Pt{c.x + 300, c.y - 200}, Pt{c.x + 300, c.y + 200}, Pt{c.x - 300, c.y + 200}};
        b.areas.push_back(park);
        (void)levelOfKey;
        m.roadBlocks.push_back(std::move(b));
    }

    // Route cells: the crossings of each region, one copy per link of a crossing with
    // that link in its first slot, sorted by that slot's letter.
    auto sheet6Key = [&](const Pt& p) {
        // x0 and y0 lie half a spacing before the first crossing, so the division is clear of
        // rounding at the edges: column 9 gives (9.5 spacings) / 8 = 1.
        int ci = (p.x - x0) / (8 * sp), cj = (p.y - y0) / (8 * sp);
        return keyAt[{6, ci, cj}];
    };
    for (const auto& s : sheets) {
        RouteCell cell;
        cell.key = routeKey(s.key);
        cell.name = o.nameMode ? "路网" + s.key.substr(2, 4) : s.key.substr(2, 4);
        cell.corners = {Pt{s.rect.minX, s.rect.maxY}, Pt{s.rect.minX, s.rect.minY}, Pt{s.rect.maxX, s.rect.minY}};
        for (int dir = 0; dir < 4; ++dir)
            if (!m.regions.empty()) cell.neighbours[dir].push_back("N" + std::to_string(dir) + "000000");
        cell.nodes.push_back({"NODE0000", {Pt{1, 2}, Pt{3, 4}, Pt{5, 6}}});
        std::vector<Crossing> copies;
        std::vector<int> inSheet;
        for (int j = s.j0; j < s.j1; ++j)
            for (int i = s.i0; i < s.i1; ++i) inSheet.push_back(j * g + i);
        for (int ci : inSheet) {
            const Pt& p = city.crossings[ci];
            std::vector<Slot> slots;
            for (int k : linksAt[ci]) {
                const CityLink& l = city.links[k];
                int other = l.a == ci ? l.b : l.a;
                // Unlike the road blocks, a route cell leaves out a link whose other end lies
                // outside the sheet.
                if (!s.rect.Holds(city.crossings[other])) continue;
                Slot slot;
                slot.letter = l.letter;
                slot.number = l.number;
                slot.attrs = {0, 0, static_cast<std::uint8_t>(l.routeClass),
                              static_cast<std::uint8_t>(l.oneWay ? 'S' : 'D')};
                // The largest 32-bit value marks a barred link; its slot stays in the list.
                slot.cost = l.barred ? 0xFFFFFFFFu : l.cost;
                bool canLeave = !l.oneWay || l.a == ci;
                // At the far end of a one-way link the target is the crossing itself, which leads
                // nowhere.
                slot.target = canLeave ? city.crossings[other] : p;
                // The far-side form: the link's start keeps no target of its own and
                // is reached through the 'D' slot of the far crossing.
                if (l.farSideStores && l.a == ci) slot.target = p;
                if (l.farSideStores && l.b == ci) slot.target = city.crossings[l.a];
                slots.push_back(slot);
            }
            // A crossing whose links all leave the sheet, or which has none, does not appear in
            // this cell.
            if (slots.empty()) continue;
            for (std::size_t r = 0; r < slots.size(); ++r) {
                Crossing c;
                c.p = p;
                c.key = listed(sheet6Key(p));
                // Slots A, B, C yield three copies starting ABC, BCA and CAB, so the crossing can
                // be found by any of its links. On this grid a crossing has at most four.
                for (std::size_t q = 0; q < slots.size() && q < 4; ++q) c.slots[q] = slots[(r + q) % slots.size()];
                copies.push_back(c);
            }
        }
        auto letterRank = [](std::uint8_t l) { return l >= 'a' ? l - 'a' + 26 : l - 'A'; };
        // Ties are normal, as both ends of a link have a copy led by the same letter and number.
        // The stable sort leaves those in crossing order.
        std::stable_sort(copies.begin(), copies.end(), [&](const Crossing& a, const Crossing& b) {
            if (a.slots[0].letter != b.slots[0].letter) return letterRank(a.slots[0].letter) < letterRank(b.slots[0].letter);
            return a.slots[0].number < b.slots[0].number;
        });
        for (std::size_t k = 0; k < copies.size(); ++k)
            cell.linkValues.push_back({static_cast<std::uint16_t>(k), 1, 2, 3});
        cell.linkValues.push_back({9, 9, 9, 9});  // one more than there are crossings
        cell.crossingsA = std::move(copies);
        if (!cell.crossingsA.empty()) cell.crossingsB.push_back(cell.crossingsA.front());
        m.routeCells.push_back(std::move(cell));
    }

    // Administrative names and signs: one county per level-5 region.
    AdminBlock admin;
    // The keys nest by pairs of digits: the country, then province 01, city 01 and the counties as
    // AD0101nn.
    admin.key = "AD000000";
    admin.kinds[1].push_back({"AD000000", "中国", ""});
    admin.kinds[2].push_back({"AD010000", "广东省", ""});
    admin.kinds[3].push_back({"AD010100", "广州市", ""});
    int countyIndex = 0;
    for (const auto& s : sheets) {
        if (s.level != 5) continue;
        // The eleven known district names are used up first; the twelfth county is 新区11.
        std::string countyName = countyIndex < 11 ? kDistricts[countyIndex] : StrFormat("新区%d", countyIndex);
        // The remainder keeps the key at eight characters, so keys repeat after a hundred
        // counties.
        std::string adminKey = StrFormat("AD0101%02d", countyIndex % 100);
        admin.kinds[4].push_back({adminKey, countyName, s.key});
        city.countyKeys.push_back(s.key);
        ++countyIndex;
        SignBlock block;
        block.key = s.key;
        block.centre = {(s.rect.minX + s.rect.maxX) / 2, (s.rect.minY + s.rect.maxY) / 2};
        block.corner1 = {s.rect.minX, s.rect.maxY};
        block.corner2 = {s.rect.maxX, s.rect.minY};
        auto randomPoint = [&] {
            // Points keep 200 units away from the sheet's edges. The sheet side must therefore
            // exceed 400 units, which takes a spacing above 25, or the remainder has no valid
            // range.
            std::int32_t w = s.rect.maxX - s.rect.minX - 400, h = s.rect.maxY - s.rect.minY - 400;
            return Pt{s.rect.minX + 200 + static_cast<std::int32_t>(rng() % w),
                      s.rect.minY + 200 + static_cast<std::int32_t>(rng() % h)};
        };
        for (int category = 1; category <= 17; ++category) {
            // Category 6 gets no signs of this kind; it is filled after the loop, by a bus line
            // with stations when names are on and by a count otherwise.
            if (category == 6) continue;
            for (int k = 0; k < o.signsPerCategory; ++k) {
                Sign sign;
                sign.p = randomPoint();
                int street = static_cast<int>(rng() % (2 * g));
                sign.name = category == 14 ? std::string() : StreetName(street, 3) + kCategoryNouns[category];
                // The first sign of a category has the bare name and the following ones add 1号, 2号
                // and so on.
                if (category != 14 && k > 0) sign.name += StrFormat("%d号", k);
                sign.l1Letter = static_cast<std::uint8_t>(kLetters[street % 52]);
                sign.l1Number = static_cast<std::uint16_t>(k + 1);
                sign.l2Letter = 'x';
                sign.l2Number = 255;
                // Category 7, sign 3 gives 703. The values stay distinct as long as a category has
                // at most 100 signs.
                sign.valueC = static_cast<std::uint16_t>(category * 100 + k);
                sign.valueD = category == 3 ? 0xC0FFEE00u + k : 0;
                block.categories[category].push_back(sign);
            }
        }
        if (o.nameMode) {
            SignBusLine line;
            line.name = StrFormat("%d路", 100 + countyIndex);
            line.description = StreetName(countyIndex, 2) + "至" + StreetName(countyIndex + 1, 2);
            line.code = StrFormat("BUS%05d", countyIndex);
            for (int k = 0; k < 5; ++k) line.stations.push_back({static_cast<std::uint8_t>(k), randomPoint(), static_cast<std::uint16_t>(k)});
            block.busLines.push_back(line);
        } else {
            block.shortCategory6 = 2;
        }
        m.signBlocks.push_back(std::move(block));
    }
    m.adminBlocks.push_back(std::move(admin));
    m.tableE = {"EEEE0000", "EEEE0001"};

    // Bus lines of the bus-line segment: along three rows of the grid.
    for (int n = 0; n < 3 && n < g; ++n) {
        BusLine line;
        line.numberA = static_cast<std::uint16_t>(200 + n);
        line.numberB = static_cast<std::uint16_t>(n);
        line.name = StrFormat("%d路", 200 + n);
        // Rows 1, 8 and 15 on a grid of 16 or more; on a smaller one the rows wrap round and may
        // coincide.
        int row = (n * 7 + 1) % g;
        // Takes the crossings straight along the row, whether or not a link between two of them
        // was dropped.
        for (int i = 0; i < g; ++i) line.up.points.push_back(city.crossings[row * g + i]);
        line.down.points.assign(line.up.points.rbegin(), line.up.points.rend());
        for (int i = 0; i < g; i += 2) {
            line.up.stops.push_back({StreetName(g + i, 3) + "站", 1, static_cast<std::uint8_t>(i), static_cast<std::uint16_t>(i)});
            // The way back starts at the last column, so its point i is column g - 1 - i and the
            // stop is named after that column's street.
            line.down.stops.push_back({StreetName(g + g - 1 - i, 3) + "站", 1, 0, static_cast<std::uint16_t>(i)});
        }
        line.up.attr = 1;
        line.up.value = 11;
        line.down.attr = 2;
        line.down.value = 22;
        m.busLines.push_back(std::move(line));
    }
    return city;
}

}  // namespace mapgen
