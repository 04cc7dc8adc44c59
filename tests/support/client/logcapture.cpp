/*
 * Installs a Qt message handler that appends each message to a process-wide list, passes it to an
 * optional observer and then to the handler it replaced. The list, observer and saved handler live
 * at file scope behind one mutex. The capture object only installs, reads and restores that shared
 * state.
 */
#include "logcapture.h"

#include "webtestsupport.h"

#include <QMutex>
#include <QMutexLocker>

namespace webtest {

namespace {
QMutex logMutex;
QStringList logLines;
LogCapture::Observer logObserver;
QtMessageHandler previousHandler = nullptr;

// Copies the observer under the lock and calls it after the lock is released, so an observer that
// logs again re-enters here without blocking on the mutex.
void captureMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    LogCapture::Observer observer;
    {
        QMutexLocker lock(&logMutex);
        logLines.append(message);
        observer = logObserver;
    }
    if (observer)
        observer(type, message);
    if (previousHandler)
        previousHandler(type, context, message);
}
} // namespace

LogCapture::LogCapture(Observer observer)
{
    QMutexLocker lock(&logMutex);
    // Lines left by an earlier capture are dropped before the handler goes in.
    logLines.clear();
    logObserver = std::move(observer);
    previousHandler = qInstallMessageHandler(captureMessage);
}

LogCapture::~LogCapture()
{
    // Restores the handler saved by the constructor before the shared state is cleared.
    qInstallMessageHandler(previousHandler);
    QMutexLocker lock(&logMutex);
    logLines.clear();
    logObserver = nullptr;
}

QStringList LogCapture::lines() const
{
    QMutexLocker lock(&logMutex);
    return logLines;
}

int LogCapture::count(const QString &fragment) const
{
    int n = 0;
    // Scans a copy taken under the lock, so logging threads are not held while it counts.
    for (const QString &line : lines())
        if (line.contains(fragment))
            ++n;
    return n;
}

bool LogCapture::waitFor(const QString &fragment, int count, int timeoutMs) const
{
    return waitUntil([&] { return this->count(fragment) >= count; }, timeoutMs);
}

} // namespace webtest
