/*
 * Tests the update dialog inside the test process against a local classroom server. SetUp points
 * the globals serverBaseUrl and appDir at that server and at a temporary program folder. Each test
 * then sets the answers for the version check and the archive paths, builds the dialog with
 * start(), and watches its status label, link label and progress bar, found by object name.
 * UrlRecorder catches addresses given to the desktop, clickLink clicks the way a user does, and
 * PaintedTexts keeps every text a label was painted with. TearDown destroys the dialog first, then
 * clears appDir and restores the process-wide TLS default, so no test's trust or folder carries
 * over to the next.
 */
#include "update/liveupdate.h"

#include "app/globals.h"
#include "archivemaker.h"
#include "classroomstandin.h"
#include "programnames.h"
#include "tempdir.h"
#include "webtestsupport.h"

#include <QApplication>
#include <QDesktopServices>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressBar>
#include <QSslConfiguration>
#include <QStringList>
#include <QTcpServer>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;
using webtest::waitUntil;

namespace {

// The status texts the dialog is expected to show, compared by exact equality with the status
// label, so any change to the dialog's wording must be made here as well.
const QString checkingText = QStringLiteral("正在启动更新程序...");
const QString downloadingText = QStringLiteral("正在下载更新中，请稍侯....");
const QString unpackingText = QStringLiteral("正在解压，请稍候....");
const QString downloadFailedText = QStringLiteral("升级失败，请点超级连接安装软件:");
const QString unpackFailedText = QStringLiteral("解压失败，请点超级连接来下载软件：");

// Records the addresses that the client asks the desktop to open, instead of opening them.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    // Takes over these schemes for the whole process, so a call to QDesktopServices::openUrl lands
    // in open() instead of starting a program; the destructor hands them back.
    UrlRecorder()
    {
        for (const char *scheme : {"http", "https", "file", "ftp", "javascript", "mailto"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    ~UrlRecorder() override
    {
        for (const char *scheme : {"http", "https", "file", "ftp", "javascript", "mailto"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    // Every address opened while this recorder lives, in order; tests clear it between cases.
    QList<QUrl> opened;

public slots:
    // Reached by name through the "open" given to setUrlHandler, so it must stay a slot that takes
    // a QUrl.
    void open(const QUrl &url) { opened.append(url); }
};

// Moves the mouse across the label until a link is under it, then clicks there, as a user
// would. The link's address as the label reports it, or a null text when the label has none.
QString clickLink(QLabel &label)
{
    // Set by linkHovered as soon as a mouse move puts the pointer over a link; it is still empty
    // when no link was hit.
    QString hovered;
    const auto connection = QObject::connect(&label, &QLabel::linkHovered,
                                             [&](const QString &link) { hovered = link; });
    QPoint at;
    // Scans every second pixel, row by row from (1,1), and stops at the first point over a link,
    // which leaves `at` on that point for the click; a label under 2 pixels wide or high gets no
    // move at all.
    for (int y = 1; y < label.height() && hovered.isEmpty(); y += 2) {
        for (int x = 1; x < label.width() && hovered.isEmpty(); x += 2) {
            at = QPoint(x, y);
            QMouseEvent move(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(&label, &move);
        }
    }
    // The lambda holds a reference to the local `hovered`, so the connection must end before this
    // function returns.
    QObject::disconnect(connection);
    // A null text, not just an empty one: the hostile-address test checks isNull to tell "no link"
    // apart.
    if (hovered.isEmpty())
        return QString();
    // A press and a release at the same point make a full click; the test then sees its effect
    // through the recorder or a new request to the server.
    QMouseEvent press(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&label, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&label, &release);
    return hovered;
}

// The texts a label had whenever it was painted.
class PaintedTexts : public QObject
{
public:
    explicit PaintedTexts(QLabel &label) : label(label) { label.installEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Records the text at paint time, so a text that is shown and replaced between two polls
        // of the test is still caught.
        if (watched == &label && event->type() == QEvent::Paint)
            texts << label.text();
        // Returning false lets every paint go through unchanged.
        return false;
    }
    QLabel &label;
    QStringList texts;
};

class LiveUpdateTest : public ::testing::Test
{
protected:
    TempDir program{"aulark-program"};
    TempDir work{"aulark-update-src"};
    classroom::ClassroomStandin server;
    classroom::SelfSignedCertificate certificate;
    // A copy of the TLS default taken before any test changes it; trustCertificate replaces the
    // process-wide default, and TearDown puts this copy back.
    const QSslConfiguration defaultTls = QSslConfiguration::defaultConfiguration();
    // Held by pointer so that a test can destroy the dialog partway through and start a new one;
    // start() replaces it.
    std::unique_ptr<LiveUpdate> dialog;

    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        // The dialog checks for a version at this global address; tests that use a second server
        // point it there instead.
        serverBaseUrl = server.baseUrl();
        // The program folder with a trailing slash; the "updates" folder the tests inspect is made
        // under it.
        appDir = QString::fromStdString(program.path().string()) + "/";
    }

    void TearDown() override
    {
        // The dialog goes first, so it is gone before the folder and the TLS setup it was started
        // with are changed.
        dialog.reset();
        appDir.clear();
        QSslConfiguration::setDefaultConfiguration(defaultTls);
    }

    void offerUpdate(const QByteArray &answer)
    {
        server.setResponse("/ClientAPI/getversion", classroom::Response::json(answer));
    }
    // An answer that announces the archive at path and the installer at install.
    QByteArray updateAnswer(const QString &path, const QString &install = QString())
    {
        // The archive address is the server's base URL plus path; an omitted install becomes an
        // empty string in the JSON.
        const QJsonObject answer{
            {"result", 0}, {"update", server.baseUrl() + path}, {"install", install}};
        return QJsonDocument(answer).toJson();
    }
    void serve(const QString &path, const QByteArray &body, int delayMs = 0)
    {
        classroom::Response response;
        response.contentType = "application/x-7z-compressed";
        response.body = body;
        // Holds the answer back for this many milliseconds, which keeps the dialog in its
        // downloading state long enough to be checked.
        response.delayMs = delayMs;
        server.setResponse(path, response);
    }

    // Offers an update whose archive holds "readme.txt" with "new version".
    void offerArchiveWithReadme()
    {
        const fs::path tree = work / "tree";
        // The same tree and archive name are written on every call, so a test may call this more
        // than once.
        writeFile(tree / "readme.txt", "new version");
        updatetest::make7z(work / "update.7z", tree);
        serve("/update.7z", QByteArray::fromStdString(readFile(work / "update.7z")));
        offerUpdate(updateAnswer("/update.7z"));
    }

    LiveUpdate &start(const UpdateLimits &limits = UpdateLimits())
    {
        // Any earlier dialog is destroyed here; the first argument is the client argument, always
        // the bare start address in these tests.
        dialog =
            std::make_unique<LiveUpdate>(QStringLiteral("davadazeda://start/?"), nullptr, limits);
        dialog->show();
        return *dialog;
    }
    // A classroom stand-in on HTTPS with a self-signed certificate, which nothing trusts unless
    // the test trusts it.
    bool startSecure(classroom::ClassroomStandin &secure)
    {
        // The certificate and key are written into the work folder; the secure server fails to
        // start when either step fails.
        return certificate.create(QString::fromStdString(work.path().string())) &&
               secure.startHttps(certificate.certificateFile, certificate.keyFile);
    }
    // Makes the certificate a trusted authority of this process, as a test CA in the system
    // store would be.
    void trustCertificate()
    {
        // Starts from the current default so the CAs already trusted stay trusted, with the test
        // certificate added.
        QSslConfiguration trusting = QSslConfiguration::defaultConfiguration();
        ASSERT_TRUE(trusting.addCaCertificates(certificate.certificateFile));
        QSslConfiguration::setDefaultConfiguration(trusting);
    }
    bool networkErrorShown()
    {
        // Checks the start only, because the full text also carries the refresh link markup.
        return status().text().startsWith(QStringLiteral("请检查您的网络"));
    }

    // Looked up by object name and dereferenced without a check, so a renamed child crashes the
    // test instead of failing it.
    QLabel &status() { return *dialog->findChild<QLabel *>("statusLabel"); }
    QLabel &link() { return *dialog->findChild<QLabel *>("linkLabel"); }
    QProgressBar &bar() { return *dialog->findChild<QProgressBar *>("progressBar"); }
    bool statusIs(const QString &text) { return status().text() == text; }
    // The close button is held back during the check and the download and offered once a failure
    // is shown.
    bool closeButtonOffered() { return dialog->windowFlags() & Qt::WindowCloseButtonHint; }
};

TEST_F(LiveUpdateTest, AsksTheServerAndHidesWhenThereIsNoUpdate)
{
    // Answers that mean "nothing newer", or that cannot be used.
    const std::pair<const char *, QByteArray> cases[] = {
        {"the stand-in's own answer", QByteArray()},
        {"a result other than 0", R"({"result":7,"update":"/update.7z"})"},
        {"an empty body", "<empty>"},
        {"no JSON", "<html>maintenance</html>"},
    };
    for (const auto &[name, answer] : cases) {
        SCOPED_TRACE(name);
        server.clearRequests();
        // An empty QByteArray in the table already means "keep the server's own answer", so
        // "<empty>" marks the case that sends a truly empty body.
        if (answer == "<empty>")
            offerUpdate(QByteArray());
        else if (!answer.isEmpty())
            offerUpdate(answer);

        LiveUpdate &d = start();
        EXPECT_EQ(d.windowTitle(), QStringLiteral("更新"));
        EXPECT_EQ(status().text(), checkingText);
        EXPECT_EQ(status().geometry(), QRect(0, 0, 460, 120));
        EXPECT_EQ(d.size(), QSize(460, 120));
        EXPECT_FALSE(closeButtonOffered());
        EXPECT_FALSE(bar().isVisible());
        EXPECT_FALSE(link().isVisible());

        ASSERT_TRUE(waitUntil([&] { return !d.isVisible(); }));
        const auto requests = server.requests("/ClientAPI/getversion");
        ASSERT_EQ(requests.size(), 1);
        const classroom::RecordedRequest &request = requests.first();
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.body, "version=2019121900&type=1");
        EXPECT_EQ(request.header("Content-Type"), "application/x-www-form-urlencoded");
        // 25 is the length of the body "version=2019121900&type=1": 18 characters, one "&", then
        // six for "type=1".
        EXPECT_EQ(request.header("Content-Length"), "25");
        // No archive is asked for.
        EXPECT_EQ(server.requests().size(), 1);
    }
}

TEST_F(LiveUpdateTest, NetworkErrorOffersRefreshWhichChecksAgain)
{
    // The server closes the connection without an answer, which the dialog logs as
    // RemoteHostClosedError.
    classroom::Response dropped;
    dropped.drop = true;
    server.setResponse("/ClientAPI/getversion", dropped);
    webtest::LogCapture log;

    LiveUpdate &d = start();
    ASSERT_TRUE(waitUntil([&] { return status().text() != checkingText; }));
    EXPECT_EQ(status().text(), QStringLiteral("请检查您的网络， <a style='color: green;' "
                                              "href =refresh >刷新</a> "));
    EXPECT_TRUE(closeButtonOffered());
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(log.waitFor("getversion error = RemoteHostClosedError"));

    // Only the exact address "refresh" checks again. (The network layer may have sent the
    // dropped request twice.)
    server.clearResponse("/ClientAPI/getversion");
    const int before = server.requestCount("/ClientAPI/getversion");
    // "Refresh" with a capital letter does nothing, so the link address is matched case by case.
    d.linkClicked(QStringLiteral("Refresh"));
    QTest::qWait(500);
    EXPECT_EQ(server.requestCount("/ClientAPI/getversion"), before);

    // A real click on the link's href "refresh" sets the checking text again and sends a new
    // request.
    EXPECT_EQ(clickLink(status()), QStringLiteral("refresh"));
    EXPECT_EQ(status().text(), checkingText);
    ASSERT_TRUE(server.waitForRequests("/ClientAPI/getversion", before + 1, 30000));
    EXPECT_TRUE(waitUntil([&] { return !d.isVisible(); }));
}

TEST_F(LiveUpdateTest, UpdateAnswerShowsTheDownloadAndItsOutcome)
{
    // The archive is held back, so that the download state can be seen.
    serve("/update.7z", "not an archive at all", 1500);
    offerUpdate(updateAnswer("/update.7z", "https://example.invalid/setup.exe?a=1&b=2"));

    LiveUpdate &d = start();
    ASSERT_TRUE(waitUntil([&] { return statusIs(downloadingText); }));
    EXPECT_TRUE(bar().isVisible());
    EXPECT_TRUE(link().isVisible());
    EXPECT_TRUE(bar().isTextVisible());
    // Fixed geometry for the downloading layout: bar on top, status on the left and link on the
    // right below it.
    EXPECT_EQ(bar().geometry(), QRect(25, 20, 410, 35));
    EXPECT_EQ(status().geometry(), QRect(25, 73, 350, 40));
    EXPECT_EQ(link().geometry(), QRect(365, 80, 70, 24));
    EXPECT_EQ(status().alignment(), Qt::AlignLeft | Qt::AlignVCenter);
    EXPECT_EQ(link().alignment(), Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_FALSE(closeButtonOffered());

    ASSERT_TRUE(server.waitForRequests("/update.7z", 1, 30000));
    ASSERT_TRUE(waitUntil([&] { return statusIs(unpackFailedText); }, 60000))
        << status().text().toStdString();
    // The body is 21 bytes long, so once it has come in both the bar's maximum and its value are
    // 21.
    const int size = int(qstrlen("not an archive at all"));
    EXPECT_EQ(bar().maximum(), size);
    EXPECT_EQ(bar().value(), size);
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(link().isVisible());
}

// After a failed install (or once the installer has started the client again), the offered
// update ends in the failure state with the installer link, and nothing is fetched or handed over.
TEST_F(LiveUpdateTest, AHeldUpdateShowsTheFailureAndFetchesNothing)
{
    offerArchiveWithReadme();
    offerUpdate(updateAnswer("/update.7z", "https://example.invalid/setup.exe"));
    webtest::LogCapture log;

    LiveUpdate &d = start();
    // Called right after the dialog is shown; the offered update then ends in the download failure
    // state, and the reason is logged once.
    d.holdUpdate(QStringLiteral("Error: the last try on 'x' failed"));
    ASSERT_TRUE(waitUntil([&] { return statusIs(downloadFailedText); }))
        << status().text().toStdString();
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(link().isVisible());
    EXPECT_TRUE(link().text().contains(QStringLiteral("https://example.invalid/setup.exe")))
        << link().text().toStdString();
    EXPECT_EQ(log.count(QStringLiteral("Error: the last try on 'x' failed")), 1);
    // Time for a download that was wrongly started to reach the server.
    QTest::qWait(1500);
    EXPECT_EQ(server.requestCount("/update.7z"), 0);
    EXPECT_FALSE(fs::exists(program / "updates"));
}

TEST_F(LiveUpdateTest, FailuresOnlyChangeTheText)
{
    // The archive for the "no archive" case: it downloads but cannot be unpacked.
    serve("/garbage.7z", "<html>not here</html>");
    struct Case
    {
        const char *name;
        QByteArray answer;
        QString text;
    };
    const Case cases[] = {
        {"a missing archive", updateAnswer("/missing.7z"), downloadFailedText},
        {"no archive", updateAnswer("/garbage.7z"), unpackFailedText},
        // No "result" counts as 0; without an "update" address the download fails.
        {"an object without result", R"({"install":""})", downloadFailedText},
        {"a non-numeric result", R"({"result":"soon"})", downloadFailedText},
        {"an array", "[0]", downloadFailedText},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        offerUpdate(c.answer);
        LiveUpdate &d = start();
        ASSERT_TRUE(waitUntil([&] { return statusIs(c.text); }, 60000))
            << status().text().toStdString();
        EXPECT_TRUE(d.isVisible());
        EXPECT_TRUE(bar().isVisible());
        EXPECT_FALSE(fs::exists(program / "updates" / "update.7z"));
    }
}

// The answer decides which program is run as the user: it counts only from a server whose
// certificate checks out.
TEST_F(LiveUpdateTest, TheVersionCheckTrustsOnlyACertificateThatChecksOut)
{
    // A second server over HTTPS; the globals point the version check at it.
    classroom::ClassroomStandin secure;
    ASSERT_TRUE(startSecure(secure));
    serverBaseUrl = secure.baseUrl();
    const QJsonObject answer{{"result", 0}, {"update", secure.baseUrl() + "/update.7z"}};
    secure.setResponse("/ClientAPI/getversion",
                       classroom::Response::json(QJsonDocument(answer).toJson()));
    secure.setResponse("/update.7z", classroom::Response::json("not an archive"));
    webtest::LogCapture log;

    start();
    ASSERT_TRUE(waitUntil([&] { return !statusIs(checkingText); }));
    EXPECT_TRUE(networkErrorShown()) << status().text().toStdString();
    EXPECT_TRUE(log.waitFor(QStringLiteral("getversion error = SslHandshakeFailedError")));
    EXPECT_FALSE(bar().isVisible());
    // The handshake fails before any request, so the server records nothing.
    EXPECT_TRUE(secure.requests().isEmpty());
    dialog.reset();

    // Once the certificate is trusted, the same answer leads on to a download, whose body cannot
    // be unpacked.
    trustCertificate();
    start();
    ASSERT_TRUE(waitUntil([&] { return statusIs(unpackFailedText); }, 60000))
        << status().text().toStdString();
    EXPECT_EQ(secure.requestCount("/ClientAPI/getversion"), 1);
    EXPECT_EQ(secure.requestCount("/update.7z"), 1);
}

// The archive comes from the classroom server itself or over https, from nowhere else.
TEST_F(LiveUpdateTest, TheArchiveIsTakenOnlyFromTheServerOrOverHttps)
{
    classroom::ClassroomStandin elsewhere;
    ASSERT_TRUE(elsewhere.start());
    classroom::ClassroomStandin secure;
    ASSERT_TRUE(startSecure(secure));
    trustCertificate();
    for (classroom::ClassroomStandin *s : {&server, &elsewhere, &secure})
        s->setResponse("/update.7z", classroom::Response::json("not an archive"));
    const QString port = QString::number(elsewhere.port());
    webtest::LogCapture log;

    // A null `reached` means the address must be refused: a download failure and one log line;
    // otherwise that server gets exactly one request and unpacking fails.
    const struct
    {
        const char *name;
        QString address;
        classroom::ClassroomStandin *reached;
    } cases[] = {
        {"http on another port", "http://127.0.0.1:" + port + "/update.7z", nullptr},
        {"http on another host", "http://localhost:" + port + "/update.7z", nullptr},
        {"another scheme", "ftp://127.0.0.1:" + port + "/update.7z", nullptr},
        {"a local file", "file:///etc/passwd", nullptr},
        {"the server itself", server.baseUrl() + "/update.7z", &server},
        {"https elsewhere", secure.baseUrl() + "/update.7z", &secure},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (classroom::ClassroomStandin *s : {&server, &elsewhere, &secure})
            s->clearRequests();
        offerUpdate(QJsonDocument(QJsonObject{{"result", 0}, {"update", c.address}}).toJson());
        start();
        const QString text = c.reached ? unpackFailedText : downloadFailedText;
        ASSERT_TRUE(waitUntil([&] { return statusIs(text); }, 60000))
            << status().text().toStdString();
        EXPECT_EQ(log.count(QStringLiteral("update address refused: ") + c.address),
                  c.reached ? 0 : 1);
        // The server on the other port is never contacted in any case, whatever scheme or host
        // name the address uses.
        EXPECT_TRUE(elsewhere.requests().isEmpty());
        if (c.reached) {
            EXPECT_EQ(c.reached->requestCount("/update.7z"), 1);
        }
        dialog.reset();
    }
}

TEST_F(LiveUpdateTest, ASilentServerEndsTheCheckAndTheDownloadAfterTheTimeOut)
{
    UpdateLimits limits;
    // One second against an answer held back for 600 seconds, so the time-out always ends the
    // transfer first.
    limits.transferTimeoutMs = 1000;
    classroom::Response silent;
    silent.delayMs = 600000;
    webtest::LogCapture log;

    server.setResponse("/ClientAPI/getversion", silent);
    start(limits);
    // The time-out aborts the request, which is logged as OperationCanceledError and shown as the
    // network error.
    ASSERT_TRUE(waitUntil([&] { return networkErrorShown(); }, 60000))
        << status().text().toStdString();
    EXPECT_TRUE(log.waitFor(QStringLiteral("getversion error = OperationCanceledError")));
    dialog.reset();

    server.setResponse("/update.7z", silent);
    offerUpdate(updateAnswer("/update.7z"));
    start(limits);
    ASSERT_TRUE(server.waitForRequests("/update.7z", 1, 30000));
    ASSERT_TRUE(waitUntil([&] { return statusIs(downloadFailedText); }, 60000))
        << status().text().toStdString();
}

// A bar that never learnt a total shows the busy animation while it waits; under a failure text
// it stands still.
TEST_F(LiveUpdateTest, AFailureLeavesTheProgressBarStill)
{
    UpdateLimits limits;
    limits.transferTimeoutMs = 1000;
    classroom::Response silent;
    silent.delayMs = 600000;
    server.setResponse("/silent.7z", silent);
    // An empty body gives no total, leaving the bar at minimum equal to maximum, the busy
    // animation, until the failure sets a range.
    serve("/empty.7z", {});
    struct Case
    {
        const char *name;
        QString archive;
        QString text;
    };
    const Case cases[] = {
        {"the time-out", "/silent.7z", downloadFailedText},
        {"an empty archive", "/empty.7z", unpackFailedText},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        offerUpdate(updateAnswer(c.archive));
        start(limits);
        ASSERT_TRUE(waitUntil([&] { return statusIs(c.text); }, 60000))
            << status().text().toStdString();
        EXPECT_TRUE(bar().isVisible());
        EXPECT_LT(bar().minimum(), bar().maximum());
        dialog.reset();
    }
}

TEST_F(LiveUpdateTest, ProgressIsCutTo32BitsButCompletionUsesTheWholeValues)
{
    server.setResponse("/ClientAPI/getversion", classroom::Response::json(R"({"result":1})"));
    LiveUpdate &d = start();
    // 2^32 + 7 = 4294967303; cut to 32 bits it leaves 7.
    const qint64 big = (qint64(1) << 32) + 7;
    struct Case
    {
        qint64 received, total;
        int value, maximum;
        bool unpacking;
    };
    // {5,10} shows 5 of 10 and keeps downloading; {0,0} counts as done; {7,big} shows 7 of 7 yet
    // keeps downloading, because the whole values differ; {big,big} is done.
    const Case cases[] = {
        {5, 10, 5, 10, false},
        {0, 0, 0, 0, true},
        {7, big, 7, 7, false},
        {big, big, 7, 7, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.received);
        // Set again for each case, since a case that counts as done switches the text to
        // unpacking.
        status().setText(downloadingText);
        // Called directly, without a download, to feed chosen numbers to the bar.
        d.downloadProgress(c.received, c.total);
        EXPECT_EQ(bar().maximum(), c.maximum);
        EXPECT_EQ(bar().value(), c.value);
        EXPECT_EQ(status().text(), c.unpacking ? unpackingText : downloadingText);
    }
}

TEST_F(LiveUpdateTest, OnlyAWebAddressIsOfferedAndOpenedAsTheInstallerLink)
{
    UrlRecorder recorder;
    const QString address = QStringLiteral("https://example.invalid/setup.exe?a=1&b=2");
    // The archive is held back for a minute so the dialog stays in its downloading state while the
    // link is checked.
    serve("/update.7z", "x", 60000);
    offerUpdate(updateAnswer("/update.7z", address));
    start();
    ASSERT_TRUE(waitUntil([&] { return statusIs(downloadingText); }));
    EXPECT_TRUE(link().text().contains(QStringLiteral(">安装包下载</a>")));
    EXPECT_EQ(clickLink(link()), address);
    ASSERT_EQ(recorder.opened.size(), 1);
    EXPECT_EQ(recorder.opened.first(), QUrl(address));
    dialog.reset();

    // Addresses that must neither become markup nor be opened.
    const char *hostile[] = {
        "file:///bin/sh",
        "javascript:alert(1)",
        "x onclick=alert(1) ><b>bold</b><a href=file:///etc/passwd>",
        "http://a b/<b>",
        "",
    };
    for (const char *install : hostile) {
        SCOPED_TRACE(install);
        recorder.opened.clear();
        offerUpdate(updateAnswer("/update.7z", QString::fromUtf8(install)));
        start();
        ASSERT_TRUE(waitUntil([&] { return statusIs(downloadingText); }));
        EXPECT_TRUE(link().text().isEmpty()) << link().text().toStdString();
        EXPECT_TRUE(clickLink(link()).isNull());
        // Even a direct call with the address, past the label, opens nothing.
        dialog->linkClicked(QString::fromUtf8(install));
        EXPECT_TRUE(recorder.opened.isEmpty());
        dialog.reset();
    }
}

TEST_F(LiveUpdateTest, ClosingAsksAndAClosedDialogStillGetsTheOutcome)
{
    serve("/update.7z", "not an archive", 2000);
    offerUpdate(updateAnswer("/update.7z"));
    LiveUpdate &d = start();
    ASSERT_TRUE(waitUntil([&] { return statusIs(downloadingText); }));

    // Answers No to the first question and Yes to the second, so the first close keeps the dialog
    // and the second hides it.
    webtest::MessageBoxAnswerer answers({QMessageBox::No, QMessageBox::Yes});
    d.close();
    EXPECT_TRUE(d.isVisible());
    d.close();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(answers.titles(), QStringList({"退出更新", "退出更新"}));
    EXPECT_EQ(answers.texts(), QStringList({"是否退出更新?", "是否退出更新?"}));

    // The worker goes on; its result still reaches the hidden dialog.
    EXPECT_TRUE(waitUntil([&] { return statusIs(unpackFailedText); }, 60000));
}

TEST_F(LiveUpdateTest, DestroyedDuringADownloadStopsItsThread)
{
    // Held back for two minutes, longer than a test run should take.
    serve("/update.7z", "x", 120000);
    offerUpdate(updateAnswer("/update.7z"));
    LiveUpdate &d = start();
    ASSERT_TRUE(server.waitForRequests("/update.7z", 1, 30000));
    EXPECT_TRUE(d.isVisible());
    // A thread destroyed while it runs aborts the process; a stop that waited for the held-back
    // archive would run into the test's time-out.
    dialog.reset();
    SUCCEED();
}

// Without an installer to start, ending the client would leave the user with none at all.
TEST_F(LiveUpdateTest, AnInstallerThatCannotBeStartedLeavesTheClientRunning)
{
    offerArchiveWithReadme();
    webtest::LogCapture log;

    // "missing" leaves the program folder without an installer; "not executable" puts a file there
    // that is no program.
    const std::pair<const char *, bool> cases[] = {{"missing", false}, {"not executable", true}};
    for (const auto &[name, present] : cases) {
        SCOPED_TRACE(name);
        if (present)
            writeFile(program / programnames::kUpdater, "no program");
        start();
        ASSERT_TRUE(waitUntil([&] { return statusIs(downloadFailedText); }, 60000))
            << status().text().toStdString();
        // The archive is still unpacked into the ready folder even though no installer starts.
        EXPECT_EQ(readFile(program / "updates" / "ready" / "readme.txt"), "new version");
        EXPECT_TRUE(log.waitFor("the installer could not be started"));
        dialog.reset();
    }
}

// The dialog pauses before it hands over; the user is to see the completion during that pause.
TEST_F(LiveUpdateTest, TheCompletionIsOnTheScreenDuringThePauseBeforeTheHandOver)
{
    offerArchiveWithReadme();
    // Without an installer the dialog stays, so its texts can be followed to the end.
    start();
    // Installed right after start so that each text painted until the outcome is caught.
    PaintedTexts painted(status());
    ASSERT_TRUE(waitUntil([&] { return statusIs(downloadFailedText); }, 60000))
        << status().text().toStdString();
    // The completion text must have been painted at least once, though the failure text replaces
    // it afterwards.
    EXPECT_TRUE(painted.texts.contains(QStringLiteral("更新完成")))
        << painted.texts.join(" | ").toStdString();
}

} // namespace

#include "liveupdate_test.moc"
