#pragma once
// The files this process has mapped (its program, libraries and plugins), by path.
#include <fstream>
#include <set>
#include <string>

inline std::set<std::string> MappedFiles() {
    std::set<std::string> files;
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        const std::size_t path = line.find('/');
        if (path != std::string::npos) files.insert(line.substr(path));
    }
    return files;
}
