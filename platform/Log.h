#pragma once
// The program log. Levels: 0 failures, 1 warnings, 2 information. Texts are GBK and
// are written as UTF-8. Safe to call from any thread, before configuration too
// (failures then go to standard error).
//
// "LogConfigFile.ini" (the file handed to SetConfigFilePath), section [Log]:
//   File      log file; relative names are taken from the folder of the
//             configuration file (default "log\<program>.log")
//   Level     highest level written, 0..2 (default 2)
//   MaxSizeKB size at which the file is rotated (default 10240)
//   MaxFiles  rotated files kept besides the current one (default 5)
//   Console   1 also writes every line to standard error (default 0)
//
// Callers never pass a password, a key or a ciphered password to the log.
#include <string>
#include <string_view>

class CLog {
public:
    // Reads the configuration and opens the log file. FALSE when the configuration
    // file cannot be read or the log file cannot be opened; the log then keeps its
    // previous destination.
    static bool SetConfigFilePath(std::string_view configFile);
    static void LogString(int level, std::string_view text);
    static void LogFormat(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
    // A failure that may come again many times a second (a peer that does not
    // answer, tried again and again): the first line of its key is written, then
    // repeats of the same text are counted and written once as "<text> (N more
    // times)" when the text changes, when the failure ends (EndRepeat, at the next
    // success) and once a minute while it goes on.
    static void LogRepeat(int level, std::string_view key, std::string_view text);
    static void EndRepeat(std::string_view key);
    // The log file in use (GBK), empty before configuration.
    static std::string CurrentFile();
    // Writes what is buffered; the log also flushes after every line.
    static void Flush();
};
