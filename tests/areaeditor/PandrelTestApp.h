#pragma once
// The application object of Pandrel's window tests: Pandrel's own, started once on
// this thread, its resources read from the source tree. Message boxes and modal
// dialogs are answered by the tests.
#include "Dialog.h"
#include "PandrelApp.h"
#include "PandrelUi.h"
#include "WinApp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

inline CPandrelApp& TestApp() {
    static CPandrelApp app;
    return app;
}

inline bool StartTestApp() {
    static const bool started = [] {
        TestApp();
        static char name[] = "pandrel_ui_tests";
        static char* argv[] = {name, nullptr};
        return AfxWinInit(1, argv) && CPandrelUi::LoadResources(PANDREL_RESOURCE_DIR);
    }();
    return started;
}

// Answers every message box with `answer` and keeps what was asked.
struct BoxLog {
    std::vector<std::string> texts;
    int answer = IDOK;
    BoxLog() {
        AfxSetMessageBoxHook([this](const std::string& text, const std::string&, UINT) {
            texts.push_back(text);
            return answer;
        });
    }
    ~BoxLog() { AfxSetMessageBoxHook(nullptr); }
};
