/*
 * Works through minizip on one current entry at a time: OpenZip stores the handle in m_unzFile,
 * and GotoFirstFile, GotoNextFile and LocateFile choose the entry that GetFileInfo, UnzipFile and
 * ReadFile then act on. UnzipTo walks the archive and calls UnzipFile for each entry until one
 * fails. GetFileInfo turns names into GBK with backslashes, and SafeRelativePath turns them back
 * into relative paths with slashes before UnzipFile builds a target from them. Without an open
 * archive these calls give FALSE or 0, except CloseZip, which has nothing to do and gives TRUE.
 */
#include "Unzipper.h"

#include "GbkText.h"
#include "Log.h"
#include "Paths.h"

#include <unzip.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kCopyChunk = 2048;

// Strict UTF-8 check: GBK names are almost never valid UTF-8, while the zip tools of
// this platform store UTF-8 names without setting the UTF-8 flag.
bool IsUtf8(std::string_view s) {
    // Plain ASCII ends with false: its bytes read the same in both encodings, so no conversion is
    // needed.
    bool nonAscii = false;
    for (std::size_t i = 0; i < s.size();) {
        unsigned char b = s[i];
        // The lead byte gives the length of the sequence, 0 for a byte that cannot start one. The
        // UTF-8 bytes E4 B8 AD give 3 and pass; the GBK pair D6 D0 gives 2, but D0 is no
        // continuation byte, so the text is not UTF-8.
        int n = b < 0x80 ? 1 : (b >= 0xC2 && b <= 0xDF) ? 2 : (b >= 0xE0 && b <= 0xEF) ? 3 : (b >= 0xF0 && b <= 0xF4) ? 4 : 0;
        // Also rejects a sequence cut off by the end of the text, which keeps s[i + k] below
        // within bounds.
        if (n == 0 || i + n > s.size()) return false;
        for (int k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        nonAscii |= n > 1;
        i += n;
    }
    return nonAscii;
}

unzFile Handle(void* p) { return static_cast<unzFile>(p); }

// No component below the target may be a symbolic link: writing through one would
// put the file wherever the link points.
bool PassesThroughLink(const std::string& folder, const std::string& relative) {
    std::vector<std::string> parts = gbk::Split(relative, '/');
    std::string path = folder;
    std::error_code ec;
    // For "a/b/c" this tests folder/a, folder/a/b and folder/a/b/c, but not the folder itself. A
    // component that does not exist yet is no link and passes.
    for (std::size_t i = 0; i < parts.size(); ++i) {
        path = paths::Join(path, parts[i]);
        if (fs::is_symlink(paths::ToFsPath(path), ec)) return true;
    }
    return false;
}

}  // namespace

CUnzipper::CUnzipper(const char* archivePath) {
    if (archivePath) OpenZip(archivePath);
}

CUnzipper::~CUnzipper() { CloseZip(); }

BOOL CUnzipper::OpenZip(const char* archivePath) {
    // Closing comes before the checks, so a failed open leaves no earlier archive current.
    CloseZip();
    if (!archivePath || !*archivePath) return FALSE;
    std::error_code ec;
    fs::path absolute = fs::absolute(paths::ToFsPath(archivePath), ec);
    if (ec) return FALSE;
    m_unzFile = unzOpen64(absolute.c_str());
    return m_unzFile != nullptr;
}

BOOL CUnzipper::CloseZip() {
    if (!m_unzFile) return TRUE;
    // With no entry open this only returns an error, which is ignored.
    unzCloseCurrentFile(Handle(m_unzFile));
    int result = unzClose(Handle(m_unzFile));
    // Cleared even when closing failed, so a second CloseZip or the destructor cannot close the
    // handle twice.
    m_unzFile = nullptr;
    return result == UNZ_OK;
}

int CUnzipper::GetFileCount() {
    if (!m_unzFile) return 0;
    unz_global_info64 info;
    if (unzGetGlobalInfo64(Handle(m_unzFile), &info) != UNZ_OK) return 0;
    return static_cast<int>(info.number_entry);
}

BOOL CUnzipper::GotoFirstFile() { return m_unzFile && unzGoToFirstFile(Handle(m_unzFile)) == UNZ_OK; }
BOOL CUnzipper::GotoNextFile() { return m_unzFile && unzGoToNextFile(Handle(m_unzFile)) == UNZ_OK; }

