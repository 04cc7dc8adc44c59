#pragma once

#include <string_view>

// The names through which the client hands an update over to the installer, relative to the
// program folder. Both sides take them from here.
namespace updatefolders {

// The download folder; it holds the archive while it is fetched and the installer's journal.
inline constexpr const char kUpdates[] = "updates";
// The unpacked tree that the installer puts in place.
inline constexpr const char kReady[] = "updates/ready";
inline constexpr const char kArchive[] = "updates/update.7z";
// Present while an install is under way or was interrupted: whoever finds it at start hands over
// to the installer, which finishes or undoes the recorded run before anything else. Its leaf name
// within the download folder, which the installer's other modes prefix.
inline constexpr const char kJournalName[] = "install.journal";
// Left by an install that failed or was rolled back, beside the journal: its first line is the
// installer's reason, the second what it was installing. The client that finds it at start
// removes it and, in that start, neither downloads nor hands over; the start after it tries again.
inline constexpr const char kFailureRecordName[] = "install.failed";

// Every name under which the installer stages a file begins with a dot and ends in this.
inline constexpr const char kStagingSuffix[] = ".~upd";

// Whether a file name has the form of a staging name. The installer refuses an update tree that
// holds one, so the client does not unpack such a tree either.
inline bool looksStaged(std::string_view name)
{
    constexpr std::string_view suffix(kStagingSuffix);
    return name.size() >= suffix.size() && name.front() == '.' &&
           name.substr(name.size() - suffix.size()) == suffix;
}

} // namespace updatefolders
