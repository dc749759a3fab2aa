// Quit latency: how long stopping the local AI service holds up the exit.
#include "desktop_process/spawn.h"
#include "desktop_process/stop.h"
#include "shell/local_ai/stop_local_ai.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The process id keeps two runs at the same time from sharing a file.
fs::path scratch_file(const char* name) {
    return fs::temp_directory_path() /
           (std::string("brix-bench-") + std::to_string(::getpid()) + "-" + name);
}

// A Perl service; it creates `ready` once its TERM handling is set up.
std::optional<brix::ChildProcess> start_service(const std::string& term_handling,
                                                const fs::path& ready) {
    // A file left by the previous iteration would end the wait below before the new service has
    // set up its TERM handling.
    fs::remove(ready);
    // `term_handling` is spliced in as Perl source ahead of the `open`, so the file can appear
    // only after the handler is installed. An empty text leaves just an empty statement.
    auto child = brix::spawn_child(
        {.program = "/usr/bin/perl",
         .args = {"-e",
                  "use Time::HiRes qw(clock_gettime CLOCK_MONOTONIC); " + term_handling +
                      "; open(my $f, '>', $ARGV[0]) or die; close $f; sleep 1 while 1;",
                  ready.string()}});
    if (!child) {
        return std::nullopt;
    }
    while (!fs::exists(ready)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return std::move(*child);
}

// The slot stays empty, so this is the cost of a quit with nothing to stop.
void QuitNoService(benchmark::State& state) {
    brix::LocalAiChild slot;
    for (auto _ : state) {
        brix::stop_local_ai(slot);
    }
}
BENCHMARK(QuitNoService);

void QuitServiceAlreadyEnded(benchmark::State& state) {
    brix::LocalAiChild slot;
    for (auto _ : state) {
        state.PauseTiming();
        auto child = brix::spawn_child({.program = "/bin/true"});
        if (!child) {
            state.SkipWithError(child.error().c_str());
            break;
        }
        // WNOWAIT waits for the child to end but leaves its exit status uncollected, so the timed
        // stop meets a child that has ended and still has to be reaped.
        siginfo_t info{};
        ::waitid(P_PID, child->pid(), &info, WEXITED | WNOWAIT);
        slot.with([&](std::optional<brix::ChildProcess>& c) { c = std::move(*child); });
        state.ResumeTiming();
        brix::stop_local_ai(slot);
    }
}
// Real time is used because time spent blocked or asleep does not show up as CPU time.
BENCHMARK(QuitServiceAlreadyEnded)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The terminate command's own run time: spawn, run and collect `/bin/kill -0 <self>`.
void TerminateCommandRun(benchmark::State& state) {
    for (auto _ : state) {
        // Signal 0 only checks that the process exists. The target is this process, so the command
        // has a valid target each time.
        auto kill = brix::spawn_child({.program = "/bin/kill",
                                       .args = {"-0", std::to_string(::getpid())},
                                       .discard_output = true});
        if (!kill || !kill->wait()) {
            state.SkipWithError("cannot run /bin/kill");
            break;
        }
    }
}
BENCHMARK(TerminateCommandRun)->Unit(benchmark::kMicrosecond)->UseRealTime();

// `term_handling` empty: the default action, the service ends as TERM arrives.
void QuitRunningService(benchmark::State& state, const std::string& term_handling,
                        bool record_exit) {
    const fs::path ready = scratch_file("ready");
    const fs::path exited = scratch_file("exited");
    brix::LocalAiChild slot;
    double noticed_ms = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Without this, a service that wrote nothing would be credited with the exit time of the
        // iteration before.
        fs::remove(exited);
        auto child = start_service(term_handling, ready);
        if (!child) {
            state.SkipWithError("cannot start perl");
            break;
        }
        slot.with([&](std::optional<brix::ChildProcess>& c) { c = std::move(*child); });
        state.ResumeTiming();
        brix::stop_local_ai(slot);
        if (record_exit) {
            state.PauseTiming();
            // The service wrote its monotonic exit time; the gap is how late the poll saw it.
            const double now =
                std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
            // If the file cannot be opened, `at` keeps the value of `now` and the gap counts as 0.
            // The subtraction works because `steady_clock` on Linux reads the same monotonic clock
            // as the script.
            double at = now;
            std::ifstream(exited) >> at;
            // Seconds become milliseconds: an exit at 105.205 seen at 105.230 adds 25.
            noticed_ms += (now - at) * 1000.0;
            state.ResumeTiming();
        }
    }
    if (record_exit) {
        // The sum is divided by the iterations, so the counter is the mean delay per quit.
        state.counters["noticed_after_exit_ms"] =
            noticed_ms / static_cast<double>(state.iterations());
    }
    fs::remove(ready);
    fs::remove(exited);
}

// The count is fixed because each iteration also starts a Perl process outside the timed part,
// which would make an automatically chosen count slow to run.
BENCHMARK_CAPTURE(QuitRunningService, EndsOnTerm, "", false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(40);
// The four-argument `select` with no handles is a 0.2 s sleep. The path must be the one
// `QuitRunningService` reads, which holds because both come from `scratch_file("exited")` in the
// same process.
BENCHMARK_CAPTURE(QuitRunningService, Ends200msAfterTerm,
                  "$SIG{TERM} = sub { select(undef, undef, undef, 0.2); open(my $e, '>', '" +
                      scratch_file("exited").string() +
                      "'); printf $e '%.9f', clock_gettime(CLOCK_MONOTONIC); close $e; exit 7 }",
                  true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(20);

} // namespace

BENCHMARK_MAIN();
