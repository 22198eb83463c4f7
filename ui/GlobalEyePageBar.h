#pragma once
// A tabbed bar of the main frame; a class of its own so that the frame's panes
// can be told apart by their run-time class.
#include "DockPageBar.h"

class CGlobalEyePageBar : public CDockPageBar {
    DECLARE_DYNAMIC(CGlobalEyePageBar)
};
