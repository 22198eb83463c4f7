#pragma once
// The backup dialog's status line (control 1019) and progress bar (control 1020),
// as the login, the vehicle download, the tree fill and the task build drive them.
// Calls may come from the build thread; the dialog marshals them to its own thread.
#include <string>

class IStatusSink {
public:
    virtual ~IStatusSink() = default;
    virtual void SetStatusText(const std::string& text) = 0;
    virtual void ShowProgress(bool show) = 0;
    // The bar's range is 16 bits, as the control's is.
    virtual void SetProgressRange(int lower, int upper) = 0;
    virtual void SetProgressPos(int position) = 0;
};
