#include "Log.h"

#include "GbkText.h"
#include "Paths.h"
#include "ProfileFile.h"

#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

struct LogState {
    std::mutex lock;
    std::shared_ptr<spdlog::logger> logger;
    std::string file;
    std::atomic<int> maxLevel {0};  // read without the lock by the counting paths
};

LogState& State() {
    static LogState state;
    return state;
}

std::shared_ptr<spdlog::logger> MakeDefaultLogger() {
    auto logger = std::make_shared<spdlog::logger>("suite", std::make_shared<spdlog::sinks::stderr_sink_mt>());
    logger->set_pattern("[%Y-%m-%d %H:%M:%S.%e] [%l] %v");
    return logger;
}

spdlog::level::level_enum ToSpd(int level) {
    return level <= 0 ? spdlog::level::err : level == 1 ? spdlog::level::warn : spdlog::level::info;
}

bool Written(int level) { return level <= State().maxLevel.load(std::memory_order_relaxed); }

void WriteUtf8(int level, std::string_view utf8) {
    LogState& state = State();
    std::shared_ptr<spdlog::logger> logger;
    {
        std::lock_guard<std::mutex> lock(state.lock);
        if (!state.logger) state.logger = MakeDefaultLogger();
        logger = state.logger;
    }
    logger->log(ToSpd(level), "{}", utf8);
}

// Writes every count still owed and forgets what was counted (defined below).
void WriteAllCounts(bool forget);

}  // namespace

bool CLog::SetConfigFilePath(std::string_view configFile) {
    std::string file(configFile);
    std::filesystem::path configPath = paths::ToFsPath(file);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(configPath, ec)) return false;

    std::string folder = paths::FromFsPath(configPath.parent_path());
    std::string logName = GetPrivateProfileStdString("Log", "File", "", file);
    if (logName.empty()) logName = "log/" + paths::ProgramFileName() + ".log";
    std::string mapped = paths::MapWindowsPath(logName);
    std::string logFile = !mapped.empty() && mapped[0] == '/' ? mapped : paths::Join(folder, mapped);
    int maxLevel = static_cast<int>(GetPrivateProfileInt("Log", "Level", 2, file.c_str()));
    int maxSizeKb = static_cast<int>(GetPrivateProfileInt("Log", "MaxSizeKB", 10240, file.c_str()));
    int maxFiles = static_cast<int>(GetPrivateProfileInt("Log", "MaxFiles", 5, file.c_str()));
    bool console = GetPrivateProfileInt("Log", "Console", 0, file.c_str()) != 0;
    if (maxSizeKb <= 0) maxSizeKb = 10240;
    if (maxFiles < 0) maxFiles = 5;

    // A log that cannot be opened where the settings say goes to the user's state
    // folder; when that fails too, the program goes on logging to standard error.
    auto open = [&](const std::string& file) -> std::shared_ptr<spdlog::logger> {
        try {
            std::filesystem::path logPath = paths::ToFsPath(file);
            std::filesystem::create_directories(logPath.parent_path(), ec);
            std::vector<spdlog::sink_ptr> sinks;
            sinks.push_back(std::make_shared<spdlog::sinks::rotating_file_sink_mt>(
                logPath.string(), static_cast<std::size_t>(maxSizeKb) * 1024, static_cast<std::size_t>(maxFiles)));
            if (console) sinks.push_back(std::make_shared<spdlog::sinks::stderr_sink_mt>());
            return std::make_shared<spdlog::logger>("suite", sinks.begin(), sinks.end());
        } catch (const spdlog::spdlog_ex&) {
            return nullptr;
        }
    };
    std::shared_ptr<spdlog::logger> logger = open(logFile);
    std::string refused;
    if (!logger) {
        refused = logFile;
        logFile = paths::Join(paths::Join(paths::StateFolder(), "log"), paths::ProgramFileName() + ".log");
        logger = open(logFile);
        if (!logger) {
            WriteUtf8(0, "CLog::SetConfigFilePath cannot open the log " + gbk::ToUtf8(refused) + " nor " +
                             gbk::ToUtf8(logFile));
            return false;
        }
    }
    logger->set_pattern("[%Y-%m-%d %H:%M:%S.%e] [%L] [%t] %v");
    logger->set_level(spdlog::level::trace);
    logger->flush_on(spdlog::level::trace);  // a crash must not eat the last lines
    if (!refused.empty())
        logger->log(spdlog::level::warn, "CLog::SetConfigFilePath cannot open the log {}; logging here",
                    gbk::ToUtf8(refused));

    // What was counted for the old destination is written there; the new one starts
    // with whole lines.
    WriteAllCounts(true);
    LogState& state = State();
    std::lock_guard<std::mutex> lock(state.lock);
    state.logger = std::move(logger);
    state.file = logFile;
    state.maxLevel = maxLevel < 0 ? 0 : maxLevel;
    return true;
}

