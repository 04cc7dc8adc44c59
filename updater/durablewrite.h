#pragma once

#include "fileops.h"

#include <string>

namespace updater {

// Writes `content` to `path` in the folder `folder` so that it is found whole or not at all, even
// after a power cut: under a temporary name first, written out, then renamed and the folder
// written out. Returns 0 or an error number; on an error the temporary file is gone and `path`
// is as it was.
int writeDurably(FileOps &files, const std::string &path, const std::string &content,
                 const std::string &folder);

} // namespace updater
