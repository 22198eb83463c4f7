#pragma once
// Where the benchmarks that run programs keep their program folders: ORVEK_BENCH_FOLDER
// when it is set (the folders stay there for a look afterwards), else a fresh
// temporary folder of this run, removed when the benchmark ends. Never the build
// folder: a build tree is not a scratch area, and a benchmark may run from a copy.
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace bench {

inline const std::filesystem::path& BenchFolder() {
    struct Folder {
        std::filesystem::path path;
        bool owned = false;
        Folder() {
            if (const char* given = std::getenv("ORVEK_BENCH_FOLDER"); given && *given) {
                path = given;
            } else {
                path = std::filesystem::temp_directory_path() /
                       ("orvek-bench-" + std::to_string(std::random_device()()));
                owned = true;
            }
            std::filesystem::create_directories(path);
        }
        ~Folder() {
            std::error_code ec;
            if (owned) std::filesystem::remove_all(path, ec);
        }
    };
    static const Folder folder;
    return folder.path;
}

}  // namespace bench
