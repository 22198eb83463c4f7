// The command line of the folder-serving stand-ins: [-p PORT] FOLDER, or --help.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

// Reads the arguments into port and folder. Returns -1 to go on, or the status the
// program ends with: 0 after --help (the usage on standard output), 2 after a bad
// argument or none (the usage on standard error).
inline int ReadPortAndFolder(int argc, char* argv[], const char* program, const char* usage, int& port,
                             std::string& folder) {
    port = 0;
    folder.clear();
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(usage, stdout);
            return 0;
        }
        if (arg == "-p" && i + 1 < argc) {
            port = std::atoi(argv[++i]);
        } else if (arg.empty() || arg[0] == '-' || !folder.empty()) {
            std::fprintf(stderr, "%s: unexpected argument %s\n%s", program, arg.c_str(), usage);
            return 2;
        } else {
            folder = arg;
        }
    }
    if (folder.empty() || port < 0 || port > 65535) {
        std::fputs(usage, stderr);
        return 2;
    }
    return -1;
}
