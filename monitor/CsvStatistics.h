#pragma once
// The summary in CSV wording: "公司,<value>\r\n" and so on, one line each, the value
// a CSV field.
#include "ReportStatistics.h"

class CCsvStatistics : public CReportStatistics {
protected:
    std::string HeaderText(const char* label, const std::string& value) const override;
};
