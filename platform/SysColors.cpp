/*
 * Answers queries for system colours, brushes, metrics and settings. Colours come from a fixed
 * table, and most metrics are constants. Screen and work area sizes are asked of Qt's primary
 * screen on each call, so they follow the real display. GetSystemMetrics and SystemParametersInfo
 * share the same WorkArea helper and therefore agree on its size.
 */
#include "SysColors.h"

#include "GbkText.h"
#include "qt/GdiPrivate.h"

#include <QGuiApplication>
#include <QScreen>

#include <array>
#include <cstring>
#include <mutex>

namespace {

// The classic scheme.
constexpr std::array<COLORREF, 31> kColors = {
    RGB(212, 208, 200),  // SCROLLBAR
    RGB(58, 110, 165),   // BACKGROUND
    RGB(10, 36, 106),    // ACTIVECAPTION
    RGB(128, 128, 128),  // INACTIVECAPTION
    RGB(212, 208, 200),  // MENU
    RGB(255, 255, 255),  // WINDOW
    RGB(0, 0, 0),        // WINDOWFRAME
    RGB(0, 0, 0),        // MENUTEXT
    RGB(0, 0, 0),        // WINDOWTEXT
    RGB(255, 255, 255),  // CAPTIONTEXT
    RGB(212, 208, 200),  // ACTIVEBORDER
    RGB(212, 208, 200),  // INACTIVEBORDER
    RGB(128, 128, 128),  // APPWORKSPACE
    RGB(10, 36, 106),    // HIGHLIGHT
    RGB(255, 255, 255),  // HIGHLIGHTTEXT
    RGB(212, 208, 200),  // BTNFACE
    RGB(128, 128, 128),  // BTNSHADOW
    RGB(128, 128, 128),  // GRAYTEXT
    RGB(0, 0, 0),        // BTNTEXT
    RGB(212, 208, 200),  // INACTIVECAPTIONTEXT
    RGB(255, 255, 255),  // BTNHIGHLIGHT
    RGB(64, 64, 64),     // 3DDKSHADOW
    RGB(212, 208, 200),  // 3DLIGHT
    RGB(0, 0, 0),        // INFOTEXT
    RGB(255, 255, 225),  // INFOBK
    RGB(181, 181, 181),  // 25, unused
    RGB(0, 0, 128),      // HOTLIGHT
    RGB(166, 202, 240),  // GRADIENTACTIVECAPTION
    RGB(192, 192, 192),  // GRADIENTINACTIVECAPTION
    RGB(10, 36, 106),    // MENUHILIGHT
    RGB(212, 208, 200),  // MENUBAR
};

QSize ScreenSize() {
    // The cast gives null when there is no application object or it is not a GUI one; the fixed
    // size below then stands in, so metrics can be asked for before Qt has started.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (QScreen* s = app->primaryScreen()) return s->size();
    }
    return QSize(1024, 768);
}

QRect WorkArea() {
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (QScreen* s = app->primaryScreen()) return s->availableGeometry();
    }
    // Without a screen the whole fallback area counts as work area, with nothing taken off for
    // panels.
    return QRect(QPoint(0, 0), ScreenSize());
}

void MessageFont(LOGFONT& lf) {
    std::memset(&lf, 0, sizeof lf);
    // A negative height asks for a character height of 12 rather than a cell height.
    lf.lfHeight = -12;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = GB2312_CHARSET;
    const std::string face = "宋体";
    // At most LF_FACESIZE - 1 bytes are copied, so the last byte stays zero from the memset and
    // ends the name.
    std::memcpy(lf.lfFaceName, face.data(), std::min<std::size_t>(face.size(), LF_FACESIZE - 1));
}

}  // namespace

COLORREF GetSysColor(int nIndex) {
    // The 0 for an index outside the table is also the value of black, so it does not by itself
    // show an error.
    if (nIndex < 0 || nIndex >= static_cast<int>(kColors.size())) return 0;
    return kColors[static_cast<std::size_t>(nIndex)];
}

