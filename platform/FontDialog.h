#pragma once
// The desktop's font chooser: face, style and size, and with CF_EFFECTS underline,
// strike-out and a text colour from the sixteen basic colours. Sizes are points at
// the screen's pixels per inch; the chosen font comes back as a LOGFONT with a
// negative (character) height in pixels.
#include <string>

#include "GdiTypes.h"
#include "WinTypes.h"

class CWnd;
class CDC;

constexpr DWORD CF_SCREENFONTS = 0x00000001;
constexpr DWORD CF_INITTOLOGFONTSTRUCT = 0x00000040;
constexpr DWORD CF_EFFECTS = 0x00000100;

struct CHOOSEFONT {
    DWORD Flags = 0;
    LPLOGFONT lpLogFont = nullptr;
    int iPointSize = 0;  // tenths of a point, set on OK
    COLORREF rgbColors = 0;  // with CF_EFFECTS: the colour shown first and the one chosen
};

class CFontDialog {
public:
    explicit CFontDialog(LPLOGFONT lplfInitial = nullptr, DWORD dwFlags = CF_EFFECTS | CF_SCREENFONTS,
                         CDC* pdcPrinter = nullptr, CWnd* pParentWnd = nullptr);
    // IDOK or IDCANCEL; m_lf and m_cf hold the choice after IDOK.
    int DoModal();
    void GetCurrentFont(LPLOGFONT lplf) const { *lplf = m_lf; }
    std::string GetFaceName() const;
    int GetSize() const { return m_cf.iPointSize; }
    COLORREF GetColor() const { return m_cf.rgbColors; }
    BOOL IsUnderline() const { return m_lf.lfUnderline != 0; }
    BOOL IsStrikeOut() const { return m_lf.lfStrikeOut != 0; }
    BOOL IsBold() const { return m_lf.lfWeight >= FW_BOLD; }
    BOOL IsItalic() const { return m_lf.lfItalic != 0; }

    CHOOSEFONT m_cf;
    LOGFONT m_lf{};

    // The sixteen colours offered with CF_EFFECTS, in the order of the list.
    static const COLORREF kColours[16];

private:
    CWnd* m_pParent;
};
