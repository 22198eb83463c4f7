#include "Process.h"

#include "GbkText.h"
#include "Log.h"
#include "Paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QObject>
#include <QSocketNotifier>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace process {
namespace {

// The programs Quillon may end before it replaces their files.
constexpr std::string_view kSuitePrograms[] = {"Orvek", "Pandrel", "Quillon", "QuillonMain", "Corvath"};

std::string StripExe(std::string_view name) {
    std::string n(name);
    if (n.size() > 4 && gbk::EqualsNoCase(std::string_view(n).substr(n.size() - 4), ".exe")) n.resize(n.size() - 4);
    return n;
}

// Reads a small file of /proc whole; empty when it cannot be read.
std::string ReadProcFile(const std::string& path) {
    char buffer[512];
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    return got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : std::string();
}

// 'R', 'S', 'Z'...; 0 when the process is gone. With `name`, also the name the
// kernel keeps for it (what stands in the parentheses).
char ProcessState(int pid, std::string* name = nullptr) {
    const std::string stat = ReadProcFile("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t open = stat.find('(');
    const std::size_t close = stat.rfind(')');  // the name in parentheses may hold anything
    if (open == std::string::npos || close == std::string::npos || close < open || close + 2 >= stat.size()) return 0;
    if (name) *name = stat.substr(open + 1, close - open - 1);
    return stat[close + 2];
}

bool Alive(char state) { return state != 0 && state != 'Z' && state != 'X'; }
bool Alive(int pid) { return Alive(ProcessState(pid)); }

// The program's file name and the folder of its executable (empty when unknown);
// false for a process that is gone or a zombie. A process whose executable can be
// read is alive: a zombie has no memory left, and with it no executable.
bool ProgramOf(int pid, std::string& name, std::string& folder) {
    const std::string proc = "/proc/" + std::to_string(pid);
    char target[4096];
    const ssize_t length = ::readlink((proc + "/exe").c_str(), target, sizeof target);
    name.clear();
    folder.clear();
    if (length > 0 && static_cast<std::size_t>(length) < sizeof target) {
        const fs::path exe(std::string(target, static_cast<std::size_t>(length)));
        name = exe.filename().string();
        folder = exe.parent_path().string();
        const std::string deleted = " (deleted)";  // the file was replaced while it ran
        if (name.size() > deleted.size() && name.compare(name.size() - deleted.size(), deleted.size(), deleted) == 0)
            name.resize(name.size() - deleted.size());
    } else if (!Alive(ProcessState(pid, &name))) {
        return false;
    }
    name = gbk::FromUtf8(name);
    folder = gbk::FromUtf8(folder);
    return true;
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view line) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= line.size()) break;
        std::string word;
        bool quoted = false;
        while (i < line.size()) {
            char c = line[i];
            if ((c == ' ' || c == '\t') && !quoted) break;
            if (c == '\\') {
                std::size_t n = 0;
                while (i < line.size() && line[i] == '\\') ++n, ++i;
                if (i < line.size() && line[i] == '"') {
                    word.append(n / 2, '\\');
                    if (n % 2) word += '"', ++i;  // an escaped quote
                } else {
                    word.append(n, '\\');
                }
                continue;
            }
            if (c == '"') {
                if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
                    word += '"';  // "" inside quotes stands for one quote
                    i += 2;
                    continue;
                }
                quoted = !quoted;
                ++i;
                continue;
            }
            // A double-byte character is copied whole: its trail byte may equal '\\'.
            std::size_t n = gbk::CharLength(line, i);
            word.append(line.substr(i, n));
            i += n;
        }
        words.push_back(std::move(word));
    }
    return words;
}

