/*
 * Tests the Live controller against the simulated SDK in ilivesim. Each test drives Login, LogOut,
 * CreateRoom and the push and record requests, then compares a timeline of entries marked "sdk:"
 * for an SDK call, "log:" for a logged line and "page:" for a result given to the page. Requests
 * are recorded at once, while the SDK's answers come later. Tests call settle() to let those
 * answers arrive and take() to collect the entries so far. The parameterised suites make one
 * request fail at a time and check which page result and log line follow and which later request
 * is never sent.
 */
#include "livefixture.h"

#include <QCoreApplication>

#include <algorithm>
#include <thread>

using ilivesim::Outcome;
using ilivesim::Request;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

// True only for an entry equal to the whole string.
bool holds(const Timeline &timeline, const std::string &entry)
{
    return std::find(timeline.begin(), timeline.end(), entry) != timeline.end();
}

// An entry shorter than the prefix compares unequal, so it never matches.
bool holdsPrefix(const Timeline &timeline, const std::string &prefix)
{
    return std::any_of(timeline.begin(), timeline.end(), [&](const std::string &entry) {
        return entry.compare(0, prefix.size(), prefix) == 0;
    });
}

// What Login records before any answer: init with the application values, a root view made to
// probe render support and released again, the logged version, then the login request itself.
const Timeline kLoginRequest = {
    "sdk:init(1400000001,10001,1)",     "sdk:createRootView()",
    "sdk:rootView.probeSupport()",      "sdk:setRenderMode(0)",
    "sdk:rootView.release()",           "sdk:getVersion()",
    "log:sdk version: 1.0.0-simulated", "sdk:login(alice,sig)",
};

// Requests sent once the login answer arrives: three callbacks are registered, then the room is
// created with the login's room number and the LiveMaster role.
const Timeline kRoomRequest = {
    "sdk:setNoopCallbackA()",
    "sdk:setDeviceOperationCallback()",
    "sdk:setNoopCallbackB()",
    "sdk:createRoom(1234,LiveMaster)",
};

