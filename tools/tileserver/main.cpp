// TileServer: the stand-in tile host and place search for trying the picture-map
// control by hand. Point a tile host (Host1 of TileMap.ini, or AddProxy) and the
// place-search base URL at 127.0.0.1 and the port printed.
//   TileServer [--port N] [--seconds N] [--key ACCESSKEY] [--www FOLDER] [--photo FOLDER]
//              [--city 1] [--fault KIND] [--slow MS] [--counts FILE]
// --city 1 has the picture-map tiles show the demo city instead of their numbers.
// --fault plays a host fault on every request from the start (404, 500, slow,
// cut-header, cut-body, no-reply, refuse, not-http); --slow sets how late a slow
// reply comes (6000 ms by default, past a tile client's 5 s). --counts rewrites
// FILE every second with the connections accepted and the requests per target, for
// measuring a client.
// It also draws the demo city's web-map tiles ("/demo/Z/X/Y.gif") and serves the
// files of FOLDER (the map pages for the map-bar and online map windows).
// --photo writes Pandrel's photo tiles of the demo city into FOLDER (its
// "sbgj_photo" beside the program) before it starts to serve.
// It serves until Enter is pressed (or standard input closes), or for N seconds.
#include "TilePicture.h"
#include "TileServer.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>

namespace {
const char* const kUsage =
    "usage: TileServer [--port N] [--seconds N] [--key ACCESSKEY] [--www FOLDER] [--photo FOLDER]\n"
    "                  [--city 1] [--fault KIND] [--slow MS] [--counts FILE]\n"
    "serves map tiles, the demo city and FOLDER's pages on 127.0.0.1 until Enter (or N seconds)\n"
    "faults: 404 500 slow cut-header cut-body no-reply refuse not-http\n";
}  // namespace

int main(int argc, char** argv) {
    unsigned short port = 0;
    int seconds = -1;
    std::string key, www, photo, counts;
    bool city = false;
    CTileServer::Fault fault = CTileServer::kNone;
    int slowMs = -1;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "TileServer: %s needs a value\n%s", argv[i], kUsage);
            return 2;
        }
        const char* opt = argv[i++];
        const char* value = argv[i];
        if (!std::strcmp(opt, "--port")) port = static_cast<unsigned short>(std::atoi(value));
        else if (!std::strcmp(opt, "--seconds")) seconds = std::atoi(value);
        else if (!std::strcmp(opt, "--key")) key = value;
        else if (!std::strcmp(opt, "--www")) www = value;
        else if (!std::strcmp(opt, "--photo")) photo = value;
        else if (!std::strcmp(opt, "--city")) city = std::atoi(value) != 0;
        else if (!std::strcmp(opt, "--slow")) slowMs = std::atoi(value);
        else if (!std::strcmp(opt, "--counts")) counts = value;
        else if (!std::strcmp(opt, "--fault")) {
            if (!CTileServer::FaultByName(value, fault)) {
                std::fprintf(stderr, "TileServer: no fault called %s\n%s", value, kUsage);
                return 2;
            }
        } else {
            std::fprintf(stderr, "TileServer: unknown option %s\n%s", opt, kUsage);
            return 2;
        }
    }
    if (!photo.empty()) {
        const int files = CTilePicture::WritePhoto(photo, CTilePicture::kPhotoLeft, CTilePicture::kPhotoTop,
                                                   CTilePicture::kPhotoWidth, CTilePicture::kPhotoHeight);
        if (files < 0) {
            std::fprintf(stderr, "TileServer: cannot write the photo into %s\n", photo.c_str());
            return 1;
        }
        std::printf("TileServer wrote %d photo tiles into %s\n", files, photo.c_str());
    }
    CTileServer server;
    server.SetAccessKey(key);
    server.SetWebFolder(www);
    server.SetCityTiles(city);
    server.SetKeepRequests(false);
    server.SetFault(fault);
    if (slowMs >= 0) server.SetSlowMs(slowMs);
    if (!server.Start(port)) {
        std::fprintf(stderr, "TileServer: cannot listen on 127.0.0.1:%u\n", port);
        return 1;
    }
    std::printf("TileServer listening on 127.0.0.1:%u\n", server.GetPort());
    std::fflush(stdout);
    std::atomic<bool> done{false};
    std::thread writer;
    if (!counts.empty()) {
        writer = std::thread([&] {
            while (!done) {
                server.WriteCounts(counts);
                for (int i = 0; i < 10 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
    }
    if (seconds >= 0) {
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
    } else {
        std::string line;
        std::getline(std::cin, line);
    }
    done = true;
    if (writer.joinable()) writer.join();
    server.Stop();
    return 0;
}
