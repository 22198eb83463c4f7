#pragma once
// The loading panel views put over themselves while they wait for data: a white
// box with the wait animation and a fixed text.
#include "GdiObjects.h"
#include "Wnd.h"

class CAnimatedPicture;

class CWaitWndCtrl : public CWnd {
    DECLARE_DYNCREATE(CWaitWndCtrl)

public:
    CWaitWndCtrl();
    ~CWaitWndCtrl() override;

    // A missing animation does not fail the creation; the text still shows.
    BOOL Create(const RECT& rect, CWnd* pParentWnd, UINT nID, DWORD dwStyle = WS_CHILD | WS_VISIBLE | WS_BORDER);
    CAnimatedPicture* GetPicture() const { return m_picture; }

protected:
    afx_msg void OnPaint();
    afx_msg void OnDestroy();
    LRESULT OnSysCommandMsg(WPARAM, LPARAM) { return 0; }
    DECLARE_MESSAGE_MAP()

private:
    CAnimatedPicture* m_picture = nullptr;
    CFont m_font;
};
