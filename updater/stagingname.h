#pragma once

#include "updatefolders.h"

#include <functional>
#include <string>
#include <vector>

namespace updater {

// Every staging name begins with a dot and ends in this; the client checks update trees by the
// same rule.
using updatefolders::kStagingSuffix;

// Whether a file name has the form of a staging name: such an entry in an update could take the
// place of the staged copy of another file.
bool looksStaged(const std::string &name);

// The staging name a file gets when it is free and fits: ".<name>.~upd".
std::string plainStagingName(const std::string &name);

// The staging names, in one folder, of the files `names` of that folder: the plain one where that
// fits a file name and is not `taken`, else a short name made from a hash of the name; all
// distinct, none taken. The same names in the same order, with the same names taken, always give
// the same staging names.
std::vector<std::string> stagingNames(const std::vector<std::string> &names,
                                      const std::function<bool(const std::string &)> &taken = {});

} // namespace updater
