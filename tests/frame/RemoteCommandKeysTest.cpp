// The question before a lock, unlock or fuel cut, answered with real keys on a real
// X display without a window manager: 否 stays the default, so Enter alone sends
// nothing, while Y, Alt+Y and Enter on 是 send. Run by CTest under xvfb-run;
// elsewhere the test skips.
#include "AntiTheftSocket.h"
#include "GbkText.h"
#include "MainFrame.h"
#include "platform/RealKeys.h"
#include "platform/UiTestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(RemoteCommandKeys, TheQuestionAnswersTheKeysOfItsButtons) {
    EnsureUi();
    if (!OnRealDisplay()) GTEST_SKIP() << "needs an X display and xdotool (run under xvfb-run)";
    PointerAwayFromWindows();
    const QString title = QString::fromUtf8(gbk::ToUtf8(AfxGetApp()->m_strAppName));
    const struct {
        const char* name;
        BYTE code;
        QStringList keys;
        BOOL sends;
    } cases[] = {
        {"y", CAntiTheftSocket::kLock, {"y"}, TRUE},
        {"alt+y", CAntiTheftSocket::kCutFuel, {"alt+y"}, TRUE},
        {"n", CAntiTheftSocket::kLock, {"n"}, FALSE},
        {"alt+n", CAntiTheftSocket::kUnlock, {"alt+n"}, FALSE},
        {"enter is no", CAntiTheftSocket::kCutFuel, {"Return"}, FALSE},
        {"enter on yes", CAntiTheftSocket::kLock, {"Tab", "Return"}, TRUE},
        {"esc is no", CAntiTheftSocket::kLock, {"Escape"}, FALSE},
    };
    for (const auto& c : cases) {
        KeysWhenShown keys(title, c.keys, EndQtDialog, c.keys == QStringList{"Return"} ? "remote-command-question" : "");
        EXPECT_EQ(CMainFrame::ConfirmRemoteCommand("京A12345", c.code), c.sends) << c.name;
        EXPECT_FALSE(keys.lost) << c.name << ": the keys reached nothing";
    }
}

}  // namespace
