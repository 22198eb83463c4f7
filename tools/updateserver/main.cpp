// UpdateServer [-p PORT] FOLDER: serves the folder (its update list and files) on
// 127.0.0.1 until Enter is pressed, for trying Quillon by hand.
#include "UpdateServer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

int main(int argc, char* argv[]) {
    int port = 0;
    std::string folder;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-p") == 0 && i + 1 < argc)
            port = std::atoi(argv[++i]);
        else
            folder = argv[i];
    }
    if (folder.empty() || port < 0 || port > 65535) {
        std::fprintf(stderr, "usage: UpdateServer [-p PORT] FOLDER\n");
        return 2;
    }
    CUpdateServer server(folder);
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
