// Orvek, the monitoring client.
#include "MainFrame.h"
#include "MapViews.h"
#include "MonitorViews.h"
#include "OrvekApp.h"

namespace {

COrvekApp theApp;

}  // namespace

int main(int argc, char* argv[]) {
    // The frame factory and both sets of views are registered before AfxWinMain starts running the
    // application.
    COrvekApp::SetMainFrameFactory(&CMainFrame::Create);
    InstallMapViews(&theApp);
    RegisterMonitorViews();
    return AfxWinMain(argc, argv);
}
