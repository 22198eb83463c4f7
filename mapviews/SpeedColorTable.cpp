/*
 * Holds the live speed bounds and colours in global arrays, converts them to and from text, and
 * reads and writes them as XML. ReadSpeedColorTable and ResetSpeedColorTable change the arrays and
 * count up g_nSpeedColorGeneration. CSpeedColorFile works on its own copy: Load, edit the rows,
 * then Save. A saved edit reaches SpeedColor only after ReadSpeedColorTable reads the file again.
 */
#include "SpeedColorTable.h"

#include "Log.h"
#include "Paths.h"
#include "XmlInput.h"

#include <tinyxml.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

// These starting values repeat those in ResetSpeedColorTable, so a change to one set must be made
// to the other. A COLORREF is 0x00BBGGRR: 0x00FF0000 is blue and 0x000000FF red.
std::int16_t g_nSpeedBounds[5] = {50, 80, 100, 150, 200};
COLORREF g_clrSpeedColors[6] = {0x0000FF00, 0x00FF0000, 0x000000FF, 0x00FF0000, 0x00FF0000, 0x00FF0000};
unsigned g_nSpeedColorGeneration = 0;

namespace {

const TiXmlElement* Child(const TiXmlNode* node, const char* name) {
    return node ? node->FirstChildElement(name) : nullptr;
}

std::string TextOf(const TiXmlElement* e) {
    const char* t = e ? e->GetText() : nullptr;
    return t ? std::string(t) : std::string();
}

// Replaces the element's text (the element keeps its name and attributes).
void SetText(TiXmlElement* e, const std::string& text) {
    // Clear removes all child nodes, nested elements and XML comments too. The element owns the
    // linked text node and deletes it.
    e->Clear();
    e->LinkEndChild(new TiXmlText(text.c_str()));
}

bool ReadDocument(TiXmlDocument& doc, const std::string& path) {
    return CXmlInput::LoadFile(doc, path) && doc.RootElement() != nullptr;
}

}  // namespace

int HexTextToInt(const std::string& text) {
    int value = 0;
    for (char c : text) {
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return -1;
        // "1F" gives 1 * 16 + 15 = 31. ColorTextToColorref passes six digits at most, which keeps
        // the value within 0xFFFFFF.
        value = value * 16 + d;
    }
    return value;
}

COLORREF ColorTextToColorref(const std::string& text) {
    // Keeping the last six characters drops a prefix such as "#": "#FF8000" gives red 255, green
    // 128, blue 0. A shorter text fills the low digits, so "FF" is pure blue.
    const std::string digits = text.size() > 6 ? text.substr(text.size() - 6) : text;
    // The -1 of a bad digit becomes 0xFFFFFFFF, so each mask below yields 255 and the colour is
    // white. An empty text gives 0, black.
    const auto v = static_cast<std::uint32_t>(HexTextToInt(digits));
    return RGB(static_cast<int>((v >> 16) & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>(v & 0xFF));
}

std::string ColorrefToText(COLORREF color) {
    char text[16];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", GetRValue(color), GetGValue(color), GetBValue(color));
    return text;
}

std::int16_t SpeedTextToBound(const std::string& text) {
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        value = value * 10 + (c - '0');
        // Stopping here keeps the next multiplication by ten far from int overflow. The cast below
        // wraps: 40000 becomes -25536.
        if (value > 0xFFFFF) break;  // the 16 bits below are all that is kept
    }
    return static_cast<std::int16_t>(value);
}

COLORREF SpeedColor(int speed) {
    const auto s = static_cast<std::int16_t>(speed);
    // The first match wins, so the bounds must ascend: a bound of 80 after one of 100 would not be
    // reached. With the built-in table 50 takes colour 0, 51 colour 1 and 201 the default, colour
    // 5.
    for (int i = 0; i < 5; ++i)
        if (g_nSpeedBounds[i] >= s) return g_clrSpeedColors[i];
    return g_clrSpeedColors[5];
}

void ResetSpeedColorTable() {
    const std::int16_t bounds[5] = {50, 80, 100, 150, 200};
    const COLORREF colors[6] = {0x0000FF00, 0x00FF0000, 0x000000FF, 0x00FF0000, 0x00FF0000, 0x00FF0000};
    for (int i = 0; i < 5; ++i) g_nSpeedBounds[i] = bounds[i];
    for (int i = 0; i < 6; ++i) g_clrSpeedColors[i] = colors[i];
    ++g_nSpeedColorGeneration;
}

std::string SpeedColorTablePath() { return paths::Join(paths::ProgramFolder(), "SpeedColorTable.xml"); }

