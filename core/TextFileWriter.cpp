/*
 * Collects output in the shared buffer and hands it to the file when the buffer is full or on
 * Flush or Close. Write converts text to the chosen encoding and passes it to WriteBytes, which
 * also takes the constructor's byte-order mark.
 */
#include "TextFileWriter.h"

#include "GbkText.h"
#include "Paths.h"

CTextFileWriter::CTextFileWriter(std::string_view fileName, TextEncoding encoding) {
    m_nEncoding = encoding;
    m_pFile = std::fopen(paths::ToFsPath(fileName).c_str(), "wb");
    static const char kUtf8Mark[] = "\xEF\xBB\xBF", kBeMark[] = "\xFE\xFF", kLeMark[] = "\xFF\xFE";
    if (encoding == ENC_UTF8) WriteBytes(kUtf8Mark, 3);
    if (encoding == ENC_UTF16BE) WriteBytes(kBeMark, 2);
    if (encoding == ENC_UTF16LE) WriteBytes(kLeMark, 2);
}

// Buffered bytes must go out here, because the base destructor only closes the file.
CTextFileWriter::~CTextFileWriter() { CTextFileWriter::Close(); }

void CTextFileWriter::Close() {
    // Has to come first: without an open file Flush just empties the buffer.
    Flush();
    CTextFile::Close();
}

void CTextFileWriter::WriteBytes(const char* data, std::size_t count) {
    if (!m_pFile) return;  // a file that did not open drops what is written
    for (std::size_t i = 0; i < count; ++i) {
        if (m_nPosition + 1 >= kBufferSize) Flush();
        m_buffer[++m_nPosition] = static_cast<BYTE>(data[i]);
    }
}

void CTextFileWriter::Write(std::string_view text) {
    if (m_nEncoding == ENC_ANSI) {
        WriteBytes(text.data(), text.size());
        return;
    }
    // Each call is converted on its own, so a double-byte character must not be split between
    // calls.
    std::string utf8 = gbk::ToUtf8(text);
    if (m_nEncoding == ENC_UTF8) {
        WriteBytes(utf8.data(), utf8.size());
        return;
    }
    // UTF-8 to UTF-16 code units; the conversion above produced valid UTF-8.
    std::string out;
    auto unit = [&](unsigned u) {
        char hi = char(u >> 8), lo = char(u & 0xFF);
        if (m_nEncoding == ENC_UTF16BE) out += {hi, lo};
        else out += {lo, hi};
    };
    for (std::size_t i = 0; i < utf8.size();) {
        unsigned char b = utf8[i];
        unsigned cp;
        // The lead byte gives the length: E4 B8 AD has n = 3 and yields 0x4E2D, stored as 2D 4E in
        // little-endian order.
        int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        cp = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
        for (int k = 1; k < n && i + k < utf8.size(); ++k) cp = (cp << 6) | (utf8[i + k] & 0x3F);
        i += n;
        if (cp >= 0x10000) {
            // 0x1F600 leaves 0xF600, which splits into D83D and DE00.
            cp -= 0x10000;
            unit(0xD800 | (cp >> 10));
            unit(0xDC00 | (cp & 0x3FF));
        } else {
            unit(cp);
        }
    }
    WriteBytes(out.data(), out.size());
}

void CTextFileWriter::Flush() {
    if (m_pFile && m_nPosition >= 0) {
        std::fwrite(m_buffer, 1, static_cast<std::size_t>(m_nPosition + 1), m_pFile);
        std::fflush(m_pFile);
    }
    m_nPosition = -1;
}
