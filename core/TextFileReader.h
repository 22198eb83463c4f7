#pragma once
// Reads an existing text file line by line. The encoding is taken from the
// byte-order mark (UTF-16 either way, UTF-8); without one the bytes are the system
// code page. Lines come back in the system code page. CR LF, a lone CR and a lone LF
// each end a line; a file that ends with a line break yields one more, empty line.
#include "GbkText.h"
#include "MapIconEntry.h"
#include "TextFile.h"

#include <string>
#include <string_view>
#include <vector>

class CTextFileReader : public CTextFile {
public:
    explicit CTextFileReader(std::string_view fileName);

    // The next line without its line break; FALSE once the end was reached.
    BOOL ReadLine(std::string& line);
    // Appends every non-empty line. FALSE when the file is not open.
    BOOL ReadLines(std::vector<std::string>& lines);
    // Appends one record per line, empty lines included (see MapIconEntry).
    BOOL ReadRecordList(std::vector<MapIconEntry>& records);
    // One list row per non-empty line, columns separated by "#"; the text after the
    // last "#", when not empty, is filed in the list's m_mapKeyRow with the row
    // number. A line without "#" is a row with the whole text in its first column.
    template <class TList>
    BOOL ReadLinesToList(TList* list);

    // One record from a line: numbers before the first three ",", the name after
    // the last. A line without "," or starting with one is all name.
    static MapIconEntry ParseRecord(const std::string& line);

private:
    void DetectEncoding();
    void Rewind();
    BYTE ReadByte();
    unsigned ReadChar();

    BOOL m_bCharHeld = FALSE;
    BOOL m_bFirstLine = TRUE;
    unsigned m_chHeld = 0;
};

template <class TList>
BOOL CTextFileReader::ReadLinesToList(TList* list) {
    if (!IsOpen() || !list) return FALSE;
    std::string line;
    int row = 0;
    while (ReadLine(line)) {
        if (line.empty()) continue;
        std::vector<std::string> columns = gbk::Split(line, '#');
        list->InsertItem(row, columns[0]);
        for (std::size_t i = 1; i < columns.size(); ++i) list->SetItemText(row, static_cast<int>(i), columns[i]);
        if (columns.size() > 1 && !columns.back().empty()) list->m_mapKeyRow[columns.back()] = StrFormat("%d", row);
        ++row;
    }
    return TRUE;
}
