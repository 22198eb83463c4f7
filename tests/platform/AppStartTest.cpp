// What the application object's start loads ahead of the first windows.
#include "UiTestSupport.h"

#include <QLibraryInfo>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

bool Mapped(const std::filesystem::path& file) {
    const std::string& name = file.native();
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        if (line.size() >= name.size() && line.compare(line.size() - name.size(), name.size(), name) == 0) return true;
    }
    return false;
}

// Qt loads every image format plugin at the first picture it reads; the start has
// them loaded on a thread while the application object is made, so the first
// window's pictures do not wait for them. No picture has been read in this process.
TEST(AppStart, TheImageFormatPluginsAreLoadedWithTheApplicationObject) {
    EnsureUi();
    const std::filesystem::path folder =
        std::filesystem::path(QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString()) / "imageformats";
    int plugins = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (entry.path().extension() != ".so") continue;
        ++plugins;
        EXPECT_TRUE(Mapped(entry.path())) << entry.path();
    }
    if (plugins == 0) GTEST_SKIP() << "no image format plugins in " << folder;
}

}  // namespace
