// The pen's whole path to the pointer: the built client, started from a program folder with the
// built pen library and pointed at the classroom stand-in, finds the simulated receiver on a
// pseudo-terminal and connects the pen; hovering points are then written to the line 100 times a
// second, and each one's time runs from its write until the X server's pointer stands where it
// put it (read with XQueryPointer on a connection of this program's own).
//
// Beside it, the same machine's reference: the pointer warped by another X client at the same
// rate, read back the same way.
//
// Needs an X server: run under scripts/with-xvfb.
#include "classroomstandin.h"
#include "clientprocess.h"
#include "pendevice.h"
#include "pensimulator.h"
#include "programnames.h"
#include "tempdir.h"
#include "testisolation.h"

#include <QCoreApplication>
#include <QProcessEnvironment>
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kPoints = 2000;
constexpr auto kInterval = milliseconds(10);
// Distinct positions cycled through: a point is known by where it puts the pointer, and even
// points that wait long are not mistaken for the same position's earlier point.
constexpr int kPositions = 32;
constexpr std::uint8_t kSwitchToRealTimeMode = 0x21;

struct ScreenPoint
{
    int x = -1, y = -1;
    bool operator==(const ScreenPoint &o) const { return x == o.x && y == o.y; }
    bool operator!=(const ScreenPoint &o) const { return !(*this == o); }
};

// The pointer as another client sees it.
class PointerReader
{
public:
    PointerReader() : display(XOpenDisplay(nullptr)) {}
    ~PointerReader()
    {
        if (display)
            XCloseDisplay(display);
    }
    PointerReader(const PointerReader &) = delete;
    PointerReader &operator=(const PointerReader &) = delete;

    bool open() const { return display != nullptr; }
    Display *x() const { return display; }
    ScreenPoint read() const
    {
        Window root = 0, child = 0;
        int rootX = -1, rootY = -1, windowX = 0, windowY = 0;
        unsigned int mask = 0;
        XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &windowX,
                      &windowY, &mask);
        return {rootX, rootY};
    }
    // Waits until the pointer stands somewhere other than `from`.
    std::optional<ScreenPoint> waitForMove(const ScreenPoint &from, milliseconds timeout) const
    {
        const Clock::time_point giveUp = Clock::now() + timeout;
        while (Clock::now() < giveUp) {
            const ScreenPoint at = read();
            if (at != from)
                return at;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return std::nullopt;
    }

private:
    Display *display;
};

double percentile(std::vector<double> sorted, double p)
{
    std::sort(sorted.begin(), sorted.end());
    const std::size_t at = std::min(sorted.size() - 1, static_cast<std::size_t>(p * sorted.size()));
    return sorted[at];
}

// Latencies in milliseconds, or what stopped the run.
struct Run
{
    std::vector<double> latencies;
    std::string error;
};