BOOL StartProgram(std::string_view program, const std::vector<std::string>& args, std::string_view workingFolder) {
    std::string mapped = paths::MapWindowsPath(program);
    if (mapped.empty()) return FALSE;
    bool hasFolder = mapped.find('/') != std::string::npos;
    std::string exe = hasFolder ? paths::ToFsPath(mapped).string() : gbk::ToUtf8(mapped);
    if (hasFolder && ::access(exe.c_str(), X_OK) != 0) {
        CLog::LogFormat(0, "process::StartProgram %s cannot be run", mapped.c_str());
        return FALSE;
    }
    std::string dir = workingFolder.empty() ? std::string() : paths::ToFsPath(workingFolder).string();

    // Everything the child needs is prepared before fork: between fork and exec only
    // async-signal-safe calls are allowed.
    std::vector<std::string> utf8Args{exe};
    for (const std::string& a : args) utf8Args.push_back(gbk::ToUtf8(a));
    std::vector<char*> argv;
    for (std::string& a : utf8Args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int report[2];  // the grandchild writes errno here when exec fails
    if (::pipe2(report, O_CLOEXEC) != 0) return FALSE;
    pid_t child = ::fork();
    if (child < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return FALSE;
    }
    if (child == 0) {
        // Fork twice, so the program is adopted by init and never becomes our zombie.
        ::setsid();
        pid_t grandchild = ::fork();
        if (grandchild != 0) ::_exit(grandchild < 0 ? 1 : 0);
        int devnull = ::open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            ::dup2(devnull, 0);
            ::dup2(devnull, 1);
            ::dup2(devnull, 2);
        }
        int keep = report[1];
        if (keep > 3) ::close_range(3, keep - 1, 0);
        ::close_range(keep + 1, ~0U, 0);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        if (!dir.empty() && ::chdir(dir.c_str()) != 0) {
            int err = errno;
            (void)!::write(keep, &err, sizeof err);
            ::_exit(127);
        }
        if (hasFolder)
            ::execv(exe.c_str(), argv.data());
        else
            ::execvp(exe.c_str(), argv.data());
        int err = errno;
        (void)!::write(keep, &err, sizeof err);
        ::_exit(127);
    }
    ::close(report[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int err = 0;
    ssize_t got;
    while ((got = ::read(report[0], &err, sizeof err)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || got > 0) {
        CLog::LogFormat(0, "process::StartProgram %s failed: %s", mapped.c_str(),
                        got > 0 ? std::strerror(err) : "fork failed");
        return FALSE;
    }
    return TRUE;
}

BOOL OpenWithDesktop(std::string_view target) {
    if (target.empty()) return FALSE;
    std::string t(target);
    // A local path is mapped and converted; a URL goes as it stands (as UTF-8).
    bool isUrl = gbk::Find(t, "://") != std::string::npos || gbk::EqualsNoCase(t.substr(0, 7), "mailto:");
    if (isUrl) return StartProgram("xdg-open", {t});
    fs::path path = paths::ToFsPath(t);
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        CLog::LogFormat(0, "process::OpenWithDesktop %s does not exist", t.c_str());
        return FALSE;
    }
    return StartProgram("xdg-open", {paths::FromFsPath(path)});
}

BOOL ShellOpen(std::string_view file, std::string_view parameters, std::string_view workingFolder) {
    fs::path path = paths::ToFsPath(file);
    std::error_code ec;
    if (fs::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0)
        return StartProgram(file, SplitCommandLine(parameters), workingFolder);
    return OpenWithDesktop(file);
}

std::vector<ProcessEntry> ListProcesses() {
    std::vector<ProcessEntry> list;
    DIR* dir = ::opendir("/proc");
    if (!dir) return list;
    uid_t me = ::getuid();
    while (dirent* e = ::readdir(dir)) {
        char* end = nullptr;
        long pid = std::strtol(e->d_name, &end, 10);
        if (pid <= 0 || *end != 0) continue;
        struct stat st {};
        if (::stat(("/proc/" + std::string(e->d_name)).c_str(), &st) != 0 || st.st_uid != me) continue;
        ProcessEntry entry;
        entry.pid = static_cast<int>(pid);
        if (ProgramOf(entry.pid, entry.name, entry.folder)) list.push_back(std::move(entry));
    }
    ::closedir(dir);
    std::sort(list.begin(), list.end(), [](const ProcessEntry& a, const ProcessEntry& b) { return a.pid < b.pid; });
    return list;
}

bool WorksInFolder(std::string_view executableFolder, std::string_view programFolder) {
    std::error_code ec1, ec2, ec3;
    const fs::path exe = fs::weakly_canonical(paths::ToFsPath(executableFolder), ec1);
    const fs::path folder = fs::weakly_canonical(paths::ToFsPath(programFolder), ec2);
    if (ec1 || ec2) return false;
    if (exe == folder) return true;
    // A program working in the user's copy of its folder runs from the install folder.
    const fs::path own = fs::weakly_canonical(paths::ToFsPath(paths::ProgramFolder()), ec3);
    return !ec3 && folder == own && exe == fs::weakly_canonical(paths::ToFsPath(paths::InstallFolder()), ec3) && !ec3;
}

bool IsSuiteProgram(std::string_view name) {
    std::string bare = StripExe(name);
    for (std::string_view p : kSuitePrograms)
        if (gbk::EqualsNoCase(bare, p)) return true;
    return false;
}

BOOL EndProcessByName(std::string_view name, std::string_view programFolder) {
    if (!IsSuiteProgram(name)) {
        CLog::LogFormat(1, "process::EndProcessByName %s is not a program of the suite",
                        std::string(name).c_str());
        return FALSE;
    }
    std::string bare = StripExe(name);
    int self = static_cast<int>(::getpid());
    for (const ProcessEntry& p : ListProcesses()) {
        if (p.pid == self || !gbk::EqualsNoCase(StripExe(p.name), bare)) continue;
        if (!programFolder.empty() && !WorksInFolder(p.folder, programFolder)) continue;
        if (::kill(p.pid, SIGTERM) != 0) return FALSE;
        // Give it half a second to go, as the original waits; then it is killed.
        for (int i = 0; i < 50 && Alive(p.pid); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (Alive(p.pid)) {
            ::kill(p.pid, SIGKILL);
            for (int i = 0; i < 100 && Alive(p.pid); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return Alive(p.pid) ? FALSE : TRUE;
    }
    return FALSE;
}

OwnUsage GetOwnUsage() {
    OwnUsage usage;
    timespec cpu {};
    if (::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu) == 0)
        usage.cpuMicroseconds = static_cast<long long>(cpu.tv_sec) * 1000000 + cpu.tv_nsec / 1000;
    // statm counts pages: the total, then the resident ones.
    std::ifstream statm("/proc/self/statm");
    long long pages = 0, resident = 0;
    if (statm >> pages >> resident) usage.residentBytes = resident * ::sysconf(_SC_PAGESIZE);
    return usage;
}

long long GetThreadCpuMicroseconds() {
    timespec cpu {};
    if (::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu) != 0) return 0;
    return static_cast<long long>(cpu.tv_sec) * 1000000 + cpu.tv_nsec / 1000;
}

}  // namespace process

CSingleInstanceLock::CSingleInstanceLock(std::string_view name, std::string_view programFolder) {
    // One lock per user and program folder: another install or checkout runs its own.
    // The folder goes in as a hash, which keeps the socket's path short.
    std::error_code ec;
    const fs::path folderPath =
        fs::weakly_canonical(paths::ToFsPath(programFolder.empty() ? paths::InstallFolder() : std::string(programFolder)), ec);
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (unsigned char c : folderPath.string()) hash = (hash ^ c) * 1099511628211ull;
    char hashText[17];
    std::snprintf(hashText, sizeof hashText, "%016llx", static_cast<unsigned long long>(hash));
    // The name may hold anything (braces, blanks, slashes): it is spelled out in hex
    // where it is not a plain file-name character.
    std::string file = "OrvekSuite-" + std::to_string(::getuid()) + "-" + hashText + "-";
    static const char digits[] = "0123456789ABCDEF";
    for (unsigned char c : name) {
        if (std::isalnum(c) || c == '-') {
            file += static_cast<char>(c);
        } else {
            file += '_';
            file += digits[c >> 4];
            file += digits[c & 15];
        }
    }
    // Without a runtime folder (a user started without a session) the lock lies in a
    // folder of /tmp that is this user's alone: in /tmp itself another user could
    // make the lock file first and hold it, and no Corvath or Quillon would start.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string folder = runtime && *runtime == '/' ? std::string(runtime)
                                                    : paths::PrivateFolder("/tmp/OrvekSuite-" + std::to_string(::getuid()));
    std::string path = folder + "/" + file + ".lock";
    m_strSignalPath = folder + "/" + file + ".signal";
    m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd < 0) return;
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        m_alreadyExists = errno == EWOULDBLOCK;
        ::close(m_fd);
        m_fd = -1;
    }
}

