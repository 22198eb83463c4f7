/*
 * Constructs the global application object before main, which then hands the command line to
 * AfxWinMain.
 */
#include "UpdaterApp.h"

CUpdaterApp theApp;

int main(int argc, char* argv[]) { return AfxWinMain(argc, argv); }
