#!/usr/bin/env python3
"""The page-call round trip through the framework's bridge against the engine's bare script
message round trip, N sequential calls each, the programs alternating in one run.

    run_bench.py BRIDGE_BENCH BARE_BENCH [--n 2000] [--runs 3]

Without a DISPLAY every program runs in its own xvfb-run.
"""
import argparse
import json
import os
import statistics
import subprocess
import sys

KINDS = [("bridge", []), ("bare", []), ("bare-with-reply", ["--with-reply"])]


def run(program, args):
    command = [program, *args]
    if not os.environ.get("DISPLAY"):
        command = ["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", *command]
    env = dict(os.environ, NO_AT_BRIDGE="1")
    out = subprocess.run(command, capture_output=True, text=True, env=env, timeout=300)
    if out.returncode != 0:
        sys.exit(f"{' '.join(command)} failed ({out.returncode}): {out.stderr.strip()}")
    return json.loads(out.stdout.strip().splitlines()[-1])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("bridge")
    parser.add_argument("bare")
    parser.add_argument("--n", type=int, default=2000)
    parser.add_argument("--runs", type=int, default=3)
    a = parser.parse_args()
    programs = {"bridge": a.bridge, "bare": a.bare, "bare-with-reply": a.bare}
    results = {kind: [] for kind, _ in KINDS}
    for _ in range(a.runs):
        for kind, flags in KINDS:
            r = run(programs[kind], [str(a.n), *flags])
            results[kind].append(r)
            print(json.dumps(r))

    def median_of(kind, key):
        return statistics.median(r[key] for r in results[kind])

    print(f"\n{a.n} sequential calls, median of {a.runs} runs")
    print(f"{'':18}{'median µs':>11}{'p99 µs':>10}{'mean µs':>10}{'page mean µs':>14}"
          f"{'page p99 ms':>13}")
    for kind, _ in KINDS:
        print(f"{kind:18}{median_of(kind, 'native_median_us'):>11.1f}"
              f"{median_of(kind, 'native_p99_us'):>10.1f}{median_of(kind, 'native_mean_us'):>10.1f}"
              f"{median_of(kind, 'page_mean_us'):>14.1f}{median_of(kind, 'page_p99_ms'):>13.0f}")
    for base in ("bare", "bare-with-reply"):
        print(f"bridge / {base}: median {median_of('bridge', 'native_median_us') / median_of(base, 'native_median_us'):.2f}x, "
              f"p99 {median_of('bridge', 'native_p99_us') / median_of(base, 'native_p99_us'):.2f}x, "
              f"page mean {median_of('bridge', 'page_mean_us') / median_of(base, 'page_mean_us'):.2f}x")
    return 0


if __name__ == "__main__":
    sys.exit(main())
