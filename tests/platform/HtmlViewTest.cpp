#include "DC.h"
#include "GbkText.h"
#include "../ToolOutput.h"
#include "HtmlCtrl.h"
#include "HtmlView.h"
#include "Log.h"
#include "LoopbackServer.h"
#include "TempFolder.h"
#include "UiTestSupport.h"
#include "qt/WndPrivate.h"

#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QOpenGLContext>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace {

class CTestView : public CHtmlView {
public:
    std::vector<std::pair<std::string, std::vector<std::string>>> calls;
    std::vector<std::string> completed;
    std::vector<std::string> vetoed;
    std::string title;

    // A member of the fixture, not a view that deletes itself.
    void PostNcDestroy() override {}
    void OnExternalCall(LPCTSTR method, const std::vector<std::string>& args) override {
        calls.emplace_back(method, args);
    }
    void OnDocumentComplete(LPCTSTR url) override { completed.emplace_back(url); }
    void OnTitleChange(LPCTSTR text) override { title = text; }
    void OnBeforeNavigate2(LPCTSTR url, DWORD, LPCTSTR, const std::string&, LPCTSTR, BOOL* pbCancel) override {
        if (std::string(url).find("blocked") != std::string::npos) {
            vetoed.emplace_back(url);
            *pbCancel = TRUE;
        }
    }
};

// The engine refuses to start as root with its sandbox; CI runs as root.
void EnsureWebUi() {
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox", 0);
    EnsureUi();
}

// A program that links the web view pays for the engine's shared GL context with
// its first page, not at every start. The first test of the program, so no page
// has opened before it when the whole program runs; only a real display (xcb)
// ever has a context to make.
TEST(HtmlViewEngineStart, MakesTheSharedGlContextWithTheFirstPageAndDraws) {
    EnsureWebUi();
    const QOpenGLContext* atStart = QOpenGLContext::globalShareContext();
    EXPECT_TRUE(atStart == nullptr || !atStart->isValid());

    TempFolder folder;
    folder.Write("red.html", "<html><body style='margin:0;background:#ff0000'></body></html>");
    CWnd frame;
    CTestView view;
    ASSERT_TRUE(frame.CreateEx(0, nullptr, "frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{0, 0, 400, 300}, nullptr, 0));
    ASSERT_TRUE(view.Create(nullptr, "view", WS_CHILD | WS_VISIBLE, RECT{0, 0, 400, 300}, &frame, 100));
    view.Navigate2(folder.File("red.html").c_str());
    ASSERT_TRUE(PumpUntil([&] { return !view.completed.empty(); }, 20000));
    const QOpenGLContext* shared = QOpenGLContext::globalShareContext();
    ASSERT_NE(shared, nullptr);
    if (QGuiApplication::platformName() == "xcb") EXPECT_TRUE(shared->isValid());
    // The page is drawn, not only loaded: its colour reaches the window.
    bool red = false;
    PumpUntil([&] {
        const QImage shot = WidgetOf(&view)->grab().toImage();
        red = shot.pixelColor(200, 150) == QColor(255, 0, 0);
        return red;
    }, 10000);
    EXPECT_TRUE(red);
    frame.DestroyWindow();
}

class HtmlViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureWebUi();
        ASSERT_TRUE(m_frame.CreateEx(0, nullptr, "frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{0, 0, 400, 300},
                                     nullptr, 0));
        ASSERT_TRUE(m_view.Create(nullptr, "view", WS_CHILD | WS_VISIBLE, RECT{0, 0, 400, 300}, &m_frame, 100));
    }
    void TearDown() override { m_frame.DestroyWindow(); }
    bool Load(const std::string& name, const std::string& html) {
        m_folder.Write(name, gbk::ToUtf8(html));  // pages on disk are UTF-8
        const std::size_t before = m_view.completed.size();
        m_view.Navigate2(m_folder.File(name).c_str());
        return PumpUntil([&] { return m_view.completed.size() > before; }, 20000);
    }
    TempFolder m_folder;
    CWnd m_frame;
    CTestView m_view;
};

// The rest time a covered page waits before it is hidden, set for one test.
class CoveredPageRest {
public:
    explicit CoveredPageRest(UINT ms) : m_before(CHtmlView::GetCoveredPageRestMs()) {
        CHtmlView::SetCoveredPageRestMs(ms);
    }
    ~CoveredPageRest() { CHtmlView::SetCoveredPageRestMs(m_before); }
    CoveredPageRest(const CoveredPageRest&) = delete;
    CoveredPageRest& operator=(const CoveredPageRest&) = delete;

private:
    UINT m_before;
};

