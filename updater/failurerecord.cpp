/*
 * Writes the failure record into the download folder through writeDurably, creating that folder
 * first, and removes the record together with any ".tmp" left by a cut-short write.
 */
#include "failurerecord.h"

#include "durablewrite.h"

#include <algorithm>
#include <cerrno>

namespace updater {

int writeFailureRecord(const UpdatePaths &paths, FileOps &files, const std::string &reason)
{
    std::string line = reason.empty() ? std::string("Error: update failed") : reason;
    // Folds the reason onto one line, so "a\nb" becomes "a b".
    std::replace(line.begin(), line.end(), '\n', ' ');
    const std::string text =
        line + "\n" + "installing '" + paths.readyPath() + "' into '" + paths.targetDir + "'\n";
    // A refused or cleared run may have removed the download folder already.
    int error = files.makeFolder(paths.updatesPath());
    // A folder already there is no error; any other failure is returned unwritten.
    if (error == EEXIST)
        error = 0;
    if (error == 0)
        error = writeDurably(files, paths.failureRecordPath(), text, paths.updatesPath());
    return error;
}

void removeFailureRecord(const UpdatePaths &paths, FileOps &files)
{
    files.removeFile(paths.failureRecordPath() + ".tmp");
    files.removeFile(paths.failureRecordPath());
}

} // namespace updater
