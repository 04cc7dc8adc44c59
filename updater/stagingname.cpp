/*
 * Picks, for each file of a batch, a staging name that no other file of the batch gets and that
 * taken does not report. A file gets "." plus its name plus the suffix when that fits the name
 * limit. Otherwise it gets a name built from the 64-bit FNV-1a hash of its name, with a counter
 * added until the name is free.
 */
#include "stagingname.h"

#include <cstdint>
#include <cstdio>
#include <set>

namespace updater {

namespace {

// The longest file name the file systems here accept, in bytes.
constexpr size_t kNameMax = 255;
constexpr size_t kSuffixLength = sizeof kStagingSuffix - 1;

std::uint64_t fnv1a(const std::string &text)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

std::string hashedName(const std::string &name, int counter)
{
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(fnv1a(name)));
    std::string staged = std::string(".~upd") + hex;
    if (counter > 0)
        staged += "-" + std::to_string(counter);
    return staged + kStagingSuffix;
}

} // namespace

bool looksStaged(const std::string &name)
{
    return updatefolders::looksStaged(name);
}

std::string plainStagingName(const std::string &name)
{
    return "." + name + kStagingSuffix;
}

std::vector<std::string> stagingNames(const std::vector<std::string> &names,
                                      const std::function<bool(const std::string &)> &taken)
{
    std::vector<std::string> staged(names.size());
    std::set<std::string> given;
    const auto isFree = [&](const std::string &name) {
        // With a null taken, only the names already given in this batch count as used.
        return !given.count(name) && !(taken && taken(name));
    };
    // The names that fit come first, so that a hashed name never takes the one another file's
    // plain staging name needs.
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string plain = plainStagingName(names[i]);
        // The plain name is one dot, the name and the suffix together, so the sum must be at most
        // 255 bytes.
        if (names[i].size() + 1 + kSuffixLength <= kNameMax && isFree(plain)) {
            staged[i] = plain;
            given.insert(plain);
        }
    }
    for (size_t i = 0; i < names.size(); ++i) {
        if (!staged[i].empty())
            continue;
        int counter = 0;
        // Counter 0 adds nothing, then come "-1", "-2" and so on. This also settles two equal
        // names whose plain staging name went to the first of them.
        while (!isFree(hashedName(names[i], counter)))
            ++counter;
        staged[i] = hashedName(names[i], counter);
        given.insert(staged[i]);
    }
    return staged;
}

} // namespace updater
