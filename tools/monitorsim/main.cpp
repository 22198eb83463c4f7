// The monitoring-server stand-in as a program: for "make run" and for trying the
// client by hand. Commands on standard input switch faults on the main links:
// silence, talk, reset, split, merged, garbage, normal, refuse, accept, quit; how
// new main links open: noanswer (the login never answered), trickle (AA BC, then
// a byte a second), halfchunk (the answer and half the first write, then nothing),
// answer (normally again); mute, unmute for the command connections; "alarm KIND"
// raises an alarm of that kind at once; "trackreset N" resets track and report
// transfers after N points (0: never); "drivermsg ID TEXT" has the driver of
// vehicle ID send the text.
#include "GbkText.h"
#include "MonitorSim.h"
#include "SimBackup.h"
#include "Sync.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <string>

namespace {

const char* const kUsage =
    "usage: MonitorSim [--port N] [--http-port N] [--fleet N] [--interval ms] [--seed N]\n"
    "                  [--events N] [--key K] [--users file] [--clock hh:mm:ss]\n"
    "                  [--driver-messages ms] [--stream records] [--archives folder]\n"
    "--archives writes the fleet's history archives of last month below the folder\n"
    "(yyyy/mm/dd/<archive ID>.zip: the plate, its province's code for its character, as\n"
    "the archive server serves them to the backup tool) before it starts.\n";

// The month before today's, local time.
void LastMonth(int& year, int& month) {
    const std::time_t now = std::time(nullptr);
    const std::tm local = *std::localtime(&now);
    year = local.tm_year + 1900;
    month = local.tm_mon;  // tm_mon counts from 0: this is last month's number
    if (month == 0) {
        month = 12;
        --year;
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    SimConfig config;
    config.port = 8000;
    config.httpPort = 8090;
    std::string archives;
    for (int i = 1; i < argc; ++i) {
        const std::string opt = argv[i];
        if (opt == "--help" || opt == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "MonitorSim: %s needs a value\n%s", opt.c_str(), kUsage);
            return 2;
        }
        const char* value = argv[++i];
        if (opt == "--port") config.port = static_cast<WORD>(std::atoi(value));
        else if (opt == "--http-port") config.httpPort = static_cast<WORD>(std::atoi(value));
        else if (opt == "--fleet") config.fleetSize = std::atoi(value);
        else if (opt == "--interval") config.intervalMs = std::atoi(value);
        else if (opt == "--seed") config.seed = static_cast<std::uint32_t>(std::atoi(value));
        else if (opt == "--events") config.eventsPerRound = std::atoi(value);
        else if (opt == "--key") config.key = value;
        else if (opt == "--clock") config.clock = value;
        else if (opt == "--driver-messages") config.driverMessageMs = std::atoi(value);
        else if (opt == "--stream") config.streamRecords = std::atoi(value);
        else if (opt == "--archives") archives = value;
        else if (opt == "--users") {
            if (!config.LoadUsers(value)) {
                std::fprintf(stderr, "cannot read %s\n", value);
                return 1;
            }
        } else {
            std::fprintf(stderr, "MonitorSim: unknown option %s\n%s", opt.c_str(), kUsage);
            return 2;
        }
    }
    CMonitorSim sim(config);
    if (!archives.empty()) {
        // The backup tool names a vehicle's archive by its plate with the province's
        // two-digit code in place of its character; the fleet's plates are 沪 (31) ones.
        std::vector<std::string> ids;
        const std::string shanghai = "沪";
        for (const SimVehicle& v : sim.Fleet().Vehicles())
            ids.push_back(v.plate.rfind(shanghai, 0) == 0 ? "31" + v.plate.substr(shanghai.size()) : v.id);
        int year = 0, month = 0;
        LastMonth(year, month);
        // Ten-minute points keep a month of the whole fleet small.
        const int written = SimWriteMonthArchives(archives, ids, year, month, 600);
        if (written < 0) {
            std::fprintf(stderr, "MonitorSim: cannot write the archives below %s\n", archives.c_str());
            return 1;
        }
        std::printf("%d archives of %04d-%02d below %s\n", written, year, month, archives.c_str());
    }
    // What the client sends, as it comes; a line is one write, so lines of
    // connections served at once do not mix.
    sim.SetCommandLog([](const std::string& line) {
        std::printf("%s\n", gbk::ToUtf8(line).c_str());
        std::fflush(stdout);
    });
    if (!sim.Start()) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%u\n", config.port);
        return 1;
    }
    std::printf("monitoring server on 127.0.0.1:%u, web services on 127.0.0.1:%u, %d vehicles\n", sim.GetPort(),
                sim.GetHttpPort(), config.fleetSize);
    std::fflush(stdout);
    for (std::string line; std::getline(std::cin, line);) {
        if (line == "quit") break;
        if (line == "silence") sim.SetSilent(true);
        else if (line == "talk") sim.SetSilent(false);
        else if (line == "reset") sim.ResetLinks();
        else if (line == "split") sim.SetSendMode(CMonitorSim::Split);
        else if (line == "merged") sim.SetSendMode(CMonitorSim::Merged);
        else if (line == "garbage") sim.SetSendMode(CMonitorSim::Garbage);
        else if (line == "normal") sim.SetSendMode(CMonitorSim::Normal);
        else if (line == "refuse") sim.SetRefuseMainLogins(true);
        else if (line == "accept") sim.SetRefuseMainLogins(false);
        else if (line == "noanswer") sim.SetOpeningFault(CMonitorSim::NoAnswer);
        else if (line == "trickle") sim.SetOpeningFault(CMonitorSim::Trickle);
        else if (line == "halfchunk") sim.SetOpeningFault(CMonitorSim::HalfFirstChunk);
        else if (line == "answer") sim.SetOpeningFault(CMonitorSim::OpenNormally);
        else if (line == "mute") sim.SetCommandsMuted(true);
        else if (line == "unmute") sim.SetCommandsMuted(false);
        else if (line.rfind("alarm ", 0) == 0) sim.RaiseAlarm(line.substr(6));
        else if (line.rfind("drivermsg ", 0) == 0 && line.find(' ', 10) != std::string::npos) {
            const std::size_t blank = line.find(' ', 10);
            sim.SendDriverMessage(line.substr(10, blank - 10), gbk::FromUtf8(line.substr(blank + 1)));
        } else if (line.rfind("trackreset ", 0) == 0) sim.SetTrackResetAfter(std::atoi(line.c_str() + 11));
        else std::printf("commands: silence talk reset split merged garbage normal refuse accept mute unmute\n"
                         "          noanswer trickle halfchunk answer\n"
                         "          trackreset N; drivermsg ID TEXT; quit; alarm idle|lawuse|theft|area|fatigue|speed|night\n");
        std::fflush(stdout);
    }
    // Without a terminal (started in the background) standard input ends at once:
    // keep serving until the process is ended.
    if (std::cin.eof() && !std::cin.bad()) {
        for (;;) ::Sleep(1000);
    }
    sim.Stop();
    return 0;
}
