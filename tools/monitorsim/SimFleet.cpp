/*
 * Moves a made-up fleet along a street grid and turns its state into the records a server would
 * send. The constructor builds classes and vehicles from the seed, Advance moves the clock and the
 * vehicles on, and the record methods read whatever state the last round left. RaiseAlarm either
 * returns an alarm record or changes a vehicle so that later position records show the alarm. The
 * class takes no lock of its own, so Advance and RaiseAlarm must not run while another thread
 * reads the fleet.
 */
#include "SimFleet.h"

#include "DemoCity.h"
#include "SimWire.h"

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <ctime>

namespace {

// The demo city's streets, which the tile stand-in draws.
constexpr double kBlock = CDemoCity::kBlock;
constexpr double kMinLat = CDemoCity::kMinLat, kMaxLat = CDemoCity::kMaxLat;
constexpr double kMinLng = CDemoCity::kMinLng, kMaxLng = CDemoCity::kMaxLng;

// Indexed 0 to 3 by both the class list and the vehicles, so its length is tied to the literal 4
// in the constructor.
const char* kCompanies[] = {"浦东客运", "申城出租", "沪西物流", "东方租赁"};

// Pads with zeros up to the width but never cuts: 5 at width 8 gives "00000005", while a longer
// number keeps all its digits.
std::string Digits(std::int64_t value, int width) {
    char text[32];
    std::snprintf(text, sizeof text, "%0*lld", width, static_cast<long long>(value));
    return text;
}

}  // namespace

CSimFleet::CSimFleet(int count, std::uint32_t seed, const std::string& clock)
    : m_random(seed), m_alarmRandom(seed + 7), m_clock(std::time(nullptr)) {
    int h = 0, m = 0, sec = 0;
    // All three numbers must be read; "08:30" yields two, and the clock then stays at the current
    // time.
    if (!clock.empty() && std::sscanf(clock.c_str(), "%d:%d:%d", &h, &m, &sec) == 3) {
        std::time_t now = std::time(nullptr);
        std::tm tm {};
        localtime_r(&now, &tm);
        tm.tm_hour = h;
        tm.tm_min = m;
        tm.tm_sec = sec;
        // A negative value lets mktime work out whether daylight saving applies, instead of taking
        // over the setting of the present moment.
        tm.tm_isdst = -1;
        m_clock = std::mktime(&tm);
    }
    for (int c = 0; c < 4; ++c) {
        m_classes.push_back({Digits(100 + c, 3), "0", kCompanies[c]});
        // Company 2 gets teams "1020" and "1021" under parent "102". The vehicles below rebuild
        // these IDs with the same formula, so both places must change together.
        for (int k = 0; k < 2; ++k)
            m_classes.push_back({Digits(1000 + c * 10 + k, 4), Digits(100 + c, 3), std::string(k ? "二队" : "一队")});
    }
    std::uniform_real_distribution<double> lat(31.15, 31.32), lng(121.35, 121.60);
    std::uniform_int_distribution<int> speed(0, 70), dir(0, 3);
    for (int i = 0; i < count; ++i) {
        SimVehicle v;
        v.id = Digits(10000001 + i, 8);
        v.plate = "沪A" + Digits(10000 + i, 5);
        // Vehicle 6 lands in company 2, team 1, hence class "1021"; the team changes after every
        // four vehicles.
        const int company = i % 4, team = (i / 4) % 2;
        v.company = kCompanies[company];
        v.classId = Digits(1000 + company * 10 + team, 4);
        v.className = team ? "二队" : "一队";
        v.sim = "139" + Digits(i, 8);
        // The 3G video device carries the vehicle's ID, as the video servers
        // announce it (the video windows look the plate up by that text).
        v.device = v.id;
        // Start on a street: latitude on a grid line when driving east or west.
        v.heading = dir(m_random) * 90;
        v.lat = lat(m_random);
        v.lng = lng(m_random);
        // A vehicle going north or south stays on one meridian, so its longitude is snapped to the
        // grid and its latitude stays free; for east and west it is the other way round.
        if (v.heading % 180 == 0) v.lng = std::round(v.lng / kBlock) * kBlock;
        else v.lat = std::round(v.lat / kBlock) * kBlock;
        v.speed = speed(m_random);
        v.targetSpeed = v.speed;
        // A few terminals were installed but never reported.
        v.neverOnline = count >= 20 && i % 29 == 28;
        // Advance skips these vehicles, so a random starting speed would stay in their records for
        // good.
        if (v.neverOnline) v.speed = v.targetSpeed = 0;
        v.nightShift = i % 7 == 3;
        if (i % 10 == 5) {
            static const char* const kOutlets[] = {"浦东服务网点", "徐汇服务网点", "闵行服务网点"};
            v.outletFlag = 1;
            v.outletName = kOutlets[(i / 10) % 3];
            v.outletLat = 31.23 + 0.02 * ((i / 10) % 3);
            v.outletLng = 121.47 - 0.03 * ((i / 10) % 3);
        }
        m_vehicles.push_back(v);
    }
}

