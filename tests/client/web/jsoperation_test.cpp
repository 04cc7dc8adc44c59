/*
 * Tests JsOperation, the LiveObj bridge that the classroom page calls over the web channel. The
 * ilivesim layer records each SDK call and supplies the answers. Page calls go through
 * standin.call, and the fixture waits for the bridge's log line and then, through settle, for the
 * SDK to owe nothing and the page to hold the expected number of results. The tests cover the full
 * login-to-logout path, the failure code of each step, how loosely typed page values are
 * converted, and log lines cut short for huge values. They also cover refusal for pages of another
 * origin, the bridge's lifetime when the view or window goes, and the exact set of methods the
 * page can see.
 */
#include "web/akwebpage.h"
#include "web/akwebview.h"
#include "web/jsoperation.h"
#include "web/savedlogin.h"
#include "web/sharescreenjsoperation.h"
#include "widgets/screensharewindow.h"
#include "windows/akmainwindow.h"

#include "app/globals.h"
#include "live/live.h"
#include "mainwindowfixture.h"
#include "webtestsupport.h"

#include <ilive/ilivesimulation.h>

#include <QMessageBox>
#include <QMetaMethod>
#include <QPointer>
#include <QWebChannel>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using namespace webtest;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

namespace {

using Calls = std::vector<std::string>;

bool startsWith(const std::string &text, const std::string &prefix)
{
    // Compares at most prefix.size() characters, so "init(1)" matches "init(" while a text shorter
    // than the prefix never matches.
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool anyStartsWith(const Calls &calls, const std::string &prefix)
{
    return std::any_of(calls.begin(), calls.end(),
                       [&](const std::string &call) { return startsWith(call, prefix); });
}

// The main window on the classroom stand-in, its page connected to the web channel, over the
// simulated SDK.
class LiveBridgeTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        // Reset before the window exists, so it starts over a simulation holding no calls,
        // outcomes or login from an earlier test.
        ilivesim::reset();
        MainWindowFixture::SetUp();
        // A fatal assertion in the base SetUp only returns from it, so the page load is skipped by
        // hand rather than run on a broken window.
        if (!HasFatalFailure())
            loadConnectedPage();
    }
    void TearDown() override
    {
        // Reset after the window is gone, so calls made while closing it do not reach the next
        // test.
        MainWindowFixture::TearDown();
        ilivesim::reset();
    }

    using MainWindowFixture::js;
    QVariant js(const char *script) { return js(QString::fromUtf8(script)); }

    // Calls LiveObj from the page, as its buttons do, and waits until the call has reached the
    // client. args is a JavaScript array literal.
    void callLive(const char *method, const char *args = "[]")
    {
        const QString line = QStringLiteral("JsOperation::%1()").arg(QLatin1String(method));
        const int before = log.count(line);
        // The page's call helper must report true, or the method was never called.
        ASSERT_TRUE(js(QStringLiteral("standin.call('LiveObj', '%1', %2)")
                           .arg(QLatin1String(method), QLatin1String(args)))
                        .toBool());
        // The client logs one line per bridge method, so one more such line means this call
        // arrived.
        ASSERT_TRUE(log.waitFor(line, before + 1));
    }
    // Waits until the SDK owes no answer and the page has seen results results.
    void settle(int results = -1)
    {
        // results -1 skips the count, leaving only the wait for the SDK's outstanding answers.
        ASSERT_TRUE(waitUntil([&] {
            return ilivesim::pendingAnswers() == 0 &&
                   (results < 0 || pageResults().size() >= results);
        }));
        // Lets a result on its way into the page arrive, should there be one too many.
        js("1");
    }
    QStringList pageResults()
    {
        // Joined and split again with empty parts skipped, so an empty list in the page gives an
        // empty QStringList, not one empty string.
        return js("window.standin.checkResults.join()")
            .toString()
            .split(QLatin1Char(','), Qt::SkipEmptyParts);
    }
    QString dataResult()
    {
        return js("document.getElementById('room_live').getAttribute('data-result')").toString();
    }
};