// A page that tells its visibility state, and the state it tells.
constexpr const char* kSeenPage =
    "<html><head><script>function seen() { return document.visibilityState; }</script></head><body></body></html>";

std::string VisibilityOf(CHtmlView& view) {
    std::string result;
    return view.CallPageFunction("seen", {}, &result) ? result : std::string("no answer");
}

// A page that another window covers whole (the vehicle windows behind the active
// one of the window tabs) is hidden to the engine, which then draws no frames for it
// and lets its tiles go; uncovered, it is visible again. A see-through window over
// it (the page's own document window) covers nothing.
TEST_F(HtmlViewTest, APageCoveredWholeByAnotherWindowIsHiddenToTheEngineTillUncovered) {
    const CoveredPageRest rest(0);
    ASSERT_TRUE(Load("seen.html", kSeenPage));
    auto state = [&] { return VisibilityOf(m_view); };
    auto becomes = [&](const std::string& wanted) {
        std::string last;
        PumpUntil([&] { return (last = state()) == wanted; }, 5000);
        return last;
    };
    EXPECT_EQ(becomes("visible"), "visible");
    PumpFor(1500);
    EXPECT_EQ(state(), "visible");
    CWnd cover;
    ASSERT_TRUE(cover.CreateEx(0, nullptr, "cover", WS_CHILD | WS_VISIBLE, RECT{0, 0, 400, 300}, &m_frame, 101));
    EXPECT_EQ(becomes("hidden"), "hidden");
    // Over a part of the page only, the page is seen.
    cover.MoveWindow(0, 0, 200, 300, TRUE);
    EXPECT_EQ(becomes("visible"), "visible");
    cover.MoveWindow(0, 0, 400, 300, TRUE);
    EXPECT_EQ(becomes("hidden"), "hidden");
    cover.ShowWindow(SW_HIDE);
    EXPECT_EQ(becomes("visible"), "visible");
    cover.DestroyWindow();
}

// A page covered for less than the rest time stays visible, so switching between
// the windows in use shows each at once; left covered, it is hidden after the rest.
TEST_F(HtmlViewTest, ACoveredPageIsHiddenOnlyAfterItsRestTime) {
    const CoveredPageRest rest(3000);
    ASSERT_TRUE(Load("seen.html", kSeenPage));
    auto state = [&] { return VisibilityOf(m_view); };
    PumpUntil([&] { return state() == "visible"; }, 5000);
    ASSERT_EQ(state(), "visible");
    CWnd cover;
    ASSERT_TRUE(cover.CreateEx(0, nullptr, "cover", WS_CHILD | WS_VISIBLE, RECT{0, 0, 400, 300}, &m_frame, 101));
    const DWORD covered = GetTickCount();
    PumpFor(1500);
    EXPECT_EQ(state(), "visible") << "hidden before its rest time";
    // Uncovered and covered again: the rest starts anew.
    cover.ShowWindow(SW_HIDE);
    PumpFor(1200);
    cover.ShowWindow(SW_SHOW);
    const DWORD coveredAgain = GetTickCount();
    PumpFor(2200);
    EXPECT_EQ(state(), "visible") << "the rest went on across an uncovering";
    std::string last;
    PumpUntil([&] { return (last = state()) == "hidden"; }, 6000);
    EXPECT_EQ(last, "hidden");
    EXPECT_GE(GetTickCount() - coveredAgain, 2900u);
    EXPECT_GE(GetTickCount() - covered, 5000u);
    cover.DestroyWindow();
}

// The page's document window is see-through: it keeps no picture until a procedure
// is put in front of it, which then draws over the page. The view under the page's
// widget keeps none either once the page covers it.
WNDPROC g_docProc = nullptr;
LRESULT CALLBACK DrawOverPage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    const LRESULT result = CallWindowProc(g_docProc, hWnd, message, wParam, lParam);
    if (message == WM_PAINT) {
        CClientDC dc(CWnd::FromHandle(hWnd));
        dc.FillSolidRect(10, 10, 20, 20, RGB(0, 0, 255));
    }
    return result;
}

