#pragma once

#include "update/updatelimits.h"

#include <QtGlobal>

#include <string>

// What one extraction may unpack: the files' bytes up to the update's limit, and no more than
// leaves the margin free on the file system of the output folder. Checked against the sizes
// that the archive declares before anything is written, and again against the bytes decoded,
// which a damaged or hostile header may understate. Each refusal is logged.
class UnpackBudget
{
public:
    UnpackBudget(const UpdateLimits &limits, std::string outDir);

    // Another file of `bytes` declared in the archive's headers.
    bool declare(qint64 bytes);
    // Another `bytes` decoded for the files.
    bool take(qint64 bytes);

private:
    bool withinLimit(qint64 total, const char *what) const;

    const UpdateLimits &limits;
    std::string outDir;
    // Free at the start, before this extraction wrote anything; below 0 when unknown.
    qint64 freeAtStart;
    qint64 declared = 0;
    qint64 decoded = 0;
    qint64 decodedAtLastLook = 0;
};
