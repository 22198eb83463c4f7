#pragma once
// A static control over a native label: text (left, centre, right), a bitmap or
// an icon, or a grey rectangle. With SS_NOTIFY a click sends STN_CLICKED.
#include "CtrlStyles.h"
#include "GdiTypes.h"
#include "Wnd.h"

class CStatic : public CWnd {
    DECLARE_DYNAMIC(CStatic)

public:
    CStatic();
    ~CStatic() override;

    virtual BOOL Create(LPCTSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID = 0xFFFF);
    HBITMAP SetBitmap(HBITMAP hBitmap);
    HBITMAP GetBitmap() const { return m_hBitmap; }
    HICON SetIcon(HICON hIcon);
    HICON GetIcon() const { return m_hIcon; }

    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    HBITMAP m_hBitmap = nullptr;
    HICON m_hIcon = nullptr;
};