TEST_F(HtmlViewTest, TheDocumentWindowKeepsAPictureOnlyWhenSomethingDrawsOverThePage) {
    ASSERT_TRUE(Load("red.html", "<html><body style='margin:0;background:#ff0000'></body></html>"));
    CWnd* doc = m_view.GetDocumentWindow();
    ASSERT_NE(doc, nullptr);
    auto at = [&](int x, int y) { return WidgetOf(&m_view)->grab().toImage().pixelColor(x, y); };
    EXPECT_TRUE(PumpUntil([&] { return at(200, 150) == QColor(255, 0, 0); }, 10000));
    EXPECT_TRUE(PumpUntil([&] { return m_view.LayerImpl()->back == nullptr; }, 3000));
    doc->Invalidate();
    doc->UpdateWindow();
    PumpFor(50);
    EXPECT_EQ(doc->LayerImpl()->back, nullptr);
    EXPECT_EQ(at(15, 15), QColor(255, 0, 0));

    g_docProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(doc->m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&DrawOverPage)));
    doc->Invalidate();
    EXPECT_TRUE(PumpUntil([&] { return at(15, 15) == QColor(0, 0, 255); }, 5000));
    EXPECT_NE(doc->LayerImpl()->back, nullptr);
    EXPECT_EQ(at(200, 150), QColor(255, 0, 0));
    SetWindowLongPtr(doc->m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_docProc));
}

TEST_F(HtmlViewTest, PageCallsExternalAndHostCallsPageFunction) {
    ASSERT_TRUE(Load("map.html",
                     "<html><head><meta charset='utf-8'><title>地图</title><script>"
                     "window.external.CB_MapEvent('cmd=ready&zoom=8');"
                     "window.external.CB_MapEvent('cmd=sendDest&name=人民广场');"
                     "window.external.CB_MapEvent();"
                     "function add(a, b, c, d) { return (a + b) + c + (d ? 'yes' : 'no'); }"
                     "var map = { center: function () { return 121.47012; } };"
                     "</script></head><body></body></html>"));
    ASSERT_TRUE(PumpUntil([&] { return m_view.calls.size() == 3; }, 10000));
    EXPECT_EQ(m_view.calls[0].first, "CB_MapEvent");
    EXPECT_EQ(m_view.calls[0].second, std::vector<std::string>{"cmd=ready&zoom=8"});
    EXPECT_EQ(m_view.calls[1].second, std::vector<std::string>{"cmd=sendDest&name=人民广场"});
    EXPECT_TRUE(m_view.calls[2].second.empty());
    EXPECT_EQ(m_view.title, "地图");

    std::string result;
    ASSERT_TRUE(m_view.CallPageFunction("add", {CVariant(2), CVariant(0.5), CVariant("\"广场\"\n</script>"), CVariant(true)},
                                        &result));
    EXPECT_EQ(result, "2.5\"广场\"\n</script>yes");
    ASSERT_TRUE(m_view.CallPageFunction("map.center", {}, &result));
    EXPECT_EQ(result, "121.47012");
    EXPECT_FALSE(m_view.CallPageFunction("missing", {}, &result));
    EXPECT_FALSE(m_view.CallPageFunction("add); alert(1", {}, &result));
    int x = 0;
    EXPECT_FALSE(m_view.CallPageFunction("add", {CVariant(&x)}, &result));
}

// A window that polls a page which keeps missing the time-out writes one line for
// it, not one per call; an answer ends the run with its count.
TEST_F(HtmlViewTest, ACallThatKeepsTimingOutIsLoggedOnce) {
    TempFolder logDir;
    logDir.Write("LogConfigFile.ini", "[Log]\r\nFile=calls.log\r\n");
    ASSERT_TRUE(CLog::SetConfigFilePath(logDir.File("LogConfigFile.ini")));
    ASSERT_TRUE(Load("slow.html",
                     "<html><body><script>"
                     "function work(ms) { var t = Date.now(); while (Date.now() - t < ms) {} return 'done'; }"
                     "</script></body></html>"));
    std::string result;
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(m_view.CallPageFunction("work", {CVariant(150)}, &result, 20));
    PumpFor(800);  // the late answers come and are dropped
    ASSERT_TRUE(m_view.CallPageFunction("work", {CVariant(0)}, &result));
    EXPECT_FALSE(m_view.CallPageFunction("work", {CVariant(150)}, &result, 20));
    CLog::Flush();
    const std::string log = logDir.Read("calls.log");
    std::vector<std::string> lines;
    for (std::size_t at = 0; (at = log.find("CallPageFunction work", at)) != std::string::npos; ++at)
        lines.push_back(log.substr(at, log.find('\n', at) - at));
    EXPECT_EQ(lines, (std::vector<std::string>{"CallPageFunction work did not answer in time",
                                               "CallPageFunction work did not answer in time (3 more times)",
                                               "CallPageFunction work did not answer in time"}))
        << log;
}

