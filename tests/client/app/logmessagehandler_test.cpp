/*
 * Drives the client's log handler through openLog, the Qt message macros and closeLog, then reads
 * the log back and matches each CR LF terminated line against a regular expression. Each line is a
 * level label, a File/Line context, the message and a parenthesised time stamp. The tests cover a
 * flush after every line, escaped line breaks, a fatal message that ends the process, whole lines
 * from two threads, appending across restarts, silence after closing, and the switch to standard
 * error when the file cannot be opened. TearDown calls closeLog, so every test ends with the log
 * closed even when an assertion returns early.
 */
#include "app/globals.h"
#include "app/logmessagehandler.h"

#include "tempdir.h"

#include <QDebug>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <thread>

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// Matches the trailing stamp, such as "(2019-12-20 09:15:02 Fri)": a four-digit year, two-digit
// fields, then any run of non-blanks for the day name.
const QString kTime = QStringLiteral(R"(\(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \S+\))");

// Reads the whole file on each call, so it can be used while the log is still open to check
// flushing.
QString logOf(const TempDir &dir)
{
    return QString::fromStdString(readFile(dir / "aulark.log"));
}

QString logPath(const TempDir &dir)
{
    return QString::fromStdString((dir / "aulark.log").string());
}

// Lines of a log that must end in CR LF: the last element after the split is the empty rest.
QStringList linesOf(const QString &log)
{
    QStringList lines = log.split(QStringLiteral("\r\n"));
    EXPECT_TRUE(lines.last().isEmpty()) << "log does not end in CR LF";
    lines.removeLast();
    return lines;
}

void expectLine(const QString &line, const QString &pattern)
{
    // The ^ and $ anchors make the pattern cover the whole line rather than just part of it.
    const QRegularExpression re(QStringLiteral("^") + pattern + QStringLiteral("$"));
    EXPECT_TRUE(re.match(line).hasMatch())
        << line.toStdString() << "\n  !~ " << pattern.toStdString();
}

class LogMessageHandler : public ::testing::Test
{
protected:
    void TearDown() override { closeLog(); }
    TempDir dir;
};

TEST_F(LogMessageHandler, WritesEveryLevelAsOneFlushedLine)
{
    openLog(logPath(dir));
    qDebug() << "a debug line";
    // This is read before closeLog, so the line must be on disk as soon as qDebug returns.
    EXPECT_TRUE(logOf(dir).contains(QStringLiteral("a debug line"))) << "not flushed at once";
    qInfo() << "an info line";
    // The %1 and %2 must come out literally, so the message is not passed through argument
    // substitution.
    qWarning() << "a warning with %1 and %2 in it";
    qCritical() << "a critical line";
    messageHandler(QtSystemMsg, QMessageLogContext(), QStringLiteral("a system line"));
    // A context that carries a file and a line fills File:(...) Line:(...) in place of the empty
    // defaults.
    messageHandler(QtDebugMsg, QMessageLogContext("source.cpp", 42, "f", "default"),
                   QStringLiteral("with context"));
    closeLog();

    const QStringList lines = linesOf(logOf(dir));
    ASSERT_EQ(lines.size(), 6);
    const QString ctx = QStringLiteral(R"(File:\(\) Line:\(0\))");
    expectLine(lines[0], "Debug: " + ctx + " a debug line " + kTime);
    // The information level has no text, so the line begins with the blank that follows it.
    expectLine(lines[1], " " + ctx + " an info line " + kTime);
    expectLine(lines[2], "Warning: " + ctx + " a warning with %1 and %2 in it " + kTime);
    expectLine(lines[3], "Critical: " + ctx + " a critical line " + kTime);
    expectLine(lines[4], "Critical: " + ctx + " a system line " + kTime);
    expectLine(lines[5], R"(Debug: File:\(source.cpp\) Line:\(42\) with context )" + kTime);
}

// A message cannot start a line of its own that would pass for one of the client's.
TEST_F(LogMessageHandler, LineBreaksInsideAMessageAreWrittenVisibly)
{
    openLog(logPath(dir));
    // Written raw, the CR LF and the fake stamp would read as a second, separate log entry.
    qWarning().noquote() << "x\r\nDebug: File:() Line:(0) forged (2019-12-20 09:15:02 Fri)";
    qWarning().noquote() << "cr\ronly";
    qWarning().noquote() << "lf\nonly\n";
    qWarning().noquote() << "both\n\rreversed";
    closeLog();

    const QStringList lines = linesOf(logOf(dir));
    // Four lines, one per message, show that no break inside a message reached the file raw.
    ASSERT_EQ(lines.size(), 4) << logOf(dir).toStdString();
    const QString ctx = QStringLiteral(R"(Warning: File:\(\) Line:\(0\) )");
    // In these patterns \\\\r matches the two characters backslash and r that stand for an escaped
    // break.
    expectLine(lines[0],
               ctx + R"(x\\r\\nDebug: File:\(\) Line:\(0\) forged \(2019-12-20 09:15:02 Fri\) )" +
                   kTime);
    expectLine(lines[1], ctx + R"(cr\\ronly )" + kTime);
    // The trailing LF of "lf\nonly\n" is escaped as well, not dropped.
    expectLine(lines[2], ctx + R"(lf\\nonly\\n )" + kTime);
    expectLine(lines[3], ctx + R"(both\\n\\rreversed )" + kTime);
}

