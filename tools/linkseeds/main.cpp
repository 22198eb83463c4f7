// Writes the seeds of the server-link fuzz targets from what the monitoring-server
// simulator, as the tests run it, sends a logged-in main link: the login answer,
// the vehicle list, positions, a round of every alarm and a driver's text. Each
// seed is a stretch of that stream from its start, behind the header bytes of its
// target (link and chunk size).
//   linkseeds FUZZ_FOLDER   (writes FUZZ_FOLDER/core/corpus/fuzz_server_link/sim-*
//                            and FUZZ_FOLDER/monitor/corpus/fuzz_main_frame/sim-*)
#include "DesCipher.h"
#include "LoginFrame.h"
#include "MonitorSim.h"
#include "TcpConnection.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

void WriteSeed(const std::filesystem::path& folder, const std::string& name, const std::string& header,
               const std::string& bytes) {
    std::filesystem::create_directories(folder);
    std::ofstream(folder / name, std::ios::binary) << header << bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: linkseeds FUZZ_FOLDER\n");
        return 2;
    }
    const std::filesystem::path fuzz = argv[1];
    SimConfig config;
    config.fleetSize = 3;
    config.intervalMs = 50;
    config.key = CDesCipher::GetLinkKey();
    config.users["admin"] = SimUser {"admin", {"VIEW_NEWS", "SendMessage"}};
    CMonitorSim sim(config);
    if (!sim.Start()) return 1;
    CTcpConnection c;
    if (!c.Connect("127.0.0.1", sim.GetPort(), 3000)) return 1;
    BYTE login[255] = {};
    const int n = BuildLoginPacket(login, "admin", "admin", 8, 5, nullptr, 0x1A);
    if (!c.WriteAll(std::string_view(reinterpret_cast<const char*>(login), static_cast<std::size_t>(n)), 3000)) return 1;
    std::string stream;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    bool raised = false;
    char buffer[4096];
    while (std::chrono::steady_clock::now() < until && stream.size() < 24000) {
        const int got = c.Read(buffer, sizeof buffer, 100);
        if (got > 0) stream.append(buffer, static_cast<std::size_t>(got));
        if (!raised && stream.size() > 2000) {
            for (const char* kind : {"idle", "lawuse", "theft", "area", "fatigue", "speed", "night"}) sim.RaiseAlarm(kind);
            sim.SendDriverMessage(sim.Fleet().Vehicles().front().id, "收到");
            raised = true;
        }
    }
    c.Close();
    sim.Stop();
    if (stream.size() < 1000) return 1;
    int index = 0;
    for (const std::size_t length : {std::size_t(600), std::size_t(3000), std::size_t(9000), stream.size()}) {
        const std::string part = stream.substr(0, length);
        const std::string name = "sim-" + std::to_string(index++);
        // fuzz_server_link: the main link, chunks of 64 and of 7 bytes.
        WriteSeed(fuzz / "core/corpus/fuzz_server_link", name, std::string("\x00\x3F", 2), part);
        WriteSeed(fuzz / "core/corpus/fuzz_server_link", name + "-small", std::string("\x00\x06", 2), part);
        // fuzz_main_frame: chunks of 64.
        WriteSeed(fuzz / "monitor/corpus/fuzz_main_frame", name, std::string("\x3F", 1), part);
    }
    std::printf("linkseeds: %zu bytes of the stream\n", stream.size());
    return 0;
}
