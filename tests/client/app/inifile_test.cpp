/*
 * Checks readIniValue and writeIniValue against real files in a temporary folder. A missing file,
 * group or key gives the caller's default without creating the file. Writing one key leaves the
 * other groups and keys in place and round-trips non-ASCII text. After writing, a newly made file
 * has owner-only permission bits and an existing file keeps its own. Each test makes its own
 * TempDir, so no file carries over between tests.
 */
#include "app/inifile.h"

#include "tempdir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

TEST(IniFile, MissingFileGroupOrKeyGivesTheDefaultAndCreatesNothing)
{
    TempDir dir;
    const QString missing = QString::fromStdString((dir / "config.ini").string());
    EXPECT_EQ(readIniValue(missing, "Login", "name", "fallback").toString(), "fallback");
    // A read must not create the file as a side effect.
    EXPECT_FALSE(fs::exists(dir / "config.ini"));

    writeFile(dir / "config.ini", "[Login]\nname=ann\n");
    EXPECT_EQ(readIniValue(missing, "Other", "name", "g").toString(), "g");
    EXPECT_EQ(readIniValue(missing, "Login", "password", "k").toString(), "k");
    // When the group and the key both exist, the stored value wins over the default.
    EXPECT_EQ(readIniValue(missing, "Login", "name", "d").toString(), "ann");
}

TEST(IniFile, WritingOneValueKeepsTheRestOfTheFile)
{
    TempDir dir;
    const QString file = QString::fromStdString((dir / "config.ini").string());
    writeFile(dir / "config.ini", "[Window]\nwidth=800\n[Login]\nname=ann\n");

    // The euro sign and the CJK characters check that non-ASCII text survives a write and a later
    // read.
    writeIniValue(file, "Login", "password", QStringLiteral("s€cret 课堂"));
    // A key is added and then an existing one in the same group is overwritten, so neither write
    // may drop the other.
    writeIniValue(file, "Login", "name", "bob");

    EXPECT_EQ(readIniValue(file, "Window", "width").toInt(), 800);
    EXPECT_EQ(readIniValue(file, "Login", "name").toString(), "bob");
    EXPECT_EQ(readIniValue(file, "Login", "password").toString(), QStringLiteral("s€cret 课堂"));
    // This is checked on the raw bytes, so the untouched group header must still be in the file
    // text.
    EXPECT_NE(readFile(dir / "config.ini").find("[Window]"), std::string::npos);
}

// The saved login's password is only scrambled: the file must not be readable by other users,
// whatever mode the user's programs usually create files with.
TEST(IniFile, AFileItCreatesIsTheUsersAloneAndAnExistingOneKeepsItsMode)
{
    const struct
    {
        const char *name;
        bool exists;
        fs::perms before;
        fs::perms after;
    } cases[] = {
        {"created", false, fs::perms::none, fs::perms::owner_read | fs::perms::owner_write},
        {"existing", true, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read,
         fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read},
    };
    // Mask 022 keeps only group and other write bits off, so a new file could still be group and
    // world readable; the "created" case therefore shows the writer sets owner-only bits itself.
    // The old mask is restored after the loop.
    const mode_t oldMask = ::umask(022);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path path = dir / "config.ini";
        if (c.exists) {
            writeFile(path, "[Login]\nname=ann\n");
            // The existing file gets group read, which the writer must leave alone, so before and
            // after are equal.
            fs::permissions(path, c.before);
        }
        // Two writes, so in the "created" case the second one meets a file the first has just
        // made.
        writeIniValue(QString::fromStdString(path.string()), "Login", "password", "s");
        writeIniValue(QString::fromStdString(path.string()), "Login", "name", "bob");
        // The whole permission set is compared: owner read and write for a created file, and the
        // unchanged set with group read for an existing one.
        EXPECT_EQ(fs::status(path).permissions(), c.after);
        EXPECT_EQ(readIniValue(QString::fromStdString(path.string()), "Login", "name").toString(),
                  "bob");
    }
    ::umask(oldMask);
}

} // namespace
