#include "UpdateRun.h"

#include "ComponentEntries.h"
#include "FolderListings.h"
#include "GbkText.h"
#include "InetFile.h"
#include "Log.h"
#include "Messages.h"
#include "Paths.h"
#include "XmlInput.h"
#include "Process.h"
#include "Sha256.h"
#include "TaskWorker.h"
#include "TimeText.h"
#include "Unzipper.h"
#include "UpdaterMessages.h"
#include "XmlText.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace fs = std::filesystem;

namespace {

const char kRecordName[] = "version_config.xml";

std::string ReadWholeFile(const fs::path& path, bool& opened) {
    std::ifstream in(path, std::ios::binary);
    opened = static_cast<bool>(in);
    return opened ? std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()) : std::string();
}

// Writes beside the file and renames over it: a failed save leaves the old record.
bool WriteFileReplacing(const fs::path& path, const std::string& bytes) {
    fs::path temporary = path;
    temporary += ".saving";
    std::error_code ec;
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            fs::remove(temporary, ec);
            return false;
        }
    }
    if (fs::exists(path, ec)) fs::permissions(temporary, fs::status(path, ec).permissions(), ec);
    fs::rename(temporary, path, ec);
    if (ec) fs::remove(temporary, ec);
    return !ec;
}

void CollectFiles(TiXmlElement* element, std::vector<TiXmlElement*>& files) {
    for (TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
        if (std::string_view(child->Value()) == "File") files.push_back(child);
        CollectFiles(child, files);
    }
}

void SetElementText(TiXmlElement* element, const std::string& text) {
    while (TiXmlNode* child = element->FirstChild()) element->RemoveChild(child);
    element->LinkEndChild(new TiXmlText(text));
}

// Where a task's bytes are, as the run looked the name up before the download.
fs::path DownloadFsPath(const CInetFile* task) {
    return task->m_strLocalFsPath.empty() ? paths::ToFsPath(task->DownloadPath()) : fs::path(task->m_strLocalFsPath);
}

// Whether `later` may download while `earlier`, ahead of it in the list, still
// waits to be installed.
bool MayDownloadBefore(const CInetFile* later, const CInetFile* earlier) {
    // Only behind a plain file: an archive changes the folders the later file's place
    // is looked up in.
    if (later->m_nKind != TASK_LISTED_FILE || earlier->m_nKind != TASK_LISTED_FILE || earlier->m_bZipFile)
        return false;
    // A list may name one file twice (or a file and a folder of that name): the
    // later download must not write where the earlier one is still to be moved from.
    const std::string earlierTarget = gbk::ToLower(earlier->m_strTarget);
    const std::string laterTarget = gbk::ToLower(later->m_strTarget);
    return laterTarget.compare(0, earlierTarget.size(), earlierTarget) != 0 &&
           earlierTarget.compare(0, laterTarget.size(), laterTarget) != 0;
}

std::string FileNameOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// A new program of the suite must be runnable; any other new file gets the usual mode.
void GiveModeOf(const fs::path& file, const fs::file_status& replaced, bool program) {
    std::error_code ec;
    if (fs::is_regular_file(replaced)) {
        fs::permissions(file, replaced.permissions(), ec);
    } else if (program) {
        fs::permissions(file, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                        fs::perm_options::add, ec);
    }
}

void GiveModeOf(const fs::path& file, const fs::path& replaced, bool program) {
    std::error_code ec;
    GiveModeOf(file, fs::status(replaced, ec), program);
}

