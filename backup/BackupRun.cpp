/*
 * Turns a date range and a set of ticked plates into a queue of archive downloads, and drives that
 * queue from login to exit. A login or a chosen company loads the vehicle list; BuildTasks looks
 * plates up in it and adds an entry (the visible row) and a task (the pending work) per day and
 * vehicle. OnTimer then hands the first task to the downloader, and OnDownloadNotify drops or
 * re-arms it, so the next tick goes on. Queue, entries and the three indexes change together under
 * the task lock, which is released before the view is called, because the view may need the
 * window's thread while that thread waits for the same lock.
 */
#include "BackupRun.h"

#include "GbkText.h"
#include "Log.h"
#include "Messages.h"
#include "Paths.h"
#include "ProfileFile.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

constexpr const char* kTaskFile = "downtask.dat";
// Each record in the task file takes this many bytes, padding included, so record n starts at n *
// 1024.
constexpr std::size_t kRecordSize = 1024;
// The list control hands each cell a buffer of this size.
constexpr std::size_t kCellBuffer = 260;

}  // namespace

CBackupRun::CBackupRun() {
    // The downloader shares the task lock because it is handed a pointer to an entry whose fields
    // GetCellText reads from another thread.
    m_downloader.SetEntryLock(&m_taskLock);
    // Without a window the notifications come straight here, on the download's thread.
    m_downloader.SetNotifyHandler([this](int code) { OnDownloadNotify(code); });
}

CBackupRun::~CBackupRun() {
    // Clearing the flag first lets BuildTasks leave its loops early. The join inside WaitBuild is
    // required, since destroying a joinable std::thread ends the program. WaitBuild also calls the
    // view, so a view that is still set must be able to take that call.
    m_bLoading = false;
    WaitBuild();
    m_downloader.Stop();
    m_downloader.WaitThread();
}

void CBackupRun::SetView(IBackupView* view) {
    m_pView = view;
    // The vehicle request reports its own status straight to the view, so a change of view has to
    // reach it too.
    m_vehicleRequest.SetStatusSink(view);
}

void CBackupRun::SetAccount(const std::string& baseUrl, const std::string& user, const std::string& password) {
    m_strBaseUrl = baseUrl;
    // BuildTasks appends the day directly to this text, so it must end in a slash: "x/data"
    // becomes "x/data/".
    if (m_strBaseUrl.empty() || m_strBaseUrl.back() != '/') m_strBaseUrl += '/';
    m_strUser = user;
    m_strPassword = password;
}

void CBackupRun::SetServer(const std::string& host, int port, const std::string& path) {
    m_strHost = host;
    m_nPort = port;
    m_strPath = path;
}

void CBackupRun::SetServiceTimeout(DWORD milliseconds) {
    m_dwServiceTimeout = milliseconds;
    m_loginTransport.SetTimeout(milliseconds);
    m_vehicleRequest.SetTimeout(milliseconds);
}

std::string CBackupRun::ConfigFile() const { return paths::Join(m_strProgramFolder, "config.dat"); }

// Program folder, server and account must be set before this call: ReadSettings builds the path of
// config.dat from the folder, and the session is created with the user and password held now.
// Relogin is enabled only when the login failed.
BOOL CBackupRun::Startup() {
    m_buildIdle.SetEvent();
    m_downloader.SetRetry(2, 60000, 10);
    ReadSettings();
    m_pLogin = std::make_unique<CLoginSession>(m_strUser, m_strPassword);
    m_pLogin->SetHttpPost(&m_loginTransport);
    const BOOL ok = Login();
    if (m_pView) m_pView->EnableRelogin(!ok);
    m_bRunning = false;
    m_bLoading = false;
    return ok;
}

// The work may call the view, which sends to the window's thread. If that thread simply joined the
// worker, both would wait for each other, so it pumps messages and serves sends until the work is
// over. Handlers can therefore run in the middle of an exchange; IsExchanging lets them notice.
BOOL CBackupRun::Exchange(const std::function<BOOL()>& work) {
    if (!IsUiThread()) return work();
    m_bExchanging = true;
    std::atomic<bool> done{false};
    BOOL result = FALSE;
    std::thread worker([&] {
        result = work();
        // Set after the result, so that a caller who sees the flag also sees the finished result.
        done = true;
    });
    while (!done) {
        PumpWaitingMessages();
        WaitServingSends([&done] { return done.load(); }, 20);
    }
    worker.join();
    m_bExchanging = false;
    return result;
}