BOOL CUnzipper::GetFileInfo(ZipEntryInfo& info) {
    info = ZipEntryInfo();
    if (!m_unzFile) return FALSE;
    unz_file_info64 raw;
    char name[MAX_PATH + 1] = {};
    char comment[256] = {};
    if (unzGetCurrentFileInfo64(Handle(m_unzFile), &raw, name, sizeof name, nullptr, 0, comment, sizeof comment) != UNZ_OK)
        return FALSE;
    info.version = DWORD(raw.version);
    info.versionNeeded = DWORD(raw.version_needed);
    info.flags = DWORD(raw.flag);
    info.method = DWORD(raw.compression_method);
    info.dosDate = DWORD(raw.dosDate);
    info.crc = DWORD(raw.crc);
    info.compressedSize = DWORD(raw.compressed_size);
    info.uncompressedSize = DWORD(raw.uncompressed_size);
    info.internalAttributes = DWORD(raw.internal_fa);
    info.externalAttributes = DWORD(raw.external_fa);
    std::string entryName = name;
    // Bit 11 marks UTF-8 names; the original system's archives carry GBK names.
    if ((raw.flag & 0x800) || IsUtf8(entryName)) entryName = gbk::FromUtf8(entryName);
    std::string entryComment = comment;
    if ((raw.flag & 0x800) || IsUtf8(entryComment)) entryComment = gbk::FromUtf8(entryComment);
    info.name = gbk::Replace(entryName, '/', '\\');
    info.comment = entryComment;
    // Either sign is enough: the directory attribute or a trailing '/'. The test needs entryName,
    // because info.name no longer has any '/'.
    info.folder = (raw.external_fa & 0x10) != 0 || (!entryName.empty() && entryName.back() == '/');
    return TRUE;
}

// Both separators count, as GetFileInfo delivers '\'. "a\.\b\\c.txt" becomes "a/b/c.txt". A name
// that holds only "." or separators also ends up empty, which UnzipFile and ReadFile treat as
// refused.
std::string CUnzipper::SafeRelativePath(std::string_view entryName) {
    std::string name = gbk::Replace(entryName, '\\', '/');
    if (name.empty() || name[0] == '/') return {};
    if (name.size() >= 2 && name[1] == ':') return {};  // a drive letter
    std::string relative;
    for (const std::string& part : gbk::Split(name, '/')) {
        // Refused wherever it stands, not resolved: "a/../b" gives empty although it would stay
        // inside the target.
        if (part == "..") return {};
        if (part.empty() || part == ".") continue;
        if (!relative.empty()) relative += '/';
        relative += part;
    }
    return relative;
}

BOOL CUnzipper::CreateFolder(std::string_view path) {
    if (path.empty()) return FALSE;
    std::error_code ec;
    fs::path p = paths::ToFsPath(path);
    if (fs::exists(p, ec)) return fs::is_directory(p, ec);
    fs::create_directories(p, ec);
    // The folder's existence decides, not the error code, so one that something else created in
    // the meantime counts as success.
    return fs::is_directory(p, ec);
}

BOOL CUnzipper::CreateParentFolders(std::string_view filePath) {
    std::string mapped = gbk::Replace(filePath, '\\', '/');
    std::size_t cut = gbk::ReverseFind(mapped, '/');
    // Nothing is left to create without a separator; "a/b/c.txt" creates "a/b".
    if (cut == std::string::npos) return FALSE;
    return CreateFolder(mapped.substr(0, cut));
}

// Unpacks the DOS bit fields: 0x58CF63C5 gives year 44 + 80 = 124 (2024), month 6 - 1 = 5 (June),
// day 15, 12:30 and 5 * 2 = 10 seconds. A zero date is not rejected here: mktime normalises month
// -1 and day 0 to 30 November 1979.
BOOL CUnzipper::SetFileModTime(std::string_view path, DWORD dosDateTime) {
    std::tm tm {};
    tm.tm_year = int((dosDateTime >> 25) & 0x7F) + 80;
    tm.tm_mon = int((dosDateTime >> 21) & 0x0F) - 1;
    tm.tm_mday = int((dosDateTime >> 16) & 0x1F);
    tm.tm_hour = int((dosDateTime >> 11) & 0x1F);
    tm.tm_min = int((dosDateTime >> 5) & 0x3F);
    tm.tm_sec = int(dosDateTime & 0x1F) * 2;
    // Lets mktime decide whether daylight saving time applied on that date.
    tm.tm_isdst = -1;
    std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1)) return FALSE;
    std::error_code ec;
    fs::path p = paths::ToFsPath(path);
    if (!fs::is_regular_file(p, ec)) return FALSE;
    fs::last_write_time(p, std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(t)), ec);
    return !ec;
}

