#include "fixtures.h"
#include "tempdir.h"

#include <copyrun.h>
#include <installerlog.h>
#include <installjournal.h>
#include <interruptedrun.h>
#include <programnames.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <map>

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using testsupport::TempDir;
using testsupport::writeFile;
using Lines = std::vector<std::string>;

namespace {

// The real file operations, each call written down in order.
class RecordingFileOps : public updater::FileOps
{
public:
    std::vector<std::string> calls;
    // What each write wrote, by the index of its call.
    std::map<size_t, std::string> written;
    // Staging or swapping a destination that contains this fails.
    std::string failStage;
    std::string failSwap;

    int writeFile(const std::string &path, const std::string &content) override
    {
        written[calls.size()] = content;
        calls.push_back("write " + path);
        return FileOps::writeFile(path, content);
    }
    int makeFolder(const std::string &folder) override
    {
        calls.push_back("make folder " + folder);
        return FileOps::makeFolder(folder);
    }
    int stageFile(const std::string &source, const std::string &temporary,
                  const std::string &destination) override
    {
        calls.push_back("stage " + temporary);
        if (!failStage.empty() && destination.find(failStage) != std::string::npos)
            return EACCES;
        return FileOps::stageFile(source, temporary, destination);
    }
    int takeOutOfPlace(const std::string &staged, const std::string &destination) override
    {
        calls.push_back("swap back " + destination);
        return FileOps::takeOutOfPlace(staged, destination);
    }
    int removeEmptyFolder(const std::string &folder) override
    {
        calls.push_back("remove folder " + folder);
        return FileOps::removeEmptyFolder(folder);
    }
    int renameFile(const std::string &from, const std::string &to) override
    {
        calls.push_back("rename " + to);
        return FileOps::renameFile(from, to);
    }
    int syncFileSystem(const std::string &path) override
    {
        calls.push_back("sync");
        return FileOps::syncFileSystem(path);
    }
    int syncFolder(const std::string &folder) override
    {
        calls.push_back("sync folder " + folder);
        return FileOps::syncFolder(folder);
    }
    int putInPlace(const std::string &staged, const std::string &destination) override
    {
        calls.push_back("swap " + destination);
        if (!failSwap.empty() && destination.find(failSwap) != std::string::npos)
            return EACCES;
        return FileOps::putInPlace(staged, destination);
    }
    int removeFile(const std::string &path) override
    {
        calls.push_back("remove " + path);
        return FileOps::removeFile(path);
    }
    int removeTree(const std::string &folder) override
    {
        calls.push_back("remove tree " + folder);
        return FileOps::removeTree(folder);
    }

