#pragma once
// The pop-up palette of the colour picker button: 12 greys and a 216-colour cube,
// a preview with the colour as "#RRGGBB", a button for the system colour dialog,
// and, while it holds the mouse, an eyedropper over the whole screen. Only one
// palette exists at a time, so its state is process-wide.
#include "Button.h"
#include "GdiObjects.h"
#include "Wnd.h"

#include <string>

constexpr UINT WM_CP_INITCOLOR = WM_USER + 1;
constexpr UINT WM_CP_MORECOLORS = WM_USER + 2;
constexpr UINT ID_PALETTE_MORECOLORS = 100;
inline constexpr const char* kColorPaletteClass = "ColorPalette";

class CColorPalette : public CWnd {
    DECLARE_DYNAMIC(CColorPalette)

public:
    static constexpr int kWidth = 191;
    static constexpr int kHeight = 150;
    static constexpr int kColumns = 19;
    static constexpr int kRows = 12;

    // The swatch colour of a cell.
    static COLORREF CellColor(int column, int row);
    static COLORREF CellColor(int cell) { return CellColor(cell % kColumns, cell / kColumns); }
    // The cell at an offset from the palette's outer top-left corner; -1 on a grid line.
    static int CellFromOffset(int dx, int dy);
    static std::string ColorText(COLORREF color);

    // The process-wide state of the open palette.
    struct State {
        HWND owner = nullptr;
        COLORREF current = 0;
        COLORREF opening = 0;
        int selected = -1;
        CPoint press;
        BOOL moved = FALSE;
        CButton* moreColors = nullptr;
        CFont* font = nullptr;
    };
    static State& Shared();

    ~CColorPalette() override;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnDestroy();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
    LRESULT OnInitColor(WPARAM wParam, LPARAM lParam);
    LRESULT OnDrawItem(WPARAM wParam, LPARAM lParam);
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    DECLARE_MESSAGE_MAP()

private:
    void Commit(CPoint clientPoint);
    void PaintAll(CDC* pDC);
};