BOOL CBackupRun::Login() {
    return Exchange([this] { return LoginNow(); });
}

// TRUE means the account was accepted, not that vehicles are loaded. With several companies the
// list waits for OnSelectCompany; with a single one it is fetched here, and a failed fetch still
// returns TRUE but leaves the view's tree unfilled.
BOOL CBackupRun::LoginNow() {
    if (!m_pLogin) return FALSE;
    if (m_pView) {
        m_pView->ClearCompanies();
        m_pView->SetStatusText("正在连接服务器...");
    }
    m_pLogin->SetHttpPost(&m_loginTransport);
    if (!m_pLogin->Login(m_strHost, m_nPort, m_strPath)) {
        const std::string message = m_pLogin->GetMessage();
        // The shared session words its "no answer" for Pandrel's boxes.
        if (message == "无法连接到服务器！") {
            m_strLoginMessage = "无法连接到服务器";
            if (m_pView) m_pView->SetStatusText(m_strLoginMessage);
        } else {
            m_strLoginMessage = message;
            if (m_pView) m_pView->SetStatusText("服务器返回数据格式错误");
        }
        return FALSE;
    }
    m_strLoginMessage.clear();
    if (m_pView) m_pView->SetStatusText("已连接....");
    if (m_pLogin->HasManyCompanies()) {
        if (m_pView) {
            for (const auto& [name, id] : m_pLogin->GetCorpIdsByName()) m_pView->AddCompany(name);
            m_pView->SetStatusText("已登陆,请选择公司...");
        }
        return TRUE;
    }
    // A running build looks plates up in the vehicle request, so it must end before the list is
    // cleared and replaced.
    WaitBuild();
    m_vehicleRequest.ClearVehicles();
    m_vehicleRequest.SetCompany(m_pLogin->GetFirstCorpId(), m_pLogin->GetFirstCorpName());
    m_vehicleRequest.m_strUser = m_strUser;
    m_vehicleRequest.m_strPassword = m_strPassword;
    m_strCompanyName = m_pLogin->GetFirstCorpName();
    if (m_vehicleRequest.Download(m_strHost, m_nPort, m_strPath) && m_pView)
        m_pView->FillVehicles(m_vehicleRequest.m_vehicles);
    return TRUE;
}

BOOL CBackupRun::OnSelectCompany(const std::string& name) {
    // As in LoginNow, no build may be reading the vehicle list while it is exchanged for another
    // company's.
    WaitBuild();
    if (!m_pLogin || name.empty()) return FALSE;
    const auto& ids = m_pLogin->GetCorpIdsByName();
    auto it = ids.find(name);
    const std::string id = it == ids.end() ? std::string() : it->second;
    m_pLogin->SetCompany(id, name);
    m_strCompanyName = name;
    m_vehicleRequest.m_strUser = m_strUser;
    m_vehicleRequest.m_strPassword = m_strPassword;
    m_vehicleRequest.SetCompany(id, name);
    if (!Exchange([this] { return m_vehicleRequest.Download(m_strHost, m_nPort, m_strPath); })) return FALSE;
    if (m_pView) m_pView->FillVehicles(m_vehicleRequest.m_vehicles);
    return TRUE;
}

BOOL CBackupRun::OnRelogin(const std::string& user, const std::string& password) {
    m_strUser = user;
    m_strPassword = password;
    // The session is missing before Startup and after OnCancel; otherwise the existing one is kept
    // and only gets the new credentials.
    if (!m_pLogin) m_pLogin = std::make_unique<CLoginSession>(user, password);
    m_pLogin->SetUserName(user);
    m_pLogin->SetPassword(password);
    const BOOL ok = Login();
    if (m_pView) m_pView->EnableRelogin(!ok);
    return ok;
}

// The separator also follows the day, so an id or file name can be appended directly: 5 March 2024
// with '/' gives "2024/03/05/". Folders, URLs and entry keys all use this form.
std::string CBackupRun::FormatDay(std::chrono::year_month_day day, char separator) {
    return StrFormat("%04d%c%02u%c%02u%c", static_cast<int>(day.year()), separator, static_cast<unsigned>(day.month()),
                     separator, static_cast<unsigned>(day.day()), separator);
}

