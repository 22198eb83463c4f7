#pragma once
// Writes a vector map file ("Map.bin") from a description of its content, following
// the byte layout of the format: file header with checksum, segment 0 prologue, data
// header, tables A to G, region, road, sign, administrative-name, bounds and routing
// blocks, and the bus-line segment. It shares no code with the map reader.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace mapgen {

struct Pt {
    std::int32_t x = 0, y = 0;
};

struct Region {
    std::string key, name;
    std::uint16_t valueA = 0, valueB = 0;
    std::array<std::array<std::string, 8>, 4> neighbours;  // north, south, west, east (listed keys)
    std::array<std::uint16_t, 4> box{0, 0, 864, 1024};
    std::array<Pt, 3> corners;  // north-west, south-west, south-east
    std::string routeKey;
    struct Sub {
        std::string name, key;
        std::uint16_t v1 = 0, v2 = 0;
        std::array<Pt, 3> corners;
    };
    std::vector<Sub> subRegions;
    std::vector<Pt> boundary;
};

struct Vertex {
    std::uint8_t a1 = 0, a2 = 0;
    Pt p;
    std::uint16_t value = 0;
};
struct Segment {
    std::uint8_t a1 = 0x61, a2 = 1;
    std::string name;
    std::uint8_t direction = 'D';
    std::uint8_t roadLevel = 1, nameLevel = 0, lane = 0, height = 0;
    std::array<std::uint8_t, 4> tail{60, 0, 0, 0};
    std::vector<Vertex> vertices;
};
struct Road {
    std::uint8_t letter = 'A';
    std::uint16_t number = 0;
    std::uint8_t type = 0;
    std::vector<Segment> segments;
};
struct Area {
    std::uint16_t areaClass = 1;
    std::vector<Pt> points;
};
struct RoadBlock {
    std::string key;
    std::vector<Area> areas;
    std::vector<Road> roads;
};

struct Sign {
    std::string name;
    Pt p;
    std::uint8_t l1Letter = 0, l2Letter = 0;
    std::uint16_t l1Number = 0, l2Number = 0;
    std::uint16_t valueC = 0;
    std::uint32_t valueD = 0;
};
struct SignBusLine {
    std::string name, description, code;
    struct Station {
        std::uint8_t attr = 0;
        Pt p;
        std::uint16_t value = 0;
    };
    std::vector<Station> stations;
};
struct SignBlock {
    std::string key;
    std::array<std::vector<Sign>, 18> categories;  // index 1 to 17
    std::vector<SignBusLine> busLines;             // category 6 of long-name maps
    std::uint32_t shortCategory6 = 0;              // category 6 entries of short-name maps
    Pt centre, corner1, corner2;                   // its bounds record
};

struct AdminName {
    std::string key, name, countyKey;
};
struct AdminBlock {
    std::string key;
    std::array<std::vector<AdminName>, 5> kinds;  // index 1 to 4
};

struct Slot {
    std::uint8_t letter = 'x';
    std::uint16_t number = 255;
    std::array<std::uint8_t, 4> attrs{};
    std::uint32_t cost = 0;
    Pt target;
};
struct Crossing {
    Pt p;
    std::string key;
    std::array<Slot, 4> slots;
};
struct RouteCell {
    std::string key, name;
    std::array<Pt, 3> corners;
    std::array<std::vector<std::string>, 4> neighbours;
    struct Node {
        std::string key;
        std::array<Pt, 3> points;
    };
    std::vector<Node> nodes;
    std::vector<std::array<std::uint16_t, 4>> linkValues;
    std::vector<Crossing> crossingsA;  // sorted by first-slot letter; the index is built
    std::vector<Crossing> crossingsB;
};

struct BusLine {
    std::uint16_t numberA = 0, numberB = 0;
    std::string name;
    struct Stop {
        std::string name;
        std::uint8_t flag = 1, attrB = 0;
        std::uint16_t pointIndex = 0;
    };
    struct Direction {
        std::uint8_t attr = 0;
        std::uint16_t value = 0;
        std::vector<Pt> points;
        std::vector<Stop> stops;
    };
    Direction up, down;
};

struct MapContent {
    int nameMode = 1;                 // 0 short names, 1 long names
    char kindByte = 0;                // map kind byte; 0 for '0' + nameMode
    std::string version = "GEN-CITY-1.0";
    int segmentCount = 11;            // 0 to 20; the bus-line entry follows the rule of the format
    bool headerWord = true;           // word H (200) present: 32-byte data header
    std::vector<Region> regions;
    std::vector<RoadBlock> roadBlocks;
    std::vector<SignBlock> signBlocks;
    std::vector<AdminBlock> adminBlocks;
    std::vector<std::string> tableE;
    std::vector<RouteCell> routeCells;
    std::vector<BusLine> busLines;
};

struct WriteInfo {
    std::uint32_t dataBase = 0;
    std::uint32_t busOffset = 0;
    std::uint32_t tablePos[7] = {};
};

// The whole file as bytes.
std::string BuildMapFile(const MapContent& content, WriteInfo* info = nullptr);
bool WriteMapFile(const MapContent& content, const std::string& fsPath, WriteInfo* info = nullptr);

}  // namespace mapgen