// Moves the unpacked tree into the folder. Each file that it replaces is first moved
// to the backup folder; when any move fails, everything moved is put back.
bool MoveTreeInto(const fs::path& staging, const fs::path& folder, const fs::path& backup) {
    std::error_code ec;
    std::vector<fs::path> entries;
    for (auto it = fs::recursive_directory_iterator(staging, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        entries.push_back(it->path());
    if (ec) return false;
    std::sort(entries.begin(), entries.end());  // folders before what they hold
    std::vector<std::pair<fs::path, fs::path>> moved;  // target, its backup (empty: new file)
    bool ok = true;
    for (const fs::path& entry : entries) {
        const fs::path relative = entry.lexically_relative(staging);
        const fs::path target = folder / relative;
        if (fs::is_directory(entry, ec)) {
            if (!fs::is_directory(target, ec) && !fs::create_directories(target, ec)) ok = false;
        } else if (fs::is_directory(target, ec)) {
            ok = false;
        } else {
            fs::path saved;
            fs::create_directories(target.parent_path(), ec);
            if (fs::exists(fs::symlink_status(target, ec))) {
                saved = backup / relative;
                fs::create_directories(saved.parent_path(), ec);
                fs::rename(target, saved, ec);
                if (ec) ok = false;
            }
            if (ok) {
                GiveModeOf(entry, saved, process::IsSuiteProgram(paths::FromFsPath(relative.filename())));
                fs::rename(entry, target, ec);
                if (ec) {
                    if (!saved.empty()) fs::rename(saved, target, ec);
                    ok = false;
                } else {
                    moved.emplace_back(target, saved);
                }
            }
        }
        if (!ok) {
            CLog::LogFormat(0, "CUpdateRun::InstallArchive cannot move %s into place",
                            paths::FromFsPath(relative).c_str());
            break;
        }
    }
    if (!ok) {
        for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
            fs::remove(it->first, ec);
            if (!it->second.empty()) fs::rename(it->second, it->first, ec);
        }
    }
    return ok;
}

}  // namespace

CUpdateRun::CUpdateRun(IUpdateView* view, std::string programFolder)
    : m_pView(view),
      m_strProgramFolder(programFolder.empty() ? paths::ProgramFolder() : std::move(programFolder)),
      m_updateList(m_strProgramFolder),
      m_pWorker(std::make_unique<CTaskWorker>()),
      m_pListings(std::make_unique<CFolderListings>()) {
    while (m_strProgramFolder.size() > 1 && m_strProgramFolder.back() == '/') m_strProgramFolder.pop_back();
    ResetProgramsToClose();
}

CUpdateRun::~CUpdateRun() { StopAll(); }

void CUpdateRun::ResetProgramsToClose() { m_programsToClose = {"Orvek.exe", "Pandrel.exe"}; }

void CUpdateRun::StopAll() {
    // A download that came whole just as it was stopped is installed by nobody: its
    // "<target>.update" goes with its task, as a failed one's does.
    std::vector<fs::path> downloads;
    for (CInetFile* task : m_taskQueue.Tasks())
        if (task->m_nKind == TASK_LISTED_FILE && task->m_nStartCount != 0) downloads.push_back(DownloadFsPath(task));
    m_taskQueue.RemoveAll();
    for (const fs::path& download : downloads) {
        std::error_code ec;
        fs::remove(download, ec);
    }
    SaveRecordWhenDue(true);
    m_nRunningTasks = 0;
    if (!m_strListFile.empty()) {
        std::error_code ec;
        fs::remove(paths::ToFsPath(m_strListFile), ec);
        m_strListFile.clear();
    }
}

void CUpdateRun::AddLog(const std::string& text) {
    CLog::LogFormat(2, "Quillon %s", text.c_str());
    if (m_pView) m_pView->AddLogLine(FormatNow("%H:%M:%S") + " " + text);
}

// ---- version record ----

BOOL CUpdateRun::ReadVersionRecord(std::map<std::string, std::string>& versions) {
    versions.clear();
    m_strVersionPath = paths::Join(m_strProgramFolder, kRecordName);
    m_pVersionDoc = std::make_unique<TiXmlDocument>();
    m_recordEntries.clear();
    m_bVersionDocLoaded = false;
    bool opened = false;
    const std::string bytes = ReadWholeFile(paths::ToFsPath(m_strVersionPath), opened);
    if (!opened) {
        CLog::LogFormat(0, "CUpdateRun::ReadVersionRecord cannot open %s", m_strVersionPath.c_str());
        return FALSE;
    }
    CXmlInput::Parse(*m_pVersionDoc, bytes);
    if (m_pVersionDoc->Error() || !m_pVersionDoc->RootElement()) {
        CLog::LogFormat(0, "CUpdateRun::ReadVersionRecord %s is not well-formed: %s", m_strVersionPath.c_str(),
                        m_pVersionDoc->ErrorDesc());
        m_pVersionDoc = std::make_unique<TiXmlDocument>();
        return FALSE;
    }
    m_bVersionDocLoaded = true;
    m_bVersionDocUtf8 = CXmlInput::IsUtf8(bytes);
    const CXmlText xmlText(m_bVersionDocUtf8);
    std::vector<TiXmlElement*> files;
    CollectFiles(m_pVersionDoc->RootElement(), files);
    for (TiXmlElement* file : files) {
        std::string name, version;
        for (TiXmlElement* child = file->FirstChildElement(); child; child = child->NextSiblingElement()) {
            if (std::string_view(child->Value()) == "FileName") {
                name = xmlText.ElementText(child);
                std::vector<TiXmlElement*>& entries = m_recordEntries[gbk::ToLower(name)];
                if (entries.empty() || entries.back() != file) entries.push_back(file);
            } else if (std::string_view(child->Value()) == "FileVersion") {
                version = xmlText.ElementText(child);
            }
        }
        if (!name.empty()) versions[gbk::ToLower(name)] = gbk::ToLower(version);
    }
    return TRUE;
}

