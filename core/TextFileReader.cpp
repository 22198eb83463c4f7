/*
 * Turns a file's bytes into lines in three layers: ReadByte refills the buffer, ReadChar decodes
 * one unit in the detected encoding, and ReadLine collects units up to a break and converts them.
 * The constructor settles the encoding before any line is read. The layers share m_bEndOfFile,
 * which a read sets when it finds nothing left, not when it takes the last byte.
 */
#include "TextFileReader.h"

#include "Paths.h"

#include <cstdlib>

namespace {

constexpr unsigned kCR = 0x0D, kLF = 0x0A;

// Three-byte example: U+4E2D gives E4 B8 AD.
void AppendUtf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// UTF-16 units to GBK; lone surrogates become U+FFFD.
std::string WideToGbk(const std::u32string& units) {
    std::string utf8;
    for (std::size_t i = 0; i < units.size(); ++i) {
        unsigned u = units[i];
        // A high and a low surrogate make one code point: D83D DE00 gives 0x10000 + 0xF400 + 0x200
        // = 0x1F600. The extra ++i skips the low half.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            u = 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            u = 0xFFFD;
        }
        AppendUtf8(utf8, u);
    }
    return gbk::FromUtf8(utf8);
}

}  // namespace

CTextFileReader::CTextFileReader(std::string_view fileName) {
    m_pFile = std::fopen(paths::ToFsPath(fileName).c_str(), "rb");
    // Makes ReadLine return FALSE at once.
    if (!m_pFile) m_bEndOfFile = TRUE;
    DetectEncoding();
}

void CTextFileReader::Rewind() {
    if (m_pFile) std::fseek(m_pFile, 0, SEEK_SET);
    m_nPosition = -1;
    m_nBytesInBuffer = 0;
    m_bCharHeld = FALSE;
    m_bFirstLine = TRUE;
    m_bEndOfFile = FALSE;
}

// Leaves the position just after a recognised mark, so the mark stays out of the first line.
// Without one the bytes tried are text: Rewind gives them back and clears the end flag a very
// short file has set.
void CTextFileReader::DetectEncoding() {
    if (!IsOpen()) return;
    BYTE b0 = ReadByte();
    BYTE b1 = ReadByte();
    if (b0 == 0xFF && b1 == 0xFE) {
        m_nEncoding = ENC_UTF16LE;
    } else if (b0 == 0xFE && b1 == 0xFF) {
        m_nEncoding = ENC_UTF16BE;
    } else if (b0 == 0xEF && b1 == 0xBB && ReadByte() == 0xBF) {
        m_nEncoding = ENC_UTF8;
    } else {
        m_nEncoding = ENC_ANSI;
        Rewind();
    }
}

// Position -1 means nothing is loaded, 1023 that a full buffer is used up. The 0 returned at the
// end looks like a real zero byte, so callers must check m_bEndOfFile.
BYTE CTextFileReader::ReadByte() {
    if (!m_pFile) {
        m_bEndOfFile = TRUE;
        return 0;
    }
    if (m_nPosition == -1 || m_nPosition == kBufferSize - 1) {
        m_nBytesInBuffer = static_cast<int>(std::fread(m_buffer, 1, kBufferSize, m_pFile));
        if (m_nBytesInBuffer == 0) {
            m_bEndOfFile = TRUE;
            return 0;
        }
        m_nPosition = 0;
    } else if (++m_nPosition >= m_nBytesInBuffer) {
        m_nPosition = m_nBytesInBuffer - 1;  // stay at the end; later reads stay there too
        m_bEndOfFile = TRUE;
        return 0;
    }
    return m_buffer[m_nPosition];
}

unsigned CTextFileReader::ReadChar() {
    if (m_bCharHeld) {
        m_bCharHeld = FALSE;
        return m_chHeld;
    }
    switch (m_nEncoding) {
    case ENC_UTF16LE: {
        unsigned lo = ReadByte();
        unsigned hi = ReadByte();
        return lo | (hi << 8);
    }
    case ENC_UTF16BE: {
        unsigned hi = ReadByte();
        unsigned lo = ReadByte();
        return lo | (hi << 8);
    }
    case ENC_UTF8: {
        unsigned b = ReadByte();
        if (b < 0x80) return b;
        // The leading one bits give the sequence length: E4 has three, so E4 B8 AD becomes 0x4000
        // | 0xE00 | 0x2D = 0x4E2D.
        int ones = 0;
        while (ones < 8 && (b & (0x80u >> ones))) ++ones;
        if (ones == 2) {
            unsigned c = ReadByte();
            return ((b & 0x1F) << 6) | (c & 0x3F);
        }
        if (ones == 3) {
            unsigned c = ReadByte();
            unsigned d = ReadByte();
            return ((b & 0x0F) << 12) | ((c & 0x3F) << 6) | (d & 0x3F);
        }
        return 0xFFFD;
    }
    default:
        return ReadByte();
    }
}

// The break that ended a line stays held until the next call skips it, so a trailing break still
// yields a last, empty line. The first call has no earlier break to skip.
BOOL CTextFileReader::ReadLine(std::string& line) {
    line.clear();
    if (m_bEndOfFile) return FALSE;
    unsigned ch = ReadChar();
    if (m_bFirstLine) {
        m_bFirstLine = FALSE;
    } else if (ch == kCR) {
        ch = ReadChar();
        if (ch == kLF) ch = ReadChar();
    } else if (ch == kLF) {
        ch = ReadChar();
    }
    std::u32string wide;
    // The end flag is tested after each read, which keeps the final 0 out of the line.
    while (ch != kCR && ch != kLF && !m_bEndOfFile) {
        if (m_nEncoding == ENC_ANSI) line += char(ch);
        else wide += char32_t(ch);
        ch = ReadChar();
    }
    if (m_nEncoding != ENC_ANSI) line = WideToGbk(wide);
    m_chHeld = ch;
    m_bCharHeld = TRUE;
    return TRUE;
}

BOOL CTextFileReader::ReadLines(std::vector<std::string>& lines) {
    if (!IsOpen()) return FALSE;
    std::string line;
    while (ReadLine(line))
        if (!line.empty()) lines.push_back(line);
    return TRUE;
}

MapIconEntry CTextFileReader::ParseRecord(const std::string& line) {
    MapIconEntry entry;
    std::size_t first = gbk::Find(line, ',');
    if (first == std::string::npos || first == 0) {
        entry.strName = line;
        return entry;
    }
    std::size_t last = first;
    int field = 0;
    // For "12.5,7,3,x,Gate" the first three fields are stored, x is passed over, and last ends on
    // the fourth comma, leaving Gate as the name.
    for (std::size_t start = 0, sep = first; sep != std::string::npos; start = sep + 1, sep = gbk::Find(line, ',', sep + 1)) {
        std::string text = line.substr(start, sep - start);
        if (field == 0) entry.dX = std::atof(text.c_str());
        else if (field == 1) entry.dY = std::atof(text.c_str());
        else if (field == 2) entry.nType = std::atoi(text.c_str());
        ++field;
        last = sep;
    }
    entry.strName = line.substr(last + 1);
    return entry;
}

BOOL CTextFileReader::ReadRecordList(std::vector<MapIconEntry>& records) {
    if (!IsOpen()) return FALSE;
    std::string line;
    while (ReadLine(line)) records.push_back(ParseRecord(line));
    return TRUE;
}
