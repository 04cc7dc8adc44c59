#include "update/archivedownload.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QSaveFile>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace {
constexpr qint64 readBufferBytes = 1024 * 1024;
} // namespace

ArchiveDownload::ArchiveDownload(QNetworkReply *reply, const QString &folder,
                                 const QString &archivePath, qint64 sizeLimit)
    : QObject(reply), reply(reply), folder(folder), archivePath(archivePath), sizeLimit(sizeLimit)
{
    // The network is faster than the disk: without a bound, what the disk has not yet taken
    // piles up in memory.
    reply->setReadBufferSize(readBufferBytes);
    connect(reply, &QIODevice::readyRead, this, &ArchiveDownload::receive);
    // Decided as soon as the status is there, not when a body that may never come has come.
    connect(reply, &QNetworkReply::metaDataChanged, this, [this] {
        if (!statusAccepted())
            receive();
    });
}

ArchiveDownload::~ArchiveDownload()
{
    discard();
}

void ArchiveDownload::receive()
{
    if (store(reply->readAll()))
        return;
    // Ends in the reply's finished signal, as a failed download.
    reply->abort();
}

bool ArchiveDownload::takeRest()
{
    return store(reply->readAll());
}

bool ArchiveDownload::statusAccepted()
{
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No status: no answer came at all, and the reply's error tells what happened.
    if (!status.isValid())
        return true;
    const int code = status.toInt();
    if (code >= 200 && code < 300)
        return true;
    if (!statusLogged) {
        statusLogged = true;
        qWarning().noquote() << QStringLiteral("update archive refused: HTTP status %1 from %2")
                                    .arg(code)
                                    .arg(reply->url().toString());
    }
    return false;
}

bool ArchiveDownload::store(const QByteArray &block)
{
    if (refused)
        return false;
    // A redirection's or an error page's body is no archive: nothing of it is stored.
    if (!statusAccepted()) {
        refused = true;
        discard();
        return false;
    }
    received += block.size();
    bool announcedOk = false;
    const qint64 announced =
        reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&announcedOk);
    if (received > sizeLimit || (announcedOk && (announced > sizeLimit || received > announced))) {
        qWarning().noquote() << QStringLiteral("update archive refused: %1 bytes received, %2 "
                                               "announced, at most %3 taken, from %4")
                                    .arg(received)
                                    .arg(announcedOk ? QString::number(announced)
                                                     : QStringLiteral("none"))
                                    .arg(sizeLimit)
                                    .arg(reply->url().toString());
        refused = true;
        discard();
        return false;
    }
    if (!file)
        open();
    if (!writeFailed && !block.isEmpty() && file->write(block) != block.size())
        writeFailed = true;
    return true;
}

void ArchiveDownload::open()
{
    // One level, as before: a download folder that cannot be made shows as a file that cannot
    // be written, and its reason goes to the log.
    if (::mkdir(QFile::encodeName(folder).constData(), 0777) == 0) {
        createdFolder = true;
    } else if (const int error = errno; error != EEXIST || !QFileInfo(folder).isDir()) {
        qWarning().noquote() << QStringLiteral("update folder %1 cannot be made: %2")
                                    .arg(folder, QString::fromLocal8Bit(std::strerror(error)));
    }
    file = std::make_unique<QSaveFile>(archivePath);
    if (!file->open(QIODevice::WriteOnly))
        writeFailed = true;
}

bool ArchiveDownload::commit()
{
    if (!file)
        open();
    const bool stored = !writeFailed && file->commit();
    file.reset();
    createdFolder = false;
    // An archive left by an earlier run must not be unpacked in place of this one.
    if (!stored)
        QFile::remove(archivePath);
    return stored;
}

void ArchiveDownload::discard()
{
    file.reset();
    if (createdFolder)
        QDir().rmdir(folder);
    createdFolder = false;
}
