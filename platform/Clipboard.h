#pragma once
// The clipboard, in plain text as the suite uses it (cells separated by tabs,
// rows by CR LF). Text is GBK on our side; the desktop gets UTF-8 with LF line
// ends, and CR LF comes back on reading, so a copy and paste round trip keeps
// the text as it was. UI thread.
#include "WinTypes.h"

#include <string>

class CClipboard {
public:
    static BOOL SetText(const std::string& gbkText);
    // FALSE when the clipboard holds no text.
    static BOOL GetText(std::string& gbkText);
    static BOOL HasText();
    static void Empty();
};
