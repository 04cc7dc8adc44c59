#include "interruptedrun.h"

#include "fileops.h"
#include "installerlog.h"
#include "journaledswap.h"
#include "treepath.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace updater {

namespace {

// Keeps of `journal` only what comes before its first path that does not name an entry inside
// the program folder; true when nothing had to go.
bool keepInsideFolder(Journal &journal, const std::string &targetDir)
{
    const auto inside = [&](const std::string &path) { return namesEntryInside(targetDir, path); };
    auto folder =
        std::find_if_not(journal.createdFolders.begin(), journal.createdFolders.end(), inside);
    auto entry = std::find_if_not(
        journal.entries.begin(), journal.entries.end(),
        [&](const JournalEntry &e) { return inside(e.destination) && inside(e.staged); });
    // Folders are written before entries: a flaw among them ends the readable part there.
    if (folder != journal.createdFolders.end())
        entry = journal.entries.begin();
    const bool whole = folder == journal.createdFolders.end() && entry == journal.entries.end();
    journal.createdFolders.erase(folder, journal.createdFolders.end());
    journal.entries.erase(entry, journal.entries.end());
    return whole;
}

} // namespace

Recovery finishInterruptedRun(const UpdatePaths &paths, CopyRunServices &services)
{
    InstallerLog &log = services.log;
    const std::string journalPath = paths.journalPath();
    // A journal still under its first name was never complete, and nothing was put in place.
    services.files.removeFile(journalPath + ".tmp");
    std::ifstream in(journalPath, std::ios::binary);
    if (!in)
        return Recovery::NothingFound;
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    Journal readable;
    std::optional<Journal> journal = parseJournal(text, &readable);
    if (journal) {
        readable = *journal;
        if (!keepInsideFolder(readable, paths.targetDir))
            journal.reset();
    } else {
        keepInsideFolder(readable, paths.targetDir);
    }
    if (!journal) {
        // Nothing outside the folder is touched, and nothing the readable part names is left
        // behind without a journal that names it.
        log.write("Error: cannot read the journal '" + journalPath + "', removing it..");
        if (!undoJournaledRun(readable, paths, services)) {
            log.write("Error: the journal '" + journalPath + "' stays for the next run..");
            return Recovery::Stuck;
        }
        services.files.removeFile(journalPath);
        return Recovery::Discarded;
    }

    if (journal->staging) {
        // Nothing was put in place: what the run staged and created goes, and its update stays
        // for a new run.
        log.write("Found an interrupted update in '" + journalPath +
                  "' that had put nothing in place, undoing it..");
        if (!undoJournaledRun(*journal, paths, services)) {
            log.write("Error: the journal '" + journalPath + "' stays for the next run..");
            return Recovery::Stuck;
        }
        services.files.removeFile(journalPath);
        log.write("Interrupted update undone..");
        return Recovery::Undone;
    }
    const bool canFinish =
        std::none_of(journal->entries.begin(), journal->entries.end(), [&](const JournalEntry &e) {
            return entryState(e, paths) == EntryState::Neither;
        });
    SwapOutcome outcome;
    if (canFinish) {
        log.write("Found an interrupted update in '" + journalPath + "', finishing it..");
        outcome = completeJournaledRun(*journal, paths, services);
    } else {
        log.write("Found an interrupted update in '" + journalPath +
                  "' that cannot be finished, undoing it..");
        outcome = rollBackJournaledRun(*journal, paths, services);
    }
    switch (outcome) {
    case SwapOutcome::Installed:
        log.write("Interrupted update finished..");
        return Recovery::Finished;
    case SwapOutcome::RolledBack:
        log.write("Interrupted update undone..");
        return Recovery::Undone;
    case SwapOutcome::Stuck:
        break;
    }
    return Recovery::Stuck;
}

} // namespace updater
