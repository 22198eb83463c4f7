#pragma once
// A push button showing a colour swatch; a press opens the colour palette below
// it. The chosen colour is reported to the parent as WM_COMMAND and, with a buddy
// edit, written there as "#RRGGBB".
#include "Button.h"

#include <string>

class CColorPalette;

class CColorPickerButton : public CButton {
    DECLARE_DYNAMIC(CColorPickerButton)

public:
    CColorPickerButton();
    ~CColorPickerButton() override;

    BOOL Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) override;
    COLORREF GetColor() const { return m_color; }
    std::string GetColorText() const;
    void SetColor(COLORREF color);
    void SetBuddyEdit(HWND hEdit) { m_buddy = hEdit; }
    BOOL OpenPalette();
    void ClosePalette();
    BOOL IsPaletteOpen() const { return m_paletteOpen; }
    CColorPalette* GetPalette() const { return m_palette; }
    HCURSOR GetPipetteCursor() const { return m_pipette; }

    // Where the palette opens for a button at rcButton (screen) on a screen of size.
    static CPoint PalettePosition(const RECT& rcButton, CSize screen);
    // The swatch painting, on the button's rectangle.
    void PaintButton(CDC* pDC, const CRect& rc);

    void DrawItem(LPDRAWITEMSTRUCT lpDIS) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    LRESULT OnPress(WPARAM wParam, LPARAM lParam);
    LRESULT OnCommit(WPARAM wParam, LPARAM lParam);
    LRESULT OnMoreColors(WPARAM wParam, LPARAM lParam);
    LRESULT OnSetCursorMsg(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    HWND m_buddy = nullptr;
    COLORREF m_color;
    CColorPalette* m_palette = nullptr;
    BOOL m_paletteOpen = FALSE;
    HCURSOR m_pipette = nullptr;
};
