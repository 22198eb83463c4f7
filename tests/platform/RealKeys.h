#pragma once
// Real keys on a real display. The test program runs on an X server (xvfb-run with
// QT_QPA_PLATFORM=xcb) with no window manager, as users start the programs, and
// xdotool types into whatever window holds the X input focus, as a keyboard does:
// a window that never took the focus never sees the keys.
#include "Wnd.h"
#include "qt/WndPrivate.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <utility>

inline bool OnRealDisplay() {
    return QGuiApplication::platformName() == QLatin1String("xcb") &&
           !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty();
}

inline bool XdoTool(const QStringList& args) { return QProcess::execute(QStringLiteral("xdotool"), args) == 0; }

// The pointer to the screen's far corner, away from every window: without a window
// manager the keys would otherwise go to the window under it.
inline void PointerAwayFromWindows() { XdoTool({"mousemove", "1599", "899"}); }

// The shown top-level window of this title, once the X server has mapped it.
inline QWidget* ExposedWindow(const QString& title) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == title && w->windowHandle() != nullptr &&
            w->windowHandle()->isExposed())
            return w;
    return nullptr;
}

// With ORVEK_SHOTS naming a folder, the screen as it is before the keys, saved
// there as NAME.png (ImageMagick's import), for looking at what the user sees.
inline void ShootScreen(const QString& name) {
    const QByteArray folder = qgetenv("ORVEK_SHOTS");
    if (folder.isEmpty() || name.isEmpty()) return;
    QProcess::execute(QStringLiteral("import"),
                      {"-window", "root", QString::fromLocal8Bit(folder) + "/" + name + ".png"});
}

// Lives while a modal window runs: once the window of the title is mapped, types
// the keys (xdotool's key names: "y", "alt+y", "Tab", "Return") into the X focus,
// one after the other. A window still there timeoutMs after the keys is ended
// through end(window) and the keys are marked as lost, so a key that reached
// nothing fails the test instead of hanging it. A shot named is taken first.
class KeysWhenShown : public QObject {
public:
    KeysWhenShown(QString title, QStringList keys, std::function<void(QWidget*)> end, QString shot = QString(),
                  int timeoutMs = 2500)
        : m_title(std::move(title)), m_keys(std::move(keys)), m_end(std::move(end)), m_shot(std::move(shot)),
          m_timeoutMs(timeoutMs) {
        connect(&m_timer, &QTimer::timeout, this, [this] { Tick(); });
        m_timer.start(30);
    }
    bool typed = false;
    bool lost = false;

private:
    void Tick() {
        QWidget* w = ExposedWindow(m_title);
        ++m_ticks;
        if (!typed) {
            if (w == nullptr) {
                m_ticks = 0;
                return;
            }
            // A few ticks after the mapping: the window has had every chance to take
            // the focus a window manager would have given it.
            if (m_ticks < 6) return;
            ShootScreen(m_shot);
            QStringList args{"key", "--delay", "60"};
            args += m_keys;
            XdoTool(args);
            typed = true;
            m_ticks = 0;
            return;
        }
        if (w != nullptr && m_ticks * 30 > m_timeoutMs) {
            lost = true;
            m_timer.stop();
            m_end(w);
        }
    }

    QString m_title;
    QStringList m_keys;
    std::function<void(QWidget*)> m_end;
    QString m_shot;
    int m_timeoutMs;
    int m_ticks = 0;
    QTimer m_timer;
};

// Ends a message box or Qt dialog that the keys did not end.
inline void EndQtDialog(QWidget* w) {
    if (auto* d = qobject_cast<QDialog*>(w)) d->done(0);
}
