#pragma once
// The file names of the folders a run installs into, read once per folder and kept
// for the run: each file's look-ups without regard to case (paths::ToFsPath) then
// cost no directory read and no walk of the path. The run tells the listings of
// the files it makes and removes; anything else (an archive unpacked into the
// folders) drops them all, and they are read again when next needed.
#include <filesystem>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>

class CFolderListings {
public:
    // The file-system path of a GBK path, as paths::ToFsPath finds it: the exact
    // name where it exists, otherwise an existing name that differs only in ASCII
    // case, otherwise the name as given.
    std::filesystem::path Resolve(const std::string& gbkPath);
    // The folder of a GBK file path, made (with its parents) when it does not exist.
    bool CreateFolderOf(const std::string& gbkPath);
    // The run made or removed a file (a resolved path).
    void Added(const std::filesystem::path& path);
    void Removed(const std::filesystem::path& path);
    // Forgets every listing.
    void Clear();

private:
    struct Listing {
        bool exists = false;  // the folder could be read
        std::unordered_set<std::string> names;
        std::unordered_map<std::string, std::string> folded;  // ASCII lower case -> first name so
    };
    // The folder's file-system path and its listing, read when first asked for.
    Listing& ListingOf(const std::string& gbkFolder, std::filesystem::path& folder);

    std::map<std::string, std::filesystem::path> m_folders;  // GBK folder -> its file-system path
    std::map<std::filesystem::path, Listing> m_listings;
};
