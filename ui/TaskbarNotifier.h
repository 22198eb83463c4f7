#pragma once
// A skinned pop-up that slides out of the screen edge next to the taskbar, shows a
// text for a while and slides back. A click hides it and asks the owner frame for
// the online update command.
#include "GdiObjects.h"
#include "Wnd.h"

#include <string>

constexpr UINT ID_LIVE_UPDATE = 33042;

class CTaskbarNotifier : public CWnd {
    DECLARE_DYNAMIC(CTaskbarNotifier)

public:
    enum State { Hidden = 0, Appearing = 1, Shown = 2, Disappearing = 3 };

    CTaskbarNotifier();
    ~CTaskbarNotifier() override;

    BOOL Create(CWnd* pParentWnd);
    // From a bitmap resource; with none of the colours -1, that colour is cut out of
    // the window's shape.
    BOOL SetSkin(UINT nBitmapId, short red = -1, short green = -1, short blue = -1);
    // The same from a picture already loaded.
    BOOL SetSkin(const CBitmap& skin, short red = -1, short green = -1, short blue = -1);
    // Size in tenths of a point; style bits 1 bold, 2 italic, 4 underline.
    void SetTextFont(LPCTSTR lpszFont, int nSize, int nNormalStyle, int nHoverStyle);
    void SetTextColor(COLORREF crNormal, COLORREF crHover);
    void SetTextRect(const RECT& rc) { m_textRect = rc; }
    // FALSE without a skin: there is nothing to show and no distance to slide.
    BOOL Show(LPCTSTR lpszText, DWORD dwAppear = 500, DWORD dwStay = 3000, DWORD dwDisappear = 500, int = 0);
    void Hide();

    // Where the pop-up starts, just outside the work area on the taskbar's side, and
    // the direction it slides in: 1 down, 2 right, 3 left, 4 up.
    static int CalcStart(const RECT& work, CSize screen, int width, int height, int* pStartX, int* pStartY);

    int GetState() const { return m_state; }
    CPoint GetPosition() const { return CPoint(m_posX, m_posY); }
    int GetDirection() const { return m_direction; }
    UINT GetAppearPeriod() const { return m_appearPeriod; }
    UINT GetDisappearPeriod() const { return m_disappearPeriod; }
    CSize GetSkinSize() const { return CSize(m_skinWidth, m_skinHeight); }
    const std::string& GetText() const { return m_text; }
    BOOL HasRegion() const { return m_skinRegion != nullptr; }
    BOOL IsMouseOver() const { return m_mouseOver; }

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnPaint();
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    LRESULT OnMouseHover(WPARAM wParam, LPARAM lParam);
    LRESULT OnMouseLeave(WPARAM wParam, LPARAM lParam);
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    void MoveTo(int x, int y);
    RECT WorkArea() const;

    CWnd* m_parent = nullptr;
    CFont m_font;
    CFont m_hoverFont;
    COLORREF m_textColor = RGB(133, 146, 181);
    COLORREF m_hoverTextColor = RGB(10, 36, 106);
    HCURSOR m_handCursor = nullptr;
    CBitmap m_skin;
    HRGN m_skinRegion = nullptr;
    CRect m_textRect;
    int m_skinWidth = 0;
    int m_skinHeight = 0;
    std::string m_text;
    BOOL m_mouseOver = FALSE;
    BOOL m_tracking = FALSE;
    int m_state = Hidden;
    UINT m_appearTime = 0;
    UINT m_stayTime = 0;
    UINT m_disappearTime = 0;
    UINT m_appearPeriod = 0;
    UINT m_disappearPeriod = 0;
    int m_startX = 0;
    int m_startY = 0;
    int m_posX = 0;
    int m_posY = 0;
    int m_direction = 0;
    int m_step = 2;
};
