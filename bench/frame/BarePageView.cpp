// The page benchmark's reference: the least a Qt program does to show one web page,
// a main window whose only content is a QWebEngineView with the engine's defaults,
// nothing of ours in it. It loads the page it is given (the "多车监控" map page with
// the query Orvek gives it) and, when the page reports itself ready, moves the map
// as Orvek's view does then. It says what it reached in the words of Orvek's load
// probe, into ORVEK_PROBE, measured from ORVEK_PROBE_LAUNCHED on the steady clock:
//   shown launch_us=... rss=...   the first tick of a 10 ms timer after the window showed
//   page launch_us=... rss=...    the page's ready report (its map laid out)
// and ends when "<probe file>.stop" appears.
// Usage: bare_page_view URL [LNG LAT ZOOM]
#include "ReferenceProbe.h"

#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QScreen>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

namespace {

// The page reports to window.external; here that is a console line the page class reads.
class Page : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;
    QString move;
    bool ready = false;

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int, const QString&) override {
        if (ready || !message.startsWith("external cmd=ready")) return;
        ready = true;
        reference::SayProbeLine("page");
        if (!move.isEmpty()) runJavaScript(move);
    }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bare_page_view URL [LNG LAT ZOOM]\n");
        return 2;
    }
    QMainWindow window;
    window.setWindowTitle("bare page");
    auto* view = new QWebEngineView(&window);
    auto* page = new Page(view);
    if (argc >= 5)
        page->move = QString("setMCenterAndZoom(%1,%2,%3)").arg(argv[2], argv[3], argv[4]);
    QWebEngineScript external;
    external.setSourceCode(
        "(function () { var ext = {CB_MapEvent: function (t) { console.log('external ' + t); }};"
        " try { Object.defineProperty(window, 'external', {value: ext, configurable: true}); }"
        " catch (e) { window.external = ext; } })();");
    external.setInjectionPoint(QWebEngineScript::DocumentCreation);
    external.setWorldId(QWebEngineScript::MainWorld);
    page->scripts().insert(external);
    view->setPage(page);
    window.setCentralWidget(view);
    window.setGeometry(window.screen()->availableGeometry());
    window.show();
    page->load(QUrl(QString::fromLocal8Bit(argv[1])));
    bool shown = false;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (!shown) {
            shown = true;
            reference::SayProbeLine("shown");
        }
        const char* file = std::getenv("ORVEK_PROBE");
        if (file && QFile::exists(QString::fromLocal8Bit(file) + ".stop")) app.quit();
    });
    tick.start(10);
    return app.exec();
}
