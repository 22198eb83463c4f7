/*
 * Puts fuzz inputs on disk for readers that take a path: the constructor makes the folder, Write
 * and Path give names inside it, and the destructor deletes it with its contents.
 */
#pragma once
// A private temporary folder for one fuzzing process, removed at exit.
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

class FuzzTemp {
public:
    FuzzTemp() {
        std::random_device random;
        m_path = std::filesystem::temp_directory_path() / ("orvek-fuzz-" + std::to_string(random()));
        std::filesystem::create_directories(m_path);
    }
    ~FuzzTemp() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    std::string Write(const std::string& name, const unsigned char* data, std::size_t size) const {
        std::string file = (m_path / name).string();
        // The unnamed stream closes when this statement ends, so the bytes are written out before
        // the caller opens the path.
        std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), size);
        return file;
    }
    std::string Path(const std::string& name) const { return (m_path / name).string(); }
    void Clear(const std::string& name) const {
        std::error_code ec;
        std::filesystem::remove_all(m_path / name, ec);
    }

private:
    std::filesystem::path m_path;
};