    // Index of the first call (or the last, from the back) that begins with `prefix`.
    size_t first(const std::string &prefix, size_t from = 0) const
    {
        for (size_t i = from; i < calls.size(); ++i) {
            if (calls[i].rfind(prefix, 0) == 0)
                return i;
        }
        ADD_FAILURE() << "no call " << prefix << " from " << from;
        return calls.size();
    }
    // Index of the first call that is `call`.
    size_t exactly(const std::string &call, size_t from = 0) const
    {
        const auto found =
            std::find(calls.begin() + std::min(from, calls.size()), calls.end(), call);
        if (found == calls.end())
            ADD_FAILURE() << "no call " << call << " from " << from;
        return static_cast<size_t>(found - calls.begin());
    }
    size_t last(const std::string &prefix) const
    {
        for (size_t i = calls.size(); i-- > 0;) {
            if (calls[i].rfind(prefix, 0) == 0)
                return i;
        }
        ADD_FAILURE() << "no call " << prefix;
        return 0;
    }
};

// The journal and every staged file are on disk before the first swap; everything swapped is on
// disk before the old files and then the update tree, the only other copy, are removed, and the
// journal goes last. The client and the program started afterwards are swapped last.
TEST(SwapOrder, DurableBeforeTheFirstSwapAndAfterTheLastWithTheClientLast)
{
    TempDir dir;
    const std::string t = dir.path().string() + "/";
    const fs::path ready = dir / "updates" / "ready";
    for (const std::string name : {programnames::kClient, "Quorvel", "a.txt", "z/b.txt"}) {
        writeFile(ready / name, "new " + name);
        writeFile(dir / name, "old " + name);
    }
    writeFile(ready / "z" / "new.txt", "new to the folder");
    updater::UpdatePaths paths;
    paths.targetDir = t;
    paths.ownPath = t + "Updater";
    paths.handOverProgram = "Quorvel";
    updatertest::ScriptedPrompt prompt;
    updater::InstallerLog log(prompt);
    RecordingFileOps files;
    updater::CopyRunServices services{log, prompt, files, {}};

    ASSERT_TRUE(updater::runUpdate(paths, services));
    const std::string journal = t + "updates/install.journal";
    const size_t firstSwap = files.first("swap ");
    const size_t lastSwap = files.last("swap ");
    // Written when the run begins and again when everything is staged; only the last is durable.
    const size_t written = files.last("write " + journal + ".tmp");
    EXPECT_LT(written, firstSwap);
    const size_t syncedBefore = files.first("sync", written);
    const size_t named = files.first("rename " + journal, syncedBefore);
    const size_t namedOnDisk = files.first("sync folder " + t + "updates", named);
    EXPECT_LT(namedOnDisk, firstSwap);
    const size_t syncedAfter = files.first("sync", lastSwap);
    const size_t oldRemoved = files.first("remove " + t + ".a.txt.~upd", syncedAfter);
    const size_t syncedAgain = files.first("sync", oldRemoved);
    const size_t treeRemoved = files.first("remove tree " + t + "updates/ready", syncedAgain);
    files.first("remove " + journal, treeRemoved);

    EXPECT_EQ(files.calls[lastSwap], "swap " + t + programnames::kClient);
    EXPECT_EQ(files.calls[lastSwap - 1], "swap " + t + "Quorvel");
    EXPECT_EQ(lastSwap - firstSwap + 1, 5u);
}

// Nothing that a step makes is on disk before a journal that names it, and a journal goes only
// once the removal of everything it names is on disk: a power cut leaves no staged entry or new
// folder that no journal names.
TEST(SwapOrder, AJournalNamesOnDiskWhatIsMadeAndGoesOnlyAfterWhatItNamesIsGone)
{
    // The update: a changed file, and one in a folder new to the program folder.
    const auto prepare = [](const fs::path &dir) {
        writeFile(dir / "a.txt", "old a");
        writeFile(dir / "updates" / "ready" / "a.txt", "new a");
        writeFile(dir / "updates" / "ready" / "n" / "b.txt", "new b");
    };
    // A journal of a run cut short while it staged, as that run left it, with its end or not.
    const auto leftWhileStaging = [](const fs::path &dir, bool whole) {
        writeFile(dir / "a.txt", "old a");
        writeFile(dir / ".a.txt.~upd", "new a");
        fs::create_directory(dir / "n");
        updater::Journal journal;
        journal.createdFolders = {"n/"};
        journal.entries = {{"a.txt", ".a.txt.~upd"}, {"n/b.txt", "n/.b.txt.~upd"}};
        std::string text = updater::formatJournal(journal);
        if (!whole)
            text.resize(text.size() - 4); // no end line
        writeFile(dir / "updates" / "install.journal", text);
    };
    const struct
    {
        const char *label;
        std::function<void(const fs::path &, RecordingFileOps &)> setUp;
        bool interrupted; // else a fresh run
        Lines removed;
    } cases[] = {
        {"a file that cannot be staged: the run is undone",
         [&](const fs::path &dir, RecordingFileOps &files) {
             prepare(dir);
             files.failStage = "n/b.txt";
         },
         false,
         {"remove {t}.a.txt.~upd", "remove folder {t}n/"}},
        {"a swap that fails after another: the run is rolled back",
         [&](const fs::path &dir, RecordingFileOps &files) {
             prepare(dir);
             files.failSwap = "n/b.txt";
         },
         false,
         {"remove {t}.a.txt.~upd", "remove {t}n/.b.txt.~upd", "remove folder {t}n/"}},
        {"a run cut short while staging: undone by the next",
         [&](const fs::path &dir, RecordingFileOps &) { leftWhileStaging(dir, true); },
         true,
         {"remove {t}.a.txt.~upd", "remove folder {t}n/"}},
        {"a journal cut short: what it names is undone before it goes",
         [&](const fs::path &dir, RecordingFileOps &) { leftWhileStaging(dir, false); },
         true,
         {"remove {t}.a.txt.~upd", "remove folder {t}n/"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        const std::string t = dir.path().string() + "/";
        updater::UpdatePaths paths;
        paths.targetDir = t;
        paths.ownPath = t + "Updater";
        updatertest::ScriptedPrompt prompt;
        updater::InstallerLog log(prompt);
        RecordingFileOps files;
        updater::CopyRunServices services{log, prompt, files, {1, {}}};
        c.setUp(dir.path(), files);

        if (c.interrupted) {
            EXPECT_NE(updater::finishInterruptedRun(paths, services), updater::Recovery::Stuck);
        } else {
            EXPECT_FALSE(updater::runUpdate(paths, services));
            // The folder n/ is made only once a journal naming it is on disk under its name.
            const size_t made = files.first("make folder " + t + "n/");
            size_t write = made;
            while (write-- > 0 &&
                   files.calls[write] != "write " + t + "updates/install.journal.tmp")
                ;
            ASSERT_LT(write, made);
            EXPECT_NE(files.written[write].find("folder n/"), std::string::npos)
                << files.written[write];
            const size_t synced = files.exactly("sync", write);
            const size_t named = files.first("rename " + t + "updates/install.journal", synced);
            EXPECT_LT(files.first("sync folder " + t + "updates", named), made);
        }

        const size_t journalRemoved = files.exactly("remove " + t + "updates/install.journal");
        size_t lastRemoval = 0;
        for (std::string removal : c.removed) {
            removal.replace(removal.find("{t}"), 3, t);
            lastRemoval = std::max(lastRemoval, files.first(removal));
        }
        EXPECT_LT(lastRemoval, journalRemoved);
        EXPECT_LT(files.exactly("sync", lastRemoval), journalRemoved);
        EXPECT_FALSE(fs::exists(dir / ".a.txt.~upd"));
        EXPECT_FALSE(fs::exists(dir / "n"));
        EXPECT_EQ(testsupport::readFile(dir / "a.txt"), "old a");
    }
}

} // namespace
