// The built client, started from a program folder as a user starts it, against the classroom
// stand-in that offers an update.
#include "archivemaker.h"
#include "classroomstandin.h"
#include "clientprocess.h"
#include "programnames.h"
#include "tempdir.h"
#include "updatefolders.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testsupport::ProgramFolder;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

using Client = testsupport::ClientProcess;

// What the recorder standing in for the installer was started with: each argument followed by
// a NUL; empty when it did not run within the time.
std::string installerArguments(const ProgramFolder &folder)
{
    QElapsedTimer timer;
    timer.start();
    while (!fs::exists(folder / "installer-args") && timer.elapsed() < 30000)
        QThread::msleep(50);
    return readFile(folder / "installer-args");
}

void expectOnlyStandardStreamsInherited(const ProgramFolder &folder)
{
    const std::string fds = readFile(folder / "installer-fds");
    std::set<int> numbers;
    std::istringstream lines(fds);
    for (std::string line; std::getline(lines, line);)
        numbers.insert(std::stoi(line));
    EXPECT_EQ(numbers, (std::set<int>{0, 1, 2})) << fds;
}

// The client that the recorder became when it started it again (no child of the test), ended
// when the test ends.
struct RestartedClient
{
    pid_t pid = 0;
    ~RestartedClient()
    {
        if (pid <= 0 || kill(pid, SIGTERM) != 0)
            return;
        QElapsedTimer timer;
        timer.start();
        while (kill(pid, 0) == 0 && timer.elapsed() < 30000)
            QThread::msleep(50);
        kill(pid, SIGKILL);
    }
};

// Whether the client log holds `text` `count` times, within the time.
bool waitForLog(const ProgramFolder &folder, const std::string &text, int count, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        const std::string log = readFile(folder / "aulark.log");
        int found = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++found;
        if (found >= count)
            return true;
        if (timer.elapsed() > timeoutMs)
            return false;
        QThread::msleep(100);
    }
}

class HandOver : public ::testing::Test
{
protected:
    ProgramFolder folder;
    TempDir work{"aulark-update-src"};
    classroom::ClassroomStandin server;

    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        folder.linkFromBuild(programnames::kClient);
        writeFile(folder / "aularkhome.txt", server.baseUrl().toStdString() + "\n");
        // The installed installer; the update brings the recorder as its new one.
        writeFile(folder / programnames::kUpdater,
                  "#!/bin/sh\ntouch \"$(dirname \"$0\")/old-installer-ran\"\n");
        fs::permissions(folder / programnames::kUpdater, fs::perms(0755));
    }

    // The process id that the recorder leaves when it becomes the client again; 0 when it did
    // not within the time.
    pid_t restartedByRecorder()
    {
        QElapsedTimer timer;
        timer.start();
        while (!fs::exists(folder / "installer-pid") && timer.elapsed() < 30000)
            QThread::msleep(50);
        return std::atoi(readFile(folder / "installer-pid").c_str());
    }

    void offerUpdate(const QString &archivePath)
    {
        server.setResponse(
            "/ClientAPI/getversion",
            classroom::Response::json(QStringLiteral(R"({"result":0,"update":"%1%2",)"
                                                     R"("install":"https://example.invalid/"})")
                                          .arg(server.baseUrl(), archivePath)
                                          .toUtf8()));
    }

    // An update of "readme.txt", which brings the recorder as the new installer when asked to.
    void serveUpdate(bool withRecorder)
    {
        const fs::path tree = work / "tree";
        fs::remove_all(tree);
        fs::remove(work / "update.7z");
        writeFile(tree / "readme.txt", "new version");
        if (withRecorder)
            fs::copy_file(INSTALLER_RECORDER, tree / programnames::kUpdater);
        updatetest::make7z(work / "update.7z", tree);
        classroom::Response archive;
        archive.contentType = "application/x-7z-compressed";
        archive.body = QByteArray::fromStdString(readFile(work / "update.7z"));
        server.setResponse("/update.7z", archive);
        offerUpdate("/update.7z");
    }
};

// The client's arguments and the one argument the installer is to get for them.
const std::pair<QStringList, std::string> kClientArguments[] = {
    {{}, "davadazeda://start/?"},
    {{QStringLiteral("davadazeda://start/?classurl=a=1&b=2 名 \"q\"")},
     "davadazeda://start/?classurl=a=1&b=2 名 \"q\""},
};

