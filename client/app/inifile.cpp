#include "inifile.h"

#include <QFile>
#include <QSettings>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The settings object creates a missing file with the default mode, and the temporary file of
// its save too; the saved login is nobody else's business. The file is made first, empty and for
// the user alone: the save then keeps the mode of the file that is there. A file that exists
// keeps whatever mode it was given.
void createPrivateFile(const QString &fileName)
{
    const int fd = ::open(QFile::encodeName(fileName).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
}

} // namespace

QVariant readIniValue(const QString &fileName, const QString &group, const QString &key,
                      const QVariant &defaultValue)
{
    QSettings settings(fileName, QSettings::IniFormat);
    settings.beginGroup(group);
    const QVariant value = settings.value(key, defaultValue);
    settings.endGroup();
    return value;
}

void writeIniValue(const QString &fileName, const QString &group, const QString &key,
                   const QVariant &value)
{
    createPrivateFile(fileName);
    // The file is read afresh and written back whole when the settings object goes.
    QSettings settings(fileName, QSettings::IniFormat);
    settings.beginGroup(group);
    settings.setValue(key, value);
    settings.endGroup();
}
