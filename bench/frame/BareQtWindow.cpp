// The start benchmark's reference: the least a Qt desktop program does to show a
// window, with nothing of ours in it. It says when the window stands in the words of
// Orvek's load probe ("shown launch_us=... rss=..." into ORVEK_PROBE, measured from
// ORVEK_PROBE_LAUNCHED on the steady clock), at the first tick of a 10 ms timer
// after the window was shown, as the probe does, and ends.
#include <QApplication>
#include <QMainWindow>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace {

long long ResidentBytes() {
    long long pages = 0, resident = 0;
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    if (std::fscanf(f, "%lld %lld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
    return resident * sysconf(_SC_PAGESIZE);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle("bare");
    window.resize(1024, 768);
    window.show();
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const char* file = std::getenv("ORVEK_PROBE");
        const char* launched = std::getenv("ORVEK_PROBE_LAUNCHED");
        if (file && launched) {
            const long long nowNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count();
            std::ofstream(file, std::ios::app) << "shown launch_us=" << (nowNs - std::atoll(launched)) / 1000
                                               << " rss=" << ResidentBytes() << '\n';
        }
        app.quit();
    });
    tick.start(10);
    return app.exec();
}
