// What the application object's start loads ahead of the first windows.
#include "MappedFiles.h"
#include "UiTestSupport.h"

#include <QLibraryInfo>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Qt loads every image format plugin at the first picture it reads; the start has
// them loaded on a thread while the application object is made, so the first
// window's pictures do not wait for them. No picture has been read in this process.
TEST(AppStart, TheImageFormatPluginsAreLoadedWithTheApplicationObject) {
    EnsureUi();
    const std::filesystem::path folder =
        std::filesystem::path(QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString()) / "imageformats";
    const auto mapped = MappedFiles();
    int plugins = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (entry.path().extension() != ".so") continue;
        ++plugins;
        EXPECT_TRUE(mapped.count(std::filesystem::canonical(entry.path(), ec).string())) << entry.path();
    }
    if (plugins == 0) GTEST_SKIP() << "no image format plugins in " << folder;
}

}  // namespace
