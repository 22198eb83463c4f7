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

    static std::string StateText(const SimVehicle& v) { return v.speed > 0 ? "行驶" : "停车"; }

private:
    std::vector<SimVehicle> m_vehicles;
    std::vector<SimClass> m_classes;
    std::mt19937 m_random;
    std::int64_t m_clock;  // seconds since 1970, local time as the server writes it
};
