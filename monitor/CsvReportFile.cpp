/*
 * Writes a vehicle's track as comma-separated text: the head is one line of summary values, the
 * body a column line and then the points. Each point's line is assembled in the Buffer() string,
 * so no string is built per point here.
 */
#include "CsvReportFile.h"

#include "CsvStatistics.h"
#include "ReportRow.h"
#include "ReportText.h"
#include "TrackPoint.h"

CCsvReportFile::CCsvReportFile() : CReportFile(std::make_unique<CCsvStatistics>()), m_nExportLngLat(g_bExportLngLat) {}

CCsvReportFile::~CCsvReportFile() = default;

BOOL CCsvReportFile::WriteFileHead() {
    std::string head = m_strCompany + " " + m_strLine + " " + m_strPlate + " " + m_strMileage + " " + m_strMaxSpeed + " " +
                       m_strAvgSpeed + "\r\n";
    Put(head);
    return TRUE;
}

BOOL CCsvReportFile::WriteFileBody() {
    // Any value other than 0 or 1 writes no body but still reports success.
    if (m_nExportLngLat != 0 && m_nExportLngLat != 1) return TRUE;
    const bool coords = m_nExportLngLat == 1;
    Put(coords ? "日期,时间,状态,速度(km/h),是否超速,里程(km),省份,地址,路口,经度,纬度\r\n"
               : "日期,时间,状态,速度(km/h),是否超速,里程(km),省份,地址,路口\r\n");
    for (const TrackPoint* p : m_points) {
        if (p->strGpsDate.empty()) continue;
        std::string& out = Buffer();
        // Texts go through AppendCsvField, while the numbers are appended directly with their unit
        // inside the field, as in "62 km/h".
        AppendCsvField(out, p->strGpsDate);
        out += ',';
        AppendCsvField(out, p->strGpsTime);
        out += ',';
        AppendCsvField(out, p->strState);
        out += ',';
        AppendInt(out, p->nSpeed);
        out += " km/h,";
        out += OverSpeedMark(p->nSpeed, p->bySpeedLimit);
        out += ',';
        AppendOneDecimal(out, p->fMileage);
        out += " km,";
        AppendCsvField(out, p->strRegion);
        out += ',';
        AppendCsvField(out, p->strRoad);
        out += ',';
        AppendCsvField(out, p->strCrossing);
        if (coords) {
            out += ',';
            AppendCsvField(out, p->strLngText);
            out += ',';
            AppendCsvField(out, p->strLatText);
        }
        out += "\r\n";
        // The line is already in Buffer(), so Put gets no further text.
        Put({});
    }
    return TRUE;
}
