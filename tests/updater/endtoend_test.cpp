#include "fixtures.h"
#include "tempdir.h"

#include <processterminate.h>
#include <programnames.h>
#include <programstart.h>
#include <updatefolders.h>
#include <updatelock.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <spawn.h>
#include <sys/wait.h>

// Passed to posix_spawn so both installers spawned together inherit the test's environment.
extern char **environ;

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::writeFile;
using updatertest::readStandinRecords;
using updatertest::waitFor;
using Lines = std::vector<std::string>;

namespace {

TEST(InstallerRun, TerminatesInstallsClearsAndStartsTheClientAgain)
{
    testsupport::ProgramFolder folder;
    const fs::path updater = folder.copyFromBuild(programnames::kUpdater);
    const fs::path client = updatertest::installStandin(folder.path(), programnames::kClient);
    // This string is the installer's only argument and must come back unchanged as the restarted
    // client's second argument.
    const std::string link = "davadazeda://start/?classurl=x&id=7";

    // The unpacked update: a new client (the stand-in with a mark appended) and a nested file.
    const std::string newClient = readFile(client) + "\nnew version";
    const fs::path ready = folder / "updates" / "ready";
    writeFile(ready / programnames::kClient, newClient);
    // The owner_exec check after the run depends on this mode differing from the installed file's.
    fs::permissions(ready / programnames::kClient, fs::perms(0644)); // installed one keeps 0755
    writeFile(ready / "web" / "page.html", "<p>new</p>");
    // An existing old page, so the run must replace a nested file rather than only create one.
    writeFile(folder / "web" / "page.html", "<p>old</p>");

    ASSERT_EQ(processes::startProgram(client.string(), {link}), 0);
    ASSERT_TRUE(waitFor([&] { return readStandinRecords(folder.path()).size() == 1; }));
    const int running = readStandinRecords(folder.path())[0].pid;

    // runProgram returns a raw wait status, so WIFEXITED is checked before WEXITSTATUS is read.
    const int status = updatertest::runProgram(updater.string(), {link});
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    // The running client was ended before the copy; our child, so reap it to see how it ended.
    int clientStatus = 0;
    // With WNOHANG a return of 0 would mean the client still runs; it must already be dead when
    // the installer has exited.
    ASSERT_EQ(waitpid(running, &clientStatus, WNOHANG), running);
    // Death by SIGKILL, not a normal exit, shows the installer ended it.
    EXPECT_TRUE(WIFSIGNALED(clientStatus) && WTERMSIG(clientStatus) == SIGKILL);

    EXPECT_EQ(readFile(client), newClient);
    EXPECT_EQ(fs::status(client).permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
    EXPECT_EQ(readFile(folder / "web" / "page.html"), "<p>new</p>");
    // The whole updates folder, ready tree included, is gone after a successful install.
    EXPECT_FALSE(fs::exists(folder / "updates"));

    // The second record belongs to the client the installer started; waiting for a count of two
    // keeps the test from reading too early.
    ASSERT_TRUE(waitFor([&] { return readStandinRecords(folder.path()).size() == 2; }));
    const auto restarted = readStandinRecords(folder.path())[1];
    EXPECT_EQ(restarted.args, (Lines{folder.path().string() + "/" + programnames::kClient, link}));
    // Default SIGPIPE and SIGHUP dispositions and only descriptors 0, 1 and 2 open show that
    // nothing the installer set or held reaches the client.
    EXPECT_EQ(restarted.values.at("sigpipe"), "default");
    EXPECT_EQ(restarted.values.at("sighup"), "default");
    EXPECT_EQ(restarted.values.at("fds"), "0,1,2");
    // The restarted client is not reaped by the installer, so the test ends it to keep it from
    // outliving the test.
    processes::terminateProcess(restarted.pid);

    const Lines lines = updatertest::readLogLines(updatertest::onlyLogFile(folder.path()));
    // Only the first four lines are fixed; the rest is checked by search and by the last line.
    ASSERT_GE(lines.size(), 4u);
    const std::string dir = folder.path().string() + "/";
    EXPECT_EQ(Lines(lines.begin(), lines.begin() + 4),
              (Lines{"Updaters started..", "Exe name is: " + updater.string(), "Exe dir is: " + dir,
                     "Update to: " + dir}));
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Update succeed! Clearing folder.."),
              lines.end());
    EXPECT_EQ(lines.back(), "Executed Aulark, closing log and quiting..");
}

TEST(InstallerRun, EndsWithZeroWhateverHappens)
{
    // Each case runs the installer in a way that must not install anything; the log's tail shows
    // which path was taken.
    const struct
    {
        const char *label;
        const char *installedAs;
        Lines arguments;
        Lines lastLines;
    } cases[] = {
        {"no arguments",
         programnames::kUpdater,
         {},
         {"Error: No command line arguments!", "Executed QuorvelClient failed..",
          "Executed QuorvelClient, closing log and quiting.."}},
        {"a name that only ends like the installer's",
         "MyUpdater",
         {"-update"},
         {"Error: bad exe name!", "Executed Quorvel failed..",
          "Executed Quorvel, closing log and quiting.."}},
        {"options: nothing to start",
         programnames::kUpdater,
         {"-update", "-debug"},
         {"Update started..", "Executed Quorvel failed..",
          "Executed Quorvel, closing log and quiting.."}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        testsupport::ProgramFolder folder;
        const fs::path updater = folder / c.installedAs;
        // The file name the installer runs under is itself under test, so it is copied rather than
        // taken from copyFromBuild.
        fs::copy_file(testsupport::buildProgramDir() / programnames::kUpdater, updater);
        const int status = updatertest::runProgram(updater.string(), c.arguments);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        const Lines lines = updatertest::readLogLines(updatertest::onlyLogFile(folder.path()));
        // Asserted first so the iterator arithmetic below cannot step before begin.
        ASSERT_GE(lines.size(), c.lastLines.size());
        EXPECT_EQ(Lines(lines.end() - c.lastLines.size(), lines.end()), c.lastLines);
    }
}

// No user sees the installer's boxes: a failed or refused run leaves its reason for the client it
// starts again, and a run that installs clears a record left from before, which would otherwise
// hold back the next update.
TEST(InstallerRun, AFailedRunLeavesItsRecordAndOneThatInstallsClearsAnOldOne)
{
    const struct
    {
        const char *label;
        std::function<void(const fs::path &)> setUp;
        // The record's first line; empty: no record.
        std::string reason;
    } cases[] = {
        {"a folder where the update has a file",
         [](const fs::path &prog) {
             writeFile(prog / "updates" / "ready" / "readme.txt", "new");
             // A directory where the update has a plain file, so copying readme.txt fails with "Is
             // a directory", code 21 in the expected record.
             writeFile(prog / "readme.txt" / "in the way", "old");
         },
         "Error: the last try on '{t}readme.txt' failed, error code: 21, Is a directory"},
        {"a tree that would install over the hand-over names",
         [](const fs::path &prog) {
             // The update carries its own updates folder, which would land on the installer's
             // hand-over folder; the run must refuse it.
             writeFile(prog / "updates" / "ready" / "updates" / "install.lock", "new");
         },
         "Error: bad update, has the update folder! '{t}updates/ready/updates'"},
        {"an update that installs, with an old record",
         [](const fs::path &prog) {
             writeFile(prog / "updates" / "ready" / "readme.txt", "new");
             // A failure record left by an earlier run; the successful install must remove it
             // along with the rest of the updates folder.
             writeFile(prog / updatefolders::kUpdates / updatefolders::kFailureRecordName,
                       "Error: an earlier run failed\n");
         },
         ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        testsupport::ProgramFolder folder;
        const fs::path updater = folder.copyFromBuild(programnames::kUpdater);
        const std::string t = folder.path().string() + "/";
        c.setUp(folder.path());

        // The link form the client passes, with an empty query; it installs from updates/ready.
        const int status = updatertest::runProgram(updater.string(), {"davadazeda://start/?"});
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        const Lines lines = updatertest::readLogLines(updatertest::onlyLogFile(folder.path()));
        EXPECT_EQ(lines.back(), "Executed Aulark, closing log and quiting..");
        if (c.reason.empty()) {
            EXPECT_EQ(readFile(folder / "readme.txt"), "new");
            EXPECT_FALSE(fs::exists(folder / "updates"));
            continue;
        }
        std::string reason = c.reason;
        // The folder path is only known at run time, so the "{t}" mark is replaced; e.g. "/tmp/x/"
        // turns "{t}readme.txt" into "/tmp/x/readme.txt".
        reason.replace(reason.find("{t}"), 3, t);
        // The record is the reason line followed by a line naming the source and the target of the
        // install.
        EXPECT_EQ(readFile(folder / updatefolders::kUpdates / updatefolders::kFailureRecordName),
                  reason + "\ninstalling '" + t + "updates/ready' into '" + t + "'\n");
        // Neither a leftover .tmp record nor a journal may remain after the failed run.
        EXPECT_FALSE(fs::exists(folder / updatefolders::kUpdates /
                                (std::string(updatefolders::kFailureRecordName) + ".tmp")));
        EXPECT_FALSE(fs::exists(folder / updatefolders::kUpdates / updatefolders::kJournalName));
    }
}

TEST(InstallerRun, AnUpdateFolderThatLeadsOutOfTheProgramFolderIsLeftAlone)
{
    testsupport::ProgramFolder folder;
    testsupport::TempDir elsewhere;
    const fs::path updater = folder.copyFromBuild(programnames::kUpdater);
    writeFile(folder / "readme.txt", "old");
    writeFile(elsewhere / "ready" / "readme.txt", "another program's file");
    writeFile(elsewhere / updatefolders::kJournalName, "another program's file");
    // The updates folder is a link to a folder outside; the installer must neither install from it
    // nor delete anything through it.
    fs::create_directory_symlink(elsewhere.path(), folder / "updates");

    const int status = updatertest::runProgram(updater.string(), {"davadazeda://start/?"});
    ASSERT_TRUE(WIFEXITED(status));
    const Lines lines = updatertest::readLogLines(updatertest::onlyLogFile(folder.path()));
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "Error: the update folder '" + folder.path().string() +
                            "/updates' leads out of the program folder, leaving it alone.."),
              lines.end());
    EXPECT_EQ(lines.back(), "Executed Aulark, closing log and quiting..");
    EXPECT_EQ(readFile(folder / "readme.txt"), "old");
    // The outside tree keeps exactly its entries: nothing was removed or added.
    EXPECT_EQ(testsupport::listTree(elsewhere.path()),
              (std::vector<std::string>{"install.journal", "ready", "ready/readme.txt"}));
    EXPECT_EQ(readFile(elsewhere / "ready" / "readme.txt"), "another program's file");
    EXPECT_EQ(readFile(elsewhere / updatefolders::kJournalName), "another program's file");
}

TEST(InstallerRun, AProgramOfTheClientsNameElsewhereSurvives)
{
    testsupport::TempDir elsewhere;
    const fs::path other = updatertest::installStandin(elsewhere.path(), programnames::kClient);
    // Started by the test, so it is the test's child and waitpid can check it.
    ASSERT_EQ(processes::startProgram(other.string(), {}), 0);
    ASSERT_TRUE(waitFor([&] { return readStandinRecords(elsewhere.path()).size() == 1; }));
    const int running = readStandinRecords(elsewhere.path())[0].pid;

    // The client of the folder being updated has ended already, as after its hand-over.
    testsupport::ProgramFolder folder;
    const fs::path updater = folder.copyFromBuild(programnames::kUpdater);
    writeFile(folder / "updates" / "ready" / "web" / "page.html", "<p>new</p>");
    const int status = updatertest::runProgram(updater.string(), {"davadazeda://start/?a=1"});
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(readFile(folder / "web" / "page.html"), "<p>new</p>");

    // waitpid with WNOHANG returns 0 while the child still runs: the installer must not end a
    // program that only shares the client's name.
    EXPECT_EQ(waitpid(running, nullptr, WNOHANG), 0) << "the other program was ended";
    // The test then ends and reaps it itself.
    EXPECT_TRUE(processes::terminateProcess(running));
    waitpid(running, nullptr, 0);
}

// A tree of `count` files under tupdates/ready, each file's content naming its version.
void writeTree(const fs::path &folder, int count, const std::string &version)
{
    // Files are spread over ten folders by i % 10; e.g. i = 13 becomes d3/f13 with content
    // "<version> 13".
    for (int i = 0; i < count; ++i)
        writeFile(folder / ("d" + std::to_string(i % 10)) / ("f" + std::to_string(i)),
                  version + " " + std::to_string(i));
}

// True only when each of the count files reads exactly its version and index; returns false at the
// first mismatch.
bool holdsOnly(const fs::path &folder, int count, const std::string &version)
{
    for (int i = 0; i < count; ++i) {
        const fs::path file = folder / ("d" + std::to_string(i % 10)) / ("f" + std::to_string(i));
        if (readFile(file) != version + " " + std::to_string(i))
            return false;
    }
    return true;
}

TEST(InstallerRun, TwoStartedTogetherEachLogTheirOwnRunAndInstallEverything)
{
    // Many files lengthen the install, widening the window in which both installers are at work
    // together.
    constexpr int kCount = 2000;
    testsupport::ProgramFolder folder;
    const fs::path updater = folder.copyFromBuild(programnames::kUpdater);
    writeTree(folder.path(), kCount, "old");
    // The "-update" mode installs from tupdates/ready rather than updates/ready.
    writeTree(folder / "tupdates" / "ready", kCount, "new");

    const std::string program = updater.string();
    char update[] = "-update";
    char *argv[] = {const_cast<char *>(program.c_str()), update, nullptr};
    pid_t pids[2] = {};
    // Both are spawned before either is waited on, so they start together; runProgram would wait
    // for each in turn.
    for (pid_t &pid : pids)
        ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ), 0);
    for (const pid_t pid : pids) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    EXPECT_TRUE(holdsOnly(folder.path(), kCount, "new"));
    EXPECT_FALSE(fs::exists(folder / "tupdates"));
    std::vector<Lines> logs;
    for (const auto &entry : fs::directory_iterator(folder / "Logs"))
        logs.push_back(updatertest::readLogLines(entry.path()));
    ASSERT_EQ(logs.size(), 2u);
    int installed = 0;
    for (const Lines &lines : logs) {
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), "Updaters started..");
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "Updaters started.."), 1);
        const std::string &last = lines.back();
        // Either installer may win, so each log ends with the normal closing line or with the
        // refusal naming the folder.
        EXPECT_TRUE(last == "Executed Quorvel, closing log and quiting.." ||
                    last == "Error: another installer is updating '" + folder.path().string() +
                                "/', quitting..")
            << last;
        installed += std::count(lines.begin(), lines.end(), "Update succeed! Clearing folder..");
    }
    // Across both logs exactly one install succeeded, whichever order they ran in.
    EXPECT_EQ(installed, 1);
}

TEST(InstallerRun, SecondInstallerGivesUpWhileTheFirstKeepsTheFolder)
{
    testsupport::ProgramFolder folder;
    const fs::path updater = folder.copyFromBuild(programnames::kUpdater);
    writeTree(folder.path(), 10, "old");
    writeTree(folder / "tupdates" / "ready", 10, "new");
    // Holding the lock on tupdates with a zero wait makes the spawned installer find another one
    // at work.
    updater::UpdateLock first;
    ASSERT_EQ(first.acquire((folder / "tupdates").string(), std::chrono::milliseconds(0)),
              updater::UpdateLock::Result::Held);

    const int status = updatertest::runProgram(updater.string(), {"-update"});
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Neither the program folder nor the ready tree changed.
    EXPECT_TRUE(holdsOnly(folder.path(), 10, "old"));
    EXPECT_TRUE(holdsOnly(folder / "tupdates" / "ready", 10, "new"));
    // The whole log is two lines: the refusal comes before anything else is done.
    EXPECT_EQ(updatertest::readLogLines(updatertest::onlyLogFile(folder.path())),
              (Lines{"Updaters started..", "Error: another installer is updating '" +
                                               folder.path().string() + "/', quitting.."}));
}

} // namespace
