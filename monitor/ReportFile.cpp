/*
 * Writes a report to a ".part" file and gives it the final name only when everything succeeded, so
 * a failed run leaves an earlier report at that path alone. WriteReport drives the order: open,
 * compute the statistics, write head, body and tail, close. Text passed to Put gathers in m_buffer
 * and reaches the file through Flush. Failures go to the log and, unless quiet is set, to a
 * message box.
 */
#include "ReportFile.h"

#include "GbkText.h"
#include "Log.h"
#include "Paths.h"
#include "WinApp.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace {
std::atomic<bool> g_quiet {false};
constexpr std::size_t kFlushBytes = 1 << 20;

void Show(const std::string& text) {
    if (!g_quiet) AfxMessageBox(text.c_str());
}
}  // namespace

void CReportFile::SetQuiet(BOOL quiet) { g_quiet = quiet != FALSE; }

CReportFile::CReportFile(std::unique_ptr<CReportStatistics> statistics) : m_pStatistics(std::move(statistics)) {}

CReportFile::~CReportFile() { CloseFile(FALSE); }

BOOL CReportFile::OpenFile(const std::string& path) {
    CloseFile(FALSE);
    m_strFilePath = path;
    m_strPartPath = paths::MapWindowsPath(path) + ".part";
    m_bWriteError = false;
    m_buffer.clear();
    m_pFile = std::fopen(paths::ToFsPath(m_strPartPath).c_str(), "wb");
    if (!m_pFile) {
        std::string reason = std::strerror(errno);
        if (reason.size() > 1024) reason.resize(1024);
        CLog::LogFormat(0, "CReportFile::OpenFile %s: %s", path.c_str(), reason.c_str());
        Show(reason);
        return FALSE;
    }
    return TRUE;
}

void CReportFile::Put(std::string_view text) {
    m_buffer.append(text);
    if (m_buffer.size() >= kFlushBytes) Flush();
}

BOOL CReportFile::Flush() {
    if (!m_pFile) return FALSE;
    if (!m_buffer.empty() && std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_pFile) != m_buffer.size())
        m_bWriteError = true;
    // Emptied after a failed write too. m_bWriteError stays set until the next OpenFile, so a
    // failure inside Put, which ignores the result, still shows up in later Flush calls and in
    // CloseFile.
    m_buffer.clear();
    return m_bWriteError ? FALSE : TRUE;
}

BOOL CReportFile::CloseFile(BOOL keep) {
    if (!m_pFile) return FALSE;
    BOOL ok = Flush();
    // fclose can still fail while writing out its own buffer, so its result decides too whether
    // the file is kept.
    if (std::fclose(m_pFile) != 0) ok = FALSE;
    m_pFile = nullptr;
    std::error_code ec;
    const auto part = paths::ToFsPath(m_strPartPath);
    if (keep && ok) {
        std::filesystem::rename(part, paths::ToFsPath(paths::MapWindowsPath(m_strFilePath)), ec);
        if (!ec) return TRUE;
        CLog::LogFormat(0, "CReportFile::CloseFile cannot name %s: %s", m_strFilePath.c_str(), ec.message().c_str());
    }
    // Reached when the file is not wanted, a write failed or the rename failed.
    std::filesystem::remove(part, ec);
    return FALSE;
}

void CReportFile::Fail(const char* what) {
    const std::string text = StrFormat("%s Failed, FilePath is %s", what, m_strFilePath.c_str());
    CLog::LogString(0, text.c_str());
    Show(text);
    // Does nothing when CloseFile has already run, as m_pFile is then null.
    CloseFile(FALSE);
}

BOOL CReportFile::WriteReport(const std::string& path, const PointList& points) {
    if (!OpenFile(path)) return FALSE;
    // Computed before the head is written, so the copied totals are ready for all three sections.
    // m_pStatistics must not be null here.
    m_pStatistics->Compute(points);
    m_strCompany = m_pStatistics->m_strCompany;
    m_strLine = m_pStatistics->m_strLine;
    m_strPlate = m_pStatistics->m_strPlate;
    m_strMileage = m_pStatistics->m_strMileage;
    m_strMaxSpeed = m_pStatistics->m_strMaxSpeed;
    m_strAvgSpeed = m_pStatistics->m_strAvgSpeed;
    m_points = points;
    // Flushing after each section ties a write error to the section that caused it.
    if (!WriteFileHead() || !Flush()) {
        Fail("WriteFileHead");
        return FALSE;
    }
    if (!WriteFileBody() || !Flush()) {
        Fail("WriteFileBody");
        return FALSE;
    }
    if (!WriteFileTail() || !Flush()) {
        Fail("WriteFileTail");
        return FALSE;
    }
    if (!CloseFile(TRUE)) {
        Fail("CloseFile");
        return FALSE;
    }
    return TRUE;
}
