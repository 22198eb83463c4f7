// Orvek, the monitoring client.
#include "MainFrame.h"
#include "MonitorViews.h"
#include "OrvekApp.h"

namespace {

COrvekApp theApp;

}  // namespace

int main(int argc, char* argv[]) {
    COrvekApp::SetMainFrameFactory(&CMainFrame::Create);
    RegisterMonitorViews();
    return AfxWinMain(argc, argv);
}
