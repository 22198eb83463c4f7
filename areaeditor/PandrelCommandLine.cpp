/*
 * Splits the start words into the connection fields and fetches the password from the source the
 * fifth word names. The password field is filled only when kOk is returned; kNoPassword leaves it
 * empty.
 */
#include "PandrelCommandLine.h"

#include "Log.h"
#include "Paths.h"
#include "SecretInput.h"

#include <cstdlib>
#include <filesystem>

CPandrelCommandLine::Result CPandrelCommandLine::Parse(const std::vector<std::string>& words) {
    if (words.size() < 5) return kTooFewWords;
    m_strHost = words[0];
    // Text that is no number gives port 0; the range is not checked here.
    m_nPort = std::atoi(words[1].c_str());
    m_strPath = words[2];
    m_strUser = words[3];
    const std::string& secretWord = words[4];
    bool read = false;
    if (secretWord == "-") {
        read = secret::ReadStandardInputLine(m_strPassword);
    } else if (secretWord.size() > 1 && secretWord[0] == '@') {
        const std::string file = secretWord.substr(1);
        read = secret::ReadOwnerOnlyFile(file, m_strPassword);
        // A password read does not stay on the disk; a file refused is not ours to remove.
        std::error_code ec;
        if (read) std::filesystem::remove(paths::ToFsPath(file), ec);
    } else {
        CLog::LogString(0, "CPandrelCommandLine::Parse a password on the command line is refused");
    }
    if (!read) {
        m_strPassword.clear();
        return kNoPassword;
    }
    // A line ended with CR LF can keep its CR, which would otherwise count as part of the
    // password.
    if (!m_strPassword.empty() && m_strPassword.back() == '\r') m_strPassword.pop_back();
    return kOk;
}
