/*
 * Downloads one URL into a ".part" file and gives it the target name only when the body has
 * arrived whole. Run repeats the request after a cut or silent connection, asking for the bytes
 * after those already on disk, until it succeeds, fails for good, is stopped, or runs out of
 * attempts or time. The receive callback writes, counts and reports each chunk, and WriteFailed
 * keeps the reason for a disk error. Run blocks its caller, so it belongs on a worker thread.
 */
#include "VideoFileDownload.h"

#include "HttpClient.h"
#include "Log.h"
#include "Paths.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// After a server answered a ranged request with the whole body (200), the file
// holds the old part followed by the whole body: keep only the body.
bool DropLeadingBytes(const std::filesystem::path& file, std::uint64_t count) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    in.seekg(static_cast<std::streamoff>(count));
    // The remainder has to be in memory before the same file is reopened, because trunc empties
    // it. With 100 old bytes and a 1000-byte body the file holds 1100, and the last 1000 are
    // written back.
    std::vector<char> rest((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(rest.data(), static_cast<std::streamsize>(rest.size()));
    return static_cast<bool>(out);
}

// Why a file could not be written, in the words the progress dialog shows.
const char* WriteFailureText(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR: return "文件夹不存在";
    case EACCES:
    case EPERM:
    case EROFS: return "没有写入权限";
    case ENOSPC:
    case EDQUOT: return "磁盘空间不足";
    default: return "写入文件失败";
    }
}

}  // namespace

CVideoFileDownload::CVideoFileDownload(std::string url, std::string path, std::uint64_t announced)
    : m_url(std::move(url)), m_path(std::move(path)), m_announced(announced) {}

int CVideoFileDownload::Percent(std::uint64_t received, std::uint64_t total) {
    // An unknown total gives 0, which also avoids a division by zero.
    if (total == 0) return 0;
    if (received >= total) return 100;
    // received < total, so received * 100 / total stays below 100; the division
    // first keeps huge counts from overflowing.
    return static_cast<int>(received / total * 100 + received % total * 100 / total);
}

