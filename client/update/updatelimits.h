#pragma once

#include "update/freespace.h"

#include <QtGlobal>

#include <functional>
#include <string>

// How long the update road waits on a silent server, how large an archive it takes, and how much
// it unpacks.
struct UpdateLimits
{
    // With no byte for this long, the version check or the download gives up.
    int transferTimeoutMs = 30000;
    // A larger archive, announced or received, is refused.
    qint64 maxArchiveBytes = qint64(512) * 1024 * 1024;
    // An archive whose files hold more, declared or decoded, is refused: a small archive can
    // unpack to enough to fill the disk.
    qint64 maxUnpackedBytes = qint64(4) * 1024 * 1024 * 1024;
    // Nor may the unpacking leave less than this free on the program folder's file system: the
    // client's log, its settings and the install itself still need room.
    qint64 minFreeBytes = qint64(256) * 1024 * 1024;
    // The bytes free to the user on the file system that holds a folder; below 0 when unknown.
    std::function<qint64(const std::string &folder)> freeBytes = freeBytesOn;
};
