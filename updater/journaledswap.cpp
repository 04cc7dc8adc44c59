#include "journaledswap.h"

#include "copyrun.h"
#include "durablewrite.h"
#include "installerlog.h"
#include "retries.h"
#include "stagingname.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

namespace updater {

namespace {

std::string errorText(int error)
{
    char buffer[256];
    return "error code: " + std::to_string(error) + ", " + strerror_r(error, buffer, sizeof buffer);
}

std::string folderOf(const std::string &path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

// Every folder whose entries the run changes: the program folder, the download folder and the
// folder of each entry.
std::vector<std::string> touchedFolders(const Journal &journal, const UpdatePaths &paths)
{
    std::set<std::string> folders{paths.targetDir, paths.updatesPath()};
    for (const JournalEntry &entry : journal.entries)
        folders.insert(folderOf(paths.targetDir + entry.destination));
    return {folders.begin(), folders.end()};
}

} // namespace

EntryState entryState(const JournalEntry &entry, const UpdatePaths &paths)
{
    const FileIdentity destination = entryIdentityOf(paths.targetDir + entry.destination);
    if (destination.valid && destination.inode == entry.newInode)
        return EntryState::InPlace;
    const FileIdentity staged = entryIdentityOf(paths.targetDir + entry.staged);
    const bool oldInPlace = entry.hadOld ? destination.valid && destination.inode == entry.oldInode
                                         : !destination.valid;
    return staged.valid && staged.inode == entry.newInode && oldInPlace ? EntryState::Staged
                                                                        : EntryState::Neither;
}

int writeStagingJournal(const Journal &journal, const UpdatePaths &paths, FileOps &files)
{
    // Whoever looks finds the journal whole, or the one before it, and nothing it names is made
    // before it is on disk under its name.
    return writeDurably(files, paths.journalPath(), formatJournal(journal), paths.updatesPath());
}

int writeSwappingJournal(const Journal &journal, const UpdatePaths &paths, FileOps &files)
{
    // Made durable with the staged entries by one sync of their file systems, then given its name:
    // a journal under its name is always whole, and no entry is put in place before the name
    // itself is on disk. On a failure the journal under its name, the one before, still names
    // every staged entry: it goes only once they are undone.
    return writeDurably(files, paths.journalPath(), formatJournal(journal), paths.updatesPath(),
                        touchedFolders(journal, paths));
}

SwapOutcome completeJournaledRun(const Journal &journal, const UpdatePaths &paths,
                                 CopyRunServices &services)
{
    InstallerLog &log = services.log;
    FileOps &files = services.files;
    log.write("Putting " + std::to_string(journal.entries.size()) + " files in place..");
    for (const JournalEntry &entry : journal.entries) {
        const std::string destination = paths.targetDir + entry.destination;
        const EntryState state = entryState(entry, paths);
        if (state == EntryState::InPlace)
            continue;
        const bool placed =
            state == EntryState::Staged && withRetries(destination, services, std::string(), [&] {
                return files.putInPlace(paths.targetDir + entry.staged, destination);
            });
        if (!placed) {
            log.write("Error: failed to put '" + destination + "' in place, rolling back..");
            return rollBackJournaledRun(journal, paths, services);
        }
    }

    const std::vector<std::string> folders = touchedFolders(journal, paths);
    if (const int error = syncFileSystems(folders, files)) {
        log.write("Error: failed to write out the installed files, " + errorText(error) +
                  ", the journal stays for the next run..");
        return SwapOutcome::Stuck;
    }
    log.write("Update succeed! Clearing folder..");
    for (const JournalEntry &entry : journal.entries) {
        const std::string staged = paths.targetDir + entry.staged;
        const FileIdentity old = entryIdentityOf(staged);
        if (entry.hadOld && old.valid && old.inode == entry.oldInode) {
            if (const int error = files.removeFile(staged))
                log.write("Error: failed to remove the old file '" + staged + "', " +
                          errorText(error));
        }
    }
    // The old entries go for good before their record does, which goes with the update tree.
    syncFileSystems(folders, files);
    clearUpdateFolder(paths, services);
    return SwapOutcome::Installed;
}

bool undoJournaledRun(const Journal &journal, const UpdatePaths &paths, CopyRunServices &services)
{
    InstallerLog &log = services.log;
    FileOps &files = services.files;
    const std::vector<std::string> folders = touchedFolders(journal, paths);
    if (!journal.staging) {
        bool whole = true;
        for (auto it = journal.entries.rbegin(); it != journal.entries.rend(); ++it) {
            if (entryState(*it, paths) != EntryState::InPlace)
                continue;
            const std::string destination = paths.targetDir + it->destination;
            const std::string staged = paths.targetDir + it->staged;
            const FileIdentity old = entryIdentityOf(staged);
            int error = 0;
            if (it->hadOld ? !old.valid || old.inode != it->oldInode : old.valid)
                error = ESTALE; // the old entry is not where the journal keeps it
            else
                error = files.takeOutOfPlace(staged, destination);
            if (error != 0) {
                log.write("Error: failed to put the old '" + destination + "' back, " +
                          errorText(error));
                whole = false;
            }
        }
        // The old entries are back for good before the new ones, their only other copy, go.
        const int error = syncFileSystems(folders, files);
        if (error != 0)
            log.write("Error: failed to write out the old files, " + errorText(error));
        if (!whole || error != 0)
            return false;
    }
    for (const JournalEntry &entry : journal.entries) {
        const std::string staged = paths.targetDir + entry.staged;
        const FileIdentity identity = entryIdentityOf(staged);
        // A staging journal names each staged entry before it is made, under a staging name that
        // was free: whatever stands there is the run's own. Later the inode tells.
        const bool ours = journal.staging
                              ? looksStaged(entry.staged.substr(entry.staged.rfind('/') + 1))
                              : identity.inode == entry.newInode;
        if (identity.valid && ours)
            files.removeFile(staged);
    }
    for (auto it = journal.createdFolders.rbegin(); it != journal.createdFolders.rend(); ++it)
        files.removeEmptyFolder(paths.targetDir + *it);
    // The journal is all that names these leftovers: it may go only once their removal is on disk.
    if (const int error = syncFileSystems(folders, files)) {
        log.write("Error: failed to write out the removal of the staged files, " +
                  errorText(error));
        return false;
    }
    return true;
}

SwapOutcome rollBackJournaledRun(const Journal &journal, const UpdatePaths &paths,
                                 CopyRunServices &services)
{
    InstallerLog &log = services.log;
    log.write("Rolling back the update..");
    if (!undoJournaledRun(journal, paths, services)) {
        log.write("Error: update not rolled back completely, the journal stays for the next run..");
        return SwapOutcome::Stuck;
    }
    services.files.removeFile(paths.journalPath());
    log.write("Error: update rolled back, keeping '" + paths.readyPath() + "' for the next run..");
    return SwapOutcome::RolledBack;
}

} // namespace updater
