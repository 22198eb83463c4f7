/*
 * Turns the words after the program name into the server and account fields, purely by position. A
 * sixth word that begins with "@/" goes to ReadPasswordFile, which reads one line and deletes the
 * file. When that fails, Parse returns FALSE with the other fields already set.
 */
#include "BackupCommandLine.h"

#include "ElementScanner.h"
#include "Log.h"
#include "Paths.h"

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

BOOL CBackupCommandLine::ReadPasswordFile(const std::string& path, std::string& password) {
    std::error_code ec;
    const fs::path p = paths::ToFsPath(path);
    // symlink_status describes the link itself, so a link fails the regular-file test instead of
    // being followed.
    const fs::file_status status = fs::symlink_status(p, ec);
    if (ec || !fs::is_regular_file(status)) return FALSE;
    const fs::perms others = fs::perms::group_all | fs::perms::others_all;
    // One group or other bit is enough to refuse: mode 0600 passes, 0640 does not.
    if ((status.permissions() & others) != fs::perms::none) {
        CLog::LogString(0, "CBackupCommandLine::ReadPasswordFile the password file may be read by others");
        fs::remove(p, ec);
        return FALSE;
    }
    std::ifstream in(p, std::ios::binary);
    std::string line;
    std::getline(in, line);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    in.close();
    fs::remove(p, ec);
    password = line;
    return TRUE;
}

BOOL CBackupCommandLine::Parse(const std::vector<std::string>& words) {
    if (words.size() < 5) return FALSE;
    m_strHost = words[0];
    m_nPort = ReadInt(words[1]);
    if (m_nPort < 0) m_nPort = 0;
    m_strPath = words[2];
    m_strBaseUrl = words[3];
    m_strUser = words[4];
    m_strPassword.clear();
    if (words.size() >= 6) {
        const std::string& word = words[5];
        // "@/run/pw" names the file /run/pw, while "@pw" and "@/" are passwords themselves.
        if (word.size() > 2 && word[0] == '@' && word[1] == '/') {
            if (!ReadPasswordFile(word.substr(1), m_strPassword)) {
                CLog::LogString(0, "CBackupCommandLine::Parse unusable password file");
                return FALSE;
            }
        } else {
            m_strPassword = word;
        }
    }
    return TRUE;
}
