// ArchiveServer [-p PORT] FOLDER: serves the history archives below FOLDER on
// 127.0.0.1 until standard input closes.
#include "ArchiveServer.h"
#include "../PortAndFolderArguments.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

namespace {
// Printed by ReadPortAndFolder, on standard output for --help and on standard error after a bad
// argument.
const char* const kUsage = "usage: ArchiveServer [-p PORT] FOLDER\n"
                           "serves the history archives below FOLDER on 127.0.0.1 until standard input closes\n";
}  // namespace

int main(int argc, char* argv[]) {
    int port = 0;
    std::string folder;
    // Only -1 means go on; 0 and 2 are exit statuses.
    if (const int status = ReadPortAndFolder(argc, argv, "ArchiveServer", kUsage, port, folder); status >= 0) {
        return status;
    }
    CArchiveServer server;
    server.SetRootFolder(folder);
    // Set before Start, since the serving thread reads the callback without a lock. The flush lets
    // a program reading through a pipe see each request at once.
    server.SetRequestLog([](const std::string& request) {
        std::printf("%s\n", request.c_str());
        std::fflush(stdout);
    });
    if (!server.Start(static_cast<unsigned short>(port))) {
        std::fprintf(stderr, "ArchiveServer: cannot listen\n");
        return 1;
    }
    // Printed after Start because without -p the port is known only then.
    std::printf("%s\n", server.Url("/").c_str());
    std::fflush(stdout);
    std::string line;
    // Input lines are dropped; at its end the server's destructor stops the thread.
    while (std::getline(std::cin, line)) {
    }
    return 0;
}
