#pragma once
// The files this process has mapped (its program, libraries and plugins), by path.
#include <filesystem>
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

// Whether a mapped file's name starts with the library's ("libasound.so" for any
// version of it).
inline bool LibraryMapped(const std::string& name) {
    for (const std::string& file : MappedFiles()) {
        if (std::filesystem::path(file).filename().string().rfind(name, 0) == 0) return true;
    }
    return false;
}
