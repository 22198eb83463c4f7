#include "Paths.h"

#include "GbkText.h"
#include "ProfileFile.h"

#include <QStandardPaths>
#include <QString>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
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

// A folder of the temporary folder for a user without a home ($TMPDIR or /tmp):
// OrvekSuite-<uid> there, made once a process.
std::string PrivateTempFolder() {
    static const std::string folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        const std::string parent = tmp && *tmp == '/' ? tmp : "/tmp";
        return PrivateFolder(Join(parent, "OrvekSuite-" + std::to_string(getuid())));
    }();
    return folder;
}

// The user's home: $HOME, else the home the user database gives when it is
// there (a user started with a cleared environment), else empty.
std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home && *home) return home;
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/') {
        std::error_code ec;
        if (fs::is_directory(found->pw_dir, ec)) return found->pw_dir;
    }
    return {};
}

std::string EnvFolder(const char* var, const char* homeRelative) {
    const char* v = std::getenv(var);
    if (v && *v == '/') return v;
    const std::string home = HomeFolder();
    if (!home.empty()) return home + homeRelative;
    return PrivateTempFolder();
}

std::mutex g_problemLock;
std::string g_programFolderProblem;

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

// The files of a program folder that programs write in place: copied into the
// user's copy, never linked.
bool IsSettingsFile(const fs::path& name) {
    const std::string ext = name.extension().string();
    for (const char* e : {".dat", ".ini", ".xml", ".txt"})
        if (SameNoCase(ext, e)) return true;
    return false;
}

// Brings the folder `to` up to `from`: each folder made, each settings file copied
// when missing, each other file linked; links whose file is gone removed. False
// when `to` cannot be made.
bool MirrorFolder(const fs::path& from, const fs::path& to, std::error_code* made = nullptr) {
    std::error_code ec;
    fs::create_directories(to, ec);
    if (made) *made = ec;
    if (!fs::is_directory(to, ec)) return false;
    for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path target = to / it->path().filename();
        std::error_code e2;
        const fs::file_status mine = fs::symlink_status(target, e2);
        if (it->is_directory(e2)) {
            if (mine.type() == fs::file_type::symlink) fs::remove(target, e2);
            MirrorFolder(it->path(), target);
        } else if (mine.type() == fs::file_type::not_found) {
            if (IsSettingsFile(target)) fs::copy_file(it->path(), target, e2);
            else fs::create_symlink(it->path(), target, e2);
        }
    }
    // What the install folder no longer holds: a link to nothing.
    for (fs::directory_iterator it(to, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code e2;
        if (it->is_symlink(e2) && !fs::exists(it->path(), e2)) fs::remove(it->path(), e2);
    }
    return true;
}

}  // namespace

std::string PrivateFolder(const std::string& path) {
    const uid_t me = getuid();
    ::mkdir(path.c_str(), 0700);
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == me &&
        ((st.st_mode & 077) == 0 || ::chmod(path.c_str(), 0700) == 0))
        return path;
    std::string unique = path + "-XXXXXX";
    if (::mkdtemp(unique.data())) return unique;
    // Nothing of this user's can be made there; what is put below it fails, and the
    // program says so.
    return path;
}

std::string InstallFolder() {
    static const std::string folder = [] {
        std::error_code ec;
        fs::path exe = fs::read_symlink("/proc/self/exe", ec);
        return ec ? std::string() : FromFsPath(exe.parent_path());
    }();
    return folder;
}

bool FolderWritable(std::string_view gbkFolder) {
    // access() answers yes to root for any folder; a file really made is the proof.
    // A file without a name costs no entry in the folder to add and take out again;
    // where none is made (a file system without them too), a named file is tried.
    const int unnamed = ::open(ToFsPath(gbkFolder).c_str(), O_WRONLY | O_TMPFILE | O_CLOEXEC, 0600);
    if (unnamed >= 0) {
        ::close(unnamed);
        return true;
    }
    const fs::path probe = ToFsPath(Join(gbkFolder, ".write-probe-" + std::to_string(getpid())));
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

std::string UserProgramFolder(std::string_view installFolder) {
    std::string key;
    static const char digits[] = "0123456789ABCDEF";
    for (unsigned char c : std::string_view(installFolder).substr(installFolder.starts_with('/') ? 1 : 0)) {
        if (c == '/') {
            key += '_';
        } else if (std::isalnum(c) || c == '-' || c == '.' || c >= 0x80) {
            key += static_cast<char>(c);
        } else {
            key += '%';
            key += digits[c >> 4];
            key += digits[c & 15];
        }
    }
    if (key.empty() || key.front() == '.') key.insert(0, "%2F");
    const std::string copy = Join(StateFolder(), key);
    std::error_code made;
    if (MirrorFolder(ToFsPath(installFolder), ToFsPath(copy), &made)) return copy;
    std::lock_guard<std::mutex> lock(g_problemLock);
    g_programFolderProblem = copy + " (" + gbk::FromUtf8(made ? made.message() : "not a folder") + ")";
    return {};
}

std::string ProgramFolder() {
    static const std::string folder = [] {
        const std::string install = InstallFolder();
        if (install.empty() || FolderWritable(install)) return install;
        const std::string copy = UserProgramFolder(install);
        return copy.empty() ? install : copy;
    }();
    return folder;
}

std::string ProgramFolderProblem() {
    const std::string folder = ProgramFolder();
    if (folder != InstallFolder() || folder.empty() || FolderWritable(folder)) return {};
    std::lock_guard<std::mutex> lock(g_problemLock);
    return g_programFolderProblem.empty() ? Join(StateFolder(), "") : g_programFolderProblem;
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
std::string StateFolder() { return gbk::FromUtf8(EnvFolder("XDG_STATE_HOME", "/.local/state") + "/OrvekSuite"); }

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