// Compares the key with ID and plate in list order and returns the first match, or nullptr. The
// pointer aims into m_vehicles, which only the constructor fills, so it holds as long as the fleet
// lives, and the values behind it change with each Advance.
const SimVehicle* CSimFleet::Find(const std::string& key) const {
    for (const SimVehicle& v : m_vehicles)
        if (v.id == key || v.plate == key) return &v;
    return nullptr;
}

void CSimFleet::Advance(double seconds) {
    // Rounds shorter than a second add up instead of vanishing in the rounding.
    m_clockFraction += seconds;
    // Three rounds of 0.4 seconds add up to 1.2: the clock gains one second and 0.2 is carried
    // over.
    const double whole = std::floor(m_clockFraction);
    m_clock += static_cast<std::int64_t>(whole);
    m_clockFraction -= whole;
    std::uniform_int_distribution<int> percent(0, 99), target(20, 88);
    std::uniform_int_distribution<int> wander(-6, 6);
    std::uniform_int_distribution<int> perMille(0, 999), spell(20, 60);
    for (SimVehicle& v : m_vehicles) {
        if (v.neverOnline) continue;
        // Now and then a driver drives too long without a break.
        if (v.fatigueTicks > 0) --v.fatigueTicks;
        else if (perMille(m_alarmRandom) < 2) v.fatigueTicks = spell(m_alarmRandom);
        // Spells without a link, a fix or power; the vehicle stands meanwhile.
        if (v.offlineTicks > 0 || v.unlocatedTicks > 0 || v.powerCutTicks > 0) {
            // All three spells run down together, one tick per call whatever the seconds are, and
            // the vehicle moves again only in the round after the last one reaches zero.
            v.offlineTicks = std::max(0, v.offlineTicks - 1);
            v.unlocatedTicks = std::max(0, v.unlocatedTicks - 1);
            v.powerCutTicks = std::max(0, v.powerCutTicks - 1);
            v.speed = 0;
            continue;
        }
        const int roll = percent(m_random) * 10 + percent(m_random) / 10;  // 0..999
        // Rolls 0 to 3 give 5, 8, 11 or 14 ticks offline. The counter is only set here: the
        // vehicle still finishes this round, and the check above stops it from the next call on.
        if (roll < 4) v.offlineTicks = 5 + roll * 3;
        else if (roll < 7) v.unlocatedTicks = 4 + roll;
        else if (roll < 9) v.powerCutTicks = 6 + roll;
        if (v.parkedTicks > 0) {
            // On the last tick the doors close and a new target is drawn, but the speed stays 0
            // for this round.
            if (--v.parkedTicks == 0) {
                v.targetSpeed = target(m_random);
                v.door1 = v.door3 = 0;
            }
            v.speed = 0;
            continue;
        }
        if (percent(m_random) < 3) {  // a stop at a kerb; passengers get in or out
            // Gives 3 to 16 ticks; StateText tells long stops from short ones by the ticks that
            // remain.
            v.parkedTicks = 3 + percent(m_random) % 14;
            v.speed = 0;
            v.door1 = percent(m_random) < 50 ? 1 : 0;
            v.door3 = percent(m_random) < 25 ? 1 : 0;
            continue;
        }
        v.headingOffset = std::clamp(v.headingOffset + wander(m_random), -40, 40);
        if (percent(m_random) < 15) v.targetSpeed = target(m_random);
        // Closes in on the target by at most 8 km/h a call without passing it: from 30 to 60 it
        // goes 38, 46, 54, 60.
        v.speed += (v.targetSpeed > v.speed) ? std::min(8, v.targetSpeed - v.speed) : -std::min(8, v.speed - v.targetSpeed);
        const double metres = v.speed / 3.6 * seconds;
        // A degree of longitude shrinks with the cosine of the latitude, to about 95200 metres at
        // 31.2 degrees.
        const double degLat = metres / 111320.0, degLng = metres / (111320.0 * std::cos(v.lat * M_PI / 180));
        const double oldLat = v.lat, oldLng = v.lng;
        // The heading is always a multiple of 90, as it starts so and only gains 90, 180 or 270
        // modulo 360; the default branch is therefore 270, west.
        switch (v.heading) {
        case 0: v.lat += degLat; break;
        case 90: v.lng += degLng; break;
        case 180: v.lat -= degLat; break;
        default: v.lng -= degLng; break;
        }
        // At a crossing: straight on, or a turn onto the cross street.
        const bool crossed = v.heading % 180 == 0 ? std::floor(oldLat / kBlock) != std::floor(v.lat / kBlock)
                                                  : std::floor(oldLng / kBlock) != std::floor(v.lng / kBlock);
        if (crossed && percent(m_random) < 40) {
            // Drops the overshoot past the crossing; without the snap the vehicle would drive on
            // beside the cross street instead of along it.
            if (v.heading % 180 == 0) v.lat = std::round(v.lat / kBlock) * kBlock;
            else v.lng = std::round(v.lng / kBlock) * kBlock;
            v.heading = (v.heading + (percent(m_random) < 50 ? 90 : 270)) % 360;
        }
        // Turns round at the edge of the city. The position is clamped as well, or a vehicle still
        // outside after the next step would be turned back outwards.
        if (v.lat < kMinLat || v.lat > kMaxLat || v.lng < kMinLng || v.lng > kMaxLng) {
            v.heading = (v.heading + 180) % 360;
            v.lat = std::min(std::max(v.lat, kMinLat), kMaxLat);
            v.lng = std::min(std::max(v.lng, kMinLng), kMaxLng);
        }
    }
}

