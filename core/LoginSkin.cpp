/*
 * Chooses the login dialog's template and version position by layout name, and paints its
 * background. The forms without a layout argument take the name from the application and pass it
 * on. DrawLoginBackground loads the picture, stretches it over the client area and writes the
 * version on top; it returns 0 when nothing was drawn.
 */
#include "LoginSkin.h"

#include "DC.h"
#include "GdiObjects.h"
#include "Log.h"
#include "OrvekApp.h"
#include "Paths.h"
#include "GbkText.h"

#include <atomic>

CLoginSkin::CLoginSkin() {
    m_mapLayouts["SMALL"] = 221;
    m_mapLayouts["MIDDLE"] = 266;
    m_mapLayouts["BIG"] = 148;
}

WORD CLoginSkin::GetDialogId(const std::string& layout) const {
    const std::string name = layout.empty() ? "SMALL" : layout;
    auto found = m_mapLayouts.find(name);
    // 0 stands for an unknown name; the match is exact, so "big" does not find "BIG".
    return found == m_mapLayouts.end() ? 0 : found->second;
}

WORD CLoginSkin::GetDialogId() const {
    COrvekApp* app = COrvekApp::GetApp();
    return GetDialogId(app ? app->m_strLoginImageType : std::string());
}

void CLoginSkin::GetVersionTextPos(const std::string& layout, int& x, int& y) const {
    x = 10;
    y = 50;
    if (layout == "BIG") y = 65;
    else if (layout == "MIDDLE") y = 80;
}

void CLoginSkin::GetVersionTextPos(int& x, int& y) const {
    COrvekApp* app = COrvekApp::GetApp();
    GetVersionTextPos(app ? app->m_strLoginImageType : std::string(), x, y);
}

std::string FormatLoginVersion(BYTE major, BYTE minor) {
    std::string text = StrFormat("%d.%02d", major, minor);
    // For major 2, minor 5 gives "2.05" and 10 gives "2.10", while 0 drops a digit: "2.00" becomes
    // "2.0".
    if (minor == 0) text.pop_back();
    return text;
}

int DrawLoginBackground(const CLoginSkin& skin, CDC* pDC, CBitmap& bitmap, const RECT& client) {
    COrvekApp* app = COrvekApp::GetApp();
    if (!app || !pDC) return 0;
    // The picture is read afresh at every call and released at the end, so a changed file shows at
    // the next erase.
    bitmap.DeleteObject();
    if (!bitmap.LoadFromFile(paths::MapWindowsPath(app->m_strLoginImagePath).c_str())) {
        CLog::LogFormat(0, "载入图片失败,路径是:%s\\%s", app->m_strAppPath.c_str(), app->m_strLoginImagePath.c_str());
        return 0;
    }
    const CSize size = bitmap.GetSize();
    CDC memDC;
    memDC.CreateCompatibleDC(pDC);
    CBitmap* old = memDC.SelectObject(&bitmap);
    pDC->SetStretchBltMode(COLORONCOLOR);
    pDC->StretchBlt(client.left, client.top, client.right - client.left, client.bottom - client.top, &memDC, 0, 0,
                    size.cx, size.cy, SRCCOPY);
    memDC.SelectObject(old);

    int x = 0, y = 0;
    skin.GetVersionTextPos(x, y);
    pDC->SetTextColor(RGB(255, 255, 255));
    pDC->SetBkMode(TRANSPARENT);
    pDC->TextOut(x, y, "v" + FormatLoginVersion(app->m_byVersionMajor, app->m_byVersionMinor));
    bitmap.DeleteObject();
    return 1;
}
