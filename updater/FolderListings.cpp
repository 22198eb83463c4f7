/*
 * Answers file-name look-ups without regard to ASCII case from folder listings held in memory.
 * Resolve and CreateFolderOf split a GBK path into folder and name and get the folder's listing
 * from ListingOf, which reads the disk on first use. Added and Removed keep listings in step with
 * the run's own changes, so they must be called for each one; Clear is for changes made by other
 * means.
 */
#include "FolderListings.h"

#include "GbkText.h"
#include "Paths.h"

#include <cctype>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The cast to unsigned char matters: tolower is undefined for the negative values that bytes of
// non-ASCII text can have. In the default C locale only A to Z change.
std::string FoldAscii(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// '/' is never a trail byte of GBK: the last one ends the folder.
void Split(const std::string& gbkPath, std::string& folder, std::string& name) {
    const std::size_t slash = gbkPath.rfind('/');
    // "a/b/c.txt" gives "a/b" and "c.txt"; without a slash the folder is empty, which ListingOf
    // takes as the current one.
    folder = slash == std::string::npos ? std::string() : gbkPath.substr(0, slash);
    name = slash == std::string::npos ? gbkPath : gbkPath.substr(slash + 1);
}

}  // namespace

// Two steps of caching: GBK folder to file-system path, then path to listing, so two spellings of
// one folder that resolve to the same path share a listing. The reference stays valid while other
// folders are added, until its own entry is erased.
CFolderListings::Listing& CFolderListings::ListingOf(const std::string& gbkFolder, fs::path& folder) {
    auto known = m_folders.find(gbkFolder);
    if (known == m_folders.end())
        known = m_folders.emplace(gbkFolder, gbkFolder.empty() ? fs::path(".") : paths::ToFsPath(gbkFolder)).first;
    folder = known->second;
    auto [it, added] = m_listings.try_emplace(folder);
    Listing& listing = it->second;
    // A folder that cannot be read is remembered too, with exists false and no names, so it is not
    // tried again until CreateFolderOf or Clear drops it.
    if (added) {
        std::error_code ec;
        fs::directory_iterator entries(folder, ec);
        listing.exists = !ec;
        for (fs::directory_iterator end; !ec && entries != end; entries.increment(ec)) {
            std::string name = entries->path().filename().string();
            // emplace keeps the first name for a folded key; further names differing only in case
            // are still found through names.
            listing.folded.emplace(FoldAscii(name), name);
            listing.names.insert(std::move(name));
        }
    }
    return listing;
}

fs::path CFolderListings::Resolve(const std::string& gbkPath) {
    std::string gbkFolder, gbkName;
    Split(paths::MapWindowsPath(gbkPath), gbkFolder, gbkName);
    // Without a real file name there is nothing to look up in a listing.
    if (gbkName.empty() || gbkName == "." || gbkName == "..") return paths::ToFsPath(gbkPath);
    fs::path folder;
    const Listing& listing = ListingOf(gbkFolder, folder);
    // The GBK name is converted to UTF-8 before it is compared with the names read from disk.
    const std::string name = gbk::ToUtf8(gbkName);
    if (listing.names.count(name)) return folder / name;
    auto found = listing.folded.find(FoldAscii(name));
    return folder / (found != listing.folded.end() ? found->second : name);
}

bool CFolderListings::CreateFolderOf(const std::string& gbkPath) {
    std::string gbkFolder, gbkName;
    Split(paths::MapWindowsPath(gbkPath), gbkFolder, gbkName);
    fs::path folder;
    if (ListingOf(gbkFolder, folder).exists) return true;
    const bool made = paths::CreateFolders(gbkFolder);
    // Looked up again: the folder made has the name asked for, or one of another case.
    m_folders.erase(gbkFolder);
    // The listing that said the folder was missing must go, or later look-ups would keep using it.
    m_listings.erase(folder);
    return made;
}

void CFolderListings::Added(const fs::path& path) {
    auto it = m_listings.find(path.parent_path());
    // A folder not read yet needs no update: its first reading will find the file.
    if (it == m_listings.end()) return;
    std::string name = path.filename().string();
    it->second.folded.emplace(FoldAscii(name), name);
    it->second.names.insert(std::move(name));
}

void CFolderListings::Removed(const fs::path& path) {
    auto it = m_listings.find(path.parent_path());
    if (it == m_listings.end()) return;
    Listing& listing = it->second;
    const std::string name = path.filename().string();
    if (!listing.names.erase(name)) return;
    // Another name of the same letters may now answer for it.
    const std::string key = FoldAscii(name);
    auto folded = listing.folded.find(key);
    // Only the name the folded key points to needs a successor. With "A.dll" and "a.dll" present
    // and the key pointing to "A.dll", removing that one makes "a.dll" the answer.
    if (folded != listing.folded.end() && folded->second == name) {
        listing.folded.erase(folded);
        for (const std::string& other : listing.names)
            if (FoldAscii(other) == key) {
                listing.folded.emplace(key, other);
                break;
            }
    }
}

void CFolderListings::Clear() {
    m_folders.clear();
    m_listings.clear();
}
