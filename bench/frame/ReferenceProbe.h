#pragma once
// What the reference programs of the start and page benchmarks say, in the words of
// Orvek's load probe: "<what> launch_us=<since ORVEK_PROBE_LAUNCHED> rss=<bytes>"
// appended to ORVEK_PROBE (the steady clock's nanoseconds at the launch, as the
// benchmark gave them). Nothing without both variables.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace reference {

inline long long ResidentBytes() {
    long long pages = 0, resident = 0;
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    if (std::fscanf(f, "%lld %lld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
    return resident * sysconf(_SC_PAGESIZE);
}

inline void SayProbeLine(const char* what) {
    const char* file = std::getenv("ORVEK_PROBE");
    const char* launched = std::getenv("ORVEK_PROBE_LAUNCHED");
    if (!file || !launched) return;
    const long long nowNs =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    std::ofstream(file, std::ios::app) << what << " launch_us=" << (nowNs - std::atoll(launched)) / 1000
                                       << " rss=" << ResidentBytes() << '\n';
}

}  // namespace reference
