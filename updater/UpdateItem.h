#pragma once
// One file of the update list: what it is, where it goes and how it is handled.
#include "WinTypes.h"

#include <cstdint>
#include <map>
#include <string>

class CUpdateItem {
public:
    // Whether the file must be installed: it is missing, or the version recorded for
    // it differs from the list's. Stores the answer in m_bNeedsInstall.
    BOOL NeedsInstall(const std::map<std::string, std::string>& versions);
    // Whether two version texts name the same version: ASCII case is ignored on both
    // sides, and decimal versions compare by value ("6.1" and "6.10" are one version).
    static bool SameVersion(const std::string& recorded, const std::string& listed);
    // The path whose existence says the item is installed: for an archive the
    // unpacked program ("x.zip" to "x.exe", our "x") or the folder of its name.
    std::string InstalledPath() const;

    std::int64_t m_nLength = 0;
    std::string m_strFileName;
    std::string m_strFileVersion;
    std::string m_strProductVersion;
    BYTE m_bRegister = 0;
    std::string m_strInstallDir = "CURRENTDIR";
    BYTE m_bZipFile = 0;
    BYTE m_bForceOverwrite = 0;
    BYTE m_bExecute = 0;
    std::string m_strExecutePar;
    std::string m_strLocalPath;
    std::int32_t m_nFileDateLow = 0;
    std::int32_t m_nFileDateHigh = 0;
    // Full GBK path below the program folder; empty when the list's name or folder
    // would leave the program folder (the item is then refused).
    std::string m_strTargetPath;
    // The target's path relative to the program folder ('/' separators), empty as above.
    std::string m_strRelativePath;
    std::string m_strURL;
    std::string m_strUserName;
    std::string m_strPassword;
    // SHA-256 of the file as the list gives it (hexadecimal), empty when not given.
    std::string m_strSha256;
    BYTE m_bNeedsInstall = 0;
};
