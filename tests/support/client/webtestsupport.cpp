/*
 * Helpers for tests that drive Qt widgets and web pages: a polling wait, a blocking script call
 * built on it, a counter of finished loads, and a timer that answers message boxes in turn. Every
 * wait keeps calling processEvents, so signals and callbacks from the page arrive while a test
 * blocks.
 */
#include "webtestsupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QPointer>
#include <QThread>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <memory>

namespace webtest {

bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        // One last check after the deadline, so a condition met during the final round still
        // counts as success.
        if (deadline.hasExpired())
            return done();
        // Events are handled for at most 20 ms per round, with a 5 ms pause between checks.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

QVariant runScript(QWebEnginePage *page, const QString &script, int timeoutMs)
{
    // The result and flag are shared with the callback, which may still run after a timeout has
    // returned. It then writes into objects that stay alive rather than into locals that are gone.
    auto result = std::make_shared<QVariant>();
    auto finished = std::make_shared<bool>(false);
    page->runJavaScript(script, [result, finished](const QVariant &value) {
        *result = value;
        *finished = true;
    });
    waitUntil([&] { return *finished; }, timeoutMs);
    return *result;
}

LoadWatcher::LoadWatcher(QWebEngineView *view)
{
    // Each finished load bumps the count and overwrites the flag, so lastOk reflects only the
    // latest load.
    connect(view, &QWebEngineView::loadFinished, this, [this](bool ok) {
        ++m_loads;
        m_lastOk = ok;
    });
}

bool LoadWatcher::waitForLoads(int count, int timeoutMs)
{
    return waitUntil([&] { return m_loads >= count; }, timeoutMs);
}

MessageBoxAnswerer::MessageBoxAnswerer(QList<int> answers) : m_answers(std::move(answers))
{
    connect(&m_timer, &QTimer::timeout, this, &MessageBoxAnswerer::poll);
    // Polls every 50 ms for a visible box.
    m_timer.start(50);
}

void MessageBoxAnswerer::poll()
{
    if (m_answers.isEmpty())
        return;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        // The property marks a box whose answer is still pending, so later polls give it no second
        // answer; one box is answered per poll.
        if (!box || !box->isVisible() || box->property("answered").toBool())
            continue;
        box->setProperty("answered", true);
        m_titles.append(box->windowTitle());
        m_texts.append(box->text());
        const int answer = m_answers.takeFirst();
        // Answer from the event loop, not from inside this timer's call.
        QPointer<QMessageBox> target(box);
        QTimer::singleShot(0, box, [target, answer] {
            if (!target)
                return;
            // Escape arrives as a key press. Any other answer is cast to a standard button, and a
            // box without that button gets no click while the answer is still used up.
            if (answer == Escape) {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(target, &press);
            } else if (QAbstractButton *button =
                           target->button(QMessageBox::StandardButton(answer))) {
                button->click();
            }
        });
        return;
    }
}

} // namespace webtest