std::string CBackupRun::EscapePathSegment(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Unsigned, because a negative char would give a negative index into the hex digits. Each byte
    // outside the unreserved set becomes three characters: a space gives "%20", and a slash gives
    // "%2F", so an id cannot add a path level.
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

BOOL CBackupRun::EnsureDirectory(const std::string& path) {
    if (path.empty()) return FALSE;
    if (paths::FolderExists(path)) return TRUE;
    return paths::CreateFolders(path) ? TRUE : FALSE;
}

BOOL CBackupRun::EnsureFileDirectory(const std::string& path) {
    // The replacement swaps one character for one, so the position found is also valid in the
    // original path: "a\b\c.zip" gives 3 and the folder "a\b". A name without a folder, or
    // directly below the root, is refused.
    const std::size_t slash = gbk::ReverseFind(gbk::Replace(path, '\\', '/'), '/');
    if (slash == std::string::npos || slash == 0) return FALSE;
    return EnsureDirectory(path.substr(0, slash));
}

BOOL CBackupRun::OnAddTasks(std::chrono::year_month_day from, std::chrono::year_month_day to,
                            const std::set<std::string>& tickedPlates, bool newTicks) {
    // Both dates are checked with ok() before the conversion, since sys_days of an impossible date
    // has no dependable value. Equal dates pass and mean one day.
    if (!newTicks || !from.ok() || !to.ok() || std::chrono::sys_days(to) < std::chrono::sys_days(from)) return FALSE;
    // The previous build must be joined before StartBuild assigns a new thread, because assigning
    // over a joinable std::thread ends the program. WaitBuild also enables the account controls,
    // so they are disabled only after it.
    WaitBuild();
    StartBuild(from, to, tickedPlates);
    if (m_pView) {
        m_pView->EnableRelogin(false);
        m_pView->EnableAccountControls(false);
    }
    return TRUE;
}

// The caller must have joined the previous build. The plates are taken by value and moved into the
// thread, so the caller's set may change or vanish meanwhile.
void CBackupRun::StartBuild(std::chrono::year_month_day from, std::chrono::year_month_day to,
                            std::set<std::string> tickedPlates) {
    // Reset before the thread exists; otherwise WaitBuild could pass the event at once and block
    // in join while the build is sending to the window.
    m_buildIdle.ResetEvent();
    // Set before the thread runs, so an exit that clears it is never undone.
    m_bLoading = true;
    m_buildThread = std::thread([this, from, to, plates = std::move(tickedPlates)] {
        m_nLastAdded = BuildTasks(from, to, plates);
        m_bLoading = false;
        if (m_pView) m_pView->EnableAccountControls(true);
        // Signalled after the last call to the view, so whoever wakes in WaitBuild can join
        // without the build still needing that thread.
        m_buildIdle.SetEvent();
    });
}

int CBackupRun::BuildNow(std::chrono::year_month_day from, std::chrono::year_month_day to,
                         const std::set<std::string>& tickedPlates) {
    WaitBuild();
    StartBuild(from, to, tickedPlates);
    WaitBuild();
    return m_nLastAdded;
}

// Returns at once when no build runs, as the event is then signalled. The wait serves sends
// because the build reports to the view, and a bare join on the window's thread would deadlock
// with it. The account controls end up enabled even if there was nothing to wait for.
void CBackupRun::WaitBuild() {
    WaitForEventServingSends(m_buildIdle, INFINITE);
    if (m_buildThread.joinable()) m_buildThread.join();
    if (m_pView) m_pView->EnableAccountControls(true);
}

int CBackupRun::BuildTasks(std::chrono::year_month_day from, std::chrono::year_month_day to,
                           const std::set<std::string>& tickedPlates) {
    using namespace std::chrono;
    // Both ends count: 28 February to 1 March 2024 is a difference of 2, so 3 days.
    const int days = static_cast<int>((sys_days(to) - sys_days(from)).count()) + 1;
    if (days <= 0) return 0;
    std::string folder = m_strSaveFolder;
    if (folder.empty() || folder.back() != '/') folder += '/';
    // Multiplied as long long so a long range with many plates cannot overflow; the bar's upper
    // end is then capped at 65535.
    const long long planned = static_cast<long long>(days) * static_cast<long long>(tickedPlates.size());
    if (m_pView) {
        m_pView->SetStatusText("正在加载新任务...");
        m_pView->SetProgressRange(0, static_cast<int>(std::min<long long>(planned, 0xFFFF)));
        m_pView->SetProgressPos(0);
        m_pView->ShowProgress(true);
    }
    int processed = 0, added = 0;
    bool refused = false;  // a day folder could not be made, which ended the build
    // The loading flag is tested per day and again per plate, so an exit waits for little more
    // than the step in hand. Tasks already added stay.
    for (int d = 0; d < days && m_bLoading; ++d) {
        // Days move by the calendar, never by 86400 seconds.
        const year_month_day day{sys_days(from) + std::chrono::days{d}};
        const std::string dayFolder = folder + FormatDay(day, '/');
        if (!EnsureDirectory(dayFolder)) {
            CLog::LogString(0, "CBackupRun::BuildTasks cannot make " + dayFolder);
            refused = true;
            break;
        }
        for (const std::string& plate : tickedPlates) {
            if (!m_bLoading) break;
            // A plate without an id gets no task but still counts as processed, so the bar keeps
            // moving.
            const std::string id = m_vehicleRequest.LookupId(plate);
            if (!id.empty()) {
                // The key is day plus unescaped id, such as "2024/03/05/A7". It stays indexed as
                // long as its row exists, even after the download ended, so adding the same day
                // and vehicle again does nothing until the row is deleted.
                const std::string key = FormatDay(day, '/') + id;
                CAutoLock lock(m_taskLock);
                if (m_keyToEntry.find(key) == m_keyToEntry.end()) {
                    auto task = std::make_unique<CDownloadTask>();
                    // Only the URL carries the escaped id; the file name and local path keep it as
                    // it is.
                    task->m_strUrl = m_strBaseUrl + FormatDay(day, '/') + EscapePathSegment(id) + ".zip";
                    task->m_strFileName = id + ".zip";
                    task->m_strLocalPath = dayFolder + id + ".zip";
                    task->m_strPlate = plate;
                    auto entry = std::make_unique<CDownloadEntry>();
                    entry->m_strPlate = plate;
                    entry->m_strFileName = task->m_strFileName;
                    entry->m_strUrl = task->m_strUrl;
                    entry->m_strKey = key;
                    // The raw pointers stay valid after the moves, because ownership moves and the
                    // objects on the heap do not. The indexes rely on this when the vector grows.
                    CDownloadEntry* e = entry.get();
                    m_entries.push_back(std::move(entry));
                    CDownloadTask* t = m_queue.Add(std::move(task));
                    m_taskToEntry[t] = e;
                    m_entryToTask[e] = t;
                    m_keyToEntry[key] = e;
                    ++added;
                }
            }
            ++processed;
        }
        if (m_pView) m_pView->SetProgressPos(processed);
    }
    if (m_pView) {
        // A day folder that cannot be made (below a folder the user may not write)
        // is told, so the user knows why the days got no tasks and picks another
        // folder; the line is short enough for its place, the folder is in the log.
        m_pView->SetStatusText(refused ? "创建文件夹失败，请另选保存文件夹" : "");
        m_pView->ShowProgress(false);
        m_pView->SetProgressRange(0, 0);
        m_pView->SetProgressPos(0);
        if (added > 0) m_pView->SetRowCount(GetEntryCount());
    }
    return added;
}

// Switching on only sets the flag; the first download starts at the next OnTimer. Switching off
// stops the downloader but leaves the queue as it is.
BOOL CBackupRun::OnStartPause() {
    if (!m_bRunning) {
        m_bRunning = true;
        return TRUE;
    }
    m_downloader.Stop();
    m_bRunning = false;
    return FALSE;
}

void CBackupRun::OnTimer() {
    if (!m_bRunning) return;
    std::string url, local;
    CDownloadEntry* entry = nullptr;
    {
        CAutoLock lock(m_taskLock);
        CDownloadTask* task = m_queue.First();
        // A non-zero count means the first task is already with the downloader. Since only the
        // first task is looked at, this keeps downloads to one at a time.
        if (!task || task->m_nStarted != 0) return;
        auto it = m_taskToEntry.find(task);
        if (it == m_taskToEntry.end()) return;
        entry = it->second;
        m_pCurrentEntry = entry;
        m_pCurrentTask = task;
        entry->m_bStarted = true;
        // Marked under the lock, so the next tick does not start the same task twice. The URL and
        // path are copied here because Start runs after the lock is released.
        ++task->m_nStarted;
        url = task->m_strUrl;
        local = task->m_strLocalPath;
    }
    // Every archive is fetched whole: a partial file is never trusted.
    m_downloader.Start(url, local, entry, TRUE);
}

// The caller holds the task lock. Both indexes are cleared before the queue, which owns the task,
// lets go of it. The entry and its key remain, so the row stays in the list.
void CBackupRun::RemoveTaskLocked(CDownloadTask* task) {
    auto it = m_taskToEntry.find(task);
    if (it != m_taskToEntry.end()) {
        m_entryToTask.erase(it->second);
        m_taskToEntry.erase(it);
    }
    m_queue.Remove(task);
}

void CBackupRun::OnDownloadNotify(int code) {
    int row = -1;
    {
        CAutoLock lock(m_taskLock);
        // GetCellText numbers rows from 1 and the view from 0. The row is read before the current
        // entry is cleared below.
        if (m_pCurrentEntry) row = m_pCurrentEntry->m_nRow - 1;
        // Codes 4 to 9 end the task, whatever the outcome, and the next tick takes the following
        // one. Code 10 keeps it first in the queue and resets its count, so the next tick starts
        // it again. Other codes only redraw the row.
        if (code >= 4 && code <= 9) {
            if (m_pCurrentTask) RemoveTaskLocked(m_pCurrentTask);
            m_pCurrentTask = nullptr;
            m_pCurrentEntry = nullptr;
        } else if (code == 10) {
            if (m_pCurrentTask) m_pCurrentTask->m_nStarted = 0;
        }
    }
    if (row >= 0 && m_pView) m_pView->RedrawRow(row);
}

int CBackupRun::DeleteSelected(const std::vector<int>& rows) {
    int select = -1;
    {
        CAutoLock lock(m_taskLock);
        int removed = 0, lastRemoved = -1;
        for (int row : rows) {
            // Each removal shifts later rows up by one, hence the ascending order. With five
            // entries and rows 1, 2 and 4, the indexes are 1, 1 and 2; a skipped row is not
            // counted as removed.
            const int index = row - removed;
            if (index < 0 || index >= static_cast<int>(m_entries.size())) continue;
            CDownloadEntry* entry = m_entries[static_cast<std::size_t>(index)].get();
            // The row being downloaded stays; rows that ended (and lost their task)
            // go too, so a failed archive can be added again.
            if (entry == m_pCurrentEntry) continue;
            // The key and the task go first, while the entry still exists; erasing it from the
            // vector destroys it.
            m_keyToEntry.erase(entry->m_strKey);
            auto t = m_entryToTask.find(entry);
            if (t != m_entryToTask.end()) RemoveTaskLocked(t->second);
            m_entries.erase(m_entries.begin() + index);
            ++removed;
            lastRemoved = index;
        }
        // The selection moves to the row that took the last removed place, or to the new last row.
        // In the example above, index 2 with two entries left gives 1.
        if (lastRemoved >= 0 && !m_entries.empty())
            select = std::min(lastRemoved, static_cast<int>(m_entries.size()) - 1);
    }
    if (m_pView) m_pView->SetRowCount(GetEntryCount());
    return select;
}

void CBackupRun::OnCancel() {
    // Saved first, because the records come from the queue and index that are emptied below.
    SaveTaskFile();
    m_bLoading = false;
    WaitBuild();
    m_downloader.Stop();
    // The download thread works with a pointer to an entry, so it must have ended before the
    // entries are destroyed.
    m_downloader.WaitThread();
    {
        CAutoLock lock(m_taskLock);
        m_taskToEntry.clear();
        m_entryToTask.clear();
        m_keyToEntry.clear();
        m_queue.Clear();
        m_entries.clear();
        m_pCurrentEntry = nullptr;
        m_pCurrentTask = nullptr;
    }
    m_pLogin.reset();
    WriteSettings();
    m_bRunning = false;
}

void CBackupRun::ReadSettings() {
    m_strSaveFolder = GetPrivateProfileStdString("BackupFolder", "path_down", "", ConfigFile(), 1024);
    // A missing or empty setting falls back to "backup" below the program folder.
    if (m_strSaveFolder.empty()) m_strSaveFolder = paths::Join(m_strProgramFolder, "backup");
}

BOOL CBackupRun::WriteSettings() const {
    if (!WritePrivateProfileStdString("BackupFolder", "path_down", m_strSaveFolder, ConfigFile())) {
        CLog::LogString(0, "CBackupRun::WriteSettings cannot write config.dat");
        return FALSE;
    }
    return TRUE;
}

// Writes queued tasks only; rows whose download ended have lost their task and are left out. An
// empty queue replaces the old file with an empty one.
BOOL CBackupRun::SaveTaskFile() {
    std::string records;
    {
        CAutoLock lock(m_taskLock);
        for (const auto& task : m_queue.GetTasks()) {
            auto it = m_taskToEntry.find(task.get());
            if (it == m_taskToEntry.end()) continue;
            const CDownloadEntry& e = *it->second;
            std::string text = e.m_strPlate + "," + e.m_strFileName + "," + e.m_strKey + "," + e.m_strUrl + "\r\n";
            // Cut to 1023 bytes and then filled with zeros to 1024, so even the longest record
            // ends in a zero byte. A text of 100 bytes gets 924 zeros.
            text.resize(std::min(text.size(), kRecordSize - 1));
            text.resize(kRecordSize, '\0');
            records += text;
        }
    }
    // Written beside the old file and renamed over it: a failed write keeps the old
    // records, and the file stays writable for the next exit.
    const std::string path = paths::Join(m_strProgramFolder, kTaskFile);
    const fs::path target = paths::ToFsPath(path);
    fs::path temp = target;
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(records.data(), static_cast<std::streamsize>(records.size()));
        // Closed before the test, so that an error while flushing is noticed too, and before the
        // rename, which Windows may refuse for an open file.
        out.close();
        if (!out) {
            CLog::LogString(0, "CBackupRun::SaveTaskFile cannot write " + path);
            std::error_code ec;
            fs::remove(temp, ec);
            return FALSE;
        }
    }
    std::error_code ec;
    fs::rename(temp, target, ec);
    if (ec) {
        CLog::LogString(0, "CBackupRun::SaveTaskFile cannot replace " + path);
        fs::remove(temp, ec);
        return FALSE;
    }
    return TRUE;
}

