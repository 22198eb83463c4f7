// The main of every test program: widget tests run without a display, and the web
// engine's sandbox cannot start as root (CI). Values already set by the caller win.
// Programs that run the web engine (ORVEK_TEST_WEB) end their UI before they return.
// The suite's folders of the user (settings, data, state) are each test program's
// own, removed at its end: a test never writes into the home of whoever runs it.
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>

#if defined(ORVEK_TEST_WEB)
#include "WinApp.h"
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif
#endif

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox", 0);
    TempFolder user;
    setenv("XDG_CONFIG_HOME", user.File("config").c_str(), 1);
    setenv("XDG_DATA_HOME", user.File("data").c_str(), 1);
    setenv("XDG_STATE_HOME", user.File("state").c_str(), 1);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
#if defined(ORVEK_TEST_WEB)
#if defined(__SANITIZE_ADDRESS__)
    // Leaks are judged on what the tests left, as at the exit: objects that the
    // application object still reaches (a socket that deletes itself when its
    // server closes) are not lost because the object goes next.
    __lsan_do_leak_check();
#endif
    // The web engine's threads end with the application object, before the exit
    // frees the libraries' globals.
    AfxWinTerm();
#endif
    return result;
}