// Joins the parts in the given order into one timeline.
Timeline joined(std::initializer_list<Timeline> parts)
{
    Timeline all;
    for (const Timeline &part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

} // namespace

TEST_F(LiveTest, LoginRunsTheWholeRoomStartWithEveryLineInOrder)
{
    // The arguments after the signature are the room number 1234, then the push and record flags,
    // both on here.
    ASSERT_EQ(live->Login(&owner, QStringLiteral("alice"), QStringLiteral("sig"), 1234, 1, 1), 0);
    // The SDK answers later, from the event loop, never inside the request.
    EXPECT_THAT(take(), ElementsAreArray(kLoginRequest));
    // Only the login answer is waiting; every later step hangs on the answer before it.
    EXPECT_EQ(ilivesim::pendingAnswers(), 1);

    settle();
    // Each answer starts the next step: room, window list and screen share, the first camera and
    // mic, push, then record. Each of push and record reports page result 0 with its success line.
    // shareCall() gives the expected share request.
    const Timeline expected = joined({kRoomRequest,
                                      {
                                          "log:Live LogIn Success",
                                          "sdk:getWindowList()",
                                          shareCall(),
                                          "sdk:getCameraList()",
                                          "sdk:openCamera(camera-0)",
                                          "sdk:getMicList()",
                                          "sdk:openMic(microphone-0)",
                                          "sdk:startPushStream(1,5,4,0,1,0)",
                                          "sdk:setRecordingText()",
                                          "sdk:startRecordVideo(1,1234.mp4,0)",
                                          "log:create live room success",
                                          "log:sim://push/1234",
                                          "page:0",
                                          "log:Start Push Stream Success",
                                          "page:0",
                                          "log:Start Record Success",
                                      }});
    EXPECT_THAT(take(), ElementsAreArray(expected));

    // The room options passed to createRoom are checked field by field, including the controller
    // itself as the callback context.
    const ilivesim::RoomOptionSeen room = ilivesim::lastRoomOption();
    EXPECT_EQ(room.mode, 1);
    EXPECT_EQ(room.roomNumber, 1234);
    EXPECT_EQ(room.token, "");
    EXPECT_TRUE(room.createIfMissing);
    EXPECT_EQ(room.privilege[0], -1);
    EXPECT_EQ(room.privilege[1], -1);
    EXPECT_EQ(room.role, "LiveMaster");
    EXPECT_EQ(room.group, "");
    EXPECT_TRUE(room.audioOn && room.videoOn && room.speakerOn);
    EXPECT_EQ(room.timeoutMs, 1000);
    EXPECT_TRUE(room.hasDisconnectCallback);
    EXPECT_TRUE(room.hasRoomEventCallback);
    EXPECT_EQ(room.context, live);
    EXPECT_TRUE(ilivesim::inRoom());
}

TEST_F(LiveTest, LogOutClosesStopsQuitsAndLogsOutThenTheNextLoginStartsAgain)
{
    // 77 is the channel the push answer hands back, so stopPushStream(77,1) at logout shows the
    // stored channel is used.
    ilivesim::setPushResult({"sim://push/1234"}, 77);
    enterRoom(1, 1);

    // LogOut closes share, mic and player, stops record and push, then quits the room, sending
    // every request before any answer.
    EXPECT_EQ(live->LogOut(), 0);
    EXPECT_THAT(take(), ElementsAre("log:Live::LogOut()", "log:Close Screen Share",
                                    "sdk:closeScreenShare()", "log:Close Mic", "sdk:closeMic()",
                                    "log:Close Player", "sdk:closePlayer()",
                                    "sdk:finishRecording()", "sdk:stopRecordVideo(1)",
                                    "sdk:stopPushStream(77,1)", "sdk:quitRoom()"));
    settle();
    // The SDK logout is only asked for after the quit answer; page result 1 follows, and the login
    // ends with the logout answer.
    EXPECT_THAT(take(), ElementsAre("log:sim://record/1234.mp4", "log:Stop Record Success",
                                    "log:Stop Push Stream Success", "sdk:logout()",
                                    "log:Quit Room Success", "page:1", "log:Live LogOut Success"));
    EXPECT_FALSE(ilivesim::loggedIn());

    // Everything was closed: a second logout only leaves the room again.
    live->LogOut();
    // Closed devices and stopped streams are not asked again; only quitRoom repeats.
    EXPECT_THAT(take(), ElementsAre("log:Live::LogOut()", "sdk:quitRoom()"));
    settle();
    take();

    // After a logout the SDK is initialised again.
    ASSERT_EQ(live->Login(&owner, QStringLiteral("alice"), QStringLiteral("sig"), 1234, 0, 0), 0);
    EXPECT_THAT(take(), ElementsAreArray(kLoginRequest));
}

// One scripted failure with the Login flags, the page results expected in order, the log line, and
// a request prefix that must not appear afterwards.
struct FailureCase
{
    const char *name;
    Request failing;
    int bpush;
    int brecord;
    Timeline pageResults;
    std::string line;
    std::string absentCall; // a request that must not follow
};

// Names a parameter by its name alone in test output.
void PrintTo(const FailureCase &c, std::ostream *out)
{
    *out << c.name;
}

class LiveFailure : public LiveTest, public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(LiveFailure, GivesItsPageResultAndLine)
{
    const FailureCase &c = GetParam();
    // The code 70001 and the description come back in the expected log line, so each case checks
    // how the SDK's error is worded.
    ilivesim::setOutcome(c.failing, Outcome{false, 70001, "scripted failure"});
    ASSERT_EQ(live->Login(&owner, QStringLiteral("alice"), QStringLiteral("sig"), 1234, c.bpush,
                          c.brecord),
              0);
    settle();
    const Timeline all = take();
    Timeline pages;
    // Keeps only page entries, in order, so a case can expect more than one page result.
    std::copy_if(all.begin(), all.end(), std::back_inserter(pages),
                 [](const std::string &entry) { return entry.rfind("page:", 0) == 0; });
    EXPECT_EQ(pages, c.pageResults);
    EXPECT_TRUE(holds(all, "log:" + c.line)) << c.line;
    // An empty absentCall skips this check.
    if (!c.absentCall.empty()) {
        EXPECT_FALSE(holdsPrefix(all, "sdk:" + c.absentCall));
    }
}

// Page results by failing request: login 2, room 3, push 4, record none. PushFailsRecordRuns shows
// that record still starts after a failed push and reports 0.
INSTANTIATE_TEST_SUITE_P(
    Room, LiveFailure,
    ::testing::Values(FailureCase{"Login",
                                  Request::Login,
                                  1,
                                  1,
                                  {"page:2"},
                                  "Live LogIn Error,code:70001, desc:scripted failure",
                                  "createRoom"},
                      FailureCase{"CreateRoom",
                                  Request::CreateRoom,
                                  1,
                                  1,
                                  {"page:3"},
                                  "create room failed code:70001, desc:scripted failure",
                                  "getWindowList"},
                      FailureCase{"Push",
                                  Request::StartPushStream,
                                  1,
                                  0,
                                  {"page:4"},
                                  "Start Push Stream Error,code:70001, desc:scripted failure",
                                  ""},
                      FailureCase{"Record",
                                  Request::StartRecordVideo,
                                  0,
                                  1,
                                  {},
                                  "Start Record Stream Error code :70001, info:scripted failure",
                                  ""},
                      FailureCase{"PushFailsRecordRuns",
                                  Request::StartPushStream,
                                  1,
                                  1,
                                  {"page:4", "page:0"},
                                  "Start Push Stream Error,code:70001, desc:scripted failure",
                                  ""}),
    [](const auto &info) { return std::string(info.param.name); });

// A failing stop request during LogOut, with the log line and the page results expected.
struct StopFailureCase
{
    const char *name;
    Request failing;
    std::string line;
    Timeline pageResults;
};

void PrintTo(const StopFailureCase &c, std::ostream *out)
{
    *out << c.name;
}

class LiveStopFailure : public LiveTest, public ::testing::WithParamInterface<StopFailureCase>
{
};

// Push and record stop errors are only logged and the logout still reaches page 1; a quit or
// logout error leaves no page result.
TEST_P(LiveStopFailure, IsOnlyLogged)
{
    const StopFailureCase &c = GetParam();
    enterRoom(1, 1);
    ilivesim::setOutcome(c.failing, Outcome{false, 5, "refused"});
    live->LogOut();
    settle();
    const Timeline all = take();
    EXPECT_TRUE(holds(all, "log:" + c.line)) << c.line;
    Timeline pages;
    std::copy_if(all.begin(), all.end(), std::back_inserter(pages),
                 [](const std::string &entry) { return entry.rfind("page:", 0) == 0; });
    EXPECT_EQ(pages, c.pageResults);
}

INSTANTIATE_TEST_SUITE_P(
    LogOut, LiveStopFailure,
    ::testing::Values(
        StopFailureCase{"StopPush",
                        Request::StopPushStream,
                        "Stop push Stream Error code :5, info:refused",
                        {"page:1"}},
        StopFailureCase{"StopRecord",
                        Request::StopRecordVideo,
                        "Stop Record Stream Error code :5, info:refused",
                        {"page:1"}},
        StopFailureCase{"Quit", Request::QuitRoom, "Quit Room Error code :5, info:refused", {}},
        StopFailureCase{"Logout", Request::Logout, "Live LogOut Error,code:5, desc:refused", {}}),
    [](const auto &info) { return std::string(info.param.name); });

// After a failed quit no SDK logout is sent and the login is kept, so a later Login only stores
// its values and records nothing.
TEST_F(LiveTest, AQuitErrorKeepsTheLoginSoTheNextLoginStartsNothing)
{
    enterRoom(0, 0);
    ilivesim::setOutcome(Request::QuitRoom, Outcome{false, 9, "busy"});
    live->LogOut();
    settle();
    const Timeline logout = take();
    EXPECT_FALSE(holds(logout, "sdk:logout()"));
    EXPECT_FALSE(holdsPrefix(logout, "page:"));

    EXPECT_EQ(live->Login(&owner, QStringLiteral("bob"), QStringLiteral("s2"), 5, 1, 1), 0);
    settle();
    EXPECT_TRUE(take().empty());
}

// A failed stop leaves the recording marked as running, so the second StopRecord asks again; after
// it succeeds, a third asks nothing.
TEST_F(LiveTest, AStopRecordErrorKeepsTheRecordingSoTheNextStopAsksAgain)
{
    enterRoom(0, 1);
    ilivesim::setOutcome(Request::StopRecordVideo, Outcome{false, 3, "disk"});
    live->StopRecord();
    settle();
    EXPECT_THAT(take(), ElementsAre("sdk:finishRecording()", "sdk:stopRecordVideo(1)",
                                    "log:Stop Record Stream Error code :3, info:disk"));
    ilivesim::setOutcome(Request::StopRecordVideo, Outcome{});
    live->StopRecord();
    settle();
    EXPECT_THAT(take(), ElementsAre("sdk:finishRecording()", "sdk:stopRecordVideo(1)",
                                    "log:sim://record/1234.mp4", "log:Stop Record Success"));
    live->StopRecord();
    EXPECT_TRUE(take().empty());
}

// With init failing, Login returns -1 and logs only the init error; the next Login starts again
// from init.
TEST_F(LiveTest, InitFailureReturnsMinusOneAndTheNextLoginTriesAgain)
{
    ilivesim::setInitResult(6014);
    EXPECT_EQ(live->Login(&owner, QStringLiteral("alice"), QStringLiteral("sig"), 1, 1, 1), -1);
    settle();
    EXPECT_THAT(take(), ElementsAre("sdk:init(1400000001,10001,1)", "log:init sdk failed."));

    ilivesim::setInitResult(0);
    EXPECT_EQ(live->Login(&owner, QStringLiteral("alice"), QStringLiteral("sig"), 1234, 1, 1), 0);
    EXPECT_THAT(take(), ElementsAreArray(kLoginRequest));
}

TEST_F(LiveTest, RenderModeFollowsTheProbe)
{
    // Probe result 1 picks render mode 0, while 0 and 2 both pick 8. A scripted login failure ends
    // each pass early, and every pass must still record its own render mode call.
    const std::pair<int, const char *> cases[] = {
        {1, "sdk:setRenderMode(0)"}, {0, "sdk:setRenderMode(8)"}, {2, "sdk:setRenderMode(8)"}};
    for (const auto &[probe, call] : cases) {
        ilivesim::setProbeSupport(probe);
        ilivesim::setOutcome(Request::Login, Outcome{false, 1, "stop here"});
        live->Login(&owner, QStringLiteral("a"), QStringLiteral("s"), 1, 0, 0);
        settle();
        EXPECT_TRUE(holds(take(), call)) << "probe " << probe;
        // The probe's root view is released on every pass.
        EXPECT_EQ(ilivesim::rootViewsAlive(), 0) << "the probe view is released";
    }
}

// While logged in, Login sends nothing and only replaces the stored room, flags and owner.
TEST_F(LiveTest, LoginWhileLoggedInOnlyStoresItsValues)
{
    enterRoom(0, 0);
    QWidget other;

    // Room -5 and a different owner are stored without any request, as the CreateRoom below shows.
    EXPECT_EQ(live->Login(&other, QStringLiteral("bob"), QStringLiteral("s2"), -5, 1, 1), 0);
    settle();
    EXPECT_TRUE(take().empty()) << "no SDK call and no page result";

    // The room of the last login, whatever number the page passes, with its wanted flags and
    // its owner.
    live->CreateRoom(999);
    settle();
    const Timeline room = take();
    EXPECT_TRUE(holds(room, "sdk:createRoom(-5,LiveMaster)"));
    EXPECT_TRUE(holds(room, "sdk:startPushStream(1,5,4,0,1,0)"));
    EXPECT_TRUE(holds(room, "sdk:startRecordVideo(1,-5.mp4,0)"));
    // Two page results of 0: one for the push, one for the record.
    EXPECT_EQ(std::count(room.begin(), room.end(), "page:0"), 2);
}

TEST_F(LiveTest, NoFlagsOpensDevicesOnlyAndLaterStartsAreRefused)
{
    ASSERT_EQ(live->Login(&owner, QStringLiteral("alice"), QStringLiteral("sig"), 1234, 0, 0), 0);
    settle();
    const Timeline all = take();
    EXPECT_TRUE(holds(all, shareCall()));
    EXPECT_TRUE(holds(all, "sdk:openCamera(camera-0)"));
    EXPECT_TRUE(holds(all, "sdk:openMic(microphone-0)"));
    EXPECT_FALSE(holdsPrefix(all, "sdk:startPushStream"));
    EXPECT_FALSE(holdsPrefix(all, "sdk:startRecordVideo"));
    EXPECT_FALSE(holdsPrefix(all, "page:"));

    // Without the Login flags both starts return -1 and send nothing; both stops return 0 because
    // nothing is running.
    EXPECT_EQ(live->StartPushStream(), -1);
    EXPECT_EQ(live->StartRecord(), -1);
    EXPECT_EQ(live->StopPushStream(), 0);
    EXPECT_EQ(live->StopRecord(), 0);
    EXPECT_TRUE(take().empty());
}

TEST_F(LiveTest, RecordFileIsTheRoomNumberInDecimal)
{
    // The record file is the room number as decimal text plus ".mp4", minus sign included.
    const std::pair<int, const char *> cases[] = {{0, "sdk:startRecordVideo(1,0.mp4,0)"},
                                                  {-5, "sdk:startRecordVideo(1,-5.mp4,0)"},
                                                  {1234, "sdk:startRecordVideo(1,1234.mp4,0)"}};
    // The first Login uses flags 0,0, so the later Logins only store the room and the record flag.
    ASSERT_EQ(live->Login(&owner, QStringLiteral("a"), QStringLiteral("s"), 0, 0, 0), 0);
    settle();
    for (const auto &[room, call] : cases) {
        // Sets the room and turns the record flag on before each StartRecord.
        live->Login(&owner, QStringLiteral("a"), QStringLiteral("s"), room, 0, 1);
        take();
        live->StartRecord();
        EXPECT_THAT(take(), ElementsAre(call));
        settle();
        live->StopRecord();
        settle();
        take();
    }
}

TEST_F(LiveTest, EveryPushEntryIsLoggedBeforeTheSuccessAndItsChannelIsStopped)
{
    // 9000000000 does not fit in 32 bits, so stopPushStream(9000000000,1) shows the channel is
    // kept at full width.
    ilivesim::setPushResult({"url one", "url two", "url three"}, 9000000000ULL);
    enterRoom(0, 0);
    // This Login while logged in turns the push flag on without starting the push.
    live->Login(&owner, QStringLiteral("a"), QStringLiteral("s"), 1234, 1, 0);
    take();
    live->StartPushStream();
    settle();
    // Every URL in the push answer is logged before page 0 and the success line.
    EXPECT_THAT(take(),
                ElementsAre("sdk:startPushStream(1,5,4,0,1,0)", "log:url one", "log:url two",
                            "log:url three", "page:0", "log:Start Push Stream Success"));
    // A running push returns 0 and sends no request.
    EXPECT_EQ(live->StartPushStream(), 0);
    EXPECT_TRUE(take().empty()) << "a running push is not asked for again";

    live->StopPushStream();
    settle();
    EXPECT_THAT(take(),
                ElementsAre("sdk:stopPushStream(9000000000,1)", "log:Stop Push Stream Success"));
    live->StopPushStream();
    EXPECT_TRUE(take().empty());
}

// While answers are held the first push is not yet running, so the second StartPushStream sends a
// second request and each answer gives its own page 0.
TEST_F(LiveTest, ASecondStartBeforeTheFirstAnswerAsksForASecondPush)
{
    enterRoom(0, 0);
    live->Login(&owner, QStringLiteral("a"), QStringLiteral("s"), 1234, 1, 0);
    ilivesim::setDelivery(ilivesim::Delivery::Held);
    take();
    live->StartPushStream();
    live->StartPushStream();
    EXPECT_THAT(take(), ElementsAre("sdk:startPushStream(1,5,4,0,1,0)",
                                    "sdk:startPushStream(1,5,4,0,1,0)"));
    ilivesim::deliverHeld();
    // Read from the fixture's timeline once deliverHeld has handed over both answers.
    EXPECT_EQ(std::count(timeline.begin(), timeline.end(), "page:0"), 2);
}

TEST_F(LiveTest, ScreenShareNeedsTheOwnerInTheWindowList)
{
    // Listed, but not the owner: nothing is shared, yet the logout closes the share.
    ilivesim::setWindows({{0x1234567u, "another program"}});
    enterRoom(0, 0);
    // Empties the simulator's call list, so the check below sees only calls made from here on.
    ilivesim::clearCalls();
    live->LogOut();
    Timeline logout = take();
    EXPECT_TRUE(holds(logout, "log:Close Screen Share"));
    EXPECT_TRUE(holds(logout, "sdk:closeScreenShare()"));
    settle();
    for (const std::string &call : ilivesim::calls())
        EXPECT_EQ(call.rfind("openScreenShare", 0), std::string::npos);

    // An empty list shares nothing and leaves nothing to close.
    settle();
    take();
    ilivesim::setWindows({});
    enterRoom(0, 0);
    live->LogOut();
    logout = take();
    EXPECT_FALSE(holds(logout, "log:Close Screen Share"));
    EXPECT_FALSE(holds(logout, "sdk:closeScreenShare()"));
}

TEST_F(LiveTest, MissingDevicesAreNotOpenedNorClosed)
{
    // Only what was opened is closed, so a camera added after entering the room is not closed at
    // logout.
    ilivesim::setCameras({});
    ilivesim::setMics({});
    enterRoom(0, 0);
    ilivesim::setCameras({{"c", "late camera"}});
    live->LogOut();
    EXPECT_THAT(take(), ElementsAre("log:Live::LogOut()", "log:Close Screen Share",
                                    "sdk:closeScreenShare()", "sdk:quitRoom()"));
}

TEST_F(LiveTest, TheFirstDeviceOfEachListIsOpened)
{
    // Only the first id of each list is opened.
    ilivesim::setCameras({{"cam-a", "Front"}, {"cam-b", "Back"}});
    ilivesim::setMics({{"mic-a", "Headset"}, {"mic-b", "Desk"}});
    enterRoom(0, 0);
    // The simulator's calls carry no "sdk:" mark.
    const std::vector<std::string> calls = ilivesim::calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "openCamera(cam-a)"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "openMic(mic-a)"), calls.end());
}

