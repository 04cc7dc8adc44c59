// Unloading the library, or exit() on the caller's thread, while a large upload is being
// delivered to a slow callback: the delivery stops between two points, so the unload ends within
// its bound instead of waiting for every point.
#include "storedfiles.h"
#include "testbed.h"
#include "testisolation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <thread>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using pensim::Bytes;

namespace {

// The unload takes about two seconds at most (a second for the worker to end, another after the
// stop); the bound is generous for loaded and instrumented runs, and still far below the whole
// delivery's time.
constexpr auto kUnloadBound = 8s;
// Width-0 blocks only: ten points for every five bytes, two million points in all, some twenty
// seconds of delivery at the callback's pace below.
constexpr std::size_t kUploadBytes = 1'000'006;
constexpr auto kPerPoint = 10us;

// Exit codes of the child process.
constexpr int kUnloadTooSlow = 3;
constexpr int kSetupFailed = 4;

std::atomic<bool> g_complete{false};
std::atomic<long> g_delivered{0};
std::atomic<Clock::rep> g_unloadStart{0};

void SCRIVLO_CALL onStatus(int, int percent, int)
{
    if (percent == 100)
        g_complete = true;
}

// A caller that does some work for every point, as one drawing each stroke would.
void SCRIVLO_CALL slowPoint(int, int, int, int)
{
    ++g_delivered;
    const auto until = Clock::now() + kPerPoint;
    while (Clock::now() < until) {
    }
}

bool waitFor(const std::function<bool()> &done, std::chrono::milliseconds limit)
{
    const auto end = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// Ends the child with the verdict on the time the unload took.
[[noreturn]] void endWithUnloadTime()
{
    const auto took = Clock::now() - Clock::time_point(Clock::duration(g_unloadStart.load()));
    if (took < kUnloadBound)
        std::_Exit(0);
    std::fprintf(
        stderr, "unload took %lld ms, %ld points delivered\n",
        static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()),
        g_delivered.load());
    std::_Exit(kUnloadTooSlow);
}

enum class Ending
{
    ExitOnCallersThread,
    Dlclose
};
const char *nameOf(Ending ending)
{
    return ending == Ending::Dlclose ? "Dlclose" : "ExitOnCallersThread";
}
void PrintTo(Ending ending, std::ostream *os)
{
    *os << nameOf(ending);
}

class UnloadDuringDelivery : public ::testing::TestWithParam<Ending>
{
};

TEST_P(UnloadDuringDelivery, EndsWithinTheUnloadBound)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Ending ending = GetParam();
    EXPECT_EXIT(
        {
            // Inside the isolation root, which exit() removes: the bed's own teardown never runs.
            testsupport::setEnv("TMPDIR", testsupport::isolationRoot().string());
            // Registered before the library is loaded, so exit() runs it after the library's
            // teardown.
            std::atexit([] { endWithUnloadTime(); });
            pensim::StoredFiles files;
            TestBed bed;
            files.answerOn(bed.simulator());
            files.setFiles({Bytes(kUploadBytes, 0)});
            PenLibrary &lib = bed.library();
            lib.SetCallBackForUploadFileStatus(&onStatus);
            lib.SetCallBackForUploadFilePenDataWithPercentage(&slowPoint);
            if (lib.openPort() != PenOk || lib.switchToUploadMode() != PenOk ||
                lib.transferOldestFile() != PenOk ||
                !waitFor([] { return g_complete.load(); }, 60'000ms) ||
                // Sent once; and read under the files' lock, which orders the simulator's last
                // use of its statics before exit() destroys them.
                files.sends() != 1 || lib.GetUploadFile() != PenOk ||
                !waitFor([] { return g_delivered.load() > 1000; }, 10'000ms))
                std::_Exit(kSetupFailed);
            g_unloadStart = Clock::now().time_since_epoch().count();
            if (ending == Ending::ExitOnCallersThread)
                std::exit(0);
            if (!lib.close())
                std::_Exit(kSetupFailed);
            endWithUnloadTime();
        },
        ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Library, UnloadDuringDelivery,
                         ::testing::Values(Ending::ExitOnCallersThread, Ending::Dlclose),
                         [](const ::testing::TestParamInfo<Ending> &info) {
                             return nameOf(info.param);
                         });

} // namespace
