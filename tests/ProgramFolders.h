#pragma once
// The environment for a program a test starts: the test's own, except that the
// folders a program keeps per user (its single-instance lock and sockets, its
// settings, caches and data) are folders of the test's own, so that a program of
// the same user running elsewhere on the machine neither stops this one nor is
// disturbed by it. Handed to posix_spawn; the test's own process keeps its
// environment as it was.
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

class ProgramFolders {
public:
    explicit ProgramFolders(const std::filesystem::path& folder) {
        static const char* const kNames[] = {"XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME",
                                             "XDG_STATE_HOME"};
        for (char** e = environ; *e; ++e) {
            bool replaced = false;
            for (const char* name : kNames)
                replaced |= std::strncmp(*e, name, std::strlen(name)) == 0 && (*e)[std::strlen(name)] == '=';
            if (!replaced) m_text.emplace_back(*e);
        }
        for (const char* name : kNames) {
            const std::filesystem::path own = folder / name;
            std::filesystem::create_directories(own);
            ::chmod(own.c_str(), 0700);
            m_text.push_back(std::string(name) + "=" + own.string());
        }
        for (std::string& t : m_text) m_pointers.push_back(t.data());
        m_pointers.push_back(nullptr);
    }
    ProgramFolders(const ProgramFolders&) = delete;
    ProgramFolders& operator=(const ProgramFolders&) = delete;
    char** Environment() { return m_pointers.data(); }

private:
    std::vector<std::string> m_text;
    std::vector<char*> m_pointers;
};
