/*
 * Builds the argument words for the suite's other programs and looks after the files that carry
 * the password to them. The argument builders are static and only assemble strings;
 * MakePasswordRef writes a file, records it in m_files and returns the reference meant for their
 * passwordRef. Each new reference first sweeps out the expired files, and the destructor sweeps
 * the rest, so the launcher has to outlive the start of the programs that read them.
 */
#include "ProgramLauncher.h"

#include "Log.h"
#include "Paths.h"

#include <cstdio>
#include <filesystem>
#include <random>

namespace fs = std::filesystem;

namespace {

// Runs of blanks and tabs separate words and yield no empty ones: " host  80 " gives "host" and
// "80". There is no quoting, so a word cannot hold a blank.
std::vector<std::string> SettingWords(const std::string& setting) {
    std::vector<std::string> words;
    std::string word;
    for (char c : setting) {
        if (c == ' ' || c == '\t') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

bool HoldsSeparator(const std::string& text) { return text.find_first_of(",|") != std::string::npos; }

void Wipe(std::string& text) {
    // Overwritten first, since clear alone would leave the characters in the buffer.
    std::fill(text.begin(), text.end(), '\0');
    text.clear();
}

}  // namespace

CProgramLauncher::~CProgramLauncher() { Sweep(std::chrono::seconds(0)); }

std::vector<std::string> CProgramLauncher::PandrelArgs(const std::string& setting, const std::string& user,
                                                       const std::string& passwordRef) {
    std::vector<std::string> words = SettingWords(setting);
    if (words.empty()) return {};
    words.push_back(user);
    words.push_back(passwordRef);
    return words;
}

std::vector<std::string> CProgramLauncher::CorvathArgs(const std::string& setting, const std::string& downloadUrl,
                                                       const std::string& user, const std::string& passwordRef) {
    std::vector<std::string> words = SettingWords(setting);
    if (words.empty()) return {};
    words.push_back(downloadUrl);
    words.push_back(user);
    words.push_back(passwordRef);
    return words;
}

BOOL CProgramLauncher::LoginExeArgs(const std::string& user, const std::string& passwordRef,
                                    const std::vector<std::string>& rights, std::vector<std::string>& args) {
    // Cleared before the checks, so every FALSE return leaves no words.
    args.clear();
    if (HoldsSeparator(user) || HoldsSeparator(passwordRef)) return FALSE;
    // User "li", reference "@/tmp/p" and rights R1 and R2 give
    // "li,@/tmp/p,config.dat,R1|R2|AppRun"; without rights AppRun follows the last comma directly.
    std::string fields = user + "," + passwordRef + ",config.dat,";
    for (const std::string& right : rights) {
        if (HoldsSeparator(right)) return FALSE;
        fields += right + "|";
    }
    fields += "AppRun";
    args = {"login.exe", fields};
    return TRUE;
}

std::string CProgramLauncher::QuillonPath(const std::string& programFolder) {
    const std::string main = programFolder + "QuillonMain.exe";
    if (paths::FileExists(paths::MapWindowsPath(main))) return main;
    return programFolder + "Quillon.exe";
}

std::string CProgramLauncher::MakePasswordRef(const std::string& password) {
    Sweep(std::chrono::seconds(60));
    std::error_code ec;
    fs::path folder = fs::temp_directory_path(ec);
    if (ec) return {};
    std::random_device random;
    for (int attempt = 0; attempt < 8; ++attempt) {
        char name[64];
        std::snprintf(name, sizeof name, "orvek-pass-%08x%08x", random(), random());
        const fs::path path = folder / name;
        // "x": made here or not at all, never an existing file or link followed.
        FILE* f = std::fopen(path.c_str(), "wx");
        // A name already in use fails here and the next round draws another; after eight failures
        // the call gives up.
        if (!f) continue;
        // Narrowed while the file is still empty, and the password is written only if this worked.
        fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, ec);
        bool ok = !ec;
        if (ok) {
            std::string line = password + "\n";
            ok = std::fwrite(line.data(), 1, line.size(), f) == line.size();
            Wipe(line);
        }
        // fclose stands first so that the file is closed even after a failed write; its own
        // failure counts too, as buffered bytes may reach the disk only now.
        ok = std::fclose(f) == 0 && ok;
        if (!ok) {
            fs::remove(path, ec);
            CLog::LogString(0, "CProgramLauncher::MakePasswordRef the password file could not be written");
            return {};
        }
        m_files.push_back({path.string(), std::chrono::steady_clock::now()});
        return "@" + path.string();
    }
    CLog::LogString(0, "CProgramLauncher::MakePasswordRef no password file could be made");
    return {};
}

void CProgramLauncher::Sweep(std::chrono::seconds maxAge) {
    const auto now = std::chrono::steady_clock::now();
    std::error_code ec;
    for (auto it = m_files.begin(); it != m_files.end();) {
        // With zero every file qualifies, even one made this instant. The steady clock keeps the
        // age right when the system time is changed.
        if (now - it->made >= maxAge) {
            // The error is ignored and the entry dropped either way, as the program may already
            // have removed the file.
            fs::remove(it->path, ec);
            it = m_files.erase(it);
        } else {
            ++it;
        }
    }
}
