#include "failurerecord.h"

#include <algorithm>
#include <cerrno>

namespace updater {

int writeFailureRecord(const UpdatePaths &paths, FileOps &files, const std::string &reason)
{
    std::string line = reason.empty() ? std::string("Error: update failed") : reason;
    std::replace(line.begin(), line.end(), '\n', ' ');
    const std::string text =
        line + "\n" + "installing '" + paths.readyPath() + "' into '" + paths.targetDir + "'\n";
    // A refused or cleared run may have removed the download folder already.
    int error = files.makeFolder(paths.updatesPath());
    if (error == EEXIST)
        error = 0;
    const std::string temporary = paths.failureRecordPath() + ".tmp";
    if (error == 0)
        error = files.writeFile(temporary, text);
    if (error == 0)
        error = files.syncFileSystem(paths.updatesPath());
    if (error == 0)
        error = files.renameFile(temporary, paths.failureRecordPath());
    if (error == 0)
        error = files.syncFolder(paths.updatesPath());
    if (error != 0)
        files.removeFile(temporary);
    return error;
}

void removeFailureRecord(const UpdatePaths &paths, FileOps &files)
{
    files.removeFile(paths.failureRecordPath() + ".tmp");
    files.removeFile(paths.failureRecordPath());
}

} // namespace updater