void CUpdateRun::RecordVersion(const std::string& fileName, const std::string& version) {
    if (!m_bVersionDocLoaded || !m_pVersionDoc || !m_pVersionDoc->RootElement()) return;
    const CXmlText xmlText(m_bVersionDocUtf8);
    const std::string name = gbk::ToLower(fileName);
    // The entries are found through the names read with the record: walking the
    // whole record for every file made a run's recording grow with the square of
    // its files.
    auto known = m_recordEntries.find(name);
    if (known != m_recordEntries.end()) {
        for (TiXmlElement* file : known->second) {
            // Orvek reads the version by its element's name, so that is the one
            // changed; an entry without one gains it.
            TiXmlElement* versionElement = file->FirstChildElement("FileVersion");
            if (!versionElement) versionElement = file->LinkEndChild(new TiXmlElement("FileVersion"))->ToElement();
            SetElementText(versionElement, xmlText.FromGbk(version));
        }
        return;
    }
    TiXmlElement* root = m_pVersionDoc->RootElement();
    if (std::string_view(root->Value()) != "xmlRoot") return;
    TiXmlElement* product = root->FirstChildElement("Product");
    if (!product) return;
    auto* file = new TiXmlElement("File");
    product->LinkEndChild(file);
    auto* nameElement = new TiXmlElement("FileName");
    nameElement->LinkEndChild(new TiXmlText(xmlText.FromGbk(name)));
    file->LinkEndChild(nameElement);
    auto* versionElement = new TiXmlElement("FileVersion");
    versionElement->LinkEndChild(new TiXmlText(xmlText.FromGbk(version)));
    file->LinkEndChild(versionElement);
    m_recordEntries[name].push_back(file);
}

BOOL CUpdateRun::SaveVersionRecord() {
    if (!m_bVersionDocLoaded || !m_pVersionDoc) return FALSE;
    // Written as the record's writers always wrote it: no indentation or line breaks
    // inside the document (whitespace between elements is not kept when it is read),
    // the declaration on a line of its own.
    TiXmlPrinter printer;
    printer.SetStreamPrinting();
    m_pVersionDoc->Accept(&printer);
    std::string text = printer.Str();
    if (text.rfind("<?xml", 0) == 0) {
        std::size_t declarationEnd = text.find("?>");
        if (declarationEnd != std::string::npos) text.insert(declarationEnd + 2, "\r\n");
    }
    if (!WriteFileReplacing(paths::ToFsPath(m_strVersionPath), text)) {
        CLog::LogFormat(0, "CUpdateRun::SaveVersionRecord cannot write %s", m_strVersionPath.c_str());
        return FALSE;
    }
    return TRUE;
}

// ---- the run ----

BOOL CUpdateRun::Start() {
    if (!QueueList()) return FALSE;
    // The list's download starts now rather than at the next tick of the timer.
    OnTimer();
    return TRUE;
}

