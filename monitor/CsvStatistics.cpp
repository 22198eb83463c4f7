/*
 * Builds a summary line, passing only the value through AppendCsvField, not the label.
 */
#include "CsvStatistics.h"

#include "ReportText.h"

std::string CCsvStatistics::HeaderText(const char* label, const std::string& value) const {
    std::string text = label;
    text += ',';
    AppendCsvField(text, value);
    text += "\r\n";
    return text;
}
