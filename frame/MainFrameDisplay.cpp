// CMainFrame: the display settings dialogs and commands.
#include "MainFrame.h"

#include "SpeedColorDlg.h"

int CMainFrame::RunSpeedColorDialog() {
    CSpeedColorDlg dlg(this);
    return static_cast<int>(dlg.DoModal());
}
