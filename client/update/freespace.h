#pragma once

#include <QtGlobal>

#include <string>

// The bytes that the user may still write on the file system that holds `folder`; -1 when that
// cannot be told.
qint64 freeBytesOn(const std::string &folder);