TEST_F(LiveBridgeTest, TheWholeLiveRoadFromThePageEndsInItsResults)
{
    // Arguments follow Login's order userid, usersig, roomnum, bpush and brecord, so this call
    // asks for both a push and a recording.
    callLive("Login", "['alice', 'secret-signature', 1234, 1, 1]");
    settle(2);
    // The credential reaches the SDK but never the log.
    EXPECT_EQ(log.count(QStringLiteral("secret-signature")), 0);
    // "secret-signature" has 16 characters, so only its length is logged.
    EXPECT_EQ(log.count(QStringLiteral("usersig: <16 characters>")), 1);
    // Push and recording started: one result each.
    EXPECT_EQ(pageResults(), QStringList({"0", "0"}));
    EXPECT_EQ(dataResult(), QStringLiteral("0"));
    Calls calls = ilivesim::calls();
    EXPECT_THAT(calls, Contains("login(alice,secret-signature)"));
    EXPECT_THAT(calls, Contains("createRoom(1234,LiveMaster)"));
    // The screen share covers the main window.
    const QRect area = window->geometry();
    // The area's right and bottom edges are inclusive. With x 0 and width 1000, the right edge is
    // 999.
    EXPECT_THAT(calls, Contains("openScreenShare(" + std::to_string(area.x()) + "," +
                                std::to_string(area.y()) + "," +
                                std::to_string(area.x() + area.width() - 1) + "," +
                                std::to_string(area.y() + area.height() - 1) + ",10)"));
    EXPECT_THAT(calls, Contains("startPushStream(1,5,4,0,1,0)"));
    EXPECT_THAT(calls, Contains("startRecordVideo(1,1234.mp4,0)"));

    ilivesim::clearCalls();
    callLive("StopPushStream");
    settle();
    // Stopping ends the push before the recording, in exactly this order.
    EXPECT_THAT(ilivesim::calls(),
                ElementsAre("stopPushStream(1,1)", "finishRecording()", "stopRecordVideo(1)"));
    // Stopping tells the page nothing.
    EXPECT_EQ(pageResults().size(), 2);

    ilivesim::clearCalls();
    callLive("StartPushStream");
    settle(4);
    EXPECT_THAT(ilivesim::calls(),
                ElementsAre("startPushStream(1,5,4,0,1,0)", "startRecordVideo(1,1234.mp4,0)"));

    ilivesim::clearCalls();
    callLive("LogOut");
    settle(5);
    // Logout adds a 1 after the four zeros from the two starts, and data-result follows it.
    EXPECT_EQ(pageResults(), QStringList({"0", "0", "0", "0", "1"}));
    EXPECT_EQ(dataResult(), QStringLiteral("1"));
    EXPECT_THAT(ilivesim::calls(), Contains("quitRoom()"));
    EXPECT_THAT(ilivesim::calls(), Contains("logout()"));
    EXPECT_FALSE(ilivesim::loggedIn());

    // After the logout a Login initialises the SDK again.
    ilivesim::clearCalls();
    callLive("Login", "['alice', 'sig', 1234, 0, 0]");
    settle();
    // The login after LogOut must call init again and end in a room.
    EXPECT_TRUE(anyStartsWith(ilivesim::calls(), "init("));
    EXPECT_TRUE(ilivesim::inRoom());
}

// One failing SDK request and the result code the page must get for it.
struct FailureCase
{
    const char *name;
    ilivesim::Request request;
    const char *result;
};

// Lets gtest print the case by its name instead of its bytes.
void PrintTo(const FailureCase &c, std::ostream *os)
{
    *os << c.name;
}

class LiveBridgeFailureTest : public LiveBridgeTest,
                              public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(LiveBridgeFailureTest, AFailedStepReachesThePageOnce)
{
    // Only the named request fails. settle(1) and the single-element comparison show that a
    // failure reports once and that later steps add no result.
    ilivesim::setOutcome(GetParam().request, {false, 1234, "refused"});
    callLive("Login", "['alice', 'sig', 1234, 1, 0]");
    settle(1);
    EXPECT_EQ(pageResults(), QStringList({QLatin1String(GetParam().result)}));
    EXPECT_EQ(dataResult(), QLatin1String(GetParam().result));
}

INSTANTIATE_TEST_SUITE_P(
    Steps, LiveBridgeFailureTest,
    ::testing::Values(FailureCase{"Login", ilivesim::Request::Login, "2"},
                      FailureCase{"CreateRoom", ilivesim::Request::CreateRoom, "3"},
                      FailureCase{"Push", ilivesim::Request::StartPushStream, "4"}),
    [](const auto &info) { return std::string(info.param.name); });

// The page's loosely typed values as the controller gets them.
struct ConversionCase
{
    const char *name;
    const char *args;
    const char *login;
    const char *room;
    bool pushes;
    bool records;
};

