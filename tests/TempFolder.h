/*
 * Makes a randomly named folder under the system's temporary directory and deletes the whole tree
 * with the object. Write and Read resolve names through File(), so callers pass names relative to
 * the folder.
 */
#pragma once
// A fresh folder for one test, removed with everything in it afterwards.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

class TempFolder {
public:
    TempFolder() {
        std::random_device random;
        for (;;) {
            auto candidate = std::filesystem::temp_directory_path() / ("orvek-test-" + std::to_string(random()));
            // False means the directory already exists, so another number is drawn; other errors
            // throw instead of looping forever.
            if (std::filesystem::create_directory(candidate)) {
                m_path = candidate.string();
                break;
            }
        }
    }
    ~TempFolder() {
        std::error_code ec;
        // Read-only files left by a test must not stop the clean-up.
        for (auto& e : std::filesystem::recursive_directory_iterator(m_path, ec))
            std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
        // With ec a failed removal is not thrown; an exception leaving a destructor would end the
        // program.
        std::filesystem::remove_all(m_path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

    // Replaces earlier content; the temporary stream closes, and so flushes, before Write returns.
    void Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(File(name), std::ios::binary) << bytes;
    }
    // A file that cannot be opened reads as an empty string, just like an empty file.
    std::string Read(const std::string& name) const {
        std::ifstream in(File(name), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

private:
    std::string m_path;
};
