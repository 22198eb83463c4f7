// The video-server stand-in as a program, for "make run" and for trying the video
// windows by hand. Commands on standard input: "online VID", "offline VID",
// "quota SECONDS", "quit".
#include "Paths.h"
#include "Sync.h"
#include "VideoSim.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

namespace {
const char* const kUsage =
    "usage: VideoSim [--port N] [--http-port N] [--devices N] [--first-id N] [--clips folder]\n"
    "                [--quota seconds] [--quota-user name] [--offline vid] [--frames N]\n"
    "                [--cut-after bytes]\n"
    "the 3G video server on 127.0.0.1; standard input takes online VID, offline VID, quota SECONDS, quit\n";
}  // namespace

// The exit codes tell the failures apart: 0 after --help or quit, 1 when the clips cannot be read
// or the ports cannot be opened, 2 for a bad command line.
int main(int argc, char* argv[]) {
    WORD port = 8900, httpPort = 0;
    int devices = 6;
    long long firstId = 10000001;
    std::string clips = paths::Join(paths::ProgramFolder(), "videosim");
    std::string quota = "-1", quotaUser, offline;
    int frames = 0;
    long long cutAfter = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string opt = argv[i];
        if (opt == "--help" || opt == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        // Past --help, an option must be followed by a value, and this is tested before the name
        // is looked up. A misspelt option at the very end is therefore reported as lacking a
        // value, not as unknown.
        if (i + 1 >= argc) {
            std::fprintf(stderr, "VideoSim: %s needs a value\n%s", opt.c_str(), kUsage);
            return 2;
        }
        const char* value = argv[++i];
        if (opt == "--port") port = static_cast<WORD>(std::atoi(value));
        else if (opt == "--http-port") httpPort = static_cast<WORD>(std::atoi(value));
        else if (opt == "--devices") devices = std::atoi(value);
        else if (opt == "--first-id") firstId = std::atoll(value);
        else if (opt == "--clips") clips = value;
        else if (opt == "--quota") quota = value;
        else if (opt == "--quota-user") quotaUser = value;
        else if (opt == "--offline") offline = value;
        else if (opt == "--frames") frames = std::atoi(value);
        else if (opt == "--cut-after") cutAfter = std::atoll(value);
        else {
            std::fprintf(stderr, "VideoSim: unknown option %s\n%s", opt.c_str(), kUsage);
            return 2;
        }
    }
    CVideoSim sim;
    std::vector<std::string> files;
    // Six clips, one for each of the six channel names below.
    for (int i = 1; i <= 6; ++i) files.push_back(paths::Join(clips, "clip" + std::to_string(i) + ".h264"));
    if (!sim.LoadClips(files)) {
        std::fprintf(stderr, "cannot read the clips in %s\n", clips.c_str());
        return 1;
    }
    sim.SetRecording(paths::Join(clips, "record.mp4"));
    static const char* const kNames[] = {"前方", "车厢", "后门", "驾驶室", "左侧", "右侧"};
    for (int i = 0; i < devices; ++i) {
        SimVideoDevice d;
        // Ids count up from the first: with the defaults, six devices get 10000001 to 10000006.
        // The --offline text must equal one of them exactly, so at most one device starts offline.
        d.vid = std::to_string(firstId + i);
        d.channels.assign(std::begin(kNames), std::end(kNames));
        d.online = d.vid != offline;
        sim.AddDevice(d);
    }
    // The quota, limits and devices are all set before Start, so the first link or player to
    // connect already meets them.
    sim.SetQuota(quotaUser, quota);
    sim.SetFrameLimit(frames);
    sim.SetCutAfter(cutAfter);
    if (!sim.Start(port, httpPort)) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%u\n", port);
        return 1;
    }
    // The ports are read back from the simulator, not from the options. The flush brings the line
    // out at once even when the output goes to a pipe or a file.
    std::printf("video server on 127.0.0.1:%u, recordings on 127.0.0.1:%u, %d devices\n", sim.GetPort(),
                sim.GetHttpPort(), devices);
    std::fflush(stdout);
    for (std::string line; std::getline(std::cin, line);) {
        if (line == "quit") break;
        // rfind with position 0 is a test for a prefix, and the blank is part of it: "online
        // 10000001" is cut after 7 characters and leaves the id.
        if (line.rfind("online ", 0) == 0) sim.SetOnline(line.substr(7), true);
        else if (line.rfind("offline ", 0) == 0) sim.SetOnline(line.substr(8), false);
        else if (line.rfind("quota ", 0) == 0) sim.Broadcast("<pc><cmd>pfusr</cmd><pfusr>" + quotaUser + "</pfusr><time>" + line.substr(6) + "</time></pc>");
        else std::printf("commands: online VID, offline VID, quota SECONDS, quit\n");
        std::fflush(stdout);
    }
    // Without a terminal (started in the background) standard input ends at once:
    // keep serving until the process is ended.
    if (std::cin.eof() && !std::cin.bad()) {
        // This loop has no way out. A quit line that ends in a newline leaves the end-of-file flag
        // unset, and so goes on to Stop.
        for (;;) ::Sleep(1000);
    }
    sim.Stop();
    return 0;
}
