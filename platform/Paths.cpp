#include "Paths.h"

#include "GbkText.h"
#include "ProfileFile.h"

#include <QStandardPaths>
#include <QString>

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <map>
#include <mutex>
#include <system_error>

namespace fs = std::filesystem;

namespace paths {
namespace {

std::mutex g_driveLock;
std::map<char, std::string> g_driveOverrides;

std::string EnvFolder(const char* var, const char* homeRelative) {
    const char* v = std::getenv(var);
    if (v && *v == '/') return v;
    const char* home = std::getenv("HOME");
    if (home && *home) return std::string(home) + homeRelative;
    return "/tmp/OrvekSuite-" + std::to_string(getuid());
}

bool SameNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool Exists(const fs::path& p) {
    std::error_code ec;
    return fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
}

}  // namespace

std::string ProgramFolder() {
    static const std::string folder = [] {
        std::error_code ec;
        fs::path exe = fs::read_symlink("/proc/self/exe", ec);
        return ec ? std::string() : FromFsPath(exe.parent_path());
    }();
    return folder;
}

std::string ProgramFileName() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : FromFsPath(exe.filename());
}

std::string MapWindowsPath(std::string_view path) {
    std::string p = gbk::Replace(path, '\\', '/');
    if (p.size() >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0])) &&
        (p.size() == 2 || p[2] == '/')) {
        std::string rest = p.substr(2);
        p = DriveFolder(p[0]) + (rest.empty() ? "/" : rest);
    }
    std::string collapsed;
    collapsed.reserve(p.size());
    for (std::size_t i = 0; i < p.size(); i += gbk::CharLength(p, i)) {
        std::size_t n = gbk::CharLength(p, i);
        // '/' (0x2F) is below every trail byte, so a '/' byte is always a separator.
        if (n == 1 && p[i] == '/' && !collapsed.empty() && collapsed.back() == '/') continue;
        collapsed.append(p, i, n);
    }
    std::size_t slash = gbk::ReverseFind(collapsed, '/');
    std::string_view name = std::string_view(collapsed).substr(slash == std::string::npos ? 0 : slash + 1);
    if (name.size() > 4 && gbk::EqualsNoCase(name.substr(name.size() - 4), ".exe"))
        collapsed.resize(collapsed.size() - 4);
    return collapsed;
}

fs::path ToFsPath(std::string_view gbkPath) {
    fs::path mapped(gbk::ToUtf8(MapWindowsPath(gbkPath)));
    if (mapped.empty() || Exists(mapped)) return mapped;

    // Walk the components; where one is missing, look for it in another case.
    fs::path cur = mapped.root_path();
    for (const fs::path& part : mapped.relative_path()) {
        fs::path candidate = cur / part;
        std::string name = part.string();
        if (!Exists(candidate) && name != "." && name != "..") {
            std::error_code ec;
            fs::path dir = cur.empty() ? fs::path(".") : cur;
            for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
                if (SameNoCase(it->path().filename().string(), name)) {
                    candidate = cur / it->path().filename();
                    break;
                }
            }
        }
        cur = candidate;
    }
    return cur;
}

std::string FromFsPath(const fs::path& path) { return gbk::FromUtf8(path.string()); }

std::string Join(std::string_view folder, std::string_view name) {
    std::string out(folder);
    while (!name.empty() && (name.front() == '/' || name.front() == '\\')) name.remove_prefix(1);
    // '/' is never a trail byte; a backslash may be, so ask the scanner.
    bool endsWithSeparator = !out.empty() && (out.back() == '/' || gbk::ReverseFind(out, '\\') == out.size() - 1);
    if (!out.empty() && !endsWithSeparator) out += '/';
    out += name;
    return out;
}

std::string ConfigFolder() { return gbk::FromUtf8(EnvFolder("XDG_CONFIG_HOME", "/.config") + "/OrvekSuite"); }
std::string DataFolder() { return gbk::FromUtf8(EnvFolder("XDG_DATA_HOME", "/.local/share") + "/OrvekSuite"); }

std::string DriveFolder(char letter) {
    letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    {
        std::lock_guard<std::mutex> lock(g_driveLock);
        auto it = g_driveOverrides.find(letter);
        if (it != g_driveOverrides.end()) return it->second;
    }
    char key[2] = {letter, 0};
    std::string configured = GetPrivateProfileStdString("Drives", key, "", Join(ConfigFolder(), "drives.ini"));
    if (!configured.empty()) return configured;
    return Join(DataFolder(), std::string("drive_") + char(std::tolower(static_cast<unsigned char>(letter))));
}

void SetDriveFolder(char letter, std::string_view folder) {
    std::lock_guard<std::mutex> lock(g_driveLock);
    g_driveOverrides[static_cast<char>(std::toupper(static_cast<unsigned char>(letter)))] = std::string(folder);
}

bool DriveExists(char letter) {
    std::string folder = DriveFolder(letter);
    return FolderExists(folder) || CreateFolders(folder);
}

std::string DocumentsFolder() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!folder.isEmpty()) return gbk::FromUtf8(folder.toStdString());
    return gbk::FromUtf8(EnvFolder("HOME", "") + "/Documents");
}

std::string UserFolderFor(std::string_view gbkPath) {
    const bool drive = gbkPath.size() >= 2 && gbkPath[1] == ':' && std::isalpha(static_cast<unsigned char>(gbkPath[0])) &&
                       (gbkPath.size() == 2 || gbkPath[2] == '\\' || gbkPath[2] == '/');
    if (!drive) return std::string(gbkPath);
    // The original's default folders are drive roots of a Windows machine, which
    // this one has not; the drive folders of the data folder are nothing a user
    // would look for a saved report in.
    std::string folder = DocumentsFolder();
    std::string rest = gbk::Replace(gbkPath.substr(2), '\\', '/');
    while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
    while (!rest.empty() && rest.back() == '/') rest.pop_back();
    if (!rest.empty()) folder = Join(folder, rest);
    if (!FolderExists(folder)) CreateFolders(folder);
    return folder;
}

bool FileExists(std::string_view gbkPath) {
    std::error_code ec;
    return fs::is_regular_file(ToFsPath(gbkPath), ec);
}

bool FolderExists(std::string_view gbkPath) {
    std::error_code ec;
    return fs::is_directory(ToFsPath(gbkPath), ec);
}

bool CreateFolders(std::string_view gbkPath) {
    std::error_code ec;
    fs::path p = ToFsPath(gbkPath);
    fs::create_directories(p, ec);
    return fs::is_directory(p, ec);
}

}  // namespace paths
