// The start benchmark's reference: the least a Qt desktop program does to show a
// window, with nothing of ours in it. It says when the window stands in the words of
// Orvek's load probe (into ORVEK_PROBE, measured from ORVEK_PROBE_LAUNCHED on the
// steady clock): "shown launch_us=... rss=..." at the first tick of a 10 ms timer
// after the window was shown, and "painted launch_us=... rss=..." at the first turn
// of the loop after the window's first paint, as the probe does; it ends once it has
// said both. With "--cover-screen" the window covers the screen's work area and is
// shown maximised, as Orvek's main window is (the size decides what the first paint
// fills and how large the backing store is); else it is 1024 x 768.
#include "ReferenceProbe.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QScreen>
#include <QTimer>

#include <cstring>
#include <functional>

namespace {

// Says "painted" in the turn of the loop after the watched window's first paint.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(std::function<void()> said) : m_said(std::move(said)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            watched->removeEventFilter(this);
            QMetaObject::invokeMethod(
                this, [this] {
                    reference::SayProbeLine("painted");
                    m_said();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    std::function<void()> m_said;
    bool m_seen = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int said = 0;
    auto one = [&] {
        if (++said == 2) app.quit();
    };
    QMainWindow window;
    FirstPaint painted(one);
    window.installEventFilter(&painted);
    window.setWindowTitle("bare");
    if (argc > 1 && std::strcmp(argv[1], "--cover-screen") == 0) {
        window.setGeometry(window.screen()->availableGeometry());
        window.showMaximized();
    } else {
        window.resize(1024, 768);
        window.show();
    }
    QTimer tick;
    tick.setSingleShot(true);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        reference::SayProbeLine("shown");
        one();
    });
    tick.start(10);
    return app.exec();
}
