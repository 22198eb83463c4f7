#include "Log.h"

#include "GbkText.h"
#include "Paths.h"
#include "ProfileFile.h"

#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <chrono>
#include <cstdarg>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace {

struct LogState {
    std::mutex lock;
    std::shared_ptr<spdlog::logger> logger;
    std::string file;
    int maxLevel = 0;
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

    std::shared_ptr<spdlog::logger> logger;
    try {
        std::filesystem::path logPath = paths::ToFsPath(logFile);
        std::filesystem::create_directories(logPath.parent_path(), ec);
        std::vector<spdlog::sink_ptr> sinks;
        sinks.push_back(std::make_shared<spdlog::sinks::rotating_file_sink_mt>(
            logPath.string(), static_cast<std::size_t>(maxSizeKb) * 1024, static_cast<std::size_t>(maxFiles)));
        if (console) sinks.push_back(std::make_shared<spdlog::sinks::stderr_sink_mt>());
        logger = std::make_shared<spdlog::logger>("suite", sinks.begin(), sinks.end());
    } catch (const spdlog::spdlog_ex&) {
        return false;
    }
    logger->set_pattern("[%Y-%m-%d %H:%M:%S.%e] [%L] [%t] %v");
    logger->set_level(spdlog::level::trace);
    logger->flush_on(spdlog::level::trace);  // a crash must not eat the last lines

    LogState& state = State();
    std::lock_guard<std::mutex> lock(state.lock);
    state.logger = std::move(logger);
    state.file = logFile;
    state.maxLevel = maxLevel < 0 ? 0 : maxLevel;
    return true;
}

void CLog::LogString(int level, std::string_view text) {
    LogState& state = State();
    std::shared_ptr<spdlog::logger> logger;
    {
        std::lock_guard<std::mutex> lock(state.lock);
        if (!state.logger) state.logger = MakeDefaultLogger();
        if (level > state.maxLevel) return;
        logger = state.logger;
    }
    logger->log(ToSpd(level), "{}", gbk::ToUtf8(text));
}

void CLog::LogFormat(int level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = StrFormatV(format, args);
    va_end(args);
    LogString(level, text);
}

namespace {

struct Repeat {
    int level = 0;
    std::string text;
    unsigned count = 0;  // repeats of text not written yet
    std::chrono::steady_clock::time_point written;
};

struct RepeatState {
    std::mutex lock;
    std::map<std::string, Repeat, std::less<>> byKey;
};

RepeatState& Repeats() {
    static RepeatState state;
    return state;
}

void WriteCount(const Repeat& r) {
    CLog::LogString(r.level, StrFormat("%s (%u more times)", r.text.c_str(), r.count));
}

}  // namespace

void CLog::LogRepeat(int level, std::string_view key, std::string_view text) {
    // A line a minute says the failure still goes on without filling the log.
    constexpr auto kInterval = std::chrono::minutes(1);
    const auto now = std::chrono::steady_clock::now();
    RepeatState& state = Repeats();
    std::lock_guard<std::mutex> lock(state.lock);
    auto it = state.byKey.find(key);
    if (it != state.byKey.end() && it->second.text == text) {
        Repeat& r = it->second;
        ++r.count;
        if (now - r.written >= kInterval) {
            WriteCount(r);
            r.count = 0;
            r.written = now;
        }
        return;
    }
    if (it == state.byKey.end()) {
        // The keys are the peers a program talks to; a program that met very many
        // forgets those that are not repeating.
        if (state.byKey.size() >= 256)
            std::erase_if(state.byKey, [](const auto& entry) { return entry.second.count == 0; });
        it = state.byKey.emplace(std::string(key), Repeat{}).first;
    } else if (it->second.count > 0) {
        WriteCount(it->second);
    }
    it->second = Repeat{level, std::string(text), 0, now};
    LogString(level, text);
}

void CLog::EndRepeat(std::string_view key) {
    RepeatState& state = Repeats();
    std::lock_guard<std::mutex> lock(state.lock);
    auto it = state.byKey.find(key);
    if (it == state.byKey.end()) return;
    if (it->second.count > 0) WriteCount(it->second);
    state.byKey.erase(it);
}

std::string CLog::CurrentFile() {
    LogState& state = State();
    std::lock_guard<std::mutex> lock(state.lock);
    return state.file;
}

void CLog::Flush() {
    LogState& state = State();
    std::lock_guard<std::mutex> lock(state.lock);
    if (state.logger) state.logger->flush();
}
