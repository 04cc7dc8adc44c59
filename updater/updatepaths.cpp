#include "updatepaths.h"

#include <updatefolders.h>

#include <cstring>

namespace updater {

UpdatePaths::UpdatePaths()
    : readyFolder(updatefolders::kReady), updatesFolder(updatefolders::kUpdates)
{
}

namespace {

// A hand-over name's part within the download folder, whatever prefix the mode puts before it.
const char *withinUpdates(const char *name)
{
    return name + std::strlen(updatefolders::kUpdates) + 1;
}

} // namespace

std::string UpdatePaths::journalPath() const
{
    return updatesPath() + "/" + withinUpdates(updatefolders::kJournal);
}

std::string UpdatePaths::failureRecordPath() const
{
    return updatesPath() + "/" + withinUpdates(updatefolders::kFailureRecord);
}

} // namespace updater
