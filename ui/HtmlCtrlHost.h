#pragma once
// What the HTML controls of the tip and ask dialogs ask of the main frame
// (CWatchedHtmlCtrl); the frame implements it.
#include "WinTypes.h"

#include <string>
#include <vector>

class CHtmlCtrlHost {
public:
    virtual ~CHtmlCtrlHost() = default;
    // The host behind the application's main window; null while there is none.
    static CHtmlCtrlHost* Get();

    // [AskConfig] Param1..ParamNum.
    virtual std::vector<std::string> GetAskKeywords() = 0;
    // Shows or hides the tip dialog (nothing while it has no window).
    virtual void ShowTipDialog(BOOL bShow) = 0;
    // An ask-keyword match: the first arms the problem dialog, later ones pop it up.
    virtual void PopUpProblemDialog() = 0;
    // Posts the ask page's login again into the problem dialog.
    virtual void RepeatAskLogin() = 0;
};
