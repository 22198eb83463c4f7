#pragma once
// The speed colour table of the track drawings, one for the whole program, and its
// file "SpeedColorTable.xml" in the program folder: five speed bounds (km/h,
// ascending by convention) with a colour each, and the colour of speeds above
// them all. The map views read it; the speed colour dialog edits the file.
#include "GdiTypes.h"

#include <array>
#include <cstdint>
#include <string>

extern std::int16_t g_nSpeedBounds[5];
extern COLORREF g_clrSpeedColors[6];
// Changes whenever the table is read or reset (drawings made with older colours
// are out of date).
extern unsigned g_nSpeedColorGeneration;

// The value of the hexadecimal digits of a text; -1 at the first other character;
// 0 for an empty text.
int HexTextToInt(const std::string& text);
// A colour text whose last six characters are RRGGBB as a COLORREF (red in the low
// byte); white when a character is not hexadecimal.
COLORREF ColorTextToColorref(const std::string& text);
// "#RRGGBB" of a COLORREF.
std::string ColorrefToText(COLORREF color);
// The decimal number at the start of a text, 0 when it has none, in 16 bits.
std::int16_t SpeedTextToBound(const std::string& text);
// The colour of a speed: the first band whose bound is at least the speed (signed
// 16-bit comparison), else the default colour.
COLORREF SpeedColor(int speed);
// Puts back the built-in table (50, 80, 100, 150, 200; green, blue, red, blue, blue;
// blue).
void ResetSpeedColorTable();
// Program folder + "SpeedColorTable.xml".
std::string SpeedColorTablePath();

// Reads the file into the table. A missing or unreadable file leaves the table as
// it was and returns FALSE with the reason in *error ("无法获取配置文件: <path>" for
// a missing one). Up to five "rel" elements are read; fewer leave the other bands
// as they were; a "rel" without "speed" or "color", or a missing "default", keeps
// the earlier value of that piece.
BOOL ReadSpeedColorTable(const std::string& path, std::string* error);

// The file as the speed colour dialog edits it: five rows (speed text and colour)
// and the default colour. Only the "rel" elements the file has are rows; the i-th
// element is row i + 1 up to the fourth, every later one row 5.
class CSpeedColorFile {
public:
    struct Row {
        bool present = false;  // a "rel" element fills the row
        std::string speed;
        COLORREF color = 0;
    };

    // FALSE when the file is missing or is not XML with a root element.
    BOOL Load(const std::string& path);
    BOOL IsLoaded() const { return m_loaded; }
    // The speeds of the filled rows in ascending order (equal speeds allowed;
    // empty rows take no part).
    static bool IsAscending(const std::array<std::string, 5>& speeds);
    // Writes the rows and the default colour back into the elements the file has,
    // with the same row mapping, then saves the whole file at once (a temporary
    // file renamed over it). FALSE when it was not loaded or cannot be written.
    BOOL Save();

    std::array<Row, 5> m_rows;
    COLORREF m_clrDefault = 0;
    bool m_hasDefault = false;

private:
    std::string m_strPath;
    std::string m_strText;  // the document as read, kept until it is written back
    bool m_loaded = false;
};