TEST_F(HandOver, StartsTheNewInstallerWithTheClientsArgumentAndEnds)
{
    for (const auto &[arguments, expected] : kClientArguments) {
        SCOPED_TRACE(expected);
        serveUpdate(true);
        fs::remove(folder / "installer-args");

        Client client(folder, arguments);
        EXPECT_EQ(client.waitForExit(), 0) << readFile(folder / "aulark.log");

        // Exactly one argument, as it was given.
        EXPECT_EQ(installerArguments(folder), expected + '\0');
        EXPECT_FALSE(fs::exists(folder / "old-installer-ran"));
        // Only the standard streams reach the installer: no lock, log or socket of the client.
        expectOnlyStandardStreamsInherited(folder);

        // The tree stays for the installer; the archive and the tree's installer do not.
        EXPECT_EQ(readFile(folder / "updates" / "ready" / "readme.txt"), "new version");
        EXPECT_FALSE(fs::exists(folder / "updates" / "update.7z"));
        EXPECT_FALSE(fs::exists(folder / "updates" / "ready" / programnames::kUpdater));
        fs::remove_all(folder / "updates");
    }
}

// A journal in the update folder means an install was cut short: the client hands the folder to
// the installer at once, as after a download, instead of running what may be a mix of versions.
TEST_F(HandOver, AnInterruptedInstallIsHandedOverAtStart)
{
    fs::copy_file(INSTALLER_RECORDER, folder / programnames::kUpdater,
                  fs::copy_options::overwrite_existing);
    writeFile(folder / updatefolders::kUpdates / updatefolders::kJournalName,
              "recorded by the installer");
    for (const auto &[arguments, expected] : kClientArguments) {
        SCOPED_TRACE(expected);
        fs::remove(folder / "installer-args");
        fs::remove(folder / "aulark.log");

        Client client(folder, arguments);
        EXPECT_EQ(client.waitForExit(), 0) << readFile(folder / "aulark.log");

        EXPECT_EQ(installerArguments(folder), expected + '\0');
        expectOnlyStandardStreamsInherited(folder);

        // Before the start proper: no start banner, no version check; the journal is the
        // installer's to remove.
        const std::string log = readFile(folder / "aulark.log");
        EXPECT_NE(log.find("an interrupted install was found"), std::string::npos) << log;
        EXPECT_EQ(log.find("Aulark Start"), std::string::npos) << log;
        EXPECT_EQ(server.requestCount("/ClientAPI/getversion"), 0);
        EXPECT_EQ(readFile(folder / updatefolders::kUpdates / updatefolders::kJournalName),
                  "recorded by the installer");
    }
}

// An installer that can neither finish nor undo the recorded install leaves the journal and
// starts the client again: that client must not hand over once more, or the two programs would
// start each other for ever.
TEST_F(HandOver, AnInterruptedInstallIsHandedOverOnlyOnce)
{
    fs::copy_file(INSTALLER_RECORDER, folder / programnames::kUpdater,
                  fs::copy_options::overwrite_existing);
    writeFile(folder / updatefolders::kUpdates / updatefolders::kJournalName,
              "recorded by the installer");
    writeFile(folder / "restart-client", "");

    RestartedClient restarted;
    Client client(folder, {});
    EXPECT_EQ(client.waitForExit(), 0) << readFile(folder / "aulark.log");
    EXPECT_EQ(installerArguments(folder), std::string("davadazeda://start/?") + '\0');
    restarted.pid = restartedByRecorder();
    ASSERT_GT(restarted.pid, 0);

    // The client started again gets as far as its class page, and stays.
    EXPECT_TRUE(waitForLog(folder, "the installer left an interrupted install behind", 1, 90000));
    ASSERT_TRUE(server.waitForRequests("/ClientAPI/getversion", 1, 90000))
        << readFile(folder / "aulark.log");
    EXPECT_EQ(kill(restarted.pid, 0), 0);
    EXPECT_EQ(readFile(folder / "installer-runs"), "run\n");
}

// Whatever the installer does, even when it leaves no record: the client it starts again hands
// over no more in that start, though the server still offers the update.
TEST_F(HandOver, AClientStartedAgainByTheInstallerHandsOverNoMore)
{
    serveUpdate(true);
    writeFile(folder / "restart-client", "");

    RestartedClient restarted;
    Client client(folder, {});
    EXPECT_EQ(client.waitForExit(), 0) << readFile(folder / "aulark.log");
    restarted.pid = restartedByRecorder();
    ASSERT_GT(restarted.pid, 0);

    EXPECT_TRUE(waitForLog(folder,
                           "update not fetched in this start, the installer started this client "
                           "again already",
                           1, 90000))
        << readFile(folder / "aulark.log");
    EXPECT_EQ(kill(restarted.pid, 0), 0);
    EXPECT_EQ(server.requestCount("/update.7z"), 1);
    EXPECT_EQ(readFile(folder / "installer-runs"), "run\n");
}

