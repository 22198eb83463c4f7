#pragma once
// A track report file: the summary of one vehicle's points and one row per point,
// written by a fixed sequence of steps that each format fills in. The report is
// written to "<path>.part" and takes its name only when every step succeeded, so a
// file under the report's name is always whole.
#include "ReportStatistics.h"

#include <cstdio>
#include <memory>
#include <string>

class CReportFile {
public:
    using PointList = CReportStatistics::PointList;

    virtual ~CReportFile();
    // Creates the temporary file for writing; FALSE (the reason shown) when it cannot.
    virtual BOOL OpenFile(const std::string& path);
    // The whole report; TRUE only when the file stands complete under its name.
    virtual BOOL WriteReport(const std::string& path, const PointList& points);
    virtual BOOL WriteFileHead() { return TRUE; }
    virtual BOOL WriteFileBody() { return TRUE; }
    virtual BOOL WriteFileTail() { return TRUE; }
    // Closes the file; with keep it takes the report's name, else it is removed.
    virtual BOOL CloseFile(BOOL keep = FALSE);

    CReportStatistics* GetStatistics() const { return m_pStatistics.get(); }
    // Boxes are shown where a user can answer them; reports written with no one to
    // answer (tests, benchmarks) only log.
    static void SetQuiet(BOOL quiet);

protected:
    explicit CReportFile(std::unique_ptr<CReportStatistics> statistics);
    // Output through one buffer, written out in large pieces.
    void Put(std::string_view text);
    BOOL Flush();
    std::string& Buffer() { return m_buffer; }
    void Fail(const char* what);

    std::unique_ptr<CReportStatistics> m_pStatistics;
    std::string m_strCompany, m_strLine, m_strPlate, m_strMileage, m_strMaxSpeed, m_strAvgSpeed;
    PointList m_points;
    std::FILE* m_pFile = nullptr;
    std::string m_strFilePath;
    std::string m_strPartPath;
    std::string m_buffer;
    bool m_bWriteError = false;
};
