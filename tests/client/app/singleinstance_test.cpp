#include "app/singleinstance.h"

#include "tempdir.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// A second process that takes the lock and holds it until its standard input closes.
class Holder
{
public:
    // program: a copy of the holder, or the built one.
    explicit Holder(
        const QStringList &arguments = {},
        const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
        const QString &program = QStringLiteral(SINGLE_INSTANCE_HOLDER))
    {
        m_process.setProgram(program);
        m_process.setArguments(arguments);
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
    }
    ~Holder()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    // The next line the holder prints.
    QString line()
    {
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(30000))
                return QString();
        }
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }
    void endNormally()
    {
        m_process.closeWriteChannel();
        ASSERT_TRUE(m_process.waitForFinished(30000));
        EXPECT_EQ(m_process.exitStatus(), QProcess::NormalExit);
    }
    void killHard()
    {
        m_process.kill();
        ASSERT_TRUE(m_process.waitForFinished(30000));
    }

private:
    QProcess m_process;
};

class SingleInstance : public ::testing::Test
{
protected:
    void TearDown() override { releaseSingleInstanceLock(); }
};

TEST_F(SingleInstance, RefusedWhileTheFirstRunsAndFreeAfterItEnded)
{
    Holder first;
    ASSERT_EQ(first.line(), "locked");
    EXPECT_FALSE(singleInstanceLock());
    first.endNormally();
    EXPECT_TRUE(singleInstanceLock());

    // And the other way round: this process holds it now.
    Holder second;
    EXPECT_EQ(second.line(), "refused");
}

TEST_F(SingleInstance, FreeAfterTheHolderWasKilled)
{
    Holder first;
    ASSERT_EQ(first.line(), "locked");
    first.killHard();
    EXPECT_TRUE(singleInstanceLock());
}

TEST_F(SingleInstance, AProgramStartedByTheHolderDoesNotInheritTheLock)
{
    Holder first({QStringLiteral("--spawn")});
    const QString child = first.line();
    ASSERT_TRUE(child.startsWith(QStringLiteral("child "))) << child.toStdString();
    const pid_t childPid = child.mid(6).toInt();
    ASSERT_GT(childPid, 0);
    ASSERT_EQ(first.line(), "locked");
    first.killHard();
    ASSERT_EQ(::kill(childPid, 0), 0) << "the started program should still run";
    EXPECT_TRUE(singleInstanceLock());
    ::kill(childPid, SIGKILL);
}

TEST_F(SingleInstance, ALiveHolderKeepsTheLockHoweverOldItIs)
{
    Holder first;
    ASSERT_EQ(first.line(), "locked");
    QFile lockFile(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) +
                   QStringLiteral("/AULARK.lock"));
    ASSERT_TRUE(lockFile.open(QIODevice::ReadWrite));
    ASSERT_TRUE(lockFile.setFileTime(QDateTime::currentDateTime().addDays(-2),
                                     QFileDevice::FileModificationTime));
    lockFile.close();
    EXPECT_FALSE(singleInstanceLock());
}

// Without XDG_RUNTIME_DIR Qt falls back to "runtime-<user>" in the temporary folder, which any
// other user may have made first; Qt then gives no runtime folder at all. The lock must still
// work for an ordinary user, who cannot make a file in the root folder.
TEST_F(SingleInstance, AForeignRuntimeFolderWithoutXdgRuntimeDirStillRefusesASecondStart)
{
    const uid_t user = 12346;
    const uid_t otherUser = 12345;
    testsupport::TempDir root;
    fs::permissions(root.path(), fs::perms::all, fs::perm_options::replace);
    const fs::path temp = root / "tmp";
    const fs::path home = root / "home";
    const fs::path cache = root / "cache";
    for (const fs::path &folder : {temp, home, cache}) {
        fs::create_directories(folder);
        ASSERT_EQ(::chown(folder.c_str(), user, user), 0);
    }
    fs::permissions(temp, fs::perms::all | fs::perms::sticky_bit, fs::perm_options::replace);
    // Made with the right mode, but by somebody else. A user without a name on this machine
    // gets "runtime-" alone.
    const passwd *account = ::getpwuid(user);
    const fs::path runtime = temp / ("runtime-" + std::string(account ? account->pw_name : ""));
    fs::create_directory(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    ASSERT_EQ(::chown(runtime.c_str(), otherUser, otherUser), 0);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    environment.insert(QStringLiteral("TMPDIR"), QString::fromStdString(temp.string()));
    environment.insert(QStringLiteral("HOME"), QString::fromStdString(home.string()));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), QString::fromStdString(cache.string()));
    const QStringList asUser{QStringLiteral("--uid"), QString::number(user)};
    // The build folder need not be open to other users.
    const fs::path program = root / "holder";
    fs::copy_file(SINGLE_INSTANCE_HOLDER, program);
    const QString holder = QString::fromStdString(program.string());

    Holder first(asUser, environment, holder);
    ASSERT_EQ(first.line(), "locked");
    Holder second(asUser, environment, holder);
    EXPECT_EQ(second.line(), "refused");
    first.endNormally();
    Holder third(asUser, environment, holder);
    EXPECT_EQ(third.line(), "locked");
}

TEST_F(SingleInstance, ReleaseIsSafeToRepeatAndLockingTwiceInOneProcessIsRefused)
{
    releaseSingleInstanceLock();
    ASSERT_TRUE(singleInstanceLock());
    EXPECT_FALSE(singleInstanceLock());
    releaseSingleInstanceLock();
    releaseSingleInstanceLock();
    EXPECT_TRUE(singleInstanceLock());
}

} // namespace
