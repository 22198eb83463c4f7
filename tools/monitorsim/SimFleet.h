#pragma once
// The simulated fleet: vehicles of several companies and classes driving along a
// street grid around Shanghai at town speeds, parking now and then, with the
// records the server sends about them.
#include "WinTypes.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

struct SimVehicle {
    std::string id;     // 8 digits
    std::string plate;  // "沪A12345"
    std::string company;
    std::string classId;
    std::string className;
    std::string sim;
    std::string device;
    double lat = 31.23;
    double lng = 121.47;
    int heading = 0;  // 0 north, 90 east, 180 south, 270 west
    int speed = 0;    // km/h
    int targetSpeed = 40;
    int parkedTicks = 0;
    int speedLimit = 80;
    // What the terminal reports besides its motion: a heading that wanders off the
    // street's (curves), doors, and spells offline, without a fix or without power.
    int headingOffset = 0;
    int door1 = 0, door3 = 0;
    int offlineTicks = 0, unlocatedTicks = 0, powerCutTicks = 0;
    bool neverOnline = false;
    int ReportedHeading() const { return ((heading + headingOffset) % 360 + 360) % 360; }
};

struct SimClass {
    std::string id;
    std::string parent;  // "0" top level
    std::string name;
};

class CSimFleet {
public:
    CSimFleet(int count, std::uint32_t seed);

    const std::vector<SimVehicle>& Vehicles() const { return m_vehicles; }
    const std::vector<SimClass>& Classes() const { return m_classes; }
    const SimVehicle* Find(const std::string& idOrPlate) const;

    // Moves every vehicle on by the given seconds.
    void Advance(double seconds);
    // The time the fleet's clock shows, as YYYYMMDDHHMMSS.
    std::string Now() const;

    // Records (without the command byte).
    std::string ListRecord(const SimVehicle& v) const;                  // 'P'
    std::string StatusRecord(const SimVehicle& v, bool snapshot) const;  // 'H' / 'I'
    std::string PositionRecord(const SimVehicle& v, bool history, const std::string& dateTime) const;  // 'Q'
    std::string SinglePositionRecord(const SimVehicle& v) const;        // 'a'
    std::string ClassRecord(const SimClass& c) const;                   // '^'
    // One random alarm or business record of any kind: command byte first.
    std::string RandomEvent(std::mt19937& random) const;

    // One of the client's eight state names: 行驶 moving, 正常 stopped a moment,
    // 熄火 parked a while, 离线, 未定位, 断电, 未上线 (never reported).
    static std::string StateText(const SimVehicle& v);

private:
    std::vector<SimVehicle> m_vehicles;
    std::vector<SimClass> m_classes;
    std::mt19937 m_random;
    std::int64_t m_clock;  // seconds since 1970, local time as the server writes it
    double m_clockFraction = 0;
};
