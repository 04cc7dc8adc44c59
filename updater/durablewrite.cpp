/*
 * Puts a file on disk so that a power cut leaves it whole or absent: the content goes to a sibling
 * ".tmp" file, every file system holding the listed folders is flushed once, then the temporary is
 * renamed over the target and its folder flushed.
 */
#include "durablewrite.h"

#include <set>

namespace updater {

int syncFileSystems(const std::vector<std::string> &folders, FileOps &files)
{
    std::set<dev_t> done;
    for (const std::string &folder : folders) {
        const FileIdentity identity = identityOf(folder);
        // A folder that cannot be stat'ed is skipped, and a second folder on an already flushed
        // device is skipped too, since insert then reports false.
        if (!identity.valid || !done.insert(identity.device).second)
            continue;
        if (const int error = files.syncFileSystem(folder))
            return error;
    }
    return 0;
}

int writeDurably(FileOps &files, const std::string &path, const std::string &content,
                 const std::string &folder, const std::vector<std::string> &alsoWrittenOut)
{
    const std::string temporary = path + ".tmp";
    std::vector<std::string> written{folder};
    written.insert(written.end(), alsoWrittenOut.begin(), alsoWrittenOut.end());
    int error = files.writeFile(temporary, content);
    if (error == 0)
        error = syncFileSystems(written, files);
    if (error == 0)
        error = files.renameFile(temporary, path);
    if (error == 0)
        error = files.syncFolder(folder);
    if (error != 0)
        files.removeFile(temporary);
    return error;
}

} // namespace updater
