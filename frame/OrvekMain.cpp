// Orvek, the monitoring client.
#include "MainFrame.h"
#include "OrvekApp.h"

namespace {

COrvekApp theApp;

}  // namespace

int main(int argc, char* argv[]) {
    COrvekApp::SetMainFrameFactory(&CMainFrame::Create);
    return AfxWinMain(argc, argv);
}
