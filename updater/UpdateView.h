#pragma once
// What the update run shows: the update window implements it, the tests record it.
#include <string>

class IUpdateView {
public:
    virtual ~IUpdateView() = default;
    // One log line, already prefixed with the time.
    virtual void AddLogLine(const std::string& line) = 0;
    virtual void SetTotalProgress(int percent) = 0;
    virtual void SetCurrentProgress(int percent) = 0;
    // The run has started: the log and the progress bars replace the welcome texts.
    virtual void ShowRunning() = 0;
    virtual void SetCancelText(const std::string& text) = 0;
    // The closing page, with or without "更新已完成".
    virtual void ShowFinished(bool allSucceeded) = 0;
};
