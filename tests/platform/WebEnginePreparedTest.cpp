// The pages' OpenGL context made on a worker before the first page (as Orvek's start
// has it), on a real X display: the first page takes that context on the UI thread,
// asks it for its renderer there and shows as it does with a context of its own.
// A program of its own, so that its page is the process's first. Run by CTest
// under a virtual X display; elsewhere the test skips.
#include "FrameWnd.h"
#include "HtmlView.h"
#include "RealKeys.h"
#include "TempFolder.h"
#include "UiTestSupport.h"

#include <QApplication>
#include <QOpenGLContext>
#include <QQuickWindow>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class CPageFrame : public CFrameWnd {
public:
    void PostNcDestroy() override {}
};

class CPageView : public CHtmlView {
public:
    bool completed = false;
    void PostNcDestroy() override {}
    void OnDocumentComplete(LPCTSTR) override { completed = true; }
};

TEST(WebEnginePrepared, TheFirstPageTakesTheWorkersContextAndShows) {
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox", 0);
    EnsureUi();
    if (!OnRealDisplay()) GTEST_SKIP() << "needs an X display (run under a virtual one)";
    CHtmlView::PrepareEngine();
    CPageFrame frame;
    ASSERT_TRUE(frame.Create(nullptr, "绿色页面", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 300)));
    CPageView view;
    ASSERT_TRUE(view.Create(nullptr, "page", WS_CHILD | WS_VISIBLE, RECT{0, 0, 400, 300}, &frame, AFX_IDW_PANE_FIRST));
    QOpenGLContext* shared = QOpenGLContext::globalShareContext();
    ASSERT_NE(shared, nullptr);
    EXPECT_TRUE(shared->isValid());
    EXPECT_EQ(shared->thread(), QApplication::instance()->thread());
    frame.ShowWindow(SW_SHOW);
    TempFolder folder;
    folder.Write("green.html", "<html><body style='margin:0;background:#00ff00'></body></html>");
    view.Navigate2(folder.File("green.html").c_str());
    ASSERT_TRUE(PumpUntil([&] { return view.completed; }, 20000));
    // Xvfb's rasterizer was recognised through that context.
    EXPECT_EQ(QQuickWindow::sceneGraphBackend(), QStringLiteral("software"));
    EXPECT_TRUE(PumpUntil([] { return MiddleHasColour(QString::fromUtf8(u8"绿色页面"), QColor(0, 255, 0)); }, 10000));
    view.DestroyWindow();
    frame.DestroyWindow();
}

}  // namespace