BOOL CUnzipper::UnzipFile(const char* folder) {
    if (!m_unzFile || !folder || !CreateFolder(folder)) return FALSE;
    ZipEntryInfo info;
    if (!GetFileInfo(info)) return FALSE;
    std::string relative = SafeRelativePath(info.name);
    unsigned mode = info.externalAttributes >> 16;  // Unix mode, for archives made on Unix
    // The masked bits are the Unix file type, and 0120000 is a symbolic link: attributes
    // 0xA1FF0000 give mode 0120777, which is refused.
    if (relative.empty() || (mode & 0170000) == 0120000) {
        CLog::LogFormat(0, "CUnzipper::UnzipFile refused entry %s", info.name.c_str());
        return FALSE;
    }
    std::string target = paths::Join(folder, relative);
    // Must come before any folder is created, since CreateParentFolders would follow a link. It
    // runs for each entry, so links already in the target are found too.
    if (PassesThroughLink(folder, relative)) {
        CLog::LogFormat(0, "CUnzipper::UnzipFile entry %s passes through a symbolic link", info.name.c_str());
        return FALSE;
    }
    if (info.folder) return CreateFolder(target);
    if (!CreateParentFolders(target)) return FALSE;

    fs::path finalPath = paths::ToFsPath(target);
    // The part file lies beside the final one, so the rename stays within one folder and replaces
    // an existing file in a single step.
    fs::path partPath = finalPath;
    partPath += ".unzip-part";
    std::FILE* out = std::fopen(partPath.c_str(), "wb");
    if (!out) return FALSE;
    if (unzOpenCurrentFile(Handle(m_unzFile)) != UNZ_OK) {
        std::fclose(out);
        std::error_code ec;
        fs::remove(partPath, ec);
        return FALSE;
    }
    bool ok = true;
    char buffer[kCopyChunk];
    for (;;) {
        int n = unzReadCurrentFile(Handle(m_unzFile), buffer, sizeof buffer);
        if (n == 0) break;
        // A negative count is a read error; a short write, as on a full disk, fails the entry too.
        if (n < 0 || std::fwrite(buffer, 1, std::size_t(n), out) != std::size_t(n)) {
            ok = false;
            break;
        }
    }
    // A damaged entry shows only here, as a CRC mismatch.
    if (unzCloseCurrentFile(Handle(m_unzFile)) != UNZ_OK) ok = false;
    // Closing flushes buffered data, so a write error may show only here. It must precede the
    // rename.
    if (std::fclose(out) != 0) ok = false;
    std::error_code ec;
    if (ok) fs::rename(partPath, finalPath, ec);
    // On failure the part file goes, and a file that already had the final name keeps its old
    // content.
    if (!ok || ec) {
        fs::remove(partPath, ec);
        return FALSE;
    }
    // The result is ignored: a file whose date cannot be set still counts as extracted.
    SetFileModTime(target, info.dosDate);
    return TRUE;
}

// Whenever this gives FALSE, data is empty, so a caller never sees part of an entry.
BOOL CUnzipper::ReadFile(std::string& data, std::size_t limit) {
    data.clear();
    ZipEntryInfo info;
    if (!m_unzFile || !GetFileInfo(info)) return FALSE;
    unsigned mode = info.externalAttributes >> 16;
    if (info.folder || (mode & 0170000) == 0120000 || SafeRelativePath(info.name).empty()) {
        CLog::LogFormat(0, "CUnzipper::ReadFile refused entry %s", info.name.c_str());
        return FALSE;
    }
    // Tested before the reserve below, so a large declared size cannot claim more memory than the
    // limit.
    if (info.uncompressedSize > limit) {
        CLog::LogFormat(0, "CUnzipper::ReadFile entry %s larger than %zu bytes", info.name.c_str(), limit);
        return FALSE;
    }
    if (unzOpenCurrentFile(Handle(m_unzFile)) != UNZ_OK) return FALSE;
    data.reserve(info.uncompressedSize);
    bool ok = true;
    char buffer[kCopyChunk];
    for (;;) {
        int n = unzReadCurrentFile(Handle(m_unzFile), buffer, sizeof buffer);
        if (n == 0) break;
        // The size in the directory is the archive's word; the data is checked too.
        if (n < 0 || data.size() + std::size_t(n) > limit) {
            ok = false;
            break;
        }
        data.append(buffer, std::size_t(n));
    }
    if (unzCloseCurrentFile(Handle(m_unzFile)) != UNZ_OK) ok = false;
    if (!ok) data.clear();
    return ok ? TRUE : FALSE;
}

// Scans from the first entry and leaves the match current for UnzipFile or ReadFile. Among equal
// names the first wins; the comparison is case-sensitive. After a miss the previous position is
// lost.
BOOL CUnzipper::LocateFile(const std::string& name) {
    if (!m_unzFile || !GotoFirstFile()) return FALSE;
    do {
        ZipEntryInfo info;
        if (GetFileInfo(info) && info.name == name) return TRUE;
    } while (GotoNextFile());
    return FALSE;
}

BOOL CUnzipper::UnzipTo(const char* folder) {
    if (!m_unzFile || !folder || !CreateFolder(folder)) return FALSE;
    if (GetFileCount() == 0 || !GotoFirstFile()) return FALSE;
    do {
        // Entries written before the failure stay on disk. UnzipFile does not move the current
        // entry, which GotoNextFile relies on.
        if (!UnzipFile(folder)) return FALSE;
    } while (GotoNextFile());
    return TRUE;
}