BOOL CUpdateRun::QueueList() {
    CAutoLock lock(m_lock);
    if (m_nRunState != STATE_READY) return FALSE;
    if (m_pView) m_pView->ShowRunning();
    m_nRunState = STATE_UPDATING;
    m_bAllSucceeded = 1;

    // The list lands in a file of its own in the program folder, made exclusively.
    std::random_device random;
    for (int attempt = 0; attempt < 100 && m_strListFile.empty(); ++attempt) {
        std::string name = StrFormat("Xml%04X.tmp", static_cast<unsigned>(random() & 0xFFFF));
        std::string path = paths::Join(m_strProgramFolder, name);
        if (std::FILE* f = std::fopen(paths::ToFsPath(path).c_str(), "wbx")) {
            std::fclose(f);
            m_strListFile = path;
        }
    }
    if (m_strListFile.empty()) CLog::LogString(0, "CUpdateRun::Start cannot create the list's temporary file");

    m_updateList.Clear();
    m_pListings->Clear();
    if (m_pView) {
        m_pView->SetTotalProgress(0);
        m_pView->SetCurrentProgress(0);
    }
    AddLog("正在连接服务器...");
    m_dwReceived = 0;

    auto* task = new CInetFile;
    task->m_nKind = TASK_UPDATE_LIST;
    task->m_strURL = m_strUpdateURL;
    task->m_strServerName = m_strUpdateSvrName;
    task->m_strTarget = m_strListFile;
    task->m_nLength = 0;
    task->m_hWnd = m_hWnd;
    task->SetWorker(m_pWorker.get());
    m_taskQueue.Add(task);
    return TRUE;
}

// The record is written soon after a file is in place, not after every file: a
// run of small files would otherwise spend most of its time replacing the record
// (a new file and a rename each time). A run cut short leaves a record that is at
// most that much behind what is on disk, never ahead of it: the files it misses are
// fetched again by the next run, none is taken for installed that is not.
void CUpdateRun::SaveRecordWhenDue(bool now) {
    constexpr auto kRecordEvery = std::chrono::milliseconds(100);
    if (!m_bRecordUnsaved || !m_bVersionDocLoaded) return;
    const auto at = std::chrono::steady_clock::now();
    if (!now && at - m_recordSavedAt < kRecordEvery) return;
    SaveVersionRecord();
    m_bRecordUnsaved = false;
    m_recordSavedAt = at;
}

void CUpdateRun::OnTimer() {
    CAutoLock lock(m_lock);
    // The window's timer comes here too: what waited for its turn is written.
    SaveRecordWhenDue(false);
    if (m_nRunningTasks >= m_nMaxTasks) return;
    CInetFile* task = m_taskQueue.PeekFront();
    if (!task || task->m_nStartCount != 0) return;
    AnnounceTask(task);
    StartTask(task);
    StartAhead();
}

void CUpdateRun::StartAhead() {
    // A few files behind the first one wait on the worker, so that it goes from one
    // download to the next without waiting for the window to install the last one;
    // it still takes them one at a time, in the list's order.
    constexpr std::size_t kAhead = 3;
    const std::vector<CInetFile*> head = m_taskQueue.Front(kAhead + 1);
    if (head.empty() || head.front()->m_nStartCount == 0) return;
    for (std::size_t i = 1; i < head.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j)
            if (!MayDownloadBefore(head[i], head[j])) return;
        if (head[i]->m_nStartCount == 0) StartTask(head[i]);
    }
}

void CUpdateRun::AnnounceTask(CInetFile* task) {
    if (task->m_nKind != TASK_LISTED_FILE || task->m_bAnnounced) return;
    task->m_bAnnounced = true;
    AddLog(StrFormat("正在更新文件：[%s]", task->m_strDisplayName.c_str()));
    // The current bar is this file's from its first byte, not the last file's 100%.
    if (m_pView) m_pView->SetCurrentProgress(0);
}

void CUpdateRun::StartTask(CInetFile* task) {
    if (task->m_nKind == TASK_LISTED_FILE) {
        // A folder new to this list is made below the program folder before the file.
        m_pListings->CreateFolderOf(task->m_strTarget);
        task->m_strLocalFsPath = m_pListings->Resolve(task->DownloadPath()).string();
    }
    ++m_nRunningTasks;
    if (!task->Start()) {
        // No thread: the task ends at once, as a connection that failed.
        if (m_hWnd)
            ::PostMessage(m_hWnd, WM_DOWNLOAD_DONE, MAKEWPARAM(CInetFile::RESULT_CONNECTION, task->m_nKind),
                          reinterpret_cast<LPARAM>(task));
    }
}

