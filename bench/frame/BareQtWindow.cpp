// The start benchmark's reference: the least a Qt desktop program does to show a
// window, with nothing of ours in it. It says when the window stands in the words of
// Orvek's load probe ("shown launch_us=... rss=..." into ORVEK_PROBE, measured from
// ORVEK_PROBE_LAUNCHED on the steady clock), at the first tick of a 10 ms timer
// after the window was shown, as the probe does, and ends.
#include "ReferenceProbe.h"

#include <QApplication>
#include <QMainWindow>
#include <QTimer>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle("bare");
    window.resize(1024, 768);
    window.show();
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        reference::SayProbeLine("shown");
        app.quit();
    });
    tick.start(10);
    return app.exec();
}
