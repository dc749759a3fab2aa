#!/usr/bin/env python3
"""Start-up to first paint, and memory of all processes, of the shell against a bare WebKitGTK
window showing the same page; both measured in the same run, alternating.

    startup_bench.py BRIX BARE START_PAGE_HTML [--runs N]
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "integration"))
import harness  # noqa: E402

BACKGROUND = (0xE6, 0xE7, 0xDF)


def tree(pid):
    """The process and all its descendants."""
    out = subprocess.run(["ps", "-e", "-o", "pid=,ppid="], capture_output=True, text=True).stdout
    children = {}
    for line in out.split("\n"):
        if line.strip():
            p, pp = map(int, line.split())
            children.setdefault(pp, []).append(p)
    todo, seen = [pid], []
    while todo:
        p = todo.pop()
        seen.append(p)
        todo.extend(children.get(p, []))
    return seen


def pss_kib(pids):
    total = 0
    for p in pids:
        try:
            with open(f"/proc/{p}/smaps_rollup") as f:
                for line in f:
                    if line.startswith("Pss:"):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


def measure(x, home, argv, title):
    start = time.monotonic()
    proc = subprocess.Popen(argv, env=x.env(**home.env()), stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    try:
        wid = harness.find_window(x, title, timeout=30)
        centre = (640, 416)
        while time.monotonic() - start < 30:
            rgb = harness.pixel(x, wid, *centre)
            if max(abs(a - b) for a, b in zip(rgb, BACKGROUND)) > 8:
                break
            time.sleep(0.005)
        painted = time.monotonic() - start
        time.sleep(1.5)  # let the helper processes settle before reading memory
        memory = pss_kib(tree(proc.pid))
        return painted, memory
    finally:
        proc.terminate()
        proc.wait(timeout=10)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("brix")
    ap.add_argument("bare")
    ap.add_argument("page")
    ap.add_argument("--runs", type=int, default=5)
    args = ap.parse_args()
    x = harness.Xvfb(1920, 1080)
    home = harness.Home()
    page_uri = "file://" + os.path.abspath(args.page)
    results = {"brix": [], "bare": []}
    try:
        for _ in range(args.runs):
            results["bare"].append(measure(x, home, [args.bare, page_uri], "bare"))
            results["brix"].append(measure(x, home, ["unshare", "--net", "-r", args.brix], "BRIX"))
    finally:
        x.close()
        home.close()
    for name, rows in results.items():
        paint = statistics.median(r[0] for r in rows)
        mem = statistics.median(r[1] for r in rows)
        print(f"{name}: first paint {paint * 1000:.0f} ms (median of {len(rows)}), "
              f"PSS {mem / 1024:.0f} MiB")
    ratio_paint = statistics.median(r[0] for r in results["brix"]) / statistics.median(
        r[0] for r in results["bare"])
    ratio_mem = statistics.median(r[1] for r in results["brix"]) / statistics.median(
        r[1] for r in results["bare"])
    print(f"ratio brix/bare: first paint {ratio_paint:.2f}, memory {ratio_mem:.2f}")


if __name__ == "__main__":
    main()
