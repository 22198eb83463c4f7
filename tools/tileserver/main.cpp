// TileServer: the stand-in tile host and place search for trying the picture-map
// control by hand. Point a tile host (Host1 of TileMap.ini, or AddProxy) and the
// place-search base URL at 127.0.0.1 and the port printed.
//   TileServer [--port N] [--seconds N] [--key ACCESSKEY] [--www FOLDER]
// It also draws the demo city's web-map tiles ("/demo/Z/X/Y.gif") and serves the
// files of FOLDER (the map pages for the map-bar and online map windows).
// It serves until Enter is pressed (or standard input closes), or for N seconds.
#include "TileServer.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>

int main(int argc, char** argv) {
    unsigned short port = 0;
    int seconds = -1;
    std::string key, www;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--port")) port = static_cast<unsigned short>(std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--seconds")) seconds = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--key")) key = argv[i + 1];
        else if (!std::strcmp(argv[i], "--www")) www = argv[i + 1];
    }
    CTileServer server;
    server.SetAccessKey(key);
    server.SetWebFolder(www);
    if (!server.Start(port)) {
        std::fprintf(stderr, "TileServer: cannot listen on 127.0.0.1:%u\n", port);
        return 1;
    }
    std::printf("TileServer listening on 127.0.0.1:%u\n", server.GetPort());
    std::fflush(stdout);
    if (seconds >= 0) {
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
    } else {
        std::string line;
        std::getline(std::cin, line);
    }
    server.Stop();
    return 0;
}
