#pragma once
// For the layer's own code (menu bars of frames): fills a QMenu from a menu
// handle. With sendInit, the owner gets WM_INITMENUPOPUP first. Pop-ups fill
// themselves (with WM_INITMENUPOPUP) each time they open; every action's data
// is its command id.
#include "WinMessages.h"

class QMenu;
class CMenu;

namespace menuqt {
void Populate(QMenu* qmenu, HMENU hMenu, HWND owner, CMenu* hook, bool sendInit);
}
