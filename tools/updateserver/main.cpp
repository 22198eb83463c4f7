// UpdateServer [-p PORT] FOLDER: serves the folder (its update list and files) on
// 127.0.0.1 until Enter is pressed, for trying Quillon by hand.
#include "UpdateServer.h"
#include "../PortAndFolderArguments.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace {
const char* const kUsage = "usage: UpdateServer [-p PORT] FOLDER\n"
                           "serves FOLDER (its update list and files) on 127.0.0.1 until Enter is pressed\n";
}  // namespace

int main(int argc, char* argv[]) {
    int port = 0;
    std::string folder;
    if (const int status = ReadPortAndFolder(argc, argv, "UpdateServer", kUsage, port, folder); status >= 0) {
        return status;
    }
    CUpdateServer server(folder);
    server.SetRequestLog([](const std::string& request) {
        std::printf("%s\n", request.c_str());
        std::fflush(stdout);
    });
    if (!server.Start(static_cast<WORD>(port))) {
        std::fprintf(stderr, "UpdateServer: cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    std::printf("serving %s at %s/ (Enter ends)\n", folder.c_str(), server.BaseUrl().c_str());
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
    server.Stop();
    return 0;
}