void PrintTo(const ConversionCase &c, std::ostream *os)
{
    *os << c.args;
}

class LiveBridgeConversionTest : public LiveBridgeTest,
                                 public ::testing::WithParamInterface<ConversionCase>
{
};

TEST_P(LiveBridgeConversionTest, LoginConvertsWhatThePageHandsIn)
{
    const ConversionCase &c = GetParam();
    callLive("Login", c.args);
    settle();
    const Calls calls = ilivesim::calls();
    EXPECT_THAT(calls, Contains(c.login));
    EXPECT_THAT(calls, Contains(std::string("createRoom(") + c.room + ",LiveMaster)"));
    EXPECT_EQ(anyStartsWith(calls, "startPushStream("), c.pushes);
    EXPECT_EQ(anyStartsWith(calls, "startRecordVideo("), c.records);
    if (c.records) {
        // The recording file is named after the converted room number.
        EXPECT_THAT(calls, Contains(std::string("startRecordVideo(1,") + c.room + ".mp4,0)"));
    }
}

// Text such as 'room' becomes room 0, numbers given as text keep their value, 'yes' does not push
// while '1' records, and nulls give empty texts, room 0 and no push or recording.
INSTANTIATE_TEST_SUITE_P(
    Values, LiveBridgeConversionTest,
    ::testing::Values(ConversionCase{"Booleans", "['alice', 'sig', 1234, true, false]",
                                     "login(alice,sig)", "1234", true, false},
                      ConversionCase{"RoomAsText", "['alice', 'sig', '1234', 0, 1]",
                                     "login(alice,sig)", "1234", false, true},
                      ConversionCase{"RoomNotANumber", "['alice', 'sig', 'room', 1, 1]",
                                     "login(alice,sig)", "0", true, true},
                      ConversionCase{"NumbersAsTextAndTextAsFlags", "[42, 7, -5, 'yes', '1']",
                                     "login(42,7)", "-5", false, true},
                      ConversionCase{"NullsAndMissingValues", "[null, null, null, null, null]",
                                     "login(,)", "0", false, false}),
    [](const auto &info) { return std::string(info.param.name); });

