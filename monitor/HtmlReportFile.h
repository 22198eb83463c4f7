#pragma once
// The HTML track report (gb2312): a title row with the plate, the summary table and
// the table of points with a date.
#include "ReportFile.h"

class CHtmlReportFile : public CReportFile {
public:
    CHtmlReportFile();
    ~CHtmlReportFile() override;
    BOOL WriteFileHead() override;
    BOOL WriteFileBody() override;
    BOOL WriteFileTail() override;
};
