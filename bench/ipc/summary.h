// Order statistics of one run's round trips, printed as one JSON line for run_bench.py.
#pragma once

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <string>
#include <vector>

namespace ipc_bench {

struct Summary {
    double median = 0, p99 = 0, mean = 0;
};

// Nearest-rank percentiles.
inline Summary summarize(std::vector<double> values) {
    Summary s;
    if (values.empty())
        return s;
    std::sort(values.begin(), values.end());
    auto rank = [&](double p) {
        auto i = static_cast<size_t>(p * static_cast<double>(values.size()) + 0.999999);
        return values[std::clamp<size_t>(i, 1, values.size()) - 1];
    };
    s.median = rank(0.5);
    s.p99 = rank(0.99);
    s.mean =
        std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
    return s;
}

// `arrivals`: when each measured call reached native code (µs, steady clock); the gap between
// two arrivals is one whole round trip, since the page sends the next call only once the
// previous one is answered. `page_ms`: each call as the page timed it (performance.now(),
// which this engine rounds down to whole milliseconds); `page_total_ms`: all of them at once.
inline void print(const char* name, const std::vector<double>& arrivals,
                  const std::vector<double>& page_ms, double page_total_ms) {
    std::vector<double> gaps;
    for (size_t i = 1; i < arrivals.size(); ++i)
        gaps.push_back(arrivals[i] - arrivals[i - 1]);
    auto native = summarize(gaps);
    auto page = summarize(page_ms);
    std::printf("{\"name\": \"%s\", \"n\": %zu, \"native_median_us\": %.1f, \"native_p99_us\": "
                "%.1f, \"native_mean_us\": %.1f, \"page_mean_us\": %.1f, \"page_median_ms\": %.0f, "
                "\"page_p99_ms\": %.0f}\n",
                name, page_ms.size(), native.median, native.p99, native.mean,
                page_ms.empty() ? 0.0
                                : 1000.0 * page_total_ms / static_cast<double>(page_ms.size()),
                page.median, page.p99);
    std::fflush(stdout);
}

} // namespace ipc_bench
