// Orvek, the monitoring client.
#include "MainFrame.h"
#include "MapViews.h"
#include "OrvekApp.h"

namespace {

COrvekApp theApp;

}  // namespace

int main(int argc, char* argv[]) {
    COrvekApp::SetMainFrameFactory(&CMainFrame::Create);
    InstallMapViews(&theApp);
    return AfxWinMain(argc, argv);
}
