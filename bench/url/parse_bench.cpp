// URL parse throughput: every input of the WPT urltestdata.json (with its base, parsed once up
// front), parsed in turn; the "items" rate is URLs per second. Run: url_bench [--wpt=DIR].
#include "keel/url/url.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Input {
    std::string text;
    std::optional<keel::url::Url> base;
};

std::string wpt_dir = KEEL_WPT_DIR;

// Strict JSON: a data file that cannot be read leaves the list empty, and the benchmark says so.
std::vector<Input> load_inputs() {
    std::ifstream in(wpt_dir + "/url/urltestdata.json", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::vector<Input> inputs;
    const auto data = nlohmann::json::parse(text.str(), nullptr, false);
    if (data.is_discarded())
        return inputs;
    for (const auto& c : data) {
        if (!c.is_object())
            continue;
        Input input{c["input"].get<std::string>(), std::nullopt};
        if (c["base"].is_string()) {
            auto base = keel::url::parse(c["base"].get<std::string>());
            if (!base)
                continue;
            input.base = std::move(*base);
        }
        inputs.push_back(std::move(input));
    }
    return inputs;
}

const std::vector<Input>& inputs() {
    static const std::vector<Input> all = load_inputs();
    return all;
}

void BM_ParseWptInputs(benchmark::State& state) {
    const auto& all = inputs();
    if (all.empty()) {
        state.SkipWithError(("no inputs read from " + wpt_dir + "/url/urltestdata.json").c_str());
        return;
    }
    for (auto _ : state) {
        for (const auto& input : all) {
            auto url = input.base ? keel::url::parse(input.text, *input.base)
                                  : keel::url::parse(input.text);
            benchmark::DoNotOptimize(url);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(all.size()));
}
BENCHMARK(BM_ParseWptInputs);

// A typical absolute URL of the kind the shell checks, for scale.
void BM_ParseOneHttpsUrl(benchmark::State& state) {
    const std::string text = "https://storage.example/storage/v1/object/sign/files/"
                             "123e4567-e89b-12d3-a456-426614174000/report.pdf?token=abc.def.ghi";
    for (auto _ : state) {
        auto url = keel::url::parse(text);
        benchmark::DoNotOptimize(url);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseOneHttpsUrl);

} // namespace

int main(int argc, char** argv) {
    if (const char* env = std::getenv("KEEL_WPT_DIR"))
        wpt_dir = env;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--wpt=", 6) == 0)
            wpt_dir = argv[i] + 6;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