std::string CSimFleet::StateText(const SimVehicle& v) {
    // The order decides which state wins: a spell that began this round is shown although the
    // speed may still be above 0.
    if (v.neverOnline) return "未上线";
    if (v.offlineTicks > 0) return "离线";
    if (v.unlocatedTicks > 0) return "未定位";
    if (v.powerCutTicks > 0) return "断电";
    if (v.speed > 0) return "行驶";
    return v.parkedTicks > 6 ? "熄火" : "正常";
}

// Fourteen characters in local time; the record methods cut it into date (first 8) and time (next
// 6).
std::string CSimFleet::Now(std::int64_t later) const {
    std::time_t t = static_cast<std::time_t>(m_clock + later);
    std::tm tm {};
    localtime_r(&t, &tm);
    char text[16];
    std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &tm);
    return text;
}

std::string CSimFleet::ListRecord(const SimVehicle& v) const {
    const std::string now = Now();
    CSimWriter w;
    w.Fixed(now.substr(0, 8)).Fixed(now.substr(8, 6)).Z(v.id).Position(v.lat, v.lng).Word(v.speed).Word(v.ReportedHeading());
    w.Byte(v.speed > 0 ? 1 : 0).Dword(0).Position(v.lat, v.lng).Z("").Z(StateText(v) + ",在线");
    w.Z(v.company).Z(v.plate).Byte(1).Z(v.className).Z(v.sim).Byte(0).Byte(v.speedLimit).Byte(0);
    // The fixed offsets need the eight-digit ID: "10000001" gives the name suffix "001" and the
    // number ending "0001". substr throws when the offset lies beyond the end of the string.
    w.Byte(1).Z("驾驶员" + v.id.substr(5)).Z("1380000" + v.id.substr(4)).Z("A1");
    w.Z("").Z("出租车").Byte(0).Byte(0).Z(v.classId).Z("-1");
    w.Position(v.lat, v.lng).Z("").Z("供应商").Z("021-5555").Byte(static_cast<BYTE>(v.outletFlag)).Z(v.outletName);
    // Without an outlet the vehicle's own position fills the field, so the layout is the same for
    // every vehicle.
    w.Position(v.outletFlag ? v.outletLat : v.lat, v.outletFlag ? v.outletLng : v.lng).Z(v.device);
    return w.Bytes();
}

