/*
 * Turns a Journal into line-based text and back. formatJournal writes a header, the mode line, one
 * line per created folder and per entry, and a closing "end". parseJournal accepts only that exact
 * shape and hands back the part read before a flaw, so a cut or damaged file is never taken as
 * whole. Paths go through escape and unescape so that each stays a single field without spaces.
 */
#include "installjournal.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace updater {

namespace {

constexpr const char kHeader[] = "install journal 1";
constexpr const char kStaging[] = "staging";
constexpr const char kSwapping[] = "swapping";

// Spaces, control bytes, DEL and the percent sign itself become %XX in upper-case hex, so "a b%"
// is written "a%20b%25". Every other byte, non-ASCII ones included, passes as it is.
std::string escape(const std::string &path)
{
    std::string text;
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7f || c == '%') {
            char code[4];
            std::snprintf(code, sizeof code, "%%%02X", byte);
            text += code;
        } else {
            text += c;
        }
    }
    return text;
}

bool unescape(const std::string &text, std::string &path)
{
    path.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            path += text[i];
            continue;
        }
        // Two characters must follow the percent sign, so a "%4" at the end of the text fails
        // rather than reading past it.
        if (i + 2 >= text.size())
            return false;
        char *end = nullptr;
        const std::string hex = text.substr(i + 1, 2);
        const long byte = std::strtol(hex.c_str(), &end, 16);
        if (*end != '\0')
            return false;
        path += static_cast<char>(byte);
        i += 2;
    }
    return !path.empty();
}

bool parseInode(const std::string &text, ino_t &inode)
{
    // Only plain decimal digits pass; the caller deals with "-" before this.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    inode = static_cast<ino_t>(std::strtoull(text.c_str(), nullptr, 10));
    return true;
}

} // namespace

std::string formatJournal(const Journal &journal)
{
    std::string text =
        std::string(kHeader) + "\n" + (journal.staging ? kStaging : kSwapping) + "\n";
    for (const std::string &folder : journal.createdFolders)
        text += "folder " + escape(folder) + "\n";
    for (const JournalEntry &entry : journal.entries) {
        // A staging journal writes "-" for both inodes, since none is known yet. A swapping one
        // writes the new inode, and the old one only when hadOld, e.g. "entry 1234 - a%20b s".
        const bool knownNew = !journal.staging;
        const bool knownOld = !journal.staging && entry.hadOld;
        text += "entry " + (knownNew ? std::to_string(entry.newInode) : std::string("-")) + " " +
                (knownOld ? std::to_string(entry.oldInode) : std::string("-")) + " " +
                escape(entry.destination) + " " + escape(entry.staged) + "\n";
    }
    return text + "end\n";
}

std::optional<Journal> parseJournal(const std::string &text, Journal *readable)
{
    Journal journal;
    // Captures the journal as filled so far, so readable gets every folder and entry before the
    // first flaw.
    const auto flawed = [&]() -> std::optional<Journal> {
        if (readable)
            *readable = journal;
        return std::nullopt;
    };
    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line) || line != kHeader)
        return flawed();
    if (!std::getline(lines, line) || (line != kStaging && line != kSwapping))
        return flawed();
    journal.staging = line == kStaging;
    while (std::getline(lines, line)) {
        if (line == "end")
            return lines.peek() == std::char_traits<char>::eof() ? std::optional(journal)
                                                                 : flawed();
        std::istringstream fields(line);
        std::string kind;
        fields >> kind;
        if (kind == "folder") {
            std::string folder, path;
            // The path must be the only field after "folder"; anything after it, even a space,
            // leaves eof unset and fails.
            if (!(fields >> folder) || !fields.eof() || !unescape(folder, path))
                return flawed();
            journal.createdFolders.push_back(path);
            continue;
        }
        JournalEntry entry;
        std::string newInode, oldInode, destination, staged;
        if (kind != "entry" || !(fields >> newInode >> oldInode >> destination >> staged) ||
            !fields.eof() || !unescape(destination, entry.destination) ||
            !unescape(staged, entry.staged))
            return flawed();
        // Staging entries must carry "-" for both inodes. In swapping ones, "-" in the old slot
        // means there was no old entry, while the new inode must be digits.
        if (journal.staging) {
            if (newInode != "-" || oldInode != "-")
                return flawed();
        } else {
            entry.hadOld = oldInode != "-";
            if (!parseInode(newInode, entry.newInode) ||
                (entry.hadOld && !parseInode(oldInode, entry.oldInode)))
                return flawed();
        }
        journal.entries.push_back(entry);
    }
    return flawed(); // cut short: no end line
}

} // namespace updater