// The page decides how long what it hands in is; the log line about it stays short, while the
// value itself goes on whole.
TEST_F(LiveBridgeTest, AHugeValueFromThePageIsCutInItsLogLineButUsedWhole)
{
    const struct
    {
        const char *name;
        const char *script;
        const char *logged;
    } cases[] = {
        {"bridge argument",
         "standin.call('LiveObj', 'Login', ['u'.repeat(5000000), 'sig', 1234, 0, 0])", "userid: "},
        {"saved name",
         "document.getElementById('name').value = 'u'.repeat(5000000); location.hash = '#/big'",
         "name "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The line about the huge value, not those about earlier ones.
        const QString logged = QString::fromLatin1(c.logged) + QLatin1Char('u');
        js(QString::fromLatin1(c.script));
        ASSERT_TRUE(log.waitFor(logged));
        settle();
        QStringList lines;
        for (const QString &line : log.lines()) {
            if (line.startsWith(logged))
                lines << line;
        }
        ASSERT_EQ(lines.size(), 1);
        // The line holds the prefix, the first 256 characters and the total length. For the saved
        // name that is 5 + 256 + 23 = 284 characters, under the 300 limit.
        ASSERT_LE(lines.first().size(), 300);
        EXPECT_EQ(lines.first(), QString::fromLatin1(c.logged) + QString(256, QLatin1Char('u')) +
                                     QStringLiteral("...<5000000 characters>"));
    }
    // The SDK and the ini file still receive all 5000000 characters.
    EXPECT_THAT(ilivesim::calls(), Contains("login(" + std::string(5000000, 'u') + ",sig)"));
    EXPECT_EQ(readSavedName(), QString(5000000, QLatin1Char('u')));
}

TEST_F(LiveBridgeTest, LaterPageCallsUseTheLastLogin)
{
    callLive("Login", "['alice', 'sig', 1234, 0, 0]");
    settle();
    ASSERT_TRUE(ilivesim::inRoom());

    // Nothing was wanted at login: only the log line.
    ilivesim::clearCalls();
    callLive("StartPushStream");
    settle();
    // That login asked for neither push nor recording, so a later StartPushStream changes nothing
    // in the SDK.
    EXPECT_TRUE(ilivesim::calls().empty());

    // Whatever number the page passes, the room is the last Login's.
    callLive("CreateRoom", "[99]");
    settle();
    // The room comes from the last Login, and the page's argument is not used.
    EXPECT_THAT(ilivesim::calls(), Contains("createRoom(1234,LiveMaster)"));
    EXPECT_THAT(ilivesim::calls(), Not(Contains("createRoom(99,LiveMaster)")));
}

// The main view may be led to another site (a link, a redirect, a script); that site sees the
// same channel and the same login form.
TEST_F(LiveBridgeTest, APageOfAnotherOriginGetsNeitherTheSavedLoginNorTheBridges)
{
    // A second server on its own port is a different origin from the page's server.
    classroom::ClassroomStandin elsewhere;
    ASSERT_TRUE(elsewhere.start());
    saveName(QStringLiteral("teacher"));
    savePassword(QStringLiteral("secret"));
    // Kept so any write of the login by the other page would show as a changed file.
    const std::string savedLogin = testsupport::readFile(programDir / "config.ini");
    AKWebView *view = window->view();

    LoadWatcher loads(view);
    // The trailing 1 gives the script a value to return while the navigation starts.
    js(QStringLiteral("location.href = '%1'; 1").arg(elsewhere.pageUrl().toString()));
    ASSERT_TRUE(loads.waitForLoads(1));
    ASSERT_EQ(view->ownPage()->url().port(), elsewhere.port());
    // The other page must have reached the channel, so the refusals below come from the client and
    // not from a missing channel.
    ASSERT_TRUE(waitUntil([&] { return js("window.standin.channel").toBool(); }));
    EXPECT_EQ(js("document.getElementById('name').value").toString(), QString());
    EXPECT_EQ(js("document.getElementById('password').value").toString(), QString());

    js("document.getElementById('name').value = 'mallory';"
       "document.getElementById('password').value = 'typed'; 1");
    int changes = 0;
    QObject::connect(view, &QWebEngineView::urlChanged, [&] { ++changes; });
    js("location.hash = '#/next'; 1");
    ASSERT_TRUE(waitUntil([&] { return changes > 0; }));
    // Scripts of that change, and their callbacks, would have come before this answer.
    js("1");
    EXPECT_EQ(testsupport::readFile(programDir / "config.ini"), savedLogin);

    ScreenShareWindow *bar = window->findChild<ShareScreenJSOperation *>()->shareWindow();
    const std::pair<const char *, const char *> calls[] = {
        {"LiveObj.Login", "['mallory', 'sig', 1234, 1, 1]"},
        {"LiveObj.CreateRoom", "[1234]"},
        {"LiveObj.StartPushStream", "[]"},
        {"ScreenShareObj.StartScreenShare", "[]"},
    };
    for (const auto &[call, args] : calls) {
        SCOPED_TRACE(call);
        const QStringList name = QString::fromLatin1(call).split(QLatin1Char('.'));
        ASSERT_TRUE(js(QStringLiteral("standin.call('%1', '%2', %3)")
                           .arg(name[0], name[1], QLatin1String(args)))
                        .toBool());
        // Each bridge logs one refusal naming the call and the other origin's base URL.
        const QString refusal = QStringLiteral("%1 refused for a page of another origin: %2")
                                    .arg(QLatin1String(call), elsewhere.baseUrl());
        ASSERT_TRUE(log.waitFor(refusal));
        js("1");
        EXPECT_EQ(log.count(refusal), 1);
    }
    EXPECT_TRUE(ilivesim::calls().empty());
    // No JsOperation:: line means none of the calls reached the bridge's methods.
    EXPECT_EQ(log.count(QStringLiteral("JsOperation::")), 0);
    // The share bar staying hidden and the window not being minimized show that the screen-share
    // call had no effect.
    EXPECT_FALSE(bar->isVisible());
    EXPECT_FALSE(window->isMinimized());
}

TEST_F(LiveBridgeTest, ThePageCannotDeleteTheBridge)
{
    // A QPointer becomes null when its object is destroyed, so it can tell whether the page's
    // deleteLater took effect.
    QPointer<QObject> bridge = window->view()->channel()->registeredObjects().value("LiveObj");
    ASSERT_TRUE(bridge);
    js("LiveObj.deleteLater()");
    // The LogOut round trip and settle run the event loop, where a deferred deletion would happen.
    callLive("LogOut");
    settle();
    EXPECT_TRUE(bridge);
}

// How the main view goes: through the close question, or with the window.
enum class Ending
{
    CloseQuestion,
    WindowDestroyed,
};

void PrintTo(Ending ending, std::ostream *os)
{
    *os << (ending == Ending::CloseQuestion ? "close question" : "window destroyed");
}

class LiveBridgeEndingTest : public LiveBridgeTest, public ::testing::WithParamInterface<Ending>
{
};

TEST_P(LiveBridgeEndingTest, TheMainViewTakesTheBridgeAndTheControllerAndNoAnswerComesAfter)
{
    callLive("Login", "['alice', 'sig', 1234, 1, 1]");
    settle(2);
    QPointer<QObject> bridge = window->view()->channel()->registeredObjects().value("LiveObj");
    QPointer<QObject> controller = Live::instance();
    ASSERT_TRUE(bridge);
    ASSERT_TRUE(controller);

    ilivesim::clearCalls();
    const int linesBefore = log.lines().size();
    // Answers yes to the close question. After that the window no longer has a view.
    if (GetParam() == Ending::CloseQuestion) {
        MessageBoxAnswerer answers({QMessageBox::Yes});
        ASSERT_TRUE(window->close());
        EXPECT_EQ(window->view(), nullptr);
    } else {
        // Destroys the window with no question asked.
        window.reset();
    }
    EXPECT_FALSE(bridge);
    EXPECT_FALSE(controller);
    // The room was left on the way out...
    EXPECT_THAT(ilivesim::calls(), ElementsAre("closeScreenShare()", "closeMic()", "closePlayer()",
                                               "finishRecording()", "stopRecordVideo(1)",
                                               "stopPushStream(1,1)", "quitRoom()"));
    // ...and the SDK's answers to that reach nothing: no logout follows the quit, no line.
    ASSERT_TRUE(waitUntil([] { return ilivesim::pendingAnswers() == 0; }));
    // The predicate never holds, so this only gives late SDK answers 300 ms to reach anything
    // still listening.
    waitUntil([] { return false; }, 300);
    EXPECT_THAT(ilivesim::calls(), Not(Contains("logout()")));
    const QStringList after = log.lines().mid(linesBefore);
    for (const char *line : {"Stop Push Stream Success", "Stop Record Success", "Quit Room Success",
                             "Live LogOut Success"})
        EXPECT_FALSE(after.contains(QLatin1String(line))) << line;
    // The SDK was torn down on the way out.
    EXPECT_TRUE(after.contains(QStringLiteral("DestroyLiveSdk()")));
}

INSTANTIATE_TEST_SUITE_P(Endings, LiveBridgeEndingTest,
                         ::testing::Values(Ending::CloseQuestion, Ending::WindowDestroyed),
                         [](const auto &info) {
                             // Turns each ending into the suffix of its test name.
                             return info.param == Ending::CloseQuestion ? "CloseQuestion"
                                                                        : "WindowDestroyed";
                         });

// What the page finds on the channel: five methods by these names, nothing else of its own.
TEST(JsOperationTest, OffersThePageFiveMethodsAndNoSignalsOrProperties)
{
    // Gives the bridge a clean simulation, since it is made outside the fixture.
    ilivesim::reset();
    JsOperation bridge(nullptr, nullptr);
    const QMetaObject *meta = bridge.metaObject();
    EXPECT_STREQ(meta->className(), "JsOperation");
    QStringList methods;
    // Starting at methodOffset skips the methods inherited from QObject and lists only
    // JsOperation's own.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        EXPECT_EQ(method.methodType(), QMetaMethod::Method) << method.methodSignature().data();
        EXPECT_EQ(method.access(), QMetaMethod::Public);
        QStringList names;
        for (const QByteArray &name : method.parameterNames())
            names << QString::fromLatin1(name);
        methods << QString::fromLatin1(method.methodSignature()) + QLatin1Char(' ') +
                       names.join(QLatin1Char(','));
    }
    // Methods without parameters end in a space, because their empty name list joins to nothing.
    EXPECT_EQ(methods, QStringList({"Login(QVariant,QVariant,QVariant,QVariant,QVariant) "
                                    "userid,usersig,roomnum,bpush,brecord",
                                    "LogOut() ", "CreateRoom(int) roomnum", "StartPushStream() ",
                                    "StopPushStream() "}));
    // Equal counts mean the class adds no properties of its own.
    EXPECT_EQ(meta->propertyCount(), meta->propertyOffset());
    // The bridge was built with null arguments and is given no parent by its constructor.
    EXPECT_EQ(bridge.parent(), nullptr);
}

} // namespace
