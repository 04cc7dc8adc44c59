/*
 * Exercises the ilive simulation directly, without the controller. Requests never answer inline:
 * their answers are held until settle() runs the event loop and delivers them on the GUI thread. A
 * script string of semicolon-separated key=value items sets call results, login outcomes, device
 * lists, the version and probe results. Reset drops answers that are still queued. Render views
 * record each call they receive, in order.
 */
#include <ilive/ilive.h>
#include <ilive/ilivesimulation.h>

#include <QCoreApplication>
#include <QThread>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

using ::testing::ElementsAre;

namespace {

// Holds what the callbacks saw: how many times they ran, the failure code and text, and the thread
// of the last call.
struct Answer
{
    int calls = 0;
    int code = 0;
    std::string description;
    bool onGuiThread = false;
};

void succeeded(void *context)
{
    auto *answer = static_cast<Answer *>(context);
    ++answer->calls;
    // This compares against the application's thread, so the first test can tell that the answer
    // came back through the GUI event loop.
    answer->onGuiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
}

void failed(int code, const char *description, void *context)
{
    auto *answer = static_cast<Answer *>(context);
    ++answer->calls;
    answer->code = code;
    answer->description = description;
    answer->onGuiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Same loop as the fixture's settle, without the final assertion.
void settle()
{
    for (int round = 0; ilivesim::pendingAnswers() > 0 && round < 10000; ++round) {
        QCoreApplication::processEvents();
        ilivesim::deliverHeld();
    }
}

std::vector<std::string> names(const SdkList<SdkDeviceEntry> &devices)
{
    std::vector<std::string> all;
    for (const SdkDeviceEntry &device : devices)
        all.push_back(std::string(device.id.c_str()) + "/" + device.name.c_str());
    return all;
}

} // namespace

TEST(Simulation, AnswersComeOnTheGuiThreadEvenForARequestFromElsewhere)
{
    ilivesim::reset();
    GetILive()->init(1, 2, 1);
    Answer answer;
    // The request is made on a separate thread that is joined before any check, so the answer can
    // only arrive later, during settle().
    std::thread([&answer] { GetILive()->login("u", "s", succeeded, failed, &answer); }).join();
    EXPECT_EQ(answer.calls, 0) << "never inside the request";
    settle();
    EXPECT_EQ(answer.calls, 1);
    EXPECT_TRUE(answer.onGuiThread);
    EXPECT_TRUE(ilivesim::loggedIn());
}

TEST(Simulation, ScriptSetsOutcomesDevicesAndResults)
{
    ilivesim::reset();
    // "login=error:70001:bad signature" makes login fail with that code and text. "mics=" gives an
    // empty list, and "probe=0" sets what probeSupport returns.
    EXPECT_TRUE(ilivesim::applyScript(
        "init=0;login=error:70001:bad signature;cameras=c1/Cam One,c2/Cam Two;mics=;probe=0;"
        "version=9.9"));
    ILive *live = GetILive();
    EXPECT_EQ(live->init(1, 2, 1), 0);
    EXPECT_STREQ(live->getVersion(), "9.9");
    Answer answer;
    live->login("u", "s", succeeded, failed, &answer);
    settle();
    EXPECT_EQ(answer.code, 70001);
    EXPECT_EQ(answer.description, "bad signature");

    SdkList<SdkDeviceEntry> cameras;
    SdkList<SdkDeviceEntry> mics;
    live->getCameraList(cameras);
    live->getMicList(mics);
    EXPECT_THAT(names(cameras), ElementsAre("c1/Cam One", "c2/Cam Two"));
    EXPECT_TRUE(mics.empty());

    ILiveRootView *view = iLiveCreateRootView();
    EXPECT_EQ(view->probeSupport(), 0);
    view->release();
    // Releasing the view takes the count of live root views back to zero.
    EXPECT_EQ(ilivesim::rootViewsAlive(), 0);
}

TEST(Simulation, ScriptReportsWhatItDidNotUnderstandAndAppliesTheRest)
{
    const char *bad[] = {"login=maybe", "init=x",     "cameras=nodelimiter",
                         "nonsense=1",  "channel=-1", "noequals"};
    for (const char *item : bad) {
        ilivesim::reset();
        // Each bad item comes before a valid "init=4". applyScript returns false for the bad item
        // but still applies init=4, so init returns 4.
        EXPECT_FALSE(ilivesim::applyScript(std::string(item) + ";init=4")) << item;
        EXPECT_EQ(GetILive()->init(1, 2, 1), 4) << item;
    }
}

TEST(Simulation, RequestsNeedTheStateBeforeThem)
{
    ilivesim::reset();
    Answer login;
    GetILive()->login("u", "s", succeeded, failed, &login);
    Answer room;
    SdkRoomOption option;
    GetILive()->createRoom(option, succeeded, failed, &room);
    settle();
    // Login before init answers 1001, and createRoom before a login answers 1002.
    EXPECT_EQ(login.code, 1001);
    EXPECT_EQ(room.code, 1002);
}

TEST(Simulation, ResetDropsAnswersStillOnTheirWay)
{
    ilivesim::reset();
    GetILive()->init(1, 2, 1);
    Answer answer;
    GetILive()->login("u", "s", succeeded, failed, &answer);
    ilivesim::reset();
    // Any answer still queued would arrive here, but none does because reset discarded it.
    QCoreApplication::processEvents();
    EXPECT_EQ(answer.calls, 0);
    EXPECT_EQ(ilivesim::pendingAnswers(), 0);
}

TEST(Simulation, WholeProgramRunsTakeTheScriptFromTheEnvironment)
{
    // The script is read once, on the SDK's first use in the process, and the tests that ran
    // before this one in the same program have used it already: the check runs in a process of
    // its own, started afresh rather than forked from this one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::setenv("ILIVE_SIMULATION", "init=17;version=from-env", 1);
            const int init = GetILive()->init(1, 2, 1);
            std::fprintf(stderr, "init=%d version=%s\n", init, GetILive()->getVersion());
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "init=17 version=from-env");
}

TEST(Simulation, RenderViewsRecordWhatTheyAreAsked)
{
    ilivesim::reset();
    ILiveRootView *view = iLiveCreateRootView();
    EXPECT_EQ(ilivesim::rootViewsAlive(), 1);
    view->attachWindow(77);
    view->setBackgroundColor(0xFF000000u);
    SdkRenderOption option;
    option.layout = 2;
    option.mirrored = true;
    option.scale = 5;
    // The option is recorded as a brace list in which mirrored=true shows as 1 and scale 5 comes
    // last.
    view->startRender(SdkString("stream-1"), 1, option, 0);
    view->stopRender(1);
    view->detachWindow();
    view->release();
    EXPECT_EQ(ilivesim::rootViewsAlive(), 0);
    // The calls are listed in order since reset, with the colour written in lower-case hex.
    EXPECT_THAT(ilivesim::calls(), ElementsAre("createRootView()", "rootView.attachWindow(77)",
                                               "rootView.setBackgroundColor(0xff000000)",
                                               "rootView.startRender(stream-1,1,{2,1,0,0,0,0,5},0)",
                                               "rootView.stopRender(1)", "rootView.detachWindow()",
                                               "rootView.release()"));
}