struct CSingleInstanceLock::Listener {
    int fd = -1;
    std::string path;
    std::unique_ptr<QSocketNotifier> notifier;
    std::function<void()> onSignal;
    ~Listener() {
        notifier.reset();
        if (fd >= 0) ::close(fd);
        ::unlink(path.c_str());
    }
};

namespace {

bool SocketAddress(const std::string& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path)) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

}  // namespace

CSingleInstanceLock::~CSingleInstanceLock() {
    m_pListener.reset();
    if (m_fd >= 0) ::close(m_fd);
}

BOOL CSingleInstanceLock::ListenForLaterStarts(std::function<void()> onSignal) {
    if (m_fd < 0) return FALSE;
    sockaddr_un address;
    if (!SocketAddress(m_strSignalPath, address)) {
        CLog::LogFormat(0, "CSingleInstanceLock::ListenForLaterStarts path too long: %s", m_strSignalPath.c_str());
        return FALSE;
    }
    auto listener = std::make_unique<Listener>();
    listener->path = m_strSignalPath;
    listener->onSignal = std::move(onSignal);
    // Only the lock's holder gets here, so a socket left by an ended holder is stale.
    ::unlink(m_strSignalPath.c_str());
    listener->fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listener->fd < 0 || ::bind(listener->fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener->fd, 4) != 0) {
        CLog::LogFormat(0, "CSingleInstanceLock::ListenForLaterStarts cannot listen: %s", std::strerror(errno));
        return FALSE;
    }
    ::chmod(m_strSignalPath.c_str(), 0600);
    Listener* raw = listener.get();
    raw->notifier = std::make_unique<QSocketNotifier>(static_cast<qintptr>(raw->fd), QSocketNotifier::Read);
    QObject::connect(raw->notifier.get(), &QSocketNotifier::activated, raw->notifier.get(), [raw] {
        bool signalled = false;
        for (int c; (c = ::accept4(raw->fd, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
            ::close(c);
            signalled = true;
        }
        if (signalled && raw->onSignal) raw->onSignal();
    });
    m_pListener = std::move(listener);
    return TRUE;
}

BOOL CSingleInstanceLock::SignalFirst() const {
    sockaddr_un address;
    if (!SocketAddress(m_strSignalPath, address)) return FALSE;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return FALSE;
    const bool told = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return told ? TRUE : FALSE;
}
