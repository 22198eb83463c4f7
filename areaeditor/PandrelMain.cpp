// Pandrel, the area and rule designer. Usage:
//   Pandrel HOST PORT PATH USER @PASSWORD-FILE   (an owner-only file, removed once read)
//   Pandrel HOST PORT PATH USER -                (the password on standard input)
#include "PandrelApp.h"

CPandrelApp theApp;

int main(int argc, char* argv[]) { return AfxWinMain(argc, argv); }