// The call's loop runs input: the user may close the window while the page works.
// The wait ends as the page goes, not at the time-out, and answers no result.
TEST_F(HtmlViewTest, ACallWhoseWindowClosesMeanwhileEndsAtOnce) {
    ASSERT_TRUE(Load("slow.html",
                     "<html><body><script>"
                     "function work(ms) { var t = Date.now(); while (Date.now() - t < ms) {} return 'done'; }"
                     "</script></body></html>"));
    PostToUiThread([this] { m_view.DestroyWindow(); });
    std::string result = "untouched";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(m_view.CallPageFunction("work", {CVariant(4000)}, &result, 8000));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_EQ(result, "untouched");
    EXPECT_FALSE(m_view.CallPageFunction("work", {CVariant(0)}, &result));
}

TEST_F(HtmlViewTest, VetoedNavigationDoesNotHappen) {
    m_folder.Write("blocked.html", "<html><body>no</body></html>");
    ASSERT_TRUE(Load("start.html", "<html><body><a id='a' href='blocked.html'>x</a></body></html>"));
    const std::string start = m_view.GetLocationURL();
    m_view.ExecScript("location.href = 'blocked.html';");
    ASSERT_TRUE(PumpUntil([&] { return !m_view.vetoed.empty(); }, 10000));
    PumpFor(300);
    EXPECT_EQ(m_view.GetLocationURL(), start);
    EXPECT_EQ(m_view.completed.size(), 1u);
}

TEST_F(HtmlViewTest, PostNavigationCarriesBodyAndHeaders) {
    std::mutex mutex;
    std::string request;
    LoopbackServer server([&](int& fd) {
        const std::string r = LoopbackServer::ReadRequest(fd);
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (request.empty()) request = r;
        }
        LoopbackServer::SendText(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 13\r\n"
                                     "Connection: close\r\n\r\n<p>done</p>\r\n");
    });
    const std::string body = "username=test&password=0A1B2C";
    m_view.Navigate2(server.Url("/problem.aspx").c_str(), 0, nullptr,
                     "Content-Type: application/x-www-form-urlencoded\r\n", body.data(),
                     static_cast<DWORD>(body.size()));
    ASSERT_TRUE(PumpUntil([&] { return !m_view.completed.empty(); }, 20000));
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(request.rfind("POST /problem.aspx HTTP/1.1\r\n", 0), 0u) << request;
    EXPECT_NE(request.find("Content-Type: application/x-www-form-urlencoded\r\n"), std::string::npos) << request;
    EXPECT_EQ(request.substr(request.find("\r\n\r\n") + 4), body);
}

TEST_F(HtmlViewTest, LocalPageReachesOnlyItsOwnFolder) {
    TempFolder other;
    other.Write("secret.txt", "secret");
    m_folder.Write("own.txt", "own");
    ASSERT_TRUE(Load("read.html",
                     "<html><body><script>"
                     "function get(u) { var x = new XMLHttpRequest(); try { x.open('GET', u, false); x.send(); "
                     "return x.responseText; } catch (e) { return 'refused'; } }"
                     "</script></body></html>"));
    std::string result;
    ASSERT_TRUE(m_view.CallPageFunction("get", {CVariant("own.txt")}, &result));
    EXPECT_EQ(result, "own");
    ASSERT_TRUE(m_view.CallPageFunction("get", {CVariant("file://" + other.File("secret.txt"))}, &result));
    EXPECT_NE(result, "secret");
}

}  // namespace

namespace {

TEST(HtmlCtrlTest, TakesThePlaceAndIdOfTheStatic) {
    EnsureWebUi();
    CWnd dlg;
    ASSERT_TRUE(dlg.CreateEx(0, nullptr, "dlg", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{0, 0, 300, 200}, nullptr, 0));
    CWnd placeholder;
    ASSERT_TRUE(placeholder.Create(nullptr, "", WS_CHILD | WS_VISIBLE, RECT{12, 20, 212, 140}, &dlg, 1422));
    CHtmlCtrl html;
    EXPECT_FALSE(html.CreateFromStatic(9999, &dlg));
    ASSERT_TRUE(html.CreateFromStatic(1422, &dlg));
    EXPECT_EQ(dlg.GetDlgItem(1422), &html);
    EXPECT_EQ(placeholder.GetSafeHwnd(), nullptr);
    RECT rc;
    html.GetWindowRect(&rc);
    dlg.ScreenToClient(&rc);
    EXPECT_EQ(rc.left, 12);
    EXPECT_EQ(rc.top, 20);
    EXPECT_EQ(rc.right, 212);
    EXPECT_EQ(rc.bottom, 140);
    dlg.DestroyWindow();
}

}  // namespace

