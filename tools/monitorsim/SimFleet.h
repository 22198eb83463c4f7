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
    // Alarms the position record carries: fatigue driving for a spell, the night
    // shift the server puts under the night-driving rule, the service outlet the
    // vehicle belongs to (flag 1 lists it among the unauthorised vehicles).
    int fatigueTicks = 0;
    bool nightShift = false;
    int outletFlag = 0;
    std::string outletName;
    double outletLat = 0, outletLng = 0;
    int ReportedHeading() const { return ((heading + headingOffset) % 360 + 360) % 360; }
};

struct SimClass {
    std::string id;
    std::string parent;  // "0" top level
    std::string name;
};

class CSimFleet {
public:
    // clock: "hh:mm:ss" of today to start the fleet's clock at; empty: now.
    CSimFleet(int count, std::uint32_t seed, const std::string& clock = "");

    const std::vector<SimVehicle>& Vehicles() const { return m_vehicles; }
    const std::vector<SimClass>& Classes() const { return m_classes; }
    const SimVehicle* Find(const std::string& idOrPlate) const;

    // Moves every vehicle on by the given seconds.
    void Advance(double seconds);
    // The time the fleet's clock shows, as YYYYMMDDHHMMSS; with `later`, that many
    // seconds after it.
    std::string Now(std::int64_t later = 0) const;

    // Records (without the command byte).
    std::string ListRecord(const SimVehicle& v) const;                  // 'P'
    std::string StatusRecord(const SimVehicle& v, bool snapshot) const;  // 'H' / 'I'
    std::string PositionRecord(const SimVehicle& v, bool history, const std::string& dateTime) const;  // 'Q'
    std::string SinglePositionRecord(const SimVehicle& v) const;        // 'a'
    std::string ClassRecord(const SimClass& c) const;                   // '^'
    // One random alarm or business record of any kind: command byte first.
    std::string RandomEvent(std::mt19937& random) const;
    // On request: the alarm record of a kind ("idle", "lawuse", "theft", "area"), or
    // for the kinds the position records carry ("fatigue", "speed", "night") the
    // next vehicle is put into that state and "" comes back. Unknown kinds: "".
    std::string RaiseAlarm(const std::string& kind, std::mt19937& random);

    // One of the client's eight state names: 行驶 moving, 正常 stopped a moment,
    // 熄火 parked a while, 离线, 未定位, 断电, 未上线 (never reported).
    static std::string StateText(const SimVehicle& v);

private:
    std::vector<SimVehicle> m_vehicles;
    std::vector<SimClass> m_classes;
    std::mt19937 m_random;
    // Draws for the alarm spells, apart from the motion's so that a seed keeps
    // giving the same drives.
    std::mt19937 m_alarmRandom;
    std::size_t m_nRaise = 0;
    std::string AlarmRecord(int kind, const SimVehicle& v, std::mt19937& random) const;
    std::int64_t m_clock;  // seconds since 1970, local time as the server writes it
    double m_clockFraction = 0;
};
