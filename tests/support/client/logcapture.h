#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>

namespace webtest {

// Collects every message of the process while it exists, and passes each on to the handler that
// was installed before. One at a time.
class LogCapture
{
public:
    // Called with each message as it is logged, on the thread that logs it.
    using Observer = std::function<void(QtMsgType type, const QString &message)>;

    explicit LogCapture(Observer observer = nullptr);
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QStringList lines() const;
    int count(const QString &fragment) const;
    // Runs the event loop until count lines hold fragment or the time is up.
    bool waitFor(const QString &fragment, int count = 1, int timeoutMs = 30000) const;
};

} // namespace webtest