namespace {

// The engine starts once a process, with the environment the process had: these
// run as the child of the test below, each in a process of its own.
TEST(HtmlViewStartTest, ChildOpensAPageAndGoesOn) {
    const char* mode = std::getenv("ORVEK_HTML_START_CHILD");
    if (mode == nullptr) GTEST_SKIP() << "the child of HtmlViewStartTest.TheWebEngineNeverEndsTheProgram";
    EnsureUi();  // the parent chose the engine's flags
    CWnd frame;
    ASSERT_TRUE(frame.CreateEx(0, nullptr, "frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{0, 0, 400, 300}, nullptr, 0));
    CTestView view;
    ASSERT_TRUE(view.Create(nullptr, "view", WS_CHILD | WS_VISIBLE, RECT{0, 0, 400, 300}, &frame, 100));
    TempFolder folder;
    folder.Write("page.html", gbk::ToUtf8("<html><head><meta charset='utf-8'></head><body>页面</body></html>"));
    view.Navigate2(folder.File("page.html").c_str());
    if (std::string(mode) == "page") {
        EXPECT_TRUE(PumpUntil([&] { return !view.completed.empty(); }, 20000)) << "the page did not load";
    } else {
        PumpFor(300);
        EXPECT_TRUE(view.completed.empty());
        auto* notice = WidgetOf(&view)->findChild<QLabel*>();
        ASSERT_NE(notice, nullptr) << "the page's window does not say why it is empty";
        EXPECT_TRUE(notice->isVisible());
        EXPECT_NE(gbk::FromUtf8(notice->text().toUtf8().toStdString()).find("网页引擎"), std::string::npos);
    }
    std::printf("the child went on\n");
    frame.DestroyWindow();
}

// As root the engine's sandbox would end the program at its first page; a missing
// engine helper would end it too, and the web module next to the program may be
// missing or broken. None of it may: the program goes on, says why, and a page
// loads where the engine can run.
TEST(HtmlViewStartTest, TheWebEngineNeverEndsTheProgram) {
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    // The module is looked for next to the running program: a program started from
    // a folder of its own (a hard link, so /proc/self/exe names that folder) finds
    // there what the case puts there.
    enum Module { Beside, None, NotALibrary, NoFactory };
    struct Case {
        const char* mode;
        const char* env;
        Module module;
        const char* logged;  // what the log says about the engine, if anything
    };
    const Case cases[] = {
        {"page", "", Beside, nullptr},
        {"noengine", "QTWEBENGINEPROCESS_PATH=/nonexistent/QtWebEngineProcess", Beside, "QtWebEngineProcess is missing"},
        {"noengine", "", None, "cannot open shared object file"},
        {"noengine", "", NotALibrary, "invalid ELF header"},
        {"noengine", "", NoFactory, "undefined symbol: OrvekCreateHtmlBrowser"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.env + " module " + std::to_string(c.module));
        TempFolder folder;
        std::filesystem::path program = self;
        if (c.module != Beside) {
            program = std::filesystem::path(folder.Path()) / self.filename();
            std::error_code ec;
            std::filesystem::create_hard_link(self, program, ec);
            if (ec) std::filesystem::copy_file(self, program);
            const std::filesystem::path module = std::filesystem::path(folder.Path()) / "libplatform_webengine.so";
            if (c.module == NotALibrary) folder.Write(module.filename(), std::string(256, 'x'));
            if (c.module == NoFactory) std::filesystem::copy_file(self.parent_path() / "libNoFactoryCtrl.so", module);
        }
        const std::string out =
            ToolOutput("env -u QTWEBENGINE_DISABLE_SANDBOX QTWEBENGINE_CHROMIUM_FLAGS= ORVEK_HTML_START_CHILD=" +
                       std::string(c.mode) + " " + c.env + " '" + program.string() +
                       "' --gtest_filter=HtmlViewStartTest.ChildOpensAPageAndGoesOn 2>&1; echo \"status=$?\"");
        EXPECT_NE(out.find("the child went on"), std::string::npos) << out;
        EXPECT_NE(out.find("status=0"), std::string::npos) << out;
        if (c.logged != nullptr) {
            EXPECT_NE(out.find(c.logged), std::string::npos) << out;
        }
        if (geteuid() == 0) {
            const std::string said = "the web engine's sandbox is switched off";
            const std::size_t at = out.find(said);
            EXPECT_NE(at, std::string::npos) << out;
            if (at != std::string::npos) {
                EXPECT_EQ(out.find(said, at + 1), std::string::npos) << "said twice";
            }
        }
    }
}

}  // namespace
