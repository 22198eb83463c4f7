#pragma once
// Fetches one recording over HTTP into a file: the bytes go to "<file>.part",
// which becomes the file only when the transfer is whole; a connection cut on the
// way is resumed from the bytes already written (Range), a few times. Runs on a
// worker thread; reports progress through a callback on that thread and never
// touches a window.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

class CVideoFileDownload {
public:
    enum Result { DONE, FAILED, STOPPED };

    // The header text sent with every request, as the servers expect it.
    static constexpr const char* kHeaders =
        "Accept: */*\r\nUser-Agent: Mozilla/4.0(compatilble; MSIE 5.00; Windows 98)\r\n";

    // url: http or https; path: the GBK file name (Windows form allowed);
    // announced: the size the server announced, 0 when unknown.
    CVideoFileDownload(std::string url, std::string path, std::uint64_t announced);

    // Percentages 0..100 as they change.
    void SetProgress(std::function<void(int)> progress) { m_progress = std::move(progress); }
    // The whole run may take at most this long (default 30 minutes).
    void SetTotalTimeout(unsigned ms) { m_totalMs = ms; }
    // Silence on the connection for this long counts as a cut (default 30 s).
    void SetSilenceTimeout(unsigned ms) { m_silenceMs = ms; }
    void SetMaxAttempts(int n) { m_maxAttempts = n; }

    Result Run(const std::atomic<bool>& stop);

    std::uint64_t GetReceived() const { return m_received; }
    int GetAttempts() const { return m_attempts; }
    // Why the file could not be written ("文件夹不存在", "没有写入权限",
    // "磁盘空间不足", "写入文件失败"); empty when writing was not what failed.
    const std::string& GetWriteError() const { return m_strWriteError; }
    // Percentage of a count against a total, whole, at most 100, never wrapping.
    static int Percent(std::uint64_t received, std::uint64_t total);

private:
    void WriteFailed(int error);

    std::string m_url;
    std::string m_path;
    std::uint64_t m_announced;
    std::function<void(int)> m_progress;
    unsigned m_totalMs = 30 * 60 * 1000;
    unsigned m_silenceMs = 30000;
    int m_maxAttempts = 5;
    std::uint64_t m_received = 0;
    int m_attempts = 0;
    std::string m_strWriteError;
};