std::string CSimFleet::StatusRecord(const SimVehicle& v, bool snapshot) const {
    const std::string now = Now();
    CSimWriter w;
    w.Fixed(now.substr(0, 8)).Fixed(now.substr(8, 6)).Z(v.id).Position(v.lat, v.lng).Word(v.speed).Word(v.ReportedHeading());
    // Communication 0 online, ACC 1 running, positioning 0 located, power 1 constant.
    w.Byte(v.speed > 0 ? 1 : 0).Fixed(now).Byte(v.offlineTicks > 0 || v.neverOnline ? 1 : 0).Byte(v.speed > 0 ? 1 : 0);
    w.Byte(v.unlocatedTicks > 0 ? 1 : 0).Byte(v.powerCutTicks > 0 ? 0 : 1);
    // A snapshot adds company, plate and speed limit at the end; the plain update stops before
    // them.
    if (snapshot) w.Z(v.company).Z(v.plate).Byte(v.speedLimit);
    return w.Bytes();
}

std::string CSimFleet::PositionRecord(const SimVehicle& v, bool history, const std::string& dateTime) const {
    CSimWriter w;
    w.Fixed(dateTime).Z(v.id).Position(v.lat, v.lng).Word(v.speed).Word(v.ReportedHeading()).Byte(v.speed > 0 ? 1 : 0);
    w.Dword(0).Position(v.lat, v.lng).Z("").Z(StateText(v) + ",在线").Byte(0);
    // The two forms differ in length from here on: history writes a byte and two empty strings,
    // live a single night-driving byte that is 1 only while a night-shift vehicle moves.
    if (history) w.Byte(0).Z("").Z("");
    else w.Byte(v.nightShift && v.speed > 0 ? 1 : 0);
    w.Position(v.lat, v.lng).Z("").Z("").Byte(v.door1).Byte(v.door3).Byte(v.fatigueTicks > 0 ? 1 : 0);
    w.Byte(static_cast<BYTE>(v.outletFlag)).Z(v.outletName);
    w.Position(v.outletFlag ? v.outletLat : v.lat, v.outletFlag ? v.outletLng : v.lng);
    return w.Bytes();
}

std::string CSimFleet::SinglePositionRecord(const SimVehicle& v) const {
    const std::string now = Now();
    CSimWriter w;
    w.Fixed(now.substr(0, 8)).Fixed(now.substr(8, 6)).Z(v.id).Position(v.lat, v.lng).Word(v.speed).Word(v.ReportedHeading());
    w.Byte(0).Position(v.lat, v.lng).Z(StateText(v)).Byte(0).Z(v.plate);
    return w.Bytes();
}

std::string CSimFleet::ClassRecord(const SimClass& c) const {
    CSimWriter w;
    w.Z(c.id).Z(c.parent).Z(c.name);
    return w.Bytes();
}