void CLog::LogString(int level, std::string_view text) {
    if (Written(level)) WriteUtf8(level, gbk::ToUtf8(text));
}

void CLog::LogFormat(int level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = StrFormatV(format, args);
    va_end(args);
    LogString(level, text);
}

namespace {

// LogFlood: a cause names this many subjects whole; a count comes at most once a
// period, and a cause quiet for a period starts afresh. The causes are the call
// sites' fixed texts; the table is bounded all the same.
constexpr std::int64_t kFloodPeriodMs = 5000;
constexpr std::size_t kNamedSubjects = 16;
constexpr std::size_t kMostCauses = 64;
// LogRepeat: a count at most once a minute; the keys are the peers a program talks to.
constexpr std::int64_t kRepeatPeriodMs = 60000;
constexpr std::size_t kMostRepeatKeys = 256;

struct FloodCause {
    std::string cause;      // the key (GBK)
    std::string causeUtf8;  // made once: a count costs no conversion, at exit neither
    int level = 0;
    // The subjects named in this spell, by hash: a 64-bit hash that two vehicle IDs
    // share would only leave one of them counted instead of named.
    std::array<std::uint64_t, kNamedSubjects> named {};
    std::size_t namedCount = 0;
    unsigned more = 0;         // counted, not written yet
    unsigned moreUnnamed = 0;  // of these, for subjects beyond the named
    std::int64_t periodStart = 0;
    std::int64_t lastSeen = 0;
};

struct Repeat {
    int level = 0;
    std::string text;
    std::string utf8;
    unsigned count = 0;  // repeats of text not written yet
    std::int64_t written = 0;
};

struct CountState {
    std::mutex lock;  // guards all below
    std::map<std::string, Repeat, std::less<>> repeats;
    std::vector<FloodCause> causes;
    // Writes the counts that fall due while no occurrence comes to write them.
    std::thread writer;
    std::condition_variable wake;
    bool stopping = false;
};

std::atomic<CLog::ClockFunction> g_clock {nullptr};

std::int64_t NowMs() {
    if (CLog::ClockFunction clock = g_clock.load(std::memory_order_relaxed)) return clock();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::uint64_t Hash(std::string_view text) {
    std::uint64_t h = 14695981039346656037ull;  // FNV-1a
    for (unsigned char ch : text) h = (h ^ ch) * 1099511628211ull;
    return h;
}

void WriteCount(FloodCause& c) {
    if (c.moreUnnamed > 0)
        WriteUtf8(c.level, StrFormat("%s (%u more times, %u of them for others than the %zu named)", c.causeUtf8.c_str(),
                                     c.more, c.moreUnnamed, kNamedSubjects));
    else
        WriteUtf8(c.level, StrFormat("%s (%u more times)", c.causeUtf8.c_str(), c.more));
    c.more = c.moreUnnamed = 0;
}

void WriteCount(Repeat& r) {
    WriteUtf8(r.level, StrFormat("%s (%u more times)", r.utf8.c_str(), r.count));
    r.count = 0;
}

// The counts due at NOW; a cause with nothing owed that has been quiet a period is
// forgotten. Under the lock.
void WriteDueCounts(CountState& counts, std::int64_t now) {
    for (auto it = counts.causes.begin(); it != counts.causes.end();) {
        if (it->more > 0 && now - it->periodStart >= kFloodPeriodMs) {
            WriteCount(*it);
            it->periodStart = now;
        }
        if (it->more == 0 && now - it->lastSeen >= kFloodPeriodMs) it = counts.causes.erase(it);
        else ++it;
    }
}

void WriterMain(CountState& counts) {
    std::unique_lock<std::mutex> lock(counts.lock);
    while (!counts.stopping) {
        // A test that sets the clock moves it, and writes what falls due through
        // Flush: a writer waking on the system's time would race it.
        if (g_clock.load(std::memory_order_relaxed)) {
            counts.wake.wait(lock);
            continue;
        }
        constexpr std::int64_t kNone = std::numeric_limits<std::int64_t>::max();
        std::int64_t due = kNone;
        for (const FloodCause& c : counts.causes)
            if (c.more > 0) due = std::min(due, c.periodStart + kFloodPeriodMs);
        if (due == kNone) {
            counts.wake.wait(lock);
        } else {
            const std::int64_t wait = due - NowMs();
            if (wait > 0) counts.wake.wait_for(lock, std::chrono::milliseconds(wait));
        }
        if (!counts.stopping) WriteDueCounts(counts, NowMs());
    }
}

// At the end of the program: the writer is stopped and joined, and what it still
// owed is written. Made after the logger's state, so it goes before it.
struct ExitWriter {
    explicit ExitWriter(CountState& c) : counts(c) {}
    ~ExitWriter() {
        std::thread writer;
        {
            std::lock_guard<std::mutex> lock(counts.lock);
            counts.stopping = true;
            writer = std::move(counts.writer);
        }
        counts.wake.notify_all();
        if (writer.joinable()) writer.join();
        WriteAllCounts(false);
    }
    CountState& counts;
};

// Never destroyed: a thread still logging while the program ends finds it whole.
CountState& Counts() {
    static CountState* counts = [] {
        State();
        return new CountState;
    }();
    static ExitWriter atExit(*counts);
    return *counts;
}

void WriteAllCounts(bool forget) {
    CountState& counts = Counts();
    std::lock_guard<std::mutex> lock(counts.lock);
    for (FloodCause& c : counts.causes)
        if (c.more > 0) WriteCount(c);
    for (auto& [key, r] : counts.repeats)
        if (r.count > 0) WriteCount(r);
    if (forget) {
        counts.causes.clear();
        counts.repeats.clear();
    }
}

FloodCause& AddCause(CountState& counts, int level, std::string_view cause, std::int64_t now) {
    if (counts.causes.size() >= kMostCauses) {
        auto oldest = std::min_element(counts.causes.begin(), counts.causes.end(),
                                       [](const FloodCause& a, const FloodCause& b) { return a.lastSeen < b.lastSeen; });
        if (oldest->more > 0) WriteCount(*oldest);
        counts.causes.erase(oldest);
    }
    FloodCause& c = counts.causes.emplace_back();
    c.cause.assign(cause);
    c.causeUtf8 = gbk::ToUtf8(cause);
    c.level = level;
    c.periodStart = now;
    return c;
}

}  // namespace

bool CLog::CountFlood(int level, std::string_view cause, std::string_view subject) {
    if (!Written(level)) return false;
    const std::int64_t now = NowMs();
    const std::uint64_t key = Hash(subject);
    CountState& counts = Counts();
    std::lock_guard<std::mutex> lock(counts.lock);
    FloodCause* c = nullptr;
    for (FloodCause& each : counts.causes)
        if (each.cause == cause) {
            c = &each;
            break;
        }
    if (c && now - c->lastSeen >= kFloodPeriodMs) {
        // A new spell of an old cause: what the last one owed, then whole lines again.
        if (c->more > 0) WriteCount(*c);
        c->namedCount = 0;
        c->periodStart = now;
    }
    if (!c) c = &AddCause(counts, level, cause, now);
    c->lastSeen = now;
    const auto namedEnd = c->named.begin() + static_cast<std::ptrdiff_t>(c->namedCount);
    const bool named = std::find(c->named.begin(), namedEnd, key) != namedEnd;
    if (!named && c->namedCount < kNamedSubjects) {
        c->named[c->namedCount++] = key;
        return true;
    }
    ++c->more;
    if (!named) ++c->moreUnnamed;
    if (now - c->periodStart >= kFloodPeriodMs) {
        WriteCount(*c);
        c->periodStart = now;
    } else if (c->more == 1) {
        // The first count owed: the writer learns when it falls due. Without a thread
        // (the system refused one) the next occurrence, a flush or the end writes it.
        if (!counts.writer.joinable() && !counts.stopping) {
            try {
                counts.writer = std::thread(WriterMain, std::ref(counts));
            } catch (const std::system_error&) {
            }
        }
        counts.wake.notify_one();
    }
    return false;
}

void CLog::LogRepeat(int level, std::string_view key, std::string_view text) {
    if (!Written(level)) return;
    const std::int64_t now = NowMs();
    CountState& counts = Counts();
    std::lock_guard<std::mutex> lock(counts.lock);
    auto it = counts.repeats.find(key);
    if (it != counts.repeats.end() && it->second.text == text) {
        Repeat& r = it->second;
        ++r.count;
        if (now - r.written >= kRepeatPeriodMs) {
            WriteCount(r);
            r.written = now;
        }
        return;
    }
    if (it == counts.repeats.end()) {
        // A program that met very many peers forgets those that are not repeating,
        // and when all are, the one written longest ago, its count written first.
        if (counts.repeats.size() >= kMostRepeatKeys)
            std::erase_if(counts.repeats, [](const auto& entry) { return entry.second.count == 0; });
        if (counts.repeats.size() >= kMostRepeatKeys) {
            auto oldest = std::min_element(counts.repeats.begin(), counts.repeats.end(), [](const auto& a, const auto& b) {
                return a.second.written < b.second.written;
            });
            WriteCount(oldest->second);
            counts.repeats.erase(oldest);
        }
        it = counts.repeats.emplace(std::string(key), Repeat{}).first;
    } else if (it->second.count > 0) {
        WriteCount(it->second);
    }
    it->second = Repeat{level, std::string(text), gbk::ToUtf8(text), 0, now};
    WriteUtf8(level, it->second.utf8);
}

void CLog::EndRepeat(std::string_view key) {
    CountState& counts = Counts();
    std::lock_guard<std::mutex> lock(counts.lock);
    auto it = counts.repeats.find(key);
    if (it == counts.repeats.end()) return;
    if (it->second.count > 0) WriteCount(it->second);
    counts.repeats.erase(it);
}

void CLog::SetClock(ClockFunction clock) {
    CountState& counts = Counts();
    {
        std::lock_guard<std::mutex> lock(counts.lock);
        g_clock.store(clock, std::memory_order_relaxed);
    }
    counts.wake.notify_all();
}

std::string CLog::CurrentFile() {
    LogState& state = State();
    std::lock_guard<std::mutex> lock(state.lock);
    return state.file;
}

void CLog::Flush() {
    {
        CountState& counts = Counts();
        std::lock_guard<std::mutex> lock(counts.lock);
        WriteDueCounts(counts, NowMs());
    }
    LogState& state = State();
    std::lock_guard<std::mutex> lock(state.lock);
    if (state.logger) state.logger->flush();
}
