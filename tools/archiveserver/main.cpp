// ArchiveServer [-p PORT] FOLDER: serves the history archives below FOLDER on
// 127.0.0.1 until standard input closes.
#include "ArchiveServer.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

namespace {
const char* const kUsage = "usage: ArchiveServer [-p PORT] FOLDER\n"
                           "serves the history archives below FOLDER on 127.0.0.1 until standard input closes\n";
}  // namespace

int main(int argc, char* argv[]) {
    int port = 0;
    std::string folder;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "-p" && i + 1 < argc) {
            port = std::atoi(argv[++i]);
        } else if (arg.empty() || arg[0] == '-' || !folder.empty()) {
            std::fprintf(stderr, "ArchiveServer: unexpected argument %s\n%s", arg.c_str(), kUsage);
            return 2;
        } else {
            folder = arg;
        }
    }
    if (folder.empty() || port < 0 || port > 65535) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    CArchiveServer server;
    server.SetRootFolder(folder);
    server.SetRequestLog([](const std::string& request) {
        std::printf("%s\n", request.c_str());
        std::fflush(stdout);
    });
    if (!server.Start(static_cast<unsigned short>(port))) {
        std::fprintf(stderr, "ArchiveServer: cannot listen\n");
        return 1;
    }
    std::printf("%s\n", server.Url("/").c_str());
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
}
