#pragma once
// Files for the targets whose parsers read a file by its path: one private folder
// for the whole run, each input written to a name in it with owner-only
// permissions, as a password file must have; and the input's lines.
#include "core/FuzzTemp.h"

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

inline const FuzzTemp& FuzzFolder() {
    static FuzzTemp temp;
    return temp;
}

// Writes bytes to name in the folder (owner-only) and answers its full path.
inline std::string WriteFuzzFile(const std::string& name, std::string_view bytes) {
    const std::string path = FuzzFolder().Path(name);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    FuzzFolder().Write(name, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    chmod(path.c_str(), 0600);
    return path;
}

// The input's lines, without their "\n".
inline std::vector<std::string> FuzzLines(std::string_view input) {
    std::vector<std::string> lines;
    for (std::size_t from = 0;;) {
        const std::size_t nl = input.find('\n', from);
        lines.emplace_back(input.substr(from, nl == std::string_view::npos ? std::string_view::npos : nl - from));
        if (nl == std::string_view::npos) break;
        from = nl + 1;
    }
    return lines;
}
