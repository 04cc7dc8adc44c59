/*
 * Implements the LiveTest fixture. SetUp resets the SDK simulation and shows the owner window,
 * then feeds SDK calls, captured log lines and the controller's pageResult signal into one shared
 * timeline. Tests drive the controller, call settle() to let the SDK answer, and call take() to
 * read the timeline and clear it. TearDown destroys the SDK, drains any answers still owed, and
 * fails the test if any line was logged off the GUI thread.
 */
#include "livefixture.h"

#include <QCoreApplication>
#include <QRect>
#include <QThread>

namespace {

const char *levelName(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return "debug:";
    case QtWarningMsg:
        return "warning:";
    case QtCriticalMsg:
        return "critical:";
    case QtFatalMsg:
        return "fatal:";
    // An information line falls through to "log:", as the Timeline comment in the header expects.
    case QtInfoMsg:
        break;
    }
    return "log:";
}

} // namespace

void LiveTest::SetUp()
{
    ilivesim::reset();
    ilivesim::setCallObserver(
        [this](const std::string &call) { timeline.push_back("sdk:" + call); });
    log = std::make_unique<webtest::LogCapture>([this](QtMsgType type, const QString &message) {
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            offGuiThread = true;
        timeline.push_back(levelName(type) + message.toStdString());
    });
    owner.setWindowTitle(QStringLiteral("classroom"));
    owner.setGeometry(40, 50, 320, 240);
    owner.show();
    live = Live::instance();
    ASSERT_NE(live, nullptr);
    QObject::connect(live, &Live::pageResult,
                     [this](int result) { timeline.push_back("page:" + std::to_string(result)); });
}

void LiveTest::TearDown()
{
    Live::DestroyLiveSdk();
    settle();
    EXPECT_FALSE(offGuiThread) << "a line was logged off the GUI thread";
    log.reset();
    ilivesim::reset();
}

void LiveTest::settle()
{
    // The 10000-round cap stops a hang when answers never arrive, and the assertion below then
    // fails.
    for (int round = 0; ilivesim::pendingAnswers() > 0 && round < 10000; ++round) {
        QCoreApplication::processEvents();
        ilivesim::deliverHeld();
    }
    ASSERT_EQ(ilivesim::pendingAnswers(), 0) << "the SDK still owes answers";
}

void LiveTest::enterRoom(int bpush, int brecord)
{
    ASSERT_EQ(
        live->Login(&owner, QStringLiteral("alice"), QStringLiteral("sig"), 1234, bpush, brecord),
        0);
    settle();
    // This drops the login's own entries, so the timeline holds only what the test does next.
    take();
}

Timeline LiveTest::take()
{
    Timeline taken;
    taken.swap(timeline);
    return taken;
}

std::string LiveTest::shareCall() const
{
    const QRect area = owner.geometry();
    // The right and bottom edges are inclusive: geometry (40, 50, 320, 240) gives
    // "sdk:openScreenShare(40,50,359,289,10)".
    return "sdk:openScreenShare(" + std::to_string(area.x()) + "," + std::to_string(area.y()) +
           "," + std::to_string(area.x() + area.width() - 1) + "," +
           std::to_string(area.y() + area.height() - 1) + ",10)";
}
