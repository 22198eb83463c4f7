#pragma once
// Corvath's command line: host, port, request path, download base URL, user and
// password. With five words the password is empty; with fewer there is nothing to do.
//
// A password on the command line can be read by every local user from the process
// list. The launcher may instead pass "@" followed by the absolute path of a file
// that only its owner can read: the password is its first line, and the file is
// removed once read. A sixth word of any other form is the password itself.
#include "WinTypes.h"

#include <string>
#include <vector>

class CBackupCommandLine {
public:
    // words: the command line's words without the program name. FALSE for fewer
    // than five words, or a password file that cannot be used.
    BOOL Parse(const std::vector<std::string>& words);

    std::string m_strHost;
    int m_nPort = 0;
    std::string m_strPath;
    std::string m_strBaseUrl;
    std::string m_strUser;
    std::string m_strPassword;

    // The password of an owner-only file, which is then removed; FALSE when the file
    // is missing, is a link, or others may read it.
    static BOOL ReadPasswordFile(const std::string& path, std::string& password);
};
