// The stand-in for the area and rule web service, for running Pandrel and Corvath
// without the platform: AreaService [-p PORT] [-path /PATH] [SEED-FILE]
// It listens on 127.0.0.1 only and runs until interrupted.
#include "AreaService.h"
#include "AreaServiceServer.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace {
const char* const kUsage =
    "usage: AreaService [-p PORT] [-path /PATH] [SEED-FILE]\n"
    "the area and rule web service on 127.0.0.1 (POST PATH, /AreaRuleService by default)\n"
    "until interrupted; without a seed file its one user is demo/demo of company 1001\n";
// The handler does no more than set this flag; stopping the server joins a thread and closes a
// socket, which is left to main.
std::atomic<bool> g_stop{false};
void OnSignal(int) { g_stop = true; }
}  // namespace

int main(int argc, char** argv) {
    unsigned short port = 0;
    std::string path = "/AreaRuleService";
    std::string seedFile;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        // An option given last has no value, fails the i + 1 test and falls through to the error,
        // as does a second seed file.
        if (arg == "-p" && i + 1 < argc) port = static_cast<unsigned short>(std::atoi(argv[++i]));
        else if (arg == "-path" && i + 1 < argc) path = argv[++i];
        else if (!arg.empty() && arg[0] != '-' && seedFile.empty()) seedFile = arg;
        else {
            std::fprintf(stderr, "AreaService: unexpected argument %s\n%s", arg.c_str(), kUsage);
            return 2;
        }
    }
    CAreaService service;
    if (seedFile.empty()) {
        // A user to start with: "demo" / "demo" acting for company 1001.
        service.AddCompany("1001", "DemoCorp");
        service.AddUser("demo", "demo", {"1001"});
    } else {
        std::ifstream in(seedFile, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string error;
        // A failed open marks the stream and gives no text. An empty file that did open leaves the
        // stream good and goes on to LoadSeed.
        if (!in.good() && text.empty()) {
            std::fprintf(stderr, "cannot read %s\n", seedFile.c_str());
            return 1;
        }
        if (!service.LoadSeed(text, error)) {
            std::fprintf(stderr, "%s: %s\n", seedFile.c_str(), error.c_str());
            return 1;
        }
    }
    // Set before the server starts, because the serving thread uses it from the first request on.
    service.SetRequestLog([](const std::string& request) {
        std::printf("%s\n", request.c_str());
        // Shows each request at once even when the output goes to a pipe or file.
        std::fflush(stdout);
    });
    // Holds a reference to service, so it is declared after it and destroyed first.
    CAreaServiceServer server(service, path);
    if (!server.Start(port)) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%u\n", port);
        return 1;
    }
    // Without -p, port is 0 and the system chooses, so the port shown comes from the server.
    std::printf("area and rule service on http://127.0.0.1:%u%s\n", server.GetPort(), path.c_str());
    std::fflush(stdout);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    while (!g_stop) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    server.Stop();
    return 0;
}
