// The page-call round trip through the framework's real bridge: a keel application whose page
// makes N sequential calls of a command that answers at once. Run under an X display.
//
//   ipc_bridge_bench [N]
#include "summary.h"
#include "test_app.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <span>

namespace ipc_bench {
extern const std::span<const unsigned char> bridge_page;
}

namespace {

using nlohmann::json;

double now_us() {
    return std::chrono::duration<double, std::micro>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

int main(int argc, char** argv) {
    // The count is used three times: to size the arrivals, to tell the page how many calls to
    // make, and to check its report.
    const int n = argc > 1 ? std::atoi(argv[1]) : 2000;
    auto context = brix::test::test_context({.identifier = "org.example.ipc-bench",
                                             .title = "ipc bench",
                                             .width = 400,
                                             .height = 300,
                                             .page = ipc_bench::bridge_page,
                                             .api_name = "__B__"});
    // Every call passes the permission check, as in the shell.
    auto grants = brix::test::grants_for_main({"bench_config", "ping", "report"});
    if (!grants) {
        std::fprintf(stderr, "%s\n", grants.error().c_str());
        return 1;
    }
    // The authority has to be in place before `build` takes the context by move.
    context.authority = brix::test::authority_of(std::move(*grants));

    std::vector<double> arrivals, page_ms;
    double page_total_ms = 0;
    // Reserving up front keeps the vector from reallocating in the middle of a measured call.
    arrivals.reserve(static_cast<size_t>(n));
    keel::Builder builder;
    // The handler captures locals of `main` by reference, which is sound because the application
    // runs and returns inside `main`.
    builder.invoke_handler([&](keel::AppHandle& app, keel::ipc::Invocation& call) {
        if (call.command == "ping") {
            // Warm-up calls are answered but not recorded, so `arrivals` holds measured calls
            // only.
            if (!call.args.contains("warm"))
                arrivals.push_back(now_us());
            call.responder.resolve(nullptr);
        } else if (call.command == "bench_config") {
            // The page asks for its run parameters here, which keeps the call count in one place.
            call.responder.resolve(json{{"n", n}, {"warmup", 100}});
        } else if (call.command == "report") {
            // The report is copied out before the exit is requested, since `main` reads it after
            // the run returns.
            page_ms = call.args.value("times", std::vector<double>{});
            page_total_ms = call.args.value("total", 0.0);
            call.responder.resolve(nullptr);
            app.exit(0);
        } else {
            // False says that the command is none of the three handled here.
            return false;
        }
        return true;
    });
    auto app = builder.build(std::move(context));
    if (!app) {
        std::fprintf(stderr, "%s\n", app.error().c_str());
        return 1;
    }
    int code = app->run_and_return([](keel::AppHandle&, const keel::RunEvent&) {});
    // A failing exit code is passed on, and a clean exit with the wrong number of times becomes 1:
    // with `n` at 2000, a report of 1999 times fails.
    if (code != 0 || page_ms.size() != static_cast<size_t>(n))
        return code ? code : 1;
    ipc_bench::print("bridge", arrivals, page_ms, page_total_ms);
    return 0;
}