TEST_F(LogMessageHandler, FatalLineIsOnDiskBeforeTheProcessEnds)
{
    // EXPECT_DEATH runs the block in a child process, and the empty matcher accepts any output.
    // The checks below read the file the child left behind, so the fatal line must be written and
    // flushed before the process ends.
    EXPECT_DEATH(
        {
            openLog(logPath(dir));
            qFatal("the last words");
        },
        "");
    const QStringList lines = linesOf(logOf(dir));
    ASSERT_EQ(lines.size(), 1);
    expectLine(lines[0], R"(Fatal: File:\(\) Line:\(0\) the last words )" + kTime);
}

TEST_F(LogMessageHandler, LinesFromTwoThreadsStayWhole)
{
    openLog(logPath(dir));
    const QString payload(300, QLatin1Char('x'));
    auto writer = [&](char tag) {
        for (int i = 0; i < 400; ++i)
            qInfo().noquote() << QString(QLatin1Char(tag)) + payload;
    };
    std::thread a(writer, 'a');
    std::thread b(writer, 'b');
    a.join();
    b.join();
    closeLog();

    const QStringList lines = linesOf(logOf(dir));
    ASSERT_EQ(lines.size(), 800);
    int fromA = 0;
    for (const QString &line : lines) {
        // Every line must be exactly one message: one tag letter followed by exactly 300 x
        // characters.
        expectLine(line, R"( File:\(\) Line:\(0\) [ab]x{300} )" + kTime);
        fromA += line.contains(QStringLiteral(" ax")) ? 1 : 0;
    }
    // 400 lines tagged a out of 800 means each thread's 400 lines all arrived.
    EXPECT_EQ(fromA, 400);
}

TEST_F(LogMessageHandler, NothingIsWrittenAfterCloseAndARestartAppends)
{
    // The line from an earlier run must survive, so openLog appends to the file rather than
    // truncating it.
    writeFile(dir / "aulark.log", "earlier run\r\n");
    openLog(logPath(dir));
    qWarning() << "first run";
    closeLog();
    // closeLog leaves the handler's logStream pointer null.
    EXPECT_EQ(logStream, nullptr);
    const QString afterFirst = logOf(dir);
    // After closeLog a message must not reach the file; the contents are compared as a whole.
    qWarning() << "after shutdown";
    EXPECT_EQ(logOf(dir), afterFirst);

    openLog(logPath(dir));
    qWarning() << "second run";
    closeLog();
    const QStringList lines = linesOf(logOf(dir));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("earlier run"));
    EXPECT_TRUE(lines[1].contains(QStringLiteral("first run")));
    EXPECT_TRUE(lines[2].contains(QStringLiteral("second run")));
}

// Standard error of this process goes to a file while it exists.
class StandardErrorCapture
{
public:
    // Flushes stderr so output buffered earlier goes to the real stream, keeps a duplicate of
    // descriptor 2, then points descriptor 2 at the file, which is created with mode 0600 and
    // truncated.
    explicit StandardErrorCapture(const std::filesystem::path &file) : m_file(file)
    {
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(fd, STDERR_FILENO);
        ::close(fd);
    }
    ~StandardErrorCapture() { restore(); }
    // Ends the capture and gives what was written.
    QString text()
    {
        // restore sets m_saved to -1, so calling text() and then the destructor puts the
        // descriptor back only once.
        restore();
        return QString::fromStdString(readFile(m_file));
    }

private:
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }
    std::filesystem::path m_file;
    // A duplicate of the original standard error descriptor, or -1 when no capture is active.
    int m_saved = -1;
};

TEST_F(LogMessageHandler, ALogThatCannotBeOpenedGoesToStandardErrorAndNeverBlocks)
{
    const struct
    {
        const char *name;
        std::filesystem::path log;
        bool folderInTheWay;
    } cases[] = {
        {"missing folder", dir / "no-such-folder" / "aulark.log", false},
        {"a folder of the log's name", dir / "program" / "aulark.log", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A directory at the log's own path makes opening it as a file fail, even though its
        // folder exists.
        if (c.folderInTheWay)
            std::filesystem::create_directories(c.log);
        const QString fileName = QString::fromStdString(c.log.string());
        // The capture starts before openLog, so the handler's own warning about the failed open is
        // caught too.
        StandardErrorCapture capture(dir / "stderr.txt");
        openLog(fileName);
        // Even after a failed open logStream is not null: the handler writes to standard error
        // instead.
        ASSERT_NE(logStream, nullptr);
        qWarning() << "reaches standard error";
        qInfo() << "so does this, %1 included";
        closeLog();
        const QStringList lines = linesOf(capture.text());
        // Three lines are expected: the handler's warning naming the file, then the two messages.
        ASSERT_EQ(lines.size(), 3) << lines.join(QLatin1Char('\n')).toStdString();
        const QString ctx = QStringLiteral(R"(File:\(\) Line:\(0\))");
        // escape stops characters in the temporary path from acting as regex syntax, and (.+)
        // accepts whatever reason the failed open reports.
        expectLine(lines[0], "Warning: " + ctx + " " + QRegularExpression::escape(fileName) +
                                 R"( cannot be opened \(.+\), logging to standard error )" + kTime);
        expectLine(lines[1], "Warning: " + ctx + " reaches standard error " + kTime);
        expectLine(lines[2], " " + ctx + " so does this, %1 included " + kTime);
        // The failed open must neither create the missing folder nor remove the one in the way.
        EXPECT_EQ(std::filesystem::is_directory(c.log), c.folderInTheWay);
    }
}

} // namespace