std::string CSimFleet::RandomEvent(std::mt19937& random) const {
    // An empty fleet must leave before the modulo below, which would divide by zero.
    if (m_vehicles.empty()) return {};
    const SimVehicle& v = m_vehicles[random() % m_vehicles.size()];
    const std::string now = Now();
    CSimWriter w;
    BYTE command = 0;
    const int kind = static_cast<int>(random() % 9);
    switch (kind) {
    case 0:  // business data
        command = 0x52;
        w.Z(v.id).Byte(1 + random() % 5).Z("HT" + v.id).Fixed(now).Fixed(now).Z("驾驶员").Z("13800000000").Z("客户").Byte(0);
        break;
    case 1:
    case 2:
    case 3:
    case 4:
        // Returns directly because AlarmRecord already puts the command byte in front; the other
        // kinds get theirs at the end.
        return AlarmRecord(kind, v, random);
    case 5:  // message answer
        command = 0x5A;
        w.Z(v.id).Fixed(now.substr(0, 8)).Fixed(now.substr(8, 6)).Byte(0).Z("M" + std::to_string(random() % 1000));
        break;
    case 6:  // timetable
        command = 0x60;
        w.Z(v.id).Z("1路").Byte(1 + random() % 2).Z("起点站").Z("终点站").Z(now.substr(8, 4)).Word(random() % 600);
        break;
    case 7:  // a single position for a vehicle window
        command = 0x61;
        w.Raw(SinglePositionRecord(v));
        break;
    default:  // status update
        command = 0x49;
        w.Raw(StatusRecord(v, false));
        break;
    }
    return std::string(1, static_cast<char>(command)) + w.Bytes();
}

std::string CSimFleet::AlarmRecord(int kind, const SimVehicle& v, std::mt19937& random) const {
    static const BYTE kTheftCodes[] = {0x80, 0x81, 0x90, 0x91, 0x92, 0x93, 0x99, 0xFF};
    const std::string now = Now();
    CSimWriter w;
    BYTE command = 0;
    switch (kind) {
    case 1:  // idle
        command = 0x53;
        w.Z(v.id).Fixed(now).Fixed(now);
        break;
    case 2:  // illegal use
        command = 0x54;
        w.Z(v.id).Fixed(now).Fixed(now).Byte(1);
        break;
    case 3:  // anti-theft: the device's code, from the clock so the draws stay as they were
        command = 0x55;
        // Adds the last digit of the clock and of the ID: 7 and 4 make 11, modulo 8 is 3, which
        // picks 0x91.
        w.Z(v.id).Fixed(now).Byte(kTheftCodes[(now.back() - '0' + v.id.back() - '0') % 8]).Z("震动报警");
        break;
    default:  // time or area
        command = 0x56;
        w.Z(v.id).Fixed(now).Fixed(now).Byte(random() % 2);
        break;
    }
    return std::string(1, static_cast<char>(command)) + w.Bytes();
}

std::string CSimFleet::RaiseAlarm(const std::string& kind, std::mt19937& random) {
    static const char* const kRecords[] = {"idle", "lawuse", "theft", "area"};
    // The vehicles take turns, skipping those that never report.
    SimVehicle* v = nullptr;
    for (std::size_t tries = 0; tries < m_vehicles.size() && !v; ++tries) {
        // m_nRaise outlives the call, so the next request goes on with the following vehicle; the
        // count of tries ends the search when no vehicle ever reports.
        SimVehicle& next = m_vehicles[m_nRaise++ % m_vehicles.size()];
        if (!next.neverOnline) v = &next;
    }
    if (!v) return {};
    // The position in kRecords plus one is the kind AlarmRecord expects: "theft" at index 2
    // becomes 3, command 0x55.
    for (int k = 0; k < 4; ++k)
        if (kind == kRecords[k]) return AlarmRecord(k + 1, *v, random);
    // Left running, a spell or a stop would set the speed back to 0 in the next Advance and hide
    // the alarm.
    v->offlineTicks = v->unlocatedTicks = v->powerCutTicks = v->parkedTicks = 0;
    // Fatigue lasts 60 calls of Advance. For speeding, the target is raised together with the
    // speed, 88 at the default limit of 80, so that Advance does not slow the vehicle at once.
    if (kind == "fatigue") v->fatigueTicks = 60;
    else if (kind == "speed") v->speed = v->targetSpeed = v->speedLimit + 8;
    else if (kind == "night") {
        v->nightShift = true;
        // The position record flags night driving only above speed 0, so a standing or slow
        // vehicle is set moving at 40.
        if (v->speed < 20) v->speed = v->targetSpeed = 40;
    }
    return {};
}
