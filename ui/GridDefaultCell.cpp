/*
 * Turns a font into a default cell's margin, column width and row height. The constructor passes
 * the system message font to SetFont, and a later SetFont call replaces both the font and the
 * measurements. SetFont looks in a list shared by all default cells first, and measures on a
 * memory DC only for a face not yet listed.
 */
#include "GridDefaultCell.h"

#include "DC.h"
#include "SysColors.h"

#include <cstring>
#include <mutex>
#include <string_view>
#include <vector>

IMPLEMENT_DYNCREATE(CGridDefaultCell, CGridCell)

namespace {

// What a face measures: every grid's four default cells take the same few faces
// (the message font, then the grid's own), and each measuring made a memory DC and
// a bitmap and laid out two texts. Measured once per face.
struct FaceMetrics {
    LOGFONT font;
    UINT margin;
    int width, height;
};

// Compares field by field because bytes after the face name's terminator may differ between equal
// fonts.
bool SameFace(const LOGFONT& a, const LOGFONT& b) {
    return a.lfHeight == b.lfHeight && a.lfWidth == b.lfWidth && a.lfEscapement == b.lfEscapement &&
           a.lfOrientation == b.lfOrientation && a.lfWeight == b.lfWeight && a.lfItalic == b.lfItalic &&
           a.lfUnderline == b.lfUnderline && a.lfStrikeOut == b.lfStrikeOut && a.lfCharSet == b.lfCharSet &&
           a.lfOutPrecision == b.lfOutPrecision && a.lfClipPrecision == b.lfClipPrecision &&
           a.lfQuality == b.lfQuality && a.lfPitchAndFamily == b.lfPitchAndFamily &&
           std::strncmp(a.lfFaceName, b.lfFaceName, LF_FACESIZE) == 0;
}

std::mutex g_facesLock;
std::vector<FaceMetrics> g_faces;

// The caller must hold g_facesLock and copy what it needs before releasing it: a later push_back
// can move the elements.
const FaceMetrics* FindFace(const LOGFONT& lf) {
    for (const FaceMetrics& f : g_faces)
        if (SameFace(f.font, lf)) return &f;
    return nullptr;
}

}  // namespace

CGridDefaultCell::CGridDefaultCell() {
    m_nFormat = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS;
    NONCLIENTMETRICS ncm{};
    ncm.cbSize = sizeof(NONCLIENTMETRICS);
    // If the query fails, no font is set and the size stays at the header's 30 by 10.
    if (SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof(NONCLIENTMETRICS), &ncm, 0)) SetFont(&ncm.lfMessageFont);
}

CGridDefaultCell::~CGridDefaultCell() = default;

void CGridDefaultCell::SetFont(const LOGFONT* plf) {
    if (!plf) return;
    m_Font.DeleteObject();
    m_Font.CreateFontIndirect(plf);
    CGridCell::SetFont(plf);

    {
        std::lock_guard<std::mutex> g(g_facesLock);
        if (const FaceMetrics* f = FindFace(*plf)) {
            SetMargin(f->margin);
            m_nWidth = f->width;
            m_nHeight = f->height;
            return;
        }
    }
    CDC dc;
    CBitmap bmp;
    // These fallback sizes aren't added to the list, so the next SetFont with this face tries to
    // measure again.
    if (!dc.CreateCompatibleDC(nullptr) || !bmp.CreateCompatibleBitmap(&dc, 1, 1)) {
        SetMargin(3);
        SetWidth(40);
        SetHeight(16);
        return;
    }
    dc.SelectObject(&bmp);
    CFont* pOldFont = dc.SelectObject(&m_Font);
    const UINT margin = static_cast<UINT>(dc.GetTextExtent(std::string_view(" ")).cx);
    SetMargin(margin);
    const CSize size = dc.GetTextExtent(std::string_view(" XXXXXXXXXXXX "));
    m_nWidth = size.cx;
    // Half a line of extra room, rounded down: a text height of 17 gives 25.
    m_nHeight = size.cy * 3 / 2;
    // GDI can't properly delete a font that is still selected, so m_Font is taken out of the DC
    // here.
    dc.SelectObject(pOldFont);
    std::lock_guard<std::mutex> g(g_facesLock);
    // Measuring ran without the lock, so another thread may have added this face meanwhile.
    if (!FindFace(*plf)) g_faces.push_back({*plf, margin, m_nWidth, m_nHeight});
}

CFont* CGridDefaultCell::GetFontObject() const { return m_Font.GetSafeHandle() ? &m_Font : nullptr; }
