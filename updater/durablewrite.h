#pragma once

#include "fileops.h"

#include <string>
#include <vector>

namespace updater {

// Writes out each file system that holds one of `folders`, once.
int syncFileSystems(const std::vector<std::string> &folders, FileOps &files);

// Writes `content` to `path` in the folder `folder` so that it is found whole or not at all, even
// after a power cut: under a temporary name first, written out together with the file systems of
// `alsoWrittenOut` (what the new content names must be on disk before it), then renamed and the
// folder written out. Returns 0 or an error number; on an error the temporary file is gone and
// `path` is as it was.
int writeDurably(FileOps &files, const std::string &path, const std::string &content,
                 const std::string &folder, const std::vector<std::string> &alsoWrittenOut = {});

} // namespace updater
