#pragma once
// The summary in plain wording: "公司:<value>" and so on, as the HTML report shows it.
#include "ReportStatistics.h"

class CTxtStatistics : public CReportStatistics {
protected:
    std::string HeaderText(const char* label, const std::string& value) const override;
};
