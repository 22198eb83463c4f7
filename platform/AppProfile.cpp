/*
 * Keeps the program's settings in an INI file whose path is built from the registry key and
 * application name. SetRegistryKey stores the two names, and the reads and writes work out the
 * path anew on each call, so a changed key takes effect from the next call on. It should therefore
 * be set before the first access, or settings land in two files. Binary values are stored as
 * hexadecimal text.
 */
#include "AppProfile.h"

#include "GbkText.h"
#include "Paths.h"
#include "ProfileFile.h"

#include <mutex>

namespace {

// Guards the two names below; file access happens outside it.
std::mutex g_lock;
std::string g_registryKey;
std::string g_appName;

// Registry values have no 256-byte limit; the file form keeps them whole.
constexpr std::size_t kValueLimit = 1 << 20;

// The file, its folder made on first use.
std::string ProfileFile() {
    std::string key, app;
    {
        // The names are copied together, so a concurrent SetRegistryKey cannot mix an old key with
        // a new name.
        std::lock_guard<std::mutex> lock(g_lock);
        key = g_registryKey;
        app = g_appName.empty() ? paths::ProgramFileName() : g_appName;
    }
    std::string folder = key.empty() ? paths::ConfigFolder() : paths::Join(paths::ConfigFolder(), key);
    paths::CreateFolders(folder);
    return paths::Join(folder, app + ".ini");
}

}  // namespace

// Both names become single path parts: "a/b" turns into "a_b". An empty application name makes
// ProfileFile use the program's file name.
void CAppProfile::SetRegistryKey(std::string_view registryKey, std::string_view appName) {
    std::lock_guard<std::mutex> lock(g_lock);
    // A key is one folder name; separators in it would reach outside the folder.
    g_registryKey = gbk::Replace(gbk::Replace(registryKey, '/', '_'), '\\', '_');
    // These two contain no separator but would still name the configuration folder itself or its
    // parent.
    if (g_registryKey == "." || g_registryKey == "..") g_registryKey = "_";
    g_appName = gbk::Replace(gbk::Replace(appName, '/', '_'), '\\', '_');
}

std::string CAppProfile::FileName() { return ProfileFile(); }

UINT CAppProfile::GetProfileInt(std::string_view section, std::string_view entry, int def) {
    std::string file = ProfileFile();
    // A string_view need not end in a null, so the names are copied into strings for the C
    // interface.
    return ::GetPrivateProfileInt(std::string(section).c_str(), std::string(entry).c_str(), def, file.c_str());
}

std::string CAppProfile::GetProfileString(std::string_view section, std::string_view entry, std::string_view def) {
    return GetPrivateProfileStdString(section, entry, def, ProfileFile(), kValueLimit);
}

// Decodes two digits per byte in either case: "0AfF" gives the bytes 0x0A and 0xFF. A missing
// entry reads as empty text and returns FALSE, and so does a stored value of no bytes.
BOOL CAppProfile::GetProfileBinary(std::string_view section, std::string_view entry, std::vector<BYTE>& data) {
    std::string hex = GetPrivateProfileStdString(section, entry, "", ProfileFile(), kValueLimit);
    data.clear();
    if (hex.empty() || hex.size() % 2 != 0) return FALSE;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        int hi = nibble(hex[i]), lo = nibble(hex[i + 1]);
        if (hi < 0 || lo < 0) {
            // Bytes decoded before the bad digit are thrown away, so FALSE comes with empty data.
            data.clear();
            return FALSE;
        }
        data.push_back(static_cast<BYTE>(hi << 4 | lo));
    }
    return TRUE;
}

BOOL CAppProfile::WriteProfileInt(std::string_view section, std::string_view entry, int value) {
    return WritePrivateProfileStdString(section, entry, std::to_string(value), ProfileFile());
}

BOOL CAppProfile::WriteProfileString(std::string_view section, std::string_view entry, std::string_view value) {
    return WritePrivateProfileStdString(section, entry, value, ProfileFile());
}

// Writes the high half of a byte first, as GetProfileBinary reads it: 0x3C becomes "3C". With size
// 0 the pointer is not read.
BOOL CAppProfile::WriteProfileBinary(std::string_view section, std::string_view entry, const void* data,
                                     std::size_t size) {
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    const BYTE* p = static_cast<const BYTE*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        hex += digits[p[i] >> 4];
        hex += digits[p[i] & 15];
    }
    return WritePrivateProfileStdString(section, entry, hex, ProfileFile());
}