LRESULT CUpdateRun::OnDownloadProgress(WPARAM wParam, LPARAM lParam) {
    CAutoLock lock(m_lock);
    auto* task = reinterpret_cast<CInetFile*>(lParam);
    if (!m_taskQueue.Contains(task)) return 0;
    // Taken before the count is read: bytes that come after it post a message of
    // their own, those before it are in the count. Both bars follow the count, not
    // the message's chunk: the chunks that came while this message waited post none.
    task->ProgressTaken();
    const std::uint64_t received = task->m_dwReceived.load();
    // In 64 bits: bytes times 100 pass 32 bits at 42 MB.
    if (task->m_nLength > 0 && m_pView) {
        std::uint64_t percent = static_cast<std::uint64_t>(received) * 100 / static_cast<std::uint64_t>(task->m_nLength);
        m_pView->SetCurrentProgress(static_cast<int>(std::min<std::uint64_t>(percent, 100)));
    }
    if (HIWORD(wParam) == TASK_LISTED_FILE) {
        if (received > task->m_dwCounted) m_dwReceived += received - task->m_dwCounted;
        task->m_dwCounted = received;
        if (m_dwTotalLength != 0 && m_pView) {
            std::uint64_t percent = static_cast<std::uint64_t>(m_dwReceived) * 100 / m_dwTotalLength;
            m_pView->SetTotalProgress(static_cast<int>(std::min<std::uint64_t>(percent, 100)));
        }
    }
    return 0;
}

LRESULT CUpdateRun::OnDownloadDone(WPARAM wParam, LPARAM lParam) {
    {
        CAutoLock lock(m_lock);
        auto* task = reinterpret_cast<CInetFile*>(lParam);
        if (!m_taskQueue.Contains(task)) return 0;
        const int kind = HIWORD(wParam);
        const int code = LOWORD(wParam);
        if (m_nRunningTasks > 0) --m_nRunningTasks;
        // The next files download while this one is installed: still one download
        // at a time, in the list's order, but the connection does not stand idle
        // meanwhile. Usually they were handed to the worker before, so the worker
        // never waits for the window either. The window speaks of the next file
        // after it has said how this one ended.
        StartAhead();
        if (kind == TASK_UPDATE_LIST)
            OnListDone(task, code);
        else
            OnFileDone(task, code);
        m_taskQueue.Remove(task);
        if (m_taskQueue.GetCount() == 0 && kind == TASK_LISTED_FILE) FinishRun();
        CInetFile* current = m_taskQueue.PeekFront();
        if (current && current->m_nStartCount != 0) {
            AnnounceTask(current);
            // Those behind it are no longer checked against this one: it is in place.
            StartAhead();
        }
    }
    // The next download starts now rather than at the next tick: the order stays that
    // of the list, one file at a time, without 200 ms between files.
    OnTimer();
    return 0;
}

LRESULT CUpdateRun::OnAddProgramToClose(WPARAM wParam, LPARAM) {
    const char* name = reinterpret_cast<const char*>(wParam);
    if (name && *name) m_programsToClose.emplace_back(name);
    return 0;
}

void CUpdateRun::OnListDone(CInetFile* task, int code) {
    std::error_code ec;
    if (code != CInetFile::RESULT_OK) {
        AddLog(StrFormat("%s: %s", task->GetErrorText().c_str(), m_strUpdateSvrName.c_str()));
        if (!m_strListFile.empty()) fs::remove(paths::ToFsPath(m_strListFile), ec);
        m_strListFile.clear();
        return;
    }
    AddLog("获取更新文件列表成功。");
    if (!m_updateList.Load(m_strListFile.c_str(), m_hWnd)) {
        // Without a word the user would wait for a run that never comes.
        AddLog("更新文件列表无法读取");
    } else {
        m_dwTotalLength = 0;
        m_dwFileCount = static_cast<DWORD>(m_updateList.SelectNeeded(m_mapVersions));
        m_dwTotalLength = m_updateList.TotalLength();
        if (m_dwFileCount == 0) {
            AddLog("你当前的版本是最新的");
            m_nRunState = STATE_FINISHED;
            if (m_pView) m_pView->ShowFinished(false);
        } else {
            AddLog(StrFormat("需更新文件总数: %u, 文件总长度: %llu KB", static_cast<unsigned>(m_dwFileCount),
                             static_cast<unsigned long long>(m_dwTotalLength / 1024)));
            // The processes are listed once for all the names: a listing reads a few
            // files of every process on the machine.
            const std::vector<std::string> names = m_programsToClose;
            const std::vector<process::ProcessEntry> running = process::ListProcesses();
            for (const std::string& name : names)
                if (!IsSelf(name)) CloseProgram(name, running);
            QueueFiles(task->m_strServerName);
        }
    }
    fs::remove(paths::ToFsPath(m_strListFile), ec);
    m_strListFile.clear();
}

