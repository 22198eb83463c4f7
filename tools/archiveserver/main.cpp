// ArchiveServer [-p PORT] FOLDER: serves the history archives below FOLDER on
// 127.0.0.1 until standard input closes.
#include "ArchiveServer.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

int main(int argc, char* argv[]) {
    unsigned short port = 0;
    std::string folder;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-p" && i + 1 < argc) port = static_cast<unsigned short>(std::atoi(argv[++i]));
        else folder = arg;
    }
    if (folder.empty()) {
        std::fprintf(stderr, "usage: ArchiveServer [-p PORT] FOLDER\n");
        return 2;
    }
    CArchiveServer server;
    server.SetRootFolder(folder);
    if (!server.Start(port)) {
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
