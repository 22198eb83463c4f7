/*
 * Paints a white framed panel with a fixed text and hosts an animation whose window goes in
 * OnDestroy, while the picture object lives until the destructor.
 */
#include "WaitWndCtrl.h"

#include "AnimatedPicture.h"
#include "DC.h"
#include "Log.h"

IMPLEMENT_DYNCREATE(CWaitWndCtrl, CWnd)

BEGIN_MESSAGE_MAP(CWaitWndCtrl, CWnd)
    ON_WM_PAINT()
    ON_WM_DESTROY()
    ON_MESSAGE(WM_SYSCOMMAND, OnSysCommandMsg)
END_MESSAGE_MAP()

CWaitWndCtrl::CWaitWndCtrl() {
    m_font.CreateFont(12, 0, 0, 0, 400, 0, 0, 0, 0 /*ANSI*/, 0, 0, 0, 0x20 /*swiss*/, "宋体");
}

CWaitWndCtrl::~CWaitWndCtrl() {
    delete m_picture;
    m_picture = nullptr;
}

BOOL CWaitWndCtrl::Create(const RECT& rect, CWnd* pParentWnd, UINT nID, DWORD dwStyle) {
    if (!CWnd::Create(nullptr, "", dwStyle, rect, pParentWnd, nID)) {
        CLog::LogString(0, "CWaitWndCtrl::Create window creation failed");
        return FALSE;
    }
    m_picture = new CAnimatedPicture;
    // Play needs both the child window and the loaded resource; if either fails, the picture
    // object is still kept and GetPicture returns it.
    if (m_picture->Create("", WS_CHILD | WS_VISIBLE, CRect(10, 10, 40, 40), this, 123) &&
        m_picture->LoadFromResource(258, "GIF"))
        m_picture->Play();
    return TRUE;
}

void CWaitWndCtrl::OnPaint() {
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CBrush white(RGB(255, 255, 255));
    CBrush* oldBrush = dc.SelectObject(&white);
    dc.Rectangle(&rc);
    // The old brush must go back before white is destroyed at the end of the method, because GDI
    // does not delete an object that is selected into a DC.
    dc.SelectObject(oldBrush);
    CFont* old = dc.SelectObject(&m_font);
    dc.SetBkMode(TRANSPARENT);
    dc.TextOut(60, rc.Height() / 2, "正在加载数据，请等待....");
    dc.SelectObject(old);
}

void CWaitWndCtrl::OnDestroy() {
    if (m_picture) {
        m_picture->Stop();
        m_picture->DestroyWindow();
    }
    CWnd::OnDestroy();
}
