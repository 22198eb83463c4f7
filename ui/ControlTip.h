#pragma once
// The tool tip a control keeps for itself: one tool (id 1) over its whole client
// rectangle, made the first time a text is set.
#include "ToolTipCtrl.h"

#include <string>

// Creates `tip` for `owner`, quiet until activated. FALSE when the window could not be made.
BOOL CreateControlTip(CToolTipCtrl& tip, CWnd* owner);

// Puts `text` on tool 1, adding the tool over the owner's client rectangle the first time.
void SetControlTipText(CToolTipCtrl& tip, CWnd* owner, const std::string& text);