TEST_F(HandOver, AFailedUpdateLeavesTheClientRunning)
{
    offerUpdate("/missing.7z");
    Client client(folder, {});
    ASSERT_TRUE(server.waitForRequests("/missing.7z", 1, 90000));
    // Time for a wrongly taken hand-over (which sleeps a second first) to end the client.
    QThread::msleep(4000);
    EXPECT_TRUE(client.running());
    EXPECT_FALSE(fs::exists(folder / "old-installer-ran"));
}

// The client of this folder that an installer started and that became this process's child when
// the installer ended (the test is the subreaper of everything it starts); 0 when none came within
// the time.
pid_t adoptedClient(pid_t except, int timeoutMs)
{
    const std::string client =
        fs::canonical(testsupport::buildProgramDir() / programnames::kClient).string();
    QElapsedTimer timer;
    timer.start();
    do {
        for (const auto &entry : fs::directory_iterator("/proc")) {
            const std::string name = entry.path().filename();
            if (name.find_first_not_of("0123456789") != std::string::npos)
                continue;
            const pid_t pid = std::atoi(name.c_str());
            std::istringstream stat(readFile(entry.path() / "stat"));
            std::string field;
            // pid, (name), state, parent: the name holds no blank here.
            for (int i = 0; i < 4 && stat >> field; ++i)
                ;
            std::error_code ec;
            if (pid != except && std::atoi(field.c_str()) == getpid() &&
                fs::read_symlink(entry.path() / "exe", ec).string() == client)
                return pid;
        }
        QThread::msleep(100);
    } while (timer.elapsed() < timeoutMs);
    return 0;
}

// Ends a client that is this process's child, and reaps it.
void endChild(pid_t pid)
{
    kill(pid, SIGTERM);
    QElapsedTimer timer;
    timer.start();
    while (waitpid(pid, nullptr, WNOHANG) == 0) {
        if (timer.elapsed() > 30000) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return;
        }
        QThread::msleep(50);
    }
}

// The real installer, made to fail: the program folder has a folder where the update has a file.
// The server offers the same update at every check. Each start by the user hands over once at
// most: the client that the installer starts again shows the failure and runs the class, and
// only the user's next start fetches and hands over again.
TEST_F(HandOver, AFailedInstallIsShownOnceAndTriedAgainAtTheNextStart)
{
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    fs::copy_file(testsupport::buildProgramDir() / programnames::kUpdater,
                  folder / programnames::kUpdater, fs::copy_options::overwrite_existing);
    writeFile(folder / "readme.txt" / "in the way", "a folder where the update has a file");
    serveUpdate(false);
    const std::string reason = "update not fetched in this start, the installer's last run "
                               "failed: Error: the last try on '" +
                               folder.path().string() +
                               "/readme.txt' failed, error code: 21, Is a directory";

    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE("start " + std::to_string(start) + " by the user");
        Client client(folder, {});
        EXPECT_EQ(client.waitForExit(), 0) << readFile(folder / "aulark.log");
        const int pageLoads = server.requestCount("/");

        const pid_t restarted = adoptedClient(0, 60000);
        ASSERT_GT(restarted, 0) << readFile(folder / "aulark.log");
        EXPECT_TRUE(waitForLog(folder, reason, start, 90000)) << readFile(folder / "aulark.log");
        // It runs the class on the old version, and stays.
        EXPECT_TRUE(server.waitForRequests("/", pageLoads + 1, 90000));
        EXPECT_TRUE(server.waitForRequests("/ClientAPI/getversion", 2 * start, 90000));
        QThread::msleep(3000);
        EXPECT_EQ(kill(restarted, 0), 0);
        EXPECT_EQ(waitpid(restarted, nullptr, WNOHANG), 0) << "the restarted client ended";
        EXPECT_EQ(adoptedClient(restarted, 0), 0) << "a second client was started";
        EXPECT_EQ(server.requestCount("/update.7z"), start);
        int installerRuns = 0;
        for (const auto &entry : fs::directory_iterator(folder / "Logs"))
            installerRuns += entry.path().string().find("_upd.txt") != std::string::npos;
        EXPECT_EQ(installerRuns, start);
        // Read and removed: the next start tries again.
        EXPECT_FALSE(
            fs::exists(folder / updatefolders::kUpdates / updatefolders::kFailureRecordName));
        EXPECT_TRUE(fs::is_directory(folder / "readme.txt"));
        endChild(restarted);
    }
}

} // namespace