TEST_F(LiveTest, RoomEventsOnlyLogWhatTheyShould)
{
    enterRoom(0, 0);
    ilivesim::raiseRoomDisconnect(3, "network lost");
    ilivesim::raiseDeviceOperation(2, 0);
    ilivesim::raiseRoomEvent(1, {"someone"});
    ilivesim::raiseNoopA(7);
    ilivesim::raiseNoopB();
    settle();
    // Only disconnect and device-operation events log a line; the room event and the two no-op
    // callbacks log nothing.
    EXPECT_THAT(take(), ElementsAre("log:Room disconnect, reason:3, info:network lost",
                                    "log:device operation, oper:2, retCode:0"));
}

TEST_F(LiveTest, RequestsBeforeAnyLoginReachNoPage)
{
    live->CreateRoom(5);
    live->LogOut();
    settle();
    const Timeline all = take();
    // With no login there is no page to report to, so both errors are only logged.
    EXPECT_FALSE(holdsPrefix(all, "page:"));
    EXPECT_TRUE(holds(all, "log:create room failed code:1002, desc:not logged in"));
    EXPECT_TRUE(holds(all, "log:Quit Room Error code :1003, info:not in a room"));
}

TEST_F(LiveTest, DestroyWithoutLoginTouchesNoSdkAndASecondDestroyOnlyLogs)
{
    Live::DestroyLiveSdk();
    Live::DestroyLiveSdk();
    // Without a login, destroying sends no SDK call; each call only logs itself.
    EXPECT_THAT(take(), ElementsAre("log:DestroyLiveSdk()", "log:DestroyLiveSdk()"));
}

