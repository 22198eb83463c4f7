// A page in a frame's view under real keys on a real X display: the keys typed
// into the page reach the frame's pre-translation first, as every key of the
// program does (Esc leaves full screen while the map has the focus), and what the
// frame leaves still reaches the page. Run by CTest under xvfb-run; elsewhere the
// test skips.
#include "FrameWnd.h"
#include "HtmlView.h"
#include "RealKeys.h"
#include "TempFolder.h"
#include "UiTestSupport.h"

#include <QImage>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

class CKeyFrame : public CFrameWnd {
public:
    std::vector<WPARAM> keys;  // the key-down messages the frame saw
    void PostNcDestroy() override {}  // a member of the test, not a frame that deletes itself
    BOOL PreTranslateMessage(MSG* pMsg) override {
        if (pMsg->message == WM_KEYDOWN) keys.push_back(pMsg->wParam);
        // The frame takes Esc, as the main frame does in full screen.
        if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE) return TRUE;
        return CFrameWnd::PreTranslateMessage(pMsg);
    }
};

class CPageView : public CHtmlView {
public:
    std::vector<std::string> completed;
    void PostNcDestroy() override {}
    void OnDocumentComplete(LPCTSTR url) override { completed.emplace_back(url); }
};

TEST(WebKeys, KeysInAPageReachItsFrameFirst) {
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox", 0);
    EnsureUi();
    if (!OnRealDisplay()) GTEST_SKIP() << "needs an X display and xdotool (run under xvfb-run)";
    PointerAwayFromWindows();
    CKeyFrame frame;
    ASSERT_TRUE(frame.Create(nullptr, "地图窗口", WS_OVERLAPPEDWINDOW, CRect(0, 0, 600, 400)));
    CPageView view;
    ASSERT_TRUE(view.Create(nullptr, "map", WS_CHILD | WS_VISIBLE, RECT{0, 0, 600, 400}, &frame, AFX_IDW_PANE_FIRST));
    frame.ShowWindow(SW_SHOW);
    TempFolder folder;
    folder.Write("keys.html",
                 "<html><body style='margin:0'><input id='f' style='width:600px;height:400px'>"
                 "<script>var downs = []; document.addEventListener('keydown', function (e) { downs.push(e.key); });"
                 "function typed() { return document.getElementById('f').value + '|' + downs.join(','); }"
                 "</script></body></html>");
    view.Navigate2(folder.File("keys.html").c_str());
    ASSERT_TRUE(PumpUntil([&] { return !view.completed.empty(); }, 20000));
    ASSERT_TRUE(PumpUntil([] { return ExposedWindow(QString::fromUtf8(u8"地图窗口")) != nullptr; }));
    PumpFor(500);
    CRect rc;
    view.GetWindowRect(&rc);
    XdoTool({"mousemove", QString::number(rc.left + 200), QString::number(rc.top + 150), "click", "1"});
    PumpFor(300);
    XdoTool({"key", "--delay", "60", "a", "b", "Escape", "c"});
    std::string typed;
    EXPECT_TRUE(PumpUntil([&] { return view.CallPageFunction("typed", {}, &typed) && typed.rfind("abc|", 0) == 0; }, 5000))
        << typed;
    // Esc was the frame's, so the page never saw it; the letters went through both.
    EXPECT_EQ(typed, "abc|a,b,c");
    EXPECT_EQ(frame.keys, (std::vector<WPARAM>{'A', 'B', VK_ESCAPE, 'C'}));
    view.DestroyWindow();
    frame.DestroyWindow();
}

// Xvfb's OpenGL is a software rasterizer: the pages go through Qt Quick's own
// software renderer, which shows them as the rasterizer did, and the page window's
// frames no longer cost the processors a share each.
TEST(WebPages, OnASoftwareRasterizerPagesAreDrawnByQtQuicksOwnRendererAndShow) {
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox", 0);
    EnsureUi();
    if (!OnRealDisplay()) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    CKeyFrame frame;
    ASSERT_TRUE(frame.Create(nullptr, "红色页面", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 300)));
    CPageView view;
    ASSERT_TRUE(view.Create(nullptr, "page", WS_CHILD | WS_VISIBLE, RECT{0, 0, 400, 300}, &frame, AFX_IDW_PANE_FIRST));
    frame.ShowWindow(SW_SHOW);
    TempFolder folder;
    folder.Write("red.html", "<html><body style='margin:0;background:#ff0000'></body></html>");
    view.Navigate2(folder.File("red.html").c_str());
    ASSERT_TRUE(PumpUntil([&] { return !view.completed.empty(); }, 20000));
    EXPECT_EQ(QQuickWindow::sceneGraphBackend(), QStringLiteral("software"));
    bool red = false;
    PumpUntil([&] {
        QWidget* window = ExposedWindow(QString::fromUtf8(u8"红色页面"));
        if (window == nullptr) return false;
        const QImage shot = window->grab().toImage();
        red = shot.pixelColor(shot.width() / 2, shot.height() / 2) == QColor(255, 0, 0);
        return red;
    }, 10000);
    EXPECT_TRUE(red);
    view.DestroyWindow();
    frame.DestroyWindow();
}

}  // namespace
