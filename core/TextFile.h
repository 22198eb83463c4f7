#pragma once
// Line-oriented text files in four encodings, recognised by their byte-order mark.
// Both directions go through a 1024-byte buffer.
#include "WinTypes.h"

#include <cstdio>
#include <string>

enum TextEncoding { ENC_ANSI = 0, ENC_UTF16BE = 1, ENC_UTF16LE = 2, ENC_UTF8 = 3 };

class CTextFile {
public:
    virtual ~CTextFile();
    CTextFile(const CTextFile&) = delete;
    CTextFile& operator=(const CTextFile&) = delete;

    BOOL IsOpen() const { return m_pFile != nullptr; }
    // A writer's buffer is written out first.
    virtual void Close();
    TextEncoding GetEncoding() const { return m_nEncoding; }

protected:
    CTextFile() = default;

    static constexpr int kBufferSize = 1024;
    TextEncoding m_nEncoding = ENC_ANSI;
    std::FILE* m_pFile = nullptr;
    BOOL m_bEndOfFile = FALSE;
    BYTE m_buffer[kBufferSize] = {};
    int m_nPosition = -1;  // index of the last byte written or consumed
    int m_nBytesInBuffer = 0;
    // Narrow text is always the system code page (GBK); conversions go through it.
    UINT m_nCodePage = 936;
};
