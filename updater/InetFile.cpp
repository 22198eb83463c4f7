#include "InetFile.h"

#include "GbkText.h"
#include "HttpClient.h"
#include "Log.h"
#include "Messages.h"
#include "Paths.h"
#include "UpdaterMessages.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

namespace {

const char kDefaultError[] = "连接服务器失败, 请选择其他服务器进行尝试";
const char kDiskFullError[] = "磁盘空间不足";

// Only web addresses with a host are downloads; anything else is a list's mistake.
bool IsWebUrl(const std::string& url) {
    std::string lower = gbk::ToLower(url.substr(0, 8));
    std::size_t hostStart = 0;
    if (lower.compare(0, 7, "http://") == 0)
        hostStart = 7;
    else if (lower.compare(0, 8, "https://") == 0)
        hostStart = 8;
    else
        return false;
    return hostStart < url.size() && url[hostStart] != '/' && url[hostStart] != '?' && url[hostStart] != '#';
}

// The file's own buffer: the usual 4 KB one made two writes of every chunk, and most
// files of an update fit in this one whole, so they go to the disk in one write.
constexpr std::size_t kWriteBuffer = 256 * 1024;
char* WriteBuffer() {
    thread_local std::unique_ptr<char[]> buffer(new char[kWriteBuffer]);
    return buffer.get();
}

}  // namespace

std::string CInetFile::ErrorTextOf(int code) {
    switch (code) {
    case RESULT_BAD_URL: return "URL解析错误, 请选择其他服务器进行尝试";
    case RESULT_CONNECTION: return "服务器拒绝连接, 请选择其他服务器进行尝试";
    case RESULT_REDIRECT: return "重定向失败, 请选择其他服务器进行尝试";
    case RESULT_BAD_REDIRECT_URL: return "重定向URL解析错误, 请选择其他服务器进行尝试";
    case RESULT_NOT_HTTP: return "不是HTTP连接, 请选择其他服务器进行尝试";
    case RESULT_SERVER_FILE: return "取得服务器文件失败, 请选择其他服务器进行尝试";
    case RESULT_LOCAL_FILE: return "创建本地文件失败";
    case RESULT_CANCELLED: return "主动取消连接";
    case RESULT_URL: return "URL不正确";
    default: return kDefaultError;
    }
}

CInetFile::CInetFile() : m_strError(kDefaultError) {}

CInetFile::~CInetFile() {
    m_bCancel = true;
    Wait();
}

BOOL CInetFile::Start() {
    ++m_nStartCount;
    Wait();
    m_bCancel = false;
    return CWorkThread::Start();
}

std::string CInetFile::DownloadPath() const {
    return m_nKind == TASK_UPDATE_LIST ? m_strTarget : m_strTarget + ".update";
}

void CInetFile::PostProgress() {
    // The chunk size travels in a 16-bit word.
    while (m_nUnreported > 0) {
        const std::uint64_t part = m_nUnreported > 0xFFFF ? 0xFFFF : m_nUnreported;
        ::PostMessage(m_hWnd, WM_DOWNLOAD_PROGRESS, MAKEWPARAM(static_cast<int>(part), m_nKind),
                      reinterpret_cast<LPARAM>(this));
        m_nUnreported -= part;
    }
}

void CInetFile::Run() {
    m_nUnreported = 0;
    m_bProgressPosted = false;
    // Stopped before its turn came on the worker: it never asks the server.
    int code = m_bCancel ? RESULT_CANCELLED : Download();
    if (m_hWnd) PostProgress();
    if (m_hWnd) ::PostMessage(m_hWnd, WM_DOWNLOAD_DONE, MAKEWPARAM(code, m_nKind), reinterpret_cast<LPARAM>(this));
}

