#!/usr/bin/env python3
"""Export download benchmark: download_probe against `curl -s -o` on one loopback HTTPS server.

    run_bench.py PROBE [--support DIR] [--rounds N] [--disk DIR] [--ram DIR]

Both clients fetch the same in-memory body from tests/support/https_server.py in the same run,
alternating, and trust the system store only: the script re-runs itself in a private mount
namespace whose system CA bundle has a fresh test CA appended (needs root or CAP_SYS_ADMIN).

Reports (medians over the rounds; "speed" is curl's time over the probe's, so 1.00 is parity
and more is faster than curl):
  transfer    1 GiB into a RAM-backed folder, where the probe's fsync costs nothing
  with fsync  1 GiB onto the disk; curl's time includes a following `sync FILE`
  memory      peak resident set of the probe and of curl for 100 MiB and 1 GiB (/usr/bin/time)
  four at once  four exports of 256 MiB side by side (four server processes)
  server CPU  the server's CPU time over the wall time of a transfer (1.0 = one core busy)
  ceiling     what the server(s) deliver to curl writing to /dev/null, so that the figures
              above are not the server's limit
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import threading
import time

SYSTEM_BUNDLE = "/etc/ssl/certs/ca-certificates.crt"
MIB = 1 << 20
GIB = 1 << 30


def in_private_view(args):
    """Re-runs this script in a mount namespace with the test CA added to the system bundle."""
    if os.environ.get("BRIX_BENCH_VIEW") == "1":
        return None
    work = tempfile.mkdtemp(prefix="brix-bench-")
    certs = os.path.join(work, "certs")
    subprocess.run([sys.executable, os.path.join(args.support, "test_ca.py"), certs], check=True)
    bundle = os.path.join(work, "bundle.pem")
    with open(bundle, "wb") as out:
        for part in (SYSTEM_BUNDLE, os.path.join(certs, "ca.pem")):
            with open(part, "rb") as f:
                out.write(f.read())
    script = f'mount --bind "$0" {SYSTEM_BUNDLE} && exec "$@"'
    env = dict(os.environ, BRIX_BENCH_VIEW="1", BRIX_BENCH_CERTS=certs)
    done = subprocess.run(["unshare", "--mount", "--propagation", "private", "sh", "-c", script,
                           bundle, sys.executable, *sys.argv], env=env)
    subprocess.run(["rm", "-rf", work])
    return done.returncode


class Server:
    def __init__(self, support, certs):
        self.proc = subprocess.Popen(
            [sys.executable, os.path.join(support, "https_server.py"),
             "--cert", os.path.join(certs, "server.pem"), "--key", os.path.join(certs, "server.key")],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        words = self.proc.stdout.readline().split()
        self.port = int(words[1])
        # Its event lines must be read, or the pipe fills and the server blocks.
        threading.Thread(target=lambda: [None for _ in self.proc.stdout], daemon=True).start()

    def url(self, size):
        return f"https://127.0.0.1:{self.port}/respond?body={size}"

    def cpu_seconds(self):
        with open(f"/proc/{self.proc.pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def stop(self):
        self.proc.stdin.close()
        self.proc.wait(timeout=30)


def run(argv):
    """Runs argv; (wall seconds, standard output)."""
    start = time.perf_counter()
    proc = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    out, err = proc.communicate()
    wall = time.perf_counter() - start
    if proc.returncode != 0:
        raise SystemExit(f"{argv[0]} failed: {err.decode(errors='replace')}")
    return wall, out.decode()


def peak_rss(argv):
    """Peak resident set (KiB) of one run of argv. Measured by /usr/bin/time: a child forked
    from this Python process would count Python's own pages up to its exec."""
    done = subprocess.run(["/usr/bin/time", "-f", "%M", *argv], stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE, text=True)
    if done.returncode != 0:
        raise SystemExit(f"{argv[0]} failed: {done.stderr}")
    return int(done.stderr.strip().splitlines()[-1])


def probe_cmd(probe, url, dest):
    return [probe, url, dest]


def curl_cmd(url, dest):
    return ["curl", "-s", "-o", dest, url]


def timed_probe(probe, url, dest):
    wall, out = run(probe_cmd(probe, url, dest))
    if out.strip() != "ok":
        raise SystemExit(f"download_probe: {out.strip()}")
    return wall


def timed_curl(url, dest, fsync):
    wall, _ = run(curl_cmd(url, dest))
    if fsync:
        more, _ = run(["sync", dest])
        wall += more
    return wall


def remove(path):
    try:
        os.unlink(path)
    except FileNotFoundError:
        pass


def compare(server, probe, folder, size, rounds, fsync):
    """Median times of probe and curl, alternating which goes first."""
    url = server.url(size)
    probe_times, curl_times = [], []
    for i in range(rounds):
        order = [("probe", os.path.join(folder, "p.bin")), ("curl", os.path.join(folder, "c.bin"))]
        if i % 2:
            order.reverse()
        for who, dest in order:
            remove(dest)
            if who == "probe":
                probe_times.append(timed_probe(probe, url, dest))
            else:
                curl_times.append(timed_curl(url, dest, fsync))
            if os.path.getsize(dest) != size:
                raise SystemExit(f"{who} wrote {os.path.getsize(dest)} bytes, not {size}")
            remove(dest)
    return statistics.median(probe_times), statistics.median(curl_times)