TEST_F(LiveTest, DestroyWhileLoggedInLogsOutAndDropsTheLateAnswers)
{
    // Block count on the simulated SDK heap, compared after destroy to show that every list and
    // text the controller took has been given back.
    const long heapBefore = ilivesim::heapBlocks();
    enterRoom(1, 1);
    ilivesim::setDelivery(ilivesim::Delivery::Held);
    // Destroying while logged in runs a full LogOut, and every request is recorded at once.
    Live::DestroyLiveSdk();
    EXPECT_THAT(take(),
                ElementsAre("log:DestroyLiveSdk()", "log:Live::LogOut()", "log:Close Screen Share",
                            "sdk:closeScreenShare()", "log:Close Mic", "sdk:closeMic()",
                            "log:Close Player", "sdk:closePlayer()", "sdk:finishRecording()",
                            "sdk:stopRecordVideo(1)", "sdk:stopPushStream(1,1)", "sdk:quitRoom()"));
    // Answers for the destroyed controller reach nothing: no logout, no line, no page.
    ilivesim::deliverHeld();
    // Held answers for the destroyed controller add nothing to the timeline.
    EXPECT_TRUE(take().empty());
    // Its lists and texts went back to the SDK's heap.
    EXPECT_EQ(ilivesim::heapBlocks(), heapBefore);

    // A new controller starts from nothing.
    live = Live::instance();
    // Answers are queued again so the new controller's Login records as usual.
    ilivesim::setDelivery(ilivesim::Delivery::Queued);
    ASSERT_EQ(live->Login(&owner, QStringLiteral("alice"), QStringLiteral("sig"), 1234, 0, 0), 0);
    EXPECT_THAT(take(), ElementsAreArray(kLoginRequest));
}

// After destroy, eight threads call instance() together. All must get the same controller, and it
// must belong to the application's thread whichever thread made it.
TEST_F(LiveTest, InstanceMakesOneControllerForEveryThreadAndKeepsItOnTheGuiThread)
{
    Live::DestroyLiveSdk();
    std::vector<Live *> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = Live::instance(); });
    for (std::thread &thread : threads)
        thread.join();
    ASSERT_NE(seen[0], nullptr);
    for (Live *each : seen)
        EXPECT_EQ(each, seen[0]);
    EXPECT_EQ(Live::instance(), seen[0]);
    EXPECT_EQ(seen[0]->thread(), QCoreApplication::instance()->thread());
    // Keeps the new controller in the fixture's live pointer.
    live = seen[0];
}
