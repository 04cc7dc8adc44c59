/*
 * Program-wide constants and shared variables; the server address starts at the default, and the
 * window and log stream pointers stay null until assigned (logStream by openLog).
 */
#include "globals.h"

#include <classlink.h>

const QString appVersion = QStringLiteral("2019121900");
const QString classLinkPrefix =
    QString::fromLatin1(classlink::kScheme) + QString::fromLatin1(classlink::kStart);
const QString defaultServerBaseUrl = QStringLiteral("https://classroom.invalid");
const QString applicationName = QStringLiteral("Aulark");
const QString internationalAppName = QStringLiteral("DavadazEdacation");

QString appName = QStringLiteral("Quorvel课堂");
QString serverBaseUrl = defaultServerBaseUrl;
QString appDir;
QWidget *mainWindow = nullptr;
QTextStream *logStream = nullptr;
