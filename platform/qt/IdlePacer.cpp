/*
 * Two signals of the thread's event dispatcher drive the pacing: awake notes that something
 * happened, and aboutToBlock decides whether the pass runs now or waits for the timer. An event
 * filter on the application notes input, which cuts the wait to nothing. The flags are plain
 * members without locks, so the object belongs to the thread whose dispatcher it connects to.
 */
#include "qt/IdlePacer.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>

IdlePacer::IdlePacer(std::function<BOOL(LONG)> pass) : m_pass(std::move(pass)) {
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    // The time-out has nothing to do: waking the loop is what it is for.
    QObject::connect(&m_timer, &QTimer::timeout, [] {});
    // Null until the thread has a dispatcher; a pacer made before the application object would
    // connect to nothing and run no pass.
    if (auto* dispatcher = QAbstractEventDispatcher::instance()) {
        m_aboutToBlock =
            QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [this] { OnAboutToBlock(); });
        m_awake = QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [this] { OnAwake(); });
    }
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

IdlePacer::~IdlePacer() {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
    QObject::disconnect(m_aboutToBlock);
    QObject::disconnect(m_awake);
}

namespace {

std::chrono::steady_clock::time_point g_lastInput {};

}  // namespace

std::chrono::steady_clock::time_point IdlePacer::LastInput() { return g_lastInput; }

bool IdlePacer::eventFilter(QObject*, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::WindowActivate:
        m_input = true;
        g_lastInput = Clock::now();
        break;
    default:
        break;
    }
    return false;
}

void IdlePacer::OnAwake() {
    // Wake-ups from an event loop nested in the pass don't count, or a pass could ask for its own
    // successor.
    if (!m_inPass) m_wanted = true;
}

void IdlePacer::OnAboutToBlock() {
    if (m_inPass || !m_wanted) return;
    const auto gap = m_input ? Clock::duration::zero() : Clock::duration(std::chrono::milliseconds(kGapMs));
    const auto since = Clock::now() - m_last;
    if (since >= gap) {
        RunPass();
        return;
    }
    if (!m_timer.isActive()) {
        // Without input and 100 ms after the last pass, the timer gets 150 ms. Rounding up keeps
        // it from firing just short of the gap.
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(gap - since).count();
        m_timer.start(static_cast<int>(wait));
    }
}

void IdlePacer::RunPass() {
    m_inPass = true;
    m_wanted = false;
    m_input = false;
    m_timer.stop();
    ++m_nPasses;
    // lCount counts the calls of this pass; a handler that asks for more gets them
    // (bounded, as a handler that always asks would hold the loop).
    LONG count = 0;
    // Calls get 0 to 999 at most.
    while (m_pass(count++) && count < 1000) {
    }
    m_last = Clock::now();
    m_inPass = false;
}