int CInetFile::Download() {
    if (!IsWebUrl(m_strURL)) {
        m_strError = ErrorTextOf(RESULT_BAD_URL);
        CLog::LogFormat(0, "CInetFile::Download not a web address: %s", m_strURL.c_str());
        return RESULT_BAD_URL;
    }
    CHttpClient http;
    http.SetUserAgent("AutoUpdate_Tamsu");
    http.AddHeader("Accept: */*");
    http.SetStopFlag(&m_bCancel);

    const std::filesystem::path localPath =
        m_strLocalFsPath.empty() ? paths::ToFsPath(DownloadPath()) : std::filesystem::path(m_strLocalFsPath);
    std::FILE* file = nullptr;
    bool statusFailed = false, fileFailed = false, cancelled = false;
    int fileError = 0;  // errno of a local file's failure
    HttpReply reply;
    m_dwReceived = 0;
    CHttpClient::BodySink sink = [&](const char* data, std::size_t size) {
        if (reply.status != 200) {
            statusFailed = true;
            return false;
        }
        if (!file) {
            file = std::fopen(localPath.c_str(), "wb");
            if (!file) {
                fileFailed = true;
                fileError = errno;
                return false;
            }
            std::setvbuf(file, WriteBuffer(), _IOFBF, kWriteBuffer);
        }
        if (std::fwrite(data, 1, size, file) != size) {
            fileFailed = true;
            fileError = errno;
            return false;
        }
        m_dwReceived += size;
        m_nUnreported += size;
        if (m_hWnd && !m_bProgressPosted.exchange(true)) PostProgress();
        if (m_bCancel) {
            cancelled = true;
            return false;
        }
        return true;
    };
    BOOL ok = http.Get(CHttpClient::EscapeUrl(m_strURL), reply, sink);

    int code = RESULT_OK;
    if (statusFailed || (ok && reply.status != 200)) {
        code = RESULT_SERVER_FILE;
    } else if (fileFailed) {
        code = RESULT_LOCAL_FILE;
    } else if (cancelled || reply.error == HTTP_STOPPED) {
        code = RESULT_CANCELLED;
    } else if (!ok) {
        // The connection's failures keep the text the task was built with.
        code = reply.error == HTTP_BAD_URL ? RESULT_BAD_URL : RESULT_CONNECTION;
    } else if (!file) {
        // A whole reply with an empty body: the file is empty.
        file = std::fopen(localPath.c_str(), "wb");
        if (!file) {
            code = RESULT_LOCAL_FILE;
            fileError = errno;
        }
    }
    if (file && std::fclose(file) != 0 && code == RESULT_OK) {
        code = RESULT_LOCAL_FILE;
        fileError = errno;
    }
    if (code == RESULT_SERVER_FILE || code == RESULT_LOCAL_FILE || code == RESULT_BAD_URL)
        m_strError = ErrorTextOf(code);
    // The window shows the text: a full disk is something the user can mend, and
    // "could not create" would not tell them what.
    if (code == RESULT_LOCAL_FILE && (fileError == ENOSPC || fileError == EDQUOT)) m_strError = kDiskFullError;
    if (code != RESULT_OK) {
        // In the words of what ended it: the status the server answered (the transfer's
        // own text then only says that the body was refused), or the user's cancel,
        // which is no failure.
        std::string cause;
        if (code == RESULT_SERVER_FILE) cause = StrFormat("the server answered HTTP %ld", reply.status);
        else if (code == RESULT_CANCELLED) cause = "cancelled by the user";
        else
            cause = StrFormat("HTTP %ld, %s%s%s", reply.status, reply.errorText.c_str(), fileError ? ", " : "",
                              fileError ? std::strerror(fileError) : "");
        CLog::LogFormat(code == RESULT_CANCELLED ? 2 : 0, "CInetFile::Download %s ended with %d (%s)",
                        m_strDisplayName.c_str(), code, cause.c_str());
        // Half a file is of no use to anyone, and must never pass for the whole one.
        std::error_code ec;
        if (file || statusFailed || cancelled || !ok) std::filesystem::remove(localPath, ec);
    }
    return code;
}
