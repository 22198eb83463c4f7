#pragma once
// Starting the suite's other programs with the logged-in user's account.
//
// Each program gets a vector of words and is started without a shell, so no
// character of a setting, a user name or a password can add or split words. The
// password never goes on a command line, where every local user can read it in the
// process list: the program gets "@" and the path of a file that only this user
// can read, holding the password on its first line; the program removes the file
// once read, and the launcher removes what is left after a minute.
#include "WinTypes.h"

#include <chrono>
#include <string>
#include <vector>

class CProgramLauncher {
public:
    ~CProgramLauncher();

    // The [Pandrel] setting's words (host, port, path; blanks at the end cut), the
    // user and the password reference. No words at all when the setting is empty.
    static std::vector<std::string> PandrelArgs(const std::string& setting, const std::string& user,
                                                const std::string& passwordRef);
    // The same with the download base address before the user.
    static std::vector<std::string> CorvathArgs(const std::string& setting, const std::string& downloadUrl,
                                                const std::string& user, const std::string& passwordRef);
    // "login.exe" and "user,passwordRef,config.dat,R1|R2|...|AppRun". FALSE (and no
    // words) when the user or a right name holds "," or "|", which would shift the
    // fields.
    static BOOL LoginExeArgs(const std::string& user, const std::string& passwordRef,
                             const std::vector<std::string>& rights, std::vector<std::string>& args);
    // "QuillonMain" when that file is in the folder, else "Quillon" (whether or not
    // it is there); program folder with its trailing separator.
    static std::string QuillonPath(const std::string& programFolder);

    // Writes the password into a new file of this user only and returns "@path";
    // empty when no such file could be made.
    std::string MakePasswordRef(const std::string& password);
    // Removes the password files older than maxAge (all of them for zero).
    void Sweep(std::chrono::seconds maxAge);

private:
    struct PendingFile {
        std::string path;
        std::chrono::steady_clock::time_point made;
    };
    std::vector<PendingFile> m_files;
};
