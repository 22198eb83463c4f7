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

// Makes the application's style the layer's frame style: Qt's own style, whose
// picture of a menu bar's extension button is read when the button is first
// drawn (it shows only when the bar's titles overflow). Once, after the
// application object is made and before the first widget.
void UseFrameStyle();
// How many of those deferred pictures have been read so far.
int DeferredStandardIconReads();
}
