/*
 * Caps a value from a page for logging: 300 characters become the first 256 plus a note of the
 * full length.
 */
#include "logtext.h"

QString logText(const QString &text)
{
    if (text.size() <= logTextLimit)
        return text;
    return text.left(logTextLimit) + QStringLiteral("...<%1 characters>").arg(text.size());
}
