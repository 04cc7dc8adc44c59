#include "update/installerhandover.h"

#include "app/globals.h"
#include "app/logmessagehandler.h"
#include "programnames.h"
#include "programstart.h"
#include "updatefolders.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QTextStream>

#include <unistd.h>

#include <cstring>
#include <string>

namespace {

// Set in the installer's environment by every hand-over; the installer passes its environment on
// to the client it starts again.
const char kHandedOverMark[] = "AULARK_HANDED_OVER";

// Ends the process at once, as the installer expects: no destructor, exit handler or event loop
// runs, and the worker thread is left as it is. The log lock is kept to the end so that no other
// thread leaves half a line behind.
[[noreturn]] void endClientNow()
{
    logMutex().lock();
    if (logStream)
        logStream->flush();
    _exit(0);
}

} // namespace

bool takeHandOverMark()
{
    const bool handedOver = qEnvironmentVariableIsSet(kHandedOverMark);
    qunsetenv(kHandedOverMark);
    return handedOver;
}

InterruptedInstall interruptedInstallAtStart(const QString &appDir, bool startedByInstaller)
{
    // Whatever stands under that name: the installer decides what it means.
    const QFileInfo journal(appDir + QString::fromLatin1(updatefolders::kUpdates) +
                            QLatin1Char('/') + QString::fromLatin1(updatefolders::kJournalName));
    if (!journal.exists() && !journal.isSymLink())
        return InterruptedInstall::None;
    return startedByInstaller ? InterruptedInstall::LeftByInstaller : InterruptedInstall::HandOver;
}

void handOverToInstaller(const QString &appDir, const QString &updaterArgs)
{
    // From the program folder by its full name: a bare name would be looked up along PATH.
    const QString installer =
        QFileInfo(appDir + QString::fromLatin1(programnames::kUpdater)).absoluteFilePath();
    // The installer inherits only the standard streams: the single-instance lock among the
    // client's descriptors would keep the client it starts again from running.
    const int error = processes::startProgram(QFile::encodeName(installer).toStdString(),
                                              {updaterArgs.toLocal8Bit().toStdString()},
                                              {std::string(kHandedOverMark) + "=1"});
    if (error == 0)
        endClientNow();
    qWarning() << "the installer could not be started:" << installer << strerror(error);
}
