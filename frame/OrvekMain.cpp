// Orvek, the monitoring client.
#include "HtmlView.h"
#include "MainFrame.h"
#include "MapViews.h"
#include "MonitorViews.h"
#include "OrvekApp.h"

namespace {

COrvekApp theApp;

// Made once the login is through. The start's first windows show pages: the
// context their engine draws with is made on a worker while the main window is
// made and painted.
CFrameWnd* MakeMainFrame() {
    CHtmlView::PrepareEngine();
    return CMainFrame::Create();
}

}  // namespace

int main(int argc, char* argv[]) {
    COrvekApp::SetMainFrameFactory(&MakeMainFrame);
    InstallMapViews(&theApp);
    RegisterMonitorViews();
    return AfxWinMain(argc, argv);
}
