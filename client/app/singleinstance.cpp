#include "singleinstance.h"

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

#include <memory>

namespace {

std::unique_ptr<QLockFile> singleInstanceMutex;

// The lock's folder must be the user's own: a folder that another user can write or remove lets
// that user take the lock away or hold it. Qt gives no runtime folder when the one it would use
// belongs to someone else (without XDG_RUNTIME_DIR it falls back to a folder in the temporary
// folder, which anyone may have made first); the user's cache folder then stands in for it.
// Empty when neither is known: never a name in the root folder.
QString lockFileName()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
        if (folder.isEmpty() || !QDir().mkpath(folder))
            return QString();
    }
    return folder + QStringLiteral("/AULARK.lock");
}

} // namespace

bool singleInstanceLock()
{
    if (singleInstanceMutex)
        return false;
    // QLockFile creates the file exclusively and holds a native lock on a close-on-exec
    // descriptor: the test is atomic, programs started from here do not inherit the lock, and a
    // lock file left by a holder that is gone (killed, or from before a reboot) is taken over,
    // while the native lock keeps a live holder's file from being removed however old it is.
    const QString fileName = lockFileName();
    // Without a folder for the lock the client runs, unlocked, as it does when the folder
    // cannot hold the file (below).
    if (fileName.isEmpty())
        return true;
    auto lock = std::make_unique<QLockFile>(fileName);
    if (lock->tryLock(0)) {
        singleInstanceMutex = std::move(lock);
        return true;
    }
    // Only a live holder refuses the start; a runtime folder that cannot hold the lock file
    // must not keep the client from running, so it then runs without the lock.
    return lock->error() != QLockFile::LockFailedError;
}

void releaseSingleInstanceLock()
{
    singleInstanceMutex.reset();
}
