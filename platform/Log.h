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
// A log file that cannot be opened is replaced by log/<program>.log in the user's
// state folder (paths::StateFolder); SetConfigFilePath is false only when the
// settings file is missing or neither can be opened, and logging then goes on to
// standard error.
//
// Callers never pass a password, a key or a ciphered password to the log.
#include <cstdint>
#include <string>
#include <string_view>

class CLog {
public:
    // Reads the configuration and opens the log file. FALSE when the configuration
    // file cannot be read or the log file cannot be opened; the log then keeps its
    // previous destination. Counts owed go to the previous destination; the new one
    // starts with whole lines.
    static bool SetConfigFilePath(std::string_view configFile);
    static void LogString(int level, std::string_view text);
    static void LogFormat(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
    // A failure that may come again many times a second (a peer that does not
    // answer, tried again and again): the first line of its key is written, then
    // repeats of the same text are counted and written once as "<text> (N more
    // times)" when the text changes, when the failure ends (EndRepeat, at the next
    // success) and once a minute while it goes on. At most 256 keys are kept: those
    // not repeating are forgotten first, then the one written longest ago, its count
    // written.
    static void LogRepeat(int level, std::string_view key, std::string_view text);
    static void EndRepeat(std::string_view key);
    // A failure that a stream of records can bring with every record (positions older
    // than their vehicle's last one, records of a vehicle the list does not hold). The
    // cause is a fixed text naming the failure, the subject what it befell (a vehicle
    // ID; empty when there is nothing to tell apart). Per cause, the first occurrence
    // of each of the first 16 subjects is written whole, the text made by makeText
    // (called for these alone); every other occurrence is only counted, and
    // "<cause> (N more times)" is written every 5 seconds while they come and once
    // after they stop, saying how many were for subjects beyond the 16 named. A cause
    // quiet for 5 seconds starts afresh.
    template <class MakeText>
    static void LogFlood(int level, std::string_view cause, std::string_view subject, MakeText&& makeText) {
        if (CountFlood(level, cause, subject)) LogString(level, makeText());
    }
    // LogFlood's counting: TRUE when this occurrence is to be written whole.
    static bool CountFlood(int level, std::string_view cause, std::string_view subject);
    // The log file in use (GBK), empty before configuration.
    static std::string CurrentFile();
    // Writes what is buffered and the counts that are due; the log also flushes after
    // every line. Counts still owed when the program ends are written at its exit (a
    // return from main or exit(), not a crash).
    static void Flush();
    // Milliseconds of a monotonic clock, for the periods of the counts; a test sets its
    // own, nullptr puts the system's back.
    using ClockFunction = std::int64_t (*)();
    static void SetClock(ClockFunction clock);
};
