#pragma once

#include <QString>

// The longest piece of a value that a page hands in which one log line shows.
constexpr int logTextLimit = 256;

// text when it is at most logTextLimit characters long; otherwise its beginning, followed by
// its full length, so that a page cannot make one line of the log as long as it likes.
QString logText(const QString &text);
