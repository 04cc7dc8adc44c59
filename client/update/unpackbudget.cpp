/*
 * Keeps the running totals for one extraction. declare adds each header's size, then checks the
 * total against the unpacked limit and against the free space measured once at construction. take
 * adds the decoded bytes and measures the free space again after every further 8 MiB. Negative
 * sizes count as zero, sums saturate instead of wrapping, and every refusal logs a warning before
 * it returns false.
 */
#include "update/unpackbudget.h"

#include <QDebug>
#include <QString>

#include <limits>
#include <utility>

namespace {

// While decoding, the free space is looked at again each time this much more was decoded.
constexpr qint64 kFreeSpaceStep = 8 * 1024 * 1024;

// Both arguments are non-negative here, so only the top can overflow: a at max−10 plus b of 20
// gives max, which is above maxUnpackedBytes and so is refused.
qint64 saturatingAdd(qint64 a, qint64 b)
{
    return b > std::numeric_limits<qint64>::max() - a ? std::numeric_limits<qint64>::max() : a + b;
}

} // namespace

// freeAtStart is -1 when no measuring function is set; declare then skips the space check.
UnpackBudget::UnpackBudget(const UpdateLimits &limits, std::string outDir)
    : limits(limits), outDir(std::move(outDir)),
      freeAtStart(limits.freeBytes ? limits.freeBytes(this->outDir) : -1)
{
}

bool UnpackBudget::declare(qint64 bytes)
{
    declared = saturatingAdd(declared, qMax<qint64>(bytes, 0));
    if (!withinLimit(declared, "declared"))
        return false;
    // Unknown free space is no reason to refuse: a full disk still fails the writes.
    if (freeAtStart < 0 || freeAtStart - declared >= limits.minFreeBytes)
        return true;
    // Example: 1000 MiB free at the start, 800 MiB declared and a 256 MiB margin leave 200 MiB, so
    // the update is refused.
    qWarning().noquote() << QStringLiteral("update refused: unpacking its %1 bytes into %2 would "
                                           "leave %3 bytes free, less than %4")
                                .arg(declared)
                                .arg(QString::fromStdString(outDir))
                                .arg(freeAtStart - declared)
                                .arg(limits.minFreeBytes);
    return false;
}

bool UnpackBudget::take(qint64 bytes)
{
    decoded = saturatingAdd(decoded, qMax<qint64>(bytes, 0));
    if (!withinLimit(decoded, "decoded"))
        return false;
    // Totals of 5 MiB and then 9 MiB measure at 9 MiB, and the next measure comes at 17 MiB or
    // later. The writes have already used the space, so freeNow meets the margin with nothing
    // subtracted.
    if (decoded - decodedAtLastLook < kFreeSpaceStep || !limits.freeBytes)
        return true;
    decodedAtLastLook = decoded;
    const qint64 freeNow = limits.freeBytes(outDir);
    if (freeNow < 0 || freeNow >= limits.minFreeBytes)
        return true;
    qWarning().noquote() << QStringLiteral("update refused: %1 bytes free on %2 after %3 bytes "
                                           "unpacked, less than %4")
                                .arg(freeNow)
                                .arg(QString::fromStdString(outDir))
                                .arg(decoded)
                                .arg(limits.minFreeBytes);
    return false;
}

bool UnpackBudget::withinLimit(qint64 total, const char *what) const
{
    if (total <= limits.maxUnpackedBytes)
        return true;
    qWarning().noquote() << QStringLiteral("update refused: its files hold more than %1 bytes "
                                           "(%2 %3 so far)")
                                .arg(limits.maxUnpackedBytes)
                                .arg(total)
                                .arg(QString::fromLatin1(what));
    return false;
}
