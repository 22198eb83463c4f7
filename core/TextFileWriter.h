#pragma once
// Creates (or truncates) a text file and writes text into it, buffered. Text in the
// system code page is written as it stands (ENC_ANSI, no byte-order mark); for the
// Unicode encodings the mark is written and the text converted.
#include "TextFile.h"

#include <string_view>

class CTextFileWriter : public CTextFile {
public:
    CTextFileWriter(std::string_view fileName, TextEncoding encoding = ENC_ANSI);
    ~CTextFileWriter() override;

    // No line break is added; callers put CR LF into the text.
    void Write(std::string_view text);
    CTextFileWriter& operator<<(std::string_view text) {
        Write(text);
        return *this;
    }
    void Flush();
    void Close() override;

private:
    void WriteBytes(const char* data, std::size_t count);
};
