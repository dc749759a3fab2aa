// One permission decision on the shell's real grants, by the kind of page that calls.
#include "config/permissions/permissions.h"

#include <brix/settings.h>

#include <keel/acl/authority.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>
#include <string>

namespace {

// The static is built on the first call and reused after that, so the cases share one authority
// and later calls pay only for the decision.
const keel::acl::Authority& authority() {
    static const keel::acl::Authority value = [] {
        keel::acl::Catalogue catalogue = brix::permission_catalogue();
        auto grants = brix::resolved_grants(catalogue);
        // Grants are resolved while the catalogue is still whole, because the catalogue is moved
        // into the authority below.
        if (!grants) {
            std::cerr << grants.error() << '\n';
            std::exit(1);
        }
        return keel::acl::Authority(std::move(catalogue), std::move(grants).value());
    }();
    return value;
}

// An empty `url` stands for a local page, and any other text becomes a remote page with that URL.
void decide(benchmark::State& state, std::string command, std::string url, bool expected) {
    const keel::acl::Page page = url.empty() ? keel::acl::Page{keel::acl::LocalPage{}}
                                             : keel::acl::Page{keel::acl::RemotePage{url}};
    const keel::acl::Call call{command, "main", "main", page};
    for (auto _ : state) {
        auto decision = authority().decide(call);
        benchmark::DoNotOptimize(decision);
        // A wrong verdict ends the case with an error, so no time is reported for the wrong path.
        if (decision.allowed() != expected) {
            state.SkipWithError("unexpected verdict");
            break;
        }
    }
}

const std::string maker = "https://" + std::string(brix::MAKER_HOST) + "/";

BENCHMARK_CAPTURE(decide, local_allowed, "plugin:window|title", "", true);
// Without the `plugin:` prefix, a local call is looked up in the grants only when `app_manifest`
// is set. Otherwise `decide` allows it at once.
BENCHMARK_CAPTURE(decide, local_app_command, "file_export_supported", "", true);
BENCHMARK_CAPTURE(decide, maker_allowed, "file_export_supported", maker, true);
BENCHMARK_CAPTURE(decide, maker_group_a, "plugin:window|title", maker, true);
BENCHMARK_CAPTURE(decide, localhost3000_allowed, "plugin:window|title", "http://localhost:3000/",
                  true);
// The origin is the one admitted just above, so the refusal depends on the command.
BENCHMARK_CAPTURE(decide, localhost3000_refused, "drag_file_export", "http://localhost:3000/",
                  false);
BENCHMARK_CAPTURE(decide, other_origin_refused, "plugin:window|title", "https://elsewhere.example/",
                  false);
BENCHMARK_CAPTURE(decide, unknown_command_refused, "plugin:process|exit", maker, false);

} // namespace

BENCHMARK_MAIN();
