#!/usr/bin/env python3
"""download_probe against the loopback HTTPS test server, with production settings.

    download_probe_test.py PROBE SUPPORT_DIR

The probe trusts only the system store, so it runs in a private mount namespace where the
system CA bundle has the test CA appended (a bind mount); nothing in the probe knows.
Exits 77 (skipped) when mount namespaces are not permitted.
"""

import os
import subprocess
import sys
import tempfile

SYSTEM_BUNDLE = "/etc/ssl/certs/ca-certificates.crt"
SKIP = 77


def start_server(support, cert, key):
    server = subprocess.Popen(
        [sys.executable, os.path.join(support, "https_server.py"), "--cert", cert, "--key", key],
        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    first = server.stdout.readline().split()
    if len(first) != 2 or first[0] != "port":
        raise SystemExit("test server did not start")
    return server, int(first[1])


def probe(argv, bundle=None):
    """Runs the probe (in the private CA view when bundle is given); (status, output)."""
    if bundle:
        script = f'mount --bind "$0" {SYSTEM_BUNDLE} && exec "$@"'
        argv = ["unshare", "--mount", "--propagation", "private", "sh", "-c", script, bundle,
                *argv]
    done = subprocess.run(argv, capture_output=True, text=True, timeout=120)
    return done.returncode, done.stdout


def main():
    probe_path, support = sys.argv[1], sys.argv[2]
    if subprocess.run(["unshare", "--mount", "true"], capture_output=True).returncode != 0:
        print("skipped: mount namespaces are not permitted here")
        return SKIP
    failures = []

    def check(name, got, want):
        if got != want:
            failures.append(f"{name}: got {got!r}, want {want!r}")

    with tempfile.TemporaryDirectory() as work:
        certs = os.path.join(work, "certs")
        subprocess.run([sys.executable, os.path.join(support, "test_ca.py"), certs], check=True)
        bundle = os.path.join(work, "bundle.pem")
        with open(bundle, "wb") as out:
            for part in (SYSTEM_BUNDLE, os.path.join(certs, "ca.pem")):
                with open(part, "rb") as f:
                    out.write(f.read())
        server, port = start_server(support, os.path.join(certs, "server.pem"),
                                    os.path.join(certs, "server.key"))
        base = f"https://127.0.0.1:{port}/respond?"
        try:
            dest = os.path.join(work, "a.bin")
            check("complete", probe([probe_path, base + "body=300000", dest], bundle),
                  (0, "ok\n"))
            with open(dest, "rb") as f:
                check("content", f.read() == bytes(i % 251 for i in range(300000)), True)

            check("existing file", probe([probe_path, base + "body=10", dest], bundle),
                  (0, "Finder could not create the exported file.\n"))
            check("404", probe([probe_path, base + "status=404", os.path.join(work, "b")],
                               bundle),
                  (0, "The file link expired or is unavailable. Try dragging it again.\n"))
            check("5 GiB + 1 announced",
                  probe([probe_path, base + "length=5368709121", os.path.join(work, "c")],
                        bundle),
                  (0, "This file is over the 5 GB export limit.\n"))
            # Outside the private view the system store does not know the test CA.
            check("untrusted", probe([probe_path, base + "body=10", os.path.join(work, "d")]),
                  (0, "The file download failed. Try dragging it again.\n"))
            check("no file left", sorted(os.listdir(work)), ["a.bin", "bundle.pem", "certs"])
            check("bad usage", probe([probe_path, base])[0], 2)
        finally:
            server.stdin.close()
            server.wait(timeout=30)

    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