CVideoFileDownload::Result CVideoFileDownload::Run(const std::atomic<bool>& stop) {
    m_strWriteError.clear();
    const std::filesystem::path target = paths::ToFsPath(m_path);
    std::filesystem::path part = target;
    part += ".part";
    std::error_code ec;
    // A part left by an earlier run may belong to another recording, and its length would be taken
    // as the point to resume from.
    std::filesystem::remove(part, ec);
    // One deadline covers all attempts; each attempt gets only the time that is left.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_totalMs);
    // No real percentage is -1, so the first report gets through even at 0. After that only
    // changes are passed on, which spares the receiver a message for each chunk.
    int lastPercent = -1;
    auto report = [&](std::uint64_t bytes) {
        const int p = Percent(bytes, m_announced);
        if (p != lastPercent && m_progress) m_progress(p);
        lastPercent = p;
    };
    Result result = FAILED;
    bool whole = false;
    for (m_attempts = 0; m_attempts < m_maxAttempts && !stop;) {
        ++m_attempts;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            CLog::LogString(0, "CVideoFileDownload the download took too long");
            break;
        }
        // 0 on the first attempt; later it is the number of bytes that earlier attempts saved.
        const std::uint64_t offset = std::filesystem::exists(part, ec) ? std::filesystem::file_size(part, ec) : 0;
        // Cleared so that a failed open does not report an older, unrelated error.
        errno = 0;
        // Append mode keeps the earlier bytes and puts the resumed ones right after them.
        std::ofstream out(part, std::ios::binary | std::ios::app);
        if (!out) {
            WriteFailed(errno);
            break;
        }
        CHttpClient client;
        client.AddHeaders(kHeaders);
        // A fresh copy from the server, never a cached one.
        client.AddHeader("Cache-Control: no-cache");
        client.AddHeader("Pragma: no-cache");
        client.SetStopFlag(&stop);
        client.SetConnectTimeout(15000);
        client.SetSilenceTimeout(m_silenceMs);
        client.SetTotalTimeout(static_cast<unsigned>(left.count()));
        // With 4096 bytes on disk the request starts at byte 4096, the first one missing; -1 asks
        // for the whole file.
        client.SetRangeFrom(offset > 0 ? static_cast<std::int64_t>(offset) : -1);
        std::uint64_t got = offset;
        HttpReply reply;
        const BOOL ok = client.Get(m_url, reply, [&](const char* data, std::size_t size) {
            errno = 0;
            out.write(data, static_cast<std::streamsize>(size));
            if (!out) {
                WriteFailed(errno);
                return false;
            }
            got += size;
            report(got);
            return true;
        });
        // Closing flushes the buffered bytes, so the size checks and DropLeadingBytes below see
        // the complete file.
        out.close();
        m_received = got;
        // Tested before the connection's result, so a disk error is not taken for a cut connection
        // and retried.
        if (!m_strWriteError.empty()) break;
        if (stop) {
            result = STOPPED;
            break;
        }
        if (ok) {
            if (reply.status == 416 && offset > 0) {
                // Our part cannot be proven to belong to this file: start over.
                std::filesystem::remove(part, ec);
                // This uses up an attempt as well, so a server that keeps answering 416 cannot
                // hold the loop. The next request has offset 0.
                continue;
            }
            // Whatever body came with such a status is in the part file, which is removed at the
            // end.
            if (reply.status < 200 || reply.status > 299) {
                CLog::LogFormat(0, "CVideoFileDownload status %ld", reply.status);
                break;
            }
            // A 206 reply continues where the part ended and needs no trimming. If trimming fails,
            // whole stays false and the run counts as failed.
            if (offset > 0 && reply.status == 200 && !DropLeadingBytes(part, offset)) break;
            whole = true;
            break;
        }
        // Only a lost connection or a timeout is worth resuming; other errors end the run.
        if (reply.error != HTTP_CONNECTION_LOST && reply.error != HTTP_TIMEOUT) {
            CLog::LogFormat(0, "CVideoFileDownload failed: %s", reply.errorText.c_str());
            break;
        }
        CLog::LogString(1, "CVideoFileDownload connection cut, resuming");
        // Half a second of pause, in steps of 50 ms so that a stop is noticed quickly.
        for (int i = 0; i < 10 && !stop; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Covers a stop during the pause or before the first attempt. It wins over a completed body,
    // which is then discarded.
    if (stop) result = STOPPED;
    if (whole && result != STOPPED) {
        const std::uint64_t size = std::filesystem::file_size(part, ec);
        m_received = ec ? 0 : size;
        // A server that closed early, or sent nothing, has not given us the recording.
        if (ec || size == 0 || (m_announced > 0 && size < m_announced)) {
            CLog::LogFormat(0, "CVideoFileDownload %llu bytes of %llu announced", static_cast<unsigned long long>(size),
                            static_cast<unsigned long long>(m_announced));
        } else {
            // Both names are in the same folder, so the finished file appears under its final name
            // without being copied.
            std::filesystem::rename(part, target, ec);
            if (!ec) {
                // Without an announced size each report so far was 0, so completion is reported
                // here.
                if (m_progress && lastPercent != 100) m_progress(100);
                return DONE;
            }
            CLog::LogFormat(0, "CVideoFileDownload the file cannot be named: %s", ec.message().c_str());
        }
    }
    // Each outcome except DONE comes through here, so no partial file is meant to stay behind.
    std::filesystem::remove(part, ec);
    return result;
}

void CVideoFileDownload::WriteFailed(int error) {
    // The text is never empty, even for error 0, which a stream can leave when it fails without
    // setting errno. Run relies on this to recognise a write failure.
    m_strWriteError = WriteFailureText(error);
    CLog::LogString(0, "CVideoFileDownload the file cannot be written: " + m_path + ": " +
                           (error ? std::strerror(error) : "unknown error"));
}