void CUpdateRun::QueueFiles(const std::string& serverName) {
    int queued = 0;
    while (std::unique_ptr<CUpdateItem> item = m_updateList.PopFront()) {
        if (item->m_strTargetPath.empty()) {
            AddLog(StrFormat("文件 [%s] 的安装位置不在程序目录之内, 已拒绝", item->m_strFileName.c_str()));
            m_bAllSucceeded = 0;
            continue;
        }
        auto* task = new CInetFile;
        task->m_nKind = TASK_LISTED_FILE;
        task->m_strURL = item->m_strURL;
        task->m_strTarget = item->m_strTargetPath;
        task->m_nLength = item->m_nLength;
        task->m_strDisplayName = item->m_strFileName;
        task->m_strVersion = item->m_strFileVersion;
        task->m_bRegister = item->m_bRegister;
        task->m_bZipFile = item->m_bZipFile;
        task->m_bForceOverwrite = item->m_bForceOverwrite;
        task->m_bExecute = item->m_bExecute;
        task->m_strExecutePar = item->m_strExecutePar;
        task->m_strSha256 = item->m_strSha256;
        task->m_strServerName = serverName;
        task->m_hWnd = m_hWnd;
        task->SetWorker(m_pWorker.get());
        m_taskQueue.Add(task);
        ++queued;
    }
    if (queued == 0) FinishRun();
}

void CUpdateRun::OnFileDone(CInetFile* task, int code) {
    if (code != CInetFile::RESULT_OK) {
        // A file that could not be written says why: the reason is the user's to
        // mend (a full disk), not the server's.
        if (code == CInetFile::RESULT_LOCAL_FILE)
            AddLog(StrFormat("下载文件 [%s] 失败: %s", task->m_strDisplayName.c_str(), task->GetErrorText().c_str()));
        else
            AddLog(StrFormat("下载文件 [%s] 失败", task->m_strDisplayName.c_str()));
        m_bAllSucceeded = 0;
        return;
    }
    // A file whose list names its digest is installed only when it has that digest.
    if (!task->m_strSha256.empty() &&
        !gbk::EqualsNoCase(CSha256::HexDigestOfFile(paths::FromFsPath(DownloadFsPath(task))), task->m_strSha256)) {
        CLog::LogFormat(0, "CUpdateRun::OnFileDone %s does not have the digest of the list", task->m_strDisplayName.c_str());
        AddLog(StrFormat("文件 [%s] 校验失败", task->m_strDisplayName.c_str()));
        std::error_code ec;
        fs::remove(DownloadFsPath(task), ec);
        m_bAllSucceeded = 0;
        return;
    }
    // The version is recorded only for a file that is in place with all its steps done.
    if (InstallFile(task)) {
        RecordVersion(task->m_strDisplayName, task->m_strVersion);
        m_bRecordUnsaved = true;
        SaveRecordWhenDue(false);
    } else {
        m_bAllSucceeded = 0;
    }
}

void CUpdateRun::FinishRun() {
    SaveRecordWhenDue(true);
    AddLog("更新完毕");
    m_nRunState = STATE_FINISHED;
    if (m_pView) {
        m_pView->SetCancelText("关闭");
        if (m_bAllSucceeded) m_pView->ShowFinished(true);
    }
}

BOOL CUpdateRun::InstallFile(CInetFile* task) {
    BOOL ok = task->m_bZipFile ? InstallArchive(task) : InstallPlainFile(task);
    // Gone already when it was renamed into place.
    if (!ok || task->m_bZipFile) {
        std::error_code ec;
        fs::remove(DownloadFsPath(task), ec);
    }
    return ok;
}

