// CMainFrame: the display settings dialogs and commands.
#include "MainFrame.h"

#include "CmdUI.h"
#include "FileDialog.h"
#include "InfoBoxColorDlg.h"
#include "ListRowsDlg.h"
#include "MonitorListView.h"
#include "OrvekApp.h"
#include "OrvekView.h"
#include "SpeedColorDlg.h"
#include "SpeedCurveWnd.h"
#include "WinApp.h"

int CMainFrame::RunSpeedColorDialog() {
    CSpeedColorDlg dlg(this);
    return static_cast<int>(dlg.DoModal());
}

void CMainFrame::CreateSpeedCurveWindow() {
    // A repeat call keeps the window already made, and none is made without a frame window to be
    // its parent or once the frame is being destroyed.
    if (m_pSpeedCurveWnd || m_bDestroying || !GetSafeHwnd()) return;
    // The member takes the window only after Create succeeds, so a failure leaves it null and a
    // later call can try again.
    auto wnd = std::make_unique<CSpeedCurveWnd>();
    // Hidden until a vehicle window shows its chart there.
    if (wnd->Create(244, this)) m_pSpeedCurveWnd = std::move(wnd);
}

void CMainFrame::OnInfoBoxColor() {
    CInfoBoxColorDlg dlg(this);
    dlg.DoModal();
}

void CMainFrame::OnSetListRows() {
    CListRowsDlg dlg(this);
    if (dlg.DoModal() != IDOK) return;
    // With no such list open the cast gives null and there is nothing to reset.
    if (auto* list = dynamic_cast<CMonitorListView*>(CWnd::FromHandle(FindViewByTitle("位置列表")))) list->ResetRows();
}

void CMainFrame::OnShowRoadInfo() {
    if (COrvekApp* app = COrvekApp::GetApp()) app->m_nShowRoad = app->m_nShowRoad ? 0 : 1;
}

void CMainFrame::OnUpdateShowRoadInfo(CCmdUI* pCmdUI) {
    const COrvekApp* app = COrvekApp::GetApp();
    pCmdUI->Enable(TRUE);
    pCmdUI->SetCheck(app && app->m_nShowRoad ? 1 : 0);
}

std::string CMainFrame::PictureFileName(const std::string& chosen) {
    std::string path = chosen;
    // Each search resumes where the last erase was, since the rest has moved down there:
    // "a.bmp.bmp" becomes "a.bmp", then "a", and is returned as "a.bmp".
    for (std::size_t at = path.find(".bmp"); at != std::string::npos; at = path.find(".bmp", at)) path.erase(at, 4);
    return path + ".bmp";
}

void CMainFrame::OnSavePicture() {
    CFileDialog dlg(FALSE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "图片 (*.bmp)|*.bmp|", this);
    if (dlg.DoModal() != IDOK) return;
    const std::string path = PictureFileName(dlg.GetPathName());
    CView* view = GetActiveView();
    // The command is enabled by the count of monitor views, so the active view may be of another
    // kind; then nothing is saved.
    auto* map = dynamic_cast<COrvekView*>(view);
    if (!map) return;
    CWinApp* app = AfxGetApp();
    if (app) app->BeginWaitCursor();
    const std::string saved = map->SaveMapToBitmap(path);
    // The wait cursor ends before the failure message, which waits for the user.
    if (app) app->EndWaitCursor();
    if (saved.empty()) MessageBox(("图片保存失败: " + path).c_str(), nullptr, MB_OK);
}

void CMainFrame::OnUpdateSavePicture(CCmdUI* pCmdUI) { pCmdUI->Enable(GetMonitorViewCount() > 0); }