// The first call makes a brush for every table entry, and call_once keeps that to one time even
// with several threads. The brushes live as long as the program, so an index gives the same handle
// each time, and an index outside the table gives null.
HBRUSH GetSysColorBrush(int nIndex) {
    static std::once_flag once;
    static std::array<BrushData*, kColors.size()> brushes{};
    std::call_once(once, [] {
        for (std::size_t i = 0; i < kColors.size(); ++i) {
            auto* b = new BrushData;
            b->stock = true;
            b->style = BS_SOLID;
            b->color = kColors[i];
            brushes[i] = b;
        }
    });
    if (nIndex < 0 || nIndex >= static_cast<int>(kColors.size())) return nullptr;
    return brushes[static_cast<std::size_t>(nIndex)];
}

// The full-screen and maximised sizes derive from the work area: 1024 by 768 gives 1024 by 750
// full-screen and 1032 by 776 maximised. An index without a case gives 0.
int GetSystemMetrics(int nIndex) {
    switch (nIndex) {
    case SM_CXSCREEN: return ScreenSize().width();
    case SM_CYSCREEN: return ScreenSize().height();
    case SM_CXFULLSCREEN: return WorkArea().width();
    case SM_CYFULLSCREEN: return WorkArea().height() - 18;
    case SM_CXMAXIMIZED: return WorkArea().width() + 8;
    case SM_CYMAXIMIZED: return WorkArea().height() + 8;
    case SM_CXVSCROLL: case SM_CYHSCROLL: case SM_CYVSCROLL: case SM_CXHSCROLL:
    case SM_CYVTHUMB: case SM_CXHTHUMB: return 16;
    case SM_CYCAPTION: return 19;
    case SM_CXBORDER: case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME: case SM_CYDLGFRAME: return 3;
    case SM_CXICON: case SM_CYICON: case SM_CXCURSOR: case SM_CYCURSOR: return 32;
    case SM_CYMENU: return 19;
    case SM_CXMIN: return 112;
    case SM_CYMIN: return 27;
    case SM_CXSIZE: case SM_CYSIZE: return 18;
    case SM_CXFRAME: case SM_CYFRAME: return 4;
    case SM_CXDOUBLECLK: case SM_CYDOUBLECLK: return 4;
    case SM_CXEDGE: case SM_CYEDGE: return 2;
    case SM_CXSMICON: case SM_CYSMICON: return 16;
    case SM_CYSMCAPTION: return 15;
    case SM_CXDRAG: case SM_CYDRAG: return 4;
    case SM_CXMENUCHECK: case SM_CYMENUCHECK: return 13;
    default: return 0;
    }
}

UINT GetDoubleClickTime() { return 500; }

BOOL SystemParametersInfo(UINT uiAction, UINT, void* pvParam, UINT) {
    // Every supported action writes through pvParam, so null is refused before the action is
    // looked at. The two unnamed parameters are ignored.
    if (pvParam == nullptr) return FALSE;
    switch (uiAction) {
    case SPI_GETWORKAREA: {
        // RECT's right and bottom lie one past the last pixel, while QRect::right() is the last
        // pixel itself. Adding the width gives 1024 for a 1024-wide area at 0, where right() would
        // give 1023.
        const QRect r = WorkArea();
        *static_cast<RECT*>(pvParam) = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
        return TRUE;
    }
    case SPI_GETWHEELSCROLLLINES: *static_cast<UINT*>(pvParam) = 3; return TRUE;
    case SPI_GETDRAGFULLWINDOWS: *static_cast<BOOL*>(pvParam) = TRUE; return TRUE;
    case SPI_GETNONCLIENTMETRICS: {
        auto* m = static_cast<NONCLIENTMETRICS*>(pvParam);
        // The caller must fill in cbSize before the call; with another size nothing is written.
        if (m->cbSize != sizeof(NONCLIENTMETRICS)) return FALSE;
        m->iBorderWidth = 1;
        m->iScrollWidth = m->iScrollHeight = 16;
        m->iCaptionWidth = m->iCaptionHeight = 18;
        m->iSmCaptionWidth = m->iSmCaptionHeight = 14;
        m->iMenuWidth = m->iMenuHeight = 18;
        MessageFont(m->lfCaptionFont);
        // Set after MessageFont, which clears the whole structure and would undo the bold weight.
        m->lfCaptionFont.lfWeight = FW_BOLD;
        MessageFont(m->lfSmCaptionFont);
        MessageFont(m->lfMenuFont);
        MessageFont(m->lfStatusFont);
        MessageFont(m->lfMessageFont);
        return TRUE;
    }
    default: return FALSE;
    }
}
