#pragma once
// Pandrel's command line: host, port and request path of the area and rule service,
// the user name, and where the password is. Any local user can read a command line,
// so the fifth word never holds the password itself: "@" followed by the absolute
// path of a file only its owner can read (its first line; the file is removed once
// read), or "-" for a line on standard input. More words are ignored.
#include "WinTypes.h"

#include <string>
#include <vector>

class CPandrelCommandLine {
public:
    enum Result { kOk, kTooFewWords, kNoPassword };
    // words: without the program name.
    Result Parse(const std::vector<std::string>& words);

    std::string m_strHost;
    int m_nPort = 0;
    std::string m_strPath;
    std::string m_strUser;
    std::string m_strPassword;
};
