#include "FolderListings.h"

#include "Paths.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

TEST(FolderListingsTest, ResolvesAsThePathMappingDoes) {
    TempFolder dir;
    fs::create_directories(dir.File("Sub/Deep"));
    dir.Write("Upper.TXT", "u");
    dir.Write("exact.txt", "e");
    dir.Write("EXACT.txt", "E");
    dir.Write("Sub/Deep/Leaf.bin", "l");
    // The path mapping is the reference: exact names, names of another ASCII case,
    // names that exist nowhere, folders of another case, Windows forms.
    const std::string cases[] = {
        "Upper.TXT", "upper.txt", "UPPER.txt.update", "exact.txt", "EXACT.txt", "Exact.TXT", "missing.bin",
        "sub/deep/leaf.bin", "SUB/Deep/LEAF.BIN", "sub/none/leaf.bin", "sub\\deep\\Leaf.bin", "Orvek.exe",
    };
    CFolderListings listings;
    for (const std::string& rel : cases) {
        const std::string path = dir.File(rel);
        EXPECT_EQ(listings.Resolve(path), paths::ToFsPath(path)) << rel;
    }
}

TEST(FolderListingsTest, FollowsWhatTheRunMakesAndRemoves) {
    TempFolder dir;
    dir.Write("Old.dat", "o");
    CFolderListings listings;
    EXPECT_EQ(listings.Resolve(dir.File("old.dat")), fs::path(dir.File("Old.dat")));
    EXPECT_EQ(listings.Resolve(dir.File("new.dat")), fs::path(dir.File("new.dat")));

    // Told of a new file, the listing answers with it for any case.
    dir.Write("new.dat", "n");
    listings.Added(dir.File("new.dat"));
    EXPECT_EQ(listings.Resolve(dir.File("NEW.DAT")), fs::path(dir.File("new.dat")));
    // Told of a removal, the name of the other case takes its place, then none.
    dir.Write("OLD.DAT", "O");
    listings.Added(dir.File("OLD.DAT"));
    fs::remove(dir.File("Old.dat"));
    listings.Removed(dir.File("Old.dat"));
    EXPECT_EQ(listings.Resolve(dir.File("old.dat")), fs::path(dir.File("OLD.DAT")));
    listings.Removed(dir.File("OLD.DAT"));
    EXPECT_EQ(listings.Resolve(dir.File("old.dat")), fs::path(dir.File("old.dat")));

    // A folder made for a file, and then found in another case.
    EXPECT_TRUE(listings.CreateFolderOf(dir.File("Made/f.bin")));
    EXPECT_TRUE(fs::is_directory(dir.File("Made")));
    EXPECT_TRUE(listings.CreateFolderOf(dir.File("made/g.bin")));
    EXPECT_EQ(listings.Resolve(dir.File("made/g.bin")), fs::path(dir.File("Made/g.bin")));

    // Forgotten, the listings are read again.
    dir.Write("Made/G.BIN", "g");
    listings.Clear();
    EXPECT_EQ(listings.Resolve(dir.File("made/g.bin")), fs::path(dir.File("Made/G.BIN")));
}
