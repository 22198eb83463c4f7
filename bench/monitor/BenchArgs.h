#pragma once
#include <cstdio>
#include <cstdlib>

// The benchmark's own numbers on its command line (counts of vehicles, rows...):
// the POSITION-th argument that is not a flag ("-" or "--" first, as Google
// Benchmark's are, which are ignored here), read when it is a whole number of at
// least LEAST, else FALLBACK, so a flag given first or a stray word never makes a
// count of 0.
inline int CountArgument(int argc, char** argv, int position, int fallback, int least = 1) {
    int seen = 0;
    for (int i = 1; i < argc; ++i) {
        const char* text = argv[i];
        if (text[0] == '-') continue;
        if (++seen != position) continue;
        char* end = nullptr;
        const long value = std::strtol(text, &end, 10);
        if (end == text || *end != '\0' || value < least || value > 100000000) {
            std::fprintf(stderr, "%s: \"%s\" is no count here, %d is taken\n", argv[0], text, fallback);
            return fallback;
        }
        return static_cast<int>(value);
    }
    return fallback;
}
