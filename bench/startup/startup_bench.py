#!/usr/bin/env python3
"""Start-up to first paint, and memory of all processes, of the shell against a bare WebKitGTK
window showing the same page; both measured in the same run, alternating.

    startup_bench.py BRIX BARE START_PAGE_HTML [--runs N] [--maker-host HOST]

Needs root (a private network and mount namespace for the shell).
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

CARD = (580, 355)  # a point inside the start page's card, clear of its text
PAGE = (40, 40)  # a point of the page around the card
LIGHT = 0xEE
HERE = os.path.dirname(os.path.abspath(__file__))

# The shell sends its window on to the remote application at once. In a private network where
# the maker's host answers but never responds, the start page stays up, as on a slow network.
# The listener goes with the shell (its parent) and is left out of the shell's memory.
NETNS = """ip link set lo up
ip link add v0 type veth peer name v1 && ip addr add 192.0.2.1/24 dev v0 && ip link set v0 up && ip link set v1 up
mount --bind "$1" /etc/hosts
python3 -c 'import os,socket
parent=os.getppid()
s=socket.socket(); s.bind(("127.0.0.1",443)); s.listen(8); s.settimeout(0.2)
held=[]
while os.getppid()==parent:
    try: held.append(s.accept())
    except socket.timeout: pass' &
shift
exec "$@"
"""


def tree(pid):
    """The process and all its descendants but the network listener."""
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
    return [p for p in seen if comm(p) != "python3"]


def comm(pid):
    try:
        with open(f"/proc/{pid}/comm") as f:
            return f.read().strip()
    except OSError:
        return ""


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
        mapped = time.monotonic() - start
        # First paint of the start page: its card is drawn, lighter than the page around it.
        # Both points count: an unpainted window may show anything, black included, and the
        # toolkit's own light window background passes the card test alone.
        while time.monotonic() - start < 30:
            if (min(harness.pixel(x, wid, *CARD)) >= LIGHT
                    and min(harness.pixel(x, wid, *PAGE)) < LIGHT):
                break
            time.sleep(0.005)
        painted = time.monotonic() - start
        time.sleep(1.5)  # let the helper processes settle before reading memory
        memory = pss_kib(tree(proc.pid))
        return painted, memory, mapped
    finally:
        proc.terminate()
        proc.wait(timeout=10)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("brix")
    ap.add_argument("bare")
    ap.add_argument("page")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--maker-host", default="brix.example")
    args = ap.parse_args()
    x = harness.Xvfb(1920, 1080)
    home = harness.Home()
    page_uri = "file://" + os.path.abspath(args.page)
    hosts = os.path.join(home.dir, "hosts")
    with open(hosts, "w") as f:
        f.write(f"127.0.0.1 localhost {args.maker_host}\n")
    results = {"brix": [], "bare": []}
    try:
        for _ in range(args.runs):
            results["bare"].append(measure(x, home, [args.bare, page_uri], "bare"))
            results["brix"].append(measure(x, home, ["unshare", "--mount", "--net", "sh", "-c", NETNS, "sh", hosts, args.brix], "BRIX"))
    finally:
        x.close()
        home.close()
    for name, rows in results.items():
        paint = statistics.median(r[0] for r in rows)
        mem = statistics.median(r[1] for r in rows)
        mapped = statistics.median(r[2] for r in rows)
        print(f"{name}: window mapped {mapped * 1000:.0f} ms, first paint {paint * 1000:.0f} ms "
              f"(medians of {len(rows)}), PSS {mem / 1024:.0f} MiB")
    ratio_paint = statistics.median(r[0] for r in results["brix"]) / statistics.median(
        r[0] for r in results["bare"])
    ratio_mem = statistics.median(r[1] for r in results["brix"]) / statistics.median(
        r[1] for r in results["bare"])
    print(f"ratio brix/bare: first paint {ratio_paint:.2f}, memory {ratio_mem:.2f}")


if __name__ == "__main__":
    main()
