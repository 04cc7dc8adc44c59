/*
 * Asks statvfs for the free space that a non-root user may still write where a folder lies.
 */
#include "update/freespace.h"

#include <sys/statvfs.h>

qint64 freeBytesOn(const std::string &folder)
{
    struct statvfs info;
    if (::statvfs(folder.c_str(), &info) != 0)
        return -1;
    // Blocks available to non-root users, times the fragment size, which is the unit those blocks
    // are counted in.
    return qint64(info.f_bavail) * qint64(info.f_frsize);
}
