/*
 * Reads a secret from an owner-only file or from standard input and hands back its first line.
 * Both readers leave the caller's string untouched when they return false; an empty first line
 * still counts as success.
 */
#include "SecretInput.h"

#include "Log.h"
#include "Paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iostream>

namespace secret {

namespace {

void TrimLineEnd(std::string& line) {
    std::size_t end = line.find_first_of("\r\n");
    if (end != std::string::npos) line.erase(end);
}

}  // namespace

bool ReadOwnerOnlyFile(std::string_view gbkPath, std::string& secret) {
    const std::string path = paths::ToFsPath(gbkPath).string();
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        CLog::LogFormat(0, "secret::ReadOwnerOnlyFile cannot open %s", std::string(gbkPath).c_str());
        return false;
    }
    struct stat st {};
    // fstat looks at the descriptor already open, so the file checked is the file read even if the
    // path is replaced meanwhile. Mode 0640 fails, because 077 covers all group and other bits.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0) {
        ::close(fd);
        CLog::LogFormat(0, "secret::ReadOwnerOnlyFile %s must be a file only its owner can read",
                        std::string(gbkPath).c_str());
        return false;
    }
    std::string content;
    char buffer[512];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        content.append(buffer, static_cast<std::size_t>(n));
        // Tested after the append, so at most 4096 + 512 bytes are gathered.
        if (content.size() > 4096) break;  // a password, not a document
    }
    ::close(fd);
    TrimLineEnd(content);
    secret = content;
    return true;
}

bool ReadStandardInputLine(std::string& secret) {
    std::string line;
    if (!std::getline(std::cin, line)) return false;
    TrimLineEnd(line);
    secret = line;
    return true;
}

}  // namespace secret
