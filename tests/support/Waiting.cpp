#include "support/Waiting.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace kx::test {

namespace {

void runEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Windows closed go only when an event loop runs; tests run none.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

bool waitFor(const std::function<bool()>& done, int capMs)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < capMs) {
        runEvents();
        if (done())
            break;
        // Nothing left to run: sleep until something comes (another
        // process's doing comes unannounced), sparing a loaded machine.
        QEventLoop idle;
        QTimer::singleShot(5, &idle, &QEventLoop::quit);
        idle.exec();
    }
    return done();
}

void settle()
{
    for (int i = 0; i < 20; ++i)
        runEvents();
}

}  // namespace kx::test
