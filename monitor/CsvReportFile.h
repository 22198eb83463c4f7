#pragma once
// The CSV track report: the summary lines, the column line and one line per point
// with a date (with or without the longitude and latitude columns, as the report
// dialog's "导出经纬度" chose).
#include "ReportFile.h"

class CCsvReportFile : public CReportFile {
public:
    CCsvReportFile();
    ~CCsvReportFile() override;
    BOOL WriteFileHead() override;
    BOOL WriteFileBody() override;
    // The body variant: 0 without, 1 with coordinates, another value no body. Starts
    // as g_bExportLngLat.
    int m_nExportLngLat;
};
