#pragma once

#include "fileops.h"
#include "updatepaths.h"

#include <string>

namespace updater {

// Leaves the record of a run that failed or was rolled back in the download folder, for the
// client the installer starts again: `reason` on the first line, what the run was installing on
// the second. Written under another name, made durable and then renamed, so that it is found
// whole or not at all. Returns 0 or an error number.
int writeFailureRecord(const UpdatePaths &paths, FileOps &files, const std::string &reason);

// An earlier run's record goes before a new run begins: only this run's outcome may hold the
// client back.
void removeFailureRecord(const UpdatePaths &paths, FileOps &files);

} // namespace updater