def parallel(argvs):
    start = time.perf_counter()
    procs = [subprocess.Popen(a, stdout=subprocess.PIPE) for a in argvs]
    outs = [p.communicate()[0].decode().strip() for p in procs]
    wall = time.perf_counter() - start
    if any(p.returncode != 0 for p in procs):
        raise SystemExit("a parallel download failed")
    return wall, outs


def four_at_once(servers, probe, folder, size, rounds):
    """Four downloads side by side, each from its own server process (one GIL each)."""
    probe_walls, curl_walls = [], []
    dests = [os.path.join(folder, f"q{i}.bin") for i in range(len(servers))]
    for i in range(rounds):
        for who in (("probe", "curl") if i % 2 == 0 else ("curl", "probe")):
            for d in dests:
                remove(d)
            if who == "probe":
                wall, outs = parallel([probe_cmd(probe, s.url(size), d)
                                       for s, d in zip(servers, dests)])
                if outs != ["ok"] * len(dests):
                    raise SystemExit(f"parallel probes: {outs}")
                probe_walls.append(wall)
            else:
                wall, _ = parallel([curl_cmd(s.url(size), d) for s, d in zip(servers, dests)])
                curl_walls.append(wall)
            if any(os.path.getsize(d) != size for d in dests):
                raise SystemExit(f"{who}: a parallel download is incomplete")
    for d in dests:
        remove(d)
    return statistics.median(probe_walls), statistics.median(curl_walls)


def ceiling(servers, size, rounds):
    """What the server(s) deliver to curl writing nowhere: the rate no client here can pass."""
    walls = [parallel([curl_cmd(s.url(size), "/dev/null") for s in servers])[0]
             for _ in range(rounds)]
    return len(servers) * size / statistics.median(walls) / 1e9


def server_share(server, probe, folder, size):
    dest = os.path.join(folder, "s.bin")
    remove(dest)
    before = server.cpu_seconds()
    wall = timed_probe(probe, server.url(size), dest)
    share = (server.cpu_seconds() - before) / wall
    remove(dest)
    return share


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("probe")
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--support", default=os.path.join(here, "..", "..", "tests", "support"))
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--disk", default=tempfile.gettempdir(), help="folder on a real disk")
    parser.add_argument("--ram", default="/dev/shm", help="RAM-backed folder")
    args = parser.parse_args()
    args.probe = os.path.abspath(args.probe)

    outer = in_private_view(args)
    if outer is not None:
        return outer

    servers = [Server(args.support, os.environ["BRIX_BENCH_CERTS"]) for _ in range(4)]
    server = servers[0]
    disk = tempfile.mkdtemp(prefix="brix-bench-", dir=args.disk)
    ram = tempfile.mkdtemp(prefix="brix-bench-", dir=args.ram)
    try:
        # Warm up: the page cache, the TLS libraries.
        compare(server, args.probe, ram, 64 * MIB, 1, False)
        four_at_once(servers, args.probe, ram, 16 * MIB, 1)

        p, c = compare(server, args.probe, ram, GIB, args.rounds, False)
        print(f"transfer 1 GiB (RAM folder):  probe {p:.3f} s  curl {c:.3f} s  "
              f"speed {c / p:.2f}x curl  ({GIB / p / 1e9:.2f} GB/s)")
        p, c = compare(server, args.probe, disk, GIB, args.rounds, True)
        print(f"with fsync 1 GiB (disk):      probe {p:.3f} s  curl+sync {c:.3f} s  "
              f"speed {c / p:.2f}x curl")
        for size, name in ((100 * MIB, "100 MiB"), (GIB, "1 GiB")):
            dest = os.path.join(ram, "m.bin")
            remove(dest)
            probe_kib = peak_rss(probe_cmd(args.probe, server.url(size), dest))
            remove(dest)
            curl_kib = peak_rss(curl_cmd(server.url(size), dest))
            remove(dest)
            print(f"peak memory {name:>7}:          probe {probe_kib / 1024:.1f} MiB  "
                  f"curl {curl_kib / 1024:.1f} MiB")
        p, c = four_at_once(servers, args.probe, ram, 256 * MIB, args.rounds)
        print(f"four at once 4 x 256 MiB:     probe {p:.3f} s  curl {c:.3f} s  "
              f"speed {c / p:.2f}x curl  ({4 * 256 * MIB / p / 1e9:.2f} GB/s together)")
        share = server_share(server, args.probe, ram, GIB)
        print(f"server CPU during 1 GiB:      {share:.2f} of one core")
        print(f"server ceiling (curl to /dev/null): "
              f"one {ceiling([server], GIB, args.rounds):.2f} GB/s, "
              f"four {ceiling(servers, 256 * MIB, args.rounds):.2f} GB/s together")
    finally:
        for s in servers:
            s.stop()
        subprocess.run(["rm", "-rf", disk, ram])
    return 0


if __name__ == "__main__":
    sys.exit(main())
