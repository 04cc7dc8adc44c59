#include "update/installfailure.h"

#include "updatefolders.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

namespace {

// A reason is one line; more is not read, whatever stands in the file.
constexpr qint64 kMaxReasonBytes = 4096;

} // namespace

QString takeInstallFailure(const QString &appDir)
{
    QFile record(appDir + QString::fromLatin1(updatefolders::kUpdates) + QLatin1Char('/') +
                 QString::fromLatin1(updatefolders::kFailureRecordName));
    // The installer writes a file; anything else under the name, a link too, is none of its
    // records.
    const QFileInfo info(record);
    if (info.isSymLink() || !info.isFile())
        return QString();
    QString reason;
    if (record.open(QIODevice::ReadOnly)) {
        reason = QString::fromUtf8(record.readLine(kMaxReasonBytes)).trimmed();
        record.close();
    }
    if (!record.remove())
        qWarning() << "the installer's failure record could not be removed:" << record.fileName();
    // Present but unreadable or empty: the install failed all the same.
    return reason.isEmpty() ? QStringLiteral("no reason recorded") : reason;
}
