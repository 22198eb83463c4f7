/*
 * Loads a button's two pictures and draws the one that fits its state. LoadLoginButtonImages fills
 * both buttons from the program folder, and DrawItem later stretches a face over the button's
 * rectangle when the dialog passes on a WM_DRAWITEM.
 */
#include "LoginImageButton.h"

#include "DC.h"
#include "OrvekApp.h"
#include "Paths.h"

int CLoginImageButton::LoadImages(const std::string& upPath, const std::string& downPath) {
    m_bmpUp.DeleteObject();
    m_bmpDown.DeleteObject();
    BOOL up = m_bmpUp.LoadFromFile(paths::MapWindowsPath(upPath).c_str());
    BOOL down = m_bmpDown.LoadFromFile(paths::MapWindowsPath(downPath).c_str());
    return up && down ? 1 : 0;
}

void CLoginImageButton::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
    if (!lpDrawItemStruct) return;
    m_nState = (lpDrawItemStruct->itemState & ODS_SELECTED) ? -1 : 1;
    CBitmap& face = m_nState == -1 ? m_bmpDown : m_bmpUp;
    // Without a picture nothing is painted, though m_nState is already updated.
    if (!face.GetSafeHandle()) return;
    CDC* pDC = CDC::FromHandle(lpDrawItemStruct->hDC);
    const RECT& r = lpDrawItemStruct->rcItem;
    CDC memDC;
    memDC.CreateCompatibleDC(pDC);
    CBitmap* old = memDC.SelectObject(&face);
    const CSize size = face.GetSize();
    pDC->SetStretchBltMode(COLORONCOLOR);
    pDC->StretchBlt(r.left, r.top, r.right - r.left, r.bottom - r.top, &memDC, 0, 0, size.cx, size.cy, SRCCOPY);
    // The old bitmap goes back before memDC is destroyed, so that the face is not left selected in
    // it and can be deleted or selected again.
    memDC.SelectObject(old);
}

int LoadLoginButtonImages(CLoginImageButton& ok, CLoginImageButton& cancel) {
    COrvekApp* app = COrvekApp::GetApp();
    if (!app) return 0;
    const std::string folder = app->m_strAppPath + "\\LoginImages\\";
    int a = ok.LoadImages(folder + "OK_UP.bmp", folder + "OK_DOWN.bmp");
    int b = cancel.LoadImages(folder + "CANCEL_UP.bmp", folder + "CANCEL_DOWN.bmp");
    return a && b ? 1 : 0;
}