// Sends point i % kPositions at a steady 100 a second and times each until the pointer stands at
// positions[i % kPositions]. A point whose position the reader never saw (the next one came
// first) counts until the later one was seen.
Run timePoints(const PointerReader &reader, const std::vector<ScreenPoint> &positions,
               const std::function<void(int)> &send)
{
    struct Pending
    {
        int position;
        Clock::time_point sent;
    };
    Run run;
    std::deque<Pending> pending;
    const Clock::time_point start = Clock::now();
    int next = 0;
    while (next < kPoints || !pending.empty()) {
        const Clock::time_point now = Clock::now();
        if (next < kPoints && now >= start + next * kInterval) {
            const int position = next % kPositions;
            pending.push_back({position, Clock::now()});
            send(position);
            ++next;
        }
        if (!pending.empty()) {
            const ScreenPoint at = reader.read();
            const Clock::time_point seen = Clock::now();
            for (std::size_t i = 0; i < pending.size(); ++i) {
                if (positions[pending[i].position] != at)
                    continue;
                for (std::size_t j = 0; j <= i; ++j)
                    run.latencies.push_back(
                        std::chrono::duration<double, std::milli>(seen - pending[j].sent).count());
                pending.erase(pending.begin(), pending.begin() + static_cast<long>(i) + 1);
                break;
            }
            if (!pending.empty() && seen - pending.front().sent > std::chrono::seconds(5)) {
                run.error = "a point did not reach the pointer within 5 s";
                return run;
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return run;
}

void report(benchmark::State &state, const Run &run, const char *what)
{
    if (!run.error.empty()) {
        state.SkipWithError(run.error.c_str());
        return;
    }
    const double p50 = percentile(run.latencies, 0.50);
    const double p99 = percentile(run.latencies, 0.99);
    const double max = percentile(run.latencies, 1.0);
    state.counters["points"] = static_cast<double>(run.latencies.size());
    state.counters["p50_ms"] = p50;
    state.counters["p99_ms"] = p99;
    state.counters["max_ms"] = max;
    std::printf("%s over %zu points: p50 %.3f ms, p99 %.3f ms, max %.3f ms\n", what,
                run.latencies.size(), p50, p99, max);
}

// The pen frame's point for position k: a circle about the middle of the pen's page.
pensim::Point devicePoint(int k)
{
    const double angle = 2 * M_PI * k / kPositions;
    const int penX = 7500 + static_cast<int>(std::lround(3000 * std::cos(angle)));
    const int penY = 7500 + static_cast<int>(std::lround(3000 * std::sin(angle)));
    // The inverse of the client's quarter turn.
    return {static_cast<std::uint16_t>(15000 - penY), static_cast<std::uint16_t>(penX + 1500), 0};
}

// The client on its program folder, the stand-in and the receiver, until the pen streams.
class ClientOnReceiver
{
public:
    std::string start()
    {
        fs::create_directories(ports / "sys");
        fs::create_directories(ports / "dev");
        receiver.linkInto(ports / "dev", "ttyUSB0");
        device = std::make_unique<pensim::PenDevice>(receiver);
        folder.linkFromBuild(programnames::kClient);
        folder.linkFromBuild(programnames::kPenLibrary);
        if (!standin.start())
            return "the classroom stand-in did not start";
        std::ofstream(folder / "aularkhome.txt") << standin.baseUrl().toStdString();
        QProcessEnvironment extra;
        extra.insert(QStringLiteral("SCRIVLO_SERIAL_SYSFS"),
                     QString::fromStdString((ports / "sys").string()));
        extra.insert(QStringLiteral("SCRIVLO_SERIAL_DEVDIR"),
                     QString::fromStdString((ports / "dev").string()));
        client = std::make_unique<testsupport::ClientProcess>(
            folder, QStringList{QStringLiteral("davadazeda://start/?classurl=a=1")}, extra);
        if (!standin.waitForRequests(QStringLiteral("/standin/loaded"), 1, 90000))
            return "the client did not load the classroom page";
        const Clock::time_point giveUp = Clock::now() + std::chrono::seconds(30);
        while (!realTimeModeRequested()) {
            if (Clock::now() > giveUp)
                return "the client did not switch the pen to real-time points";
            std::this_thread::sleep_for(milliseconds(20));
        }
        return {};
    }

    void send(int k) { receiver.send(pensim::realTimeStream({devicePoint(k)})); }

private:
    bool realTimeModeRequested() const
    {
        for (const pensim::Command &command : receiver.commands())
            if (command.code() == kSwitchToRealTimeMode)
                return true;
        return false;
    }

    testsupport::TempDir ports;
    pensim::PenSimulator receiver;
    std::unique_ptr<pensim::PenDevice> device;
    testsupport::ProgramFolder folder;
    classroom::ClassroomStandin standin;
    std::unique_ptr<testsupport::ClientProcess> client;
};

void BM_PenPointToPointer(benchmark::State &state)
{
    PointerReader reader;
    if (!reader.open()) {
        state.SkipWithError("no X display");
        return;
    }
    ClientOnReceiver client;
    if (const std::string error = client.start(); !error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    // Where each point puts the pointer, learnt one at a time; this also warms the path up.
    std::vector<ScreenPoint> positions;
    ScreenPoint last = reader.read();
    for (int round = 0; round < 2; ++round) {
        positions.clear();
        for (int k = 0; k < kPositions; ++k) {
            client.send(k);
            const std::optional<ScreenPoint> at = reader.waitForMove(last, milliseconds(10000));
            if (!at) {
                state.SkipWithError("a hovering point did not move the pointer");
                return;
            }
            // Settled: the client acts on one point with one move.
            std::this_thread::sleep_for(milliseconds(20));
            last = reader.read();
            positions.push_back(last);
        }
    }
    Run run;
    for (auto _ : state)
        run = timePoints(reader, positions, [&](int k) { client.send(k); });
    report(state, run, "pen point to pointer");
}
BENCHMARK(BM_PenPointToPointer)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_XWarpAlone(benchmark::State &state)
{
    PointerReader reader;
    PointerReader warper;
    if (!reader.open() || !warper.open()) {
        state.SkipWithError("no X display");
        return;
    }
    const Window root = DefaultRootWindow(warper.x());
    std::vector<ScreenPoint> positions;
    for (int k = 0; k < kPositions; ++k) {
        const double angle = 2 * M_PI * k / kPositions;
        positions.push_back({600 + static_cast<int>(std::lround(200 * std::cos(angle))),
                             500 + static_cast<int>(std::lround(200 * std::sin(angle)))});
    }
    Run run;
    for (auto _ : state)
        run = timePoints(reader, positions, [&](int k) {
            XWarpPointer(warper.x(), None, root, 0, 0, 0, 0, positions[k].x, positions[k].y);
            XFlush(warper.x());
        });
    report(state, run, "X pointer warp alone");
}
BENCHMARK(BM_XWarpAlone)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    testsupport::installTestIsolation();
    // The client draws its page as it does for a user: the isolation's software scene graph is
    // for tests without a display.
    ::unsetenv("QT_QUICK_BACKEND");
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
