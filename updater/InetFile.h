#pragma once
// One download of Quillon: an HTTP GET on a thread of its own, written to a local
// file, reported to the update window by posted messages: WM_DOWNLOAD_PROGRESS
// after a chunk unless the window has not taken the last one yet (ProgressTaken),
// the bytes of the chunks between travelling with the next one, and the last bytes
// always reported before WM_DOWNLOAD_DONE, which comes once at the end, whatever the
// outcome. Every byte is in exactly one progress message.
#include "WinMessages.h"
#include "WorkThread.h"

#include <atomic>
#include <cstdint>
#include <string>

class CInetFile : public CWorkThread {
public:
    // Result codes, in the low word of WM_DOWNLOAD_DONE.
    enum {
        RESULT_OK = 0,
        RESULT_BAD_URL = 1,
        RESULT_CONNECTION = 2,
        RESULT_REDIRECT = 3,
        RESULT_BAD_REDIRECT_URL = 4,
        RESULT_NOT_HTTP = 5,
        RESULT_SERVER_FILE = 6,
        RESULT_LOCAL_FILE = 7,
        RESULT_CANCELLED = 8,
        RESULT_URL = 9,
    };
    static std::string ErrorTextOf(int code);

    CInetFile();
    // Stops a running download at its next chunk and waits for its thread.
    ~CInetFile() override;

    BOOL Start();
    std::string GetErrorText() const { return m_strError; }
    // Where the bytes go: the target itself for the list, "<target>.update" for a file.
    std::string DownloadPath() const;

    // Written before the thread starts, only read by it.
    int m_nKind = 2;
    std::string m_strTarget;
    std::string m_strDisplayName;
    std::string m_strVersion;
    std::string m_strURL;
    HWND m_hWnd = nullptr;
    std::string m_strServerName;
    int m_nStartCount = 0;
    // The window has said that this file is being updated.
    bool m_bAnnounced = false;
    std::int64_t m_nLength = 0;
    BYTE m_bRegister = 0;
    BYTE m_bZipFile = 0;
    BYTE m_bForceOverwrite = 0;
    BYTE m_bExecute = 0;
    std::string m_strExecutePar;
    std::string m_strSha256;  // the list's digest of the file, empty when none
    // The file-system path of DownloadPath() when the run has looked it up already
    // (UTF-8); empty: looked up by the download.
    std::string m_strLocalFsPath;

    // Shared between the task's thread and the user-interface thread.
    std::atomic<bool> m_bCancel{false};
    std::atomic<std::uint64_t> m_dwReceived{0};

    // Called by the window as it takes a progress message, before it reads
    // m_dwReceived: the next chunk posts another. Until then chunks only add up, so
    // a download does not wake the window for each chunk the network hands over.
    void ProgressTaken() { m_bProgressPosted = false; }
    // The bytes of m_dwReceived the window has counted; the window's own.
    std::uint64_t m_dwCounted = 0;

protected:
    void Run() override;

private:
    int Download();
    // Posts the bytes not yet reported, in messages of at most 65535 bytes.
    void PostProgress();

    std::atomic<bool> m_bProgressPosted{false};
    std::uint64_t m_nUnreported = 0;  // the task's thread's own

    std::string m_strError;  // written by the task's thread, read after its end message
};
