#pragma once
// Other processes: starting the suite's programs detached, finding and ending them by
// name, the single-instance lock, and handing a folder or URL to the desktop.
#include "WinTypes.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace process {

// Splits a command-line text into words with the original's rules: blanks separate
// words, double quotes group, a backslash escapes a quote, 2n backslashes before a
// quote give n.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

// Starts a program (a GBK path, original forms allowed: "%sPandrel.exe") with its
// words, detached: not waited for, never left as a zombie, its output not ours. A
// name without a folder is looked up in PATH. FALSE when it cannot be started.
BOOL StartProgram(std::string_view program, const std::vector<std::string>& args,
                  std::string_view workingFolder = {});

// The "open" verb: a program of the suite is started with the words of
// `parameters`; anything else (a document, a folder, a URL) goes to the desktop's
// handler. FALSE when nothing could be started.
BOOL ShellOpen(std::string_view file, std::string_view parameters = {}, std::string_view workingFolder = {});

// Hands a folder, file or URL to the desktop's handler (xdg-open).
BOOL OpenWithDesktop(std::string_view target);

struct ProcessEntry {
    int pid = 0;
    std::string name;    // the program's file name (GBK), e.g. "Orvek"
    std::string folder;  // the folder of its executable (GBK); empty when unknown
};
// The running processes of this user, zombies left out, in process-id order.
std::vector<ProcessEntry> ListProcesses();

// Whether the name ("Orvek", "Orvek.exe", any case) is one of the suite's programs.
bool IsSuiteProgram(std::string_view name);

// Whether a program whose executable lies in `executableFolder` works in
// `programFolder`: the same folder, or this process's own program folder when that
// is the user's copy of the install folder the executable lies in (a suite
// installed where the user may not write runs from there and works in the copy).
bool WorksInFolder(std::string_view executableFolder, std::string_view programFolder);

// Ends the first running process of this user whose program file name equals
// `name` without regard to case, other than the caller; with a program folder, only
// a process that works in that folder (WorksInFolder; another installation, or a
// copy run from elsewhere, is left alone). Only the suite's own programs can be ended
// this way. TRUE when one was found and has ended.
BOOL EndProcessByName(std::string_view name, std::string_view programFolder = {});

// What this process has used: processor time of all its threads and the memory it
// holds resident, for measurements.
struct OwnUsage {
    long long cpuMicroseconds = 0;
    long long residentBytes = 0;
};
OwnUsage GetOwnUsage();
// Processor time the calling thread has used, for measurements of one thread's work
// while others run.
long long GetThreadCpuMicroseconds();

}  // namespace process

// A lock held for the life of the object (or the process): the first holder of a
// name gets it, every later one of the same user and program folder sees
// AlreadyExists(). The program folder is the install folder of the running
// executable unless given. Released when destroyed or when the process ends, however
// it ends.
class CSingleInstanceLock {
public:
    explicit CSingleInstanceLock(std::string_view name, std::string_view programFolder = {});
    ~CSingleInstanceLock();
    CSingleInstanceLock(const CSingleInstanceLock&) = delete;
    CSingleInstanceLock& operator=(const CSingleInstanceLock&) = delete;

    bool AlreadyExists() const { return m_alreadyExists; }
    bool IsValid() const { return m_fd >= 0 || m_alreadyExists; }

    // The holder: from now on each later start's SignalFirst calls onSignal on the
    // thread that called this (the UI thread), to bring the running window to the
    // front. FALSE when the holder cannot listen (logged).
    BOOL ListenForLaterStarts(std::function<void()> onSignal);
    // A later start (AlreadyExists): tells the holder. TRUE when it was told.
    BOOL SignalFirst() const;

private:
    int m_fd = -1;
    bool m_alreadyExists = false;
    std::string m_strSignalPath;  // a socket beside the lock file
    struct Listener;
    std::unique_ptr<Listener> m_pListener;
};