BOOL ReadSpeedColorTable(const std::string& path, std::string* error) {
    if (!paths::FileExists(path)) {
        if (error) *error = "无法获取配置文件: " + path;
        return FALSE;
    }
    TiXmlDocument doc;
    if (!ReadDocument(doc, path)) {
        if (error) *error = "无法读取配置文件: " + path;
        return FALSE;
    }
    const TiXmlElement* root = doc.RootElement();
    int i = 0;
    for (const TiXmlElement* rel = root->FirstChildElement("rel"); rel && i < 5;
         rel = rel->NextSiblingElement("rel"), ++i) {
        // An element that is present but empty does overwrite: the bound becomes 0, the colour
        // black.
        if (const TiXmlElement* speed = Child(rel, "speed")) g_nSpeedBounds[i] = SpeedTextToBound(TextOf(speed));
        if (const TiXmlElement* color = Child(rel, "color")) g_clrSpeedColors[i] = ColorTextToColorref(TextOf(color));
    }
    if (const TiXmlElement* def = Child(root, "default")) g_clrSpeedColors[5] = ColorTextToColorref(TextOf(def));
    ++g_nSpeedColorGeneration;
    return TRUE;
}

// ---------------------------------------------------------------- the dialog's file

BOOL CSpeedColorFile::Load(const std::string& path) {
    // The old state goes first, so after a failed Load the rows are blank and Save refuses.
    // m_clrDefault keeps its value; m_hasDefault tells whether this file supplied one.
    m_strPath = path;
    m_loaded = false;
    m_rows = {};
    m_hasDefault = false;
    if (!paths::FileExists(path)) return FALSE;
    TiXmlDocument doc;
    if (!ReadDocument(doc, path)) return FALSE;
    int i = 0;
    for (const TiXmlElement* rel = doc.RootElement()->FirstChildElement("rel"); rel;
         rel = rel->NextSiblingElement("rel"), ++i) {
        // Of several elements beyond the fourth, the last one read stays in row 5.
        Row& row = m_rows[static_cast<std::size_t>(i < 4 ? i : 4)];
        row.present = true;
        row.speed = TextOf(Child(rel, "speed"));
        row.color = ColorTextToColorref(TextOf(Child(rel, "color")));
    }
    if (const TiXmlElement* def = Child(doc.RootElement(), "default")) {
        m_hasDefault = true;
        m_clrDefault = ColorTextToColorref(TextOf(def));
    }
    // Keeping the whole document as text lets Save put back elements that the rows do not cover.
    TiXmlPrinter printer;
    doc.Accept(&printer);
    m_strText = printer.Str();
    m_loaded = true;
    return TRUE;
}

bool CSpeedColorFile::IsAscending(const std::array<std::string, 5>& speeds) {
    bool have = false;
    long previous = 0;
    for (const std::string& s : speeds) {
        // Blank rows are skipped, so "60", "", "80" passes. A text without a number counts as 0.
        if (s.empty()) continue;
        const long v = std::strtol(s.c_str(), nullptr, 10);
        if (have && v < previous) return false;
        previous = v;
        have = true;
    }
    return true;
}

BOOL CSpeedColorFile::Save() {
    if (!m_loaded) return FALSE;
    TiXmlDocument doc;
    // The edits go into a fresh parse of the text kept by Load, not of the file as it now stands
    // on disk.
    if (!CXmlInput::Parse(doc, m_strText) || !doc.RootElement()) return FALSE;
    int i = 0;
    for (TiXmlElement* rel = doc.RootElement()->FirstChildElement("rel"); rel;
         rel = rel->NextSiblingElement("rel"), ++i) {
        const Row& row = m_rows[static_cast<std::size_t>(i < 4 ? i : 4)];
        if (TiXmlElement* speed = rel->FirstChildElement("speed")) SetText(speed, row.speed);
        if (TiXmlElement* color = rel->FirstChildElement("color")) SetText(color, ColorrefToText(row.color));
    }
    if (TiXmlElement* def = doc.RootElement()->FirstChildElement("default")) SetText(def, ColorrefToText(m_clrDefault));
    TiXmlPrinter printer;
    doc.Accept(&printer);
    const std::filesystem::path target = paths::ToFsPath(m_strPath);
    std::filesystem::path temp = target;
    temp += ".tmp";
    {
        // The inner block closes the stream before the rename below. Flushing first makes a failed
        // write show in the stream state, while the target is still untouched.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << printer.Str();
        out.flush();
        if (!out) {
            CLog::LogString(0, "CSpeedColorFile::Save cannot write " + m_strPath);
            return FALSE;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, target, ec);
    if (ec) {
        // The error code is reused here and its new value ignored; the earlier target stays in
        // place.
        std::filesystem::remove(temp, ec);
        CLog::LogString(0, "CSpeedColorFile::Save cannot replace " + m_strPath);
        return FALSE;
    }
    // A second Save without a Load starts from what was just written.
    m_strText = printer.Str();
    return TRUE;
}
