#pragma once
// Outside texts (plates, companies, states, geocoded places) in report files: a CSV
// field quoted where it holds a comma, a quote or a line break, and kept from
// being read as a formula; HTML text with its markup characters escaped.
#include <string>
#include <string_view>

// Appends the text as one CSV field.
void AppendCsvField(std::string& out, std::string_view text);
// Appends the text with &, <, > and " escaped.
void AppendHtmlText(std::string& out, std::string_view text);
