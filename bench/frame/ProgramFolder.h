#pragma once
// A program folder of Orvek's own for the benchmarks that run the program itself.
#include "WinTypes.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace bench {

inline std::string Quote(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// A program folder of its own: Orvek copied (its folder is where its file lies),
// everything else of build/bin linked, "config.dat" from the sources pointing at the
// stand-in's port.
inline std::filesystem::path MakeProgramFolder(const std::filesystem::path& dir, WORD port) {
    namespace fs = std::filesystem;
    fs::remove_all(dir);
    fs::create_directories(dir / "app");
    const fs::path bin = ORVEK_BIN_DIR;
    for (const fs::directory_entry& e : fs::directory_iterator(bin)) {
        const std::string name = e.path().filename().string();
        if (name == "config.dat" || name == "log" || name == "mapabc_60.zip") continue;
        if (name == "Orvek") fs::copy_file(e.path(), dir / "app" / name);
        else fs::create_symlink(e.path(), dir / "app" / name);
    }
    std::ifstream in(ORVEK_SOURCE_DIR "/resources/orvek/config.dat", std::ios::binary);
    std::string config((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t at = config.find("PORT_0=");
    if (at != std::string::npos) {
        const std::size_t end = config.find('\r', at);
        config.replace(at, end - at, "PORT_0=" + std::to_string(port));
    }
    std::ofstream(dir / "app" / "config.dat", std::ios::binary) << config;
    // The map package is there, so no update prompt stands over the windows.
    std::ofstream(dir / "app" / "mapabc_60.zip") << "";
    std::ofstream(dir / "password") << "admin\n";
    fs::permissions(dir / "password", fs::perms::owner_read | fs::perms::owner_write);
    fs::create_directories(dir / "runtime");
    fs::permissions(dir / "runtime", fs::perms::owner_all);
    fs::create_directories(dir / "config");
    return dir / "app";
}

// The start of a shell line that runs a program from the folder above: its own
// runtime and configuration folders, and the platform plug-in the benchmark runs
// under (ORVEK_BENCH_QPA, offscreen when unset; "xcb" under xvfb-run).
inline std::string ProgramShellPrefix(const std::filesystem::path& dir) {
    const char* qpa = std::getenv("ORVEK_BENCH_QPA");
    return "cd " + Quote((dir / "app").string()) + " && XDG_RUNTIME_DIR=" + Quote((dir / "runtime").string()) +
           " XDG_CONFIG_HOME=" + Quote((dir / "config").string()) + " QT_QPA_PLATFORM=" +
           Quote(qpa && *qpa ? qpa : "offscreen") + " ";
}

}  // namespace bench
