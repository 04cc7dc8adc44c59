#pragma once

#include <string>

namespace updater {

// Whether a relative path cannot lead out of the folder it is taken in, whatever that folder is:
// not absolute and without a ".." step. Says nothing of links on the way.
bool staysInTree(const std::string &relative);

// Whether `relative`, taken in `folder`, names an entry inside it: it stays in the tree, and the
// folder that holds the entry (for a folder entry, the folder itself) lies inside `folder` once
// every link on the way is followed. The entry itself may be a link: it is never followed.
bool namesEntryInside(const std::string &folder, const std::string &relative);

} // namespace updater
