#include "updatepaths.h"

#include <updatefolders.h>

namespace updater {

UpdatePaths::UpdatePaths()
    : readyFolder(updatefolders::kReady), updatesFolder(updatefolders::kUpdates)
{
}

std::string UpdatePaths::journalPath() const
{
    // The download folder may carry the mode's prefix; the journal's leaf name is the same in each.
    return updatesPath() + "/" + updatefolders::kJournalName;
}

std::string UpdatePaths::failureRecordPath() const
{
    return updatesPath() + "/" + updatefolders::kFailureRecordName;
}

} // namespace updater