int CBackupRun::GetEntryCount() {
    CAutoLock lock(m_taskLock);
    return static_cast<int>(m_entries.size());
}

CDownloadEntry CBackupRun::GetEntry(int row) {
    CAutoLock lock(m_taskLock);
    // A row that no longer exists gives a default entry, so a caller with an outdated row number
    // does no harm.
    if (row < 0 || row >= static_cast<int>(m_entries.size())) return {};
    return *m_entries[static_cast<std::size_t>(row)];
}

int CBackupRun::GetQueueCount() {
    CAutoLock lock(m_taskLock);
    return static_cast<int>(m_queue.GetCount());
}

bool CBackupRun::IsDownloading() {
    CAutoLock lock(m_taskLock);
    // Stays TRUE after code 10, since the task remains current while it waits to be started again.
    return m_pCurrentTask != nullptr;
}

std::string CBackupRun::GetCellText(int row, int column) {
    CAutoLock lock(m_taskLock);
    if (row < 0 || row >= static_cast<int>(m_entries.size())) return {};
    CDownloadEntry& e = *m_entries[static_cast<std::size_t>(row)];
    std::string text;
    switch (column) {
    case 0:
        // Drawing this column is what stores the row number that OnDownloadNotify uses to pick the
        // row to redraw, so after a deletion the number follows when the cell is next drawn.
        e.m_nRow = row + 1;
        text = StrFormat("%d", row + 1);
        break;
    case 1: text = e.m_strPlate; break;
    case 2: text = e.m_strFileName; break;
    // Columns 3 to 7 stay blank until OnTimer has started the entry, so waiting rows show no
    // zeros. Sizes are bytes over 1024: 1536 shows as "1.5 KB".
    case 3:
        if (e.m_bStarted) text = e.m_strState;
        break;
    case 4:
        if (e.m_bStarted)
            text = e.m_dwSize == CDownloadEntry::kSizeUnknown ? "0.0 KB" : StrFormat("%.1f KB", e.m_dwSize / 1024.0);
        break;
    case 5:
        if (e.m_bStarted) text = StrFormat("%.1f KB", e.m_dwDone / 1024.0);
        break;
    case 6:
        if (e.m_bStarted) text = StrFormat("%0.0f %s", static_cast<double>(e.m_fPercent), "%");
        break;
    case 7:
        if (e.m_bStarted && !e.m_bFinished) text = StrFormat("%0.1f KB/s", static_cast<double>(e.m_fSpeed));
        break;
    case 8:
        if (e.m_nRetry > 0) text = StrFormat("%d", e.m_nRetry);
        break;
    case 9: text = e.m_strUrl; break;
    default: break;
    }
    // At most 259 bytes, which leaves room for the terminating zero in the cell's buffer.
    return gbk::Left(text, kCellBuffer - 1);
}
