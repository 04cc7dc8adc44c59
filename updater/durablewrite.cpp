#include "durablewrite.h"

namespace updater {

int writeDurably(FileOps &files, const std::string &path, const std::string &content,
                 const std::string &folder)
{
    const std::string temporary = path + ".tmp";
    int error = files.writeFile(temporary, content);
    if (error == 0)
        error = files.syncFileSystem(folder);
    if (error == 0)
        error = files.renameFile(temporary, path);
    if (error == 0)
        error = files.syncFolder(folder);
    if (error != 0)
        files.removeFile(temporary);
    return error;
}

} // namespace updater