BOOL CUpdateRun::InstallPlainFile(CInetFile* task) {
    const std::string& name = task->m_strDisplayName;
    const fs::path target = m_pListings->Resolve(task->m_strTarget);
    const fs::path update = DownloadFsPath(task);
    std::vector<std::string> classIds;
    if (task->m_bRegister) {
        classIds = CComponentEntries::ClassIdsOfLibrary(name);
        if (classIds.empty()) {
            // Only the suite's own controls are registered, and never by running them.
            CLog::LogFormat(0, "CUpdateRun::InstallPlainFile %s is none of the suite's controls", name.c_str());
            AddLog(StrFormat("注册文件 [%s] 失败", name.c_str()));
            return FALSE;
        }
    }
    const std::string relative = task->m_strTarget.substr(m_strProgramFolder.size() + 1);
    // Looked at once for its mode and whether a folder stands in the way.
    std::error_code statusError;  // none there: a new file
    const fs::file_status targetStatus = fs::status(target, statusError);
    GiveModeOf(update, targetStatus, task->m_bExecute || process::IsSuiteProgram(FileNameOf(relative)));
    CComponentEntries::Entries previous;
    if (!classIds.empty() && !CComponentEntries::Register(m_strProgramFolder, classIds, relative, &previous)) {
        AddLog(StrFormat("注册文件 [%s] 失败", name.c_str()));
        return FALSE;
    }
    std::error_code ec;
    if (fs::is_directory(targetStatus)) ec = std::make_error_code(std::errc::is_a_directory);
    else fs::rename(update, target, ec);
    if (ec) {
        CLog::LogFormat(0, "CUpdateRun::InstallPlainFile cannot rename over %s: %s", task->m_strTarget.c_str(),
                        ec.message().c_str());
        AddLog("重命名文件失败");
        if (!classIds.empty()) CComponentEntries::Restore(m_strProgramFolder, previous);
        return FALSE;
    }
    m_pListings->Removed(update);
    m_pListings->Added(target);
    AddLog(StrFormat("下载文件成功 [%s]", name.c_str()));
    return TRUE;
}

BOOL CUpdateRun::InstallArchive(CInetFile* task) {
    const std::string& name = task->m_strDisplayName;
    AddLog(StrFormat("下载文件成功 [%s]", name.c_str()));
    AddLog("正在解压缩文件...");
    const std::string staging = task->m_strTarget + ".unpack";
    const std::string backup = task->m_strTarget + ".backup";
    std::error_code ec;
    fs::remove_all(paths::ToFsPath(staging), ec);
    fs::remove_all(paths::ToFsPath(backup), ec);
    // Unpacked beside the folder first: an archive that fails half-way leaves the
    // installed files as they were.
    CUnzipper unzipper;
    BOOL ok = unzipper.OpenZip(paths::FromFsPath(DownloadFsPath(task)).c_str()) && unzipper.UnzipTo(staging.c_str());
    unzipper.CloseZip();
    if (ok)
        ok = MoveTreeInto(paths::ToFsPath(staging), paths::ToFsPath(FolderOf(task->m_strTarget)),
                          paths::ToFsPath(backup));
    fs::remove_all(paths::ToFsPath(staging), ec);
    fs::remove_all(paths::ToFsPath(backup), ec);
    // The archive put files of its own into the folders: their listings are read again.
    m_pListings->Clear();
    AddLog(StrFormat(ok ? "解压缩文件 [%s] 成功" : "解压缩文件 [%s] 失败", name.c_str()));
    // An archive of an earlier run under the target's name has no business staying.
    const fs::path oldArchive = paths::ToFsPath(task->m_strTarget);
    if (fs::is_regular_file(oldArchive, ec) && !fs::remove(oldArchive, ec)) {
        AddLog(StrFormat("删除文件 [%s] 失败", name.c_str()));
        ok = FALSE;
    }
    return ok;
}

bool CUpdateRun::IsSelf(const std::string& name) const {
    return gbk::EqualsNoCase(paths::MapWindowsPath(name), paths::ProgramFileName());
}

void CUpdateRun::CloseProgram(const std::string& name) { CloseProgram(name, process::ListProcesses()); }

void CUpdateRun::CloseProgram(const std::string& name, const std::vector<process::ProcessEntry>& running) {
    const std::string program = paths::MapWindowsPath(name);
    // Names come from the downloaded list too: only the suite's programs are ended.
    if (!process::IsSuiteProgram(program)) {
        CLog::LogFormat(1, "CUpdateRun::CloseProgram %s is not a program of the suite", name.c_str());
        return;
    }
    // Only the programs that work in this folder: a copy run from another folder is
    // not ours to replace.
    bool ours = false;
    for (const process::ProcessEntry& entry : running)
        if (gbk::EqualsNoCase(paths::MapWindowsPath(entry.name), program) && !entry.folder.empty() &&
            process::WorksInFolder(entry.folder, m_strProgramFolder))
            ours = true;
    if (!ours) return;
    AddLog(StrFormat("正在关闭程序 [%s]", name.c_str()));
    if (process::EndProcessByName(program, m_strProgramFolder)) AddLog(StrFormat("程序已经关闭 [%s]", name.c_str()));
}
