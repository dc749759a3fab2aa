#!/usr/bin/env python3
"""Makes a throw-away certificate authority and a server certificate signed by it.

    test_ca.py DIR [--name DNS]... [--ip ADDRESS]... [--server-name BASENAME]

Writes DIR/ca.pem and DIR/ca.key once (kept when already there, so several server
certificates can share one authority), then DIR/BASENAME.pem and DIR/BASENAME.key
(default "server") for the given names (default: localhost and 127.0.0.1).
Keys are P-256, so generation takes milliseconds.
"""

import argparse
import os
import subprocess
import sys
import tempfile


def run(*args):
    subprocess.run(["openssl", *args], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.PIPE)


def ec_key(path):
    run("genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out", path)


def make_ca(folder):
    ca_pem = os.path.join(folder, "ca.pem")
    ca_key = os.path.join(folder, "ca.key")
    if not (os.path.exists(ca_pem) and os.path.exists(ca_key)):
        ec_key(ca_key)
        run("req", "-x509", "-new", "-key", ca_key, "-out", ca_pem, "-days", "2",
            "-subj", "/CN=Loopback Test CA",
            "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    return ca_pem, ca_key


def make_server(folder, basename, dns_names, ips):
    ca_pem, ca_key = make_ca(folder)
    key = os.path.join(folder, basename + ".key")
    pem = os.path.join(folder, basename + ".pem")
    ec_key(key)
    san = ",".join([f"DNS:{n}" for n in dns_names] + [f"IP:{a}" for a in ips])
    with tempfile.TemporaryDirectory() as scratch:
        csr = os.path.join(scratch, "server.csr")
        ext = os.path.join(scratch, "server.ext")
        with open(ext, "w") as f:
            f.write("basicConstraints=critical,CA:FALSE\n"
                    "keyUsage=critical,digitalSignature\n"
                    "extendedKeyUsage=serverAuth\n"
                    f"subjectAltName={san}\n")
        run("req", "-new", "-key", key, "-out", csr, "-subj", f"/CN={(dns_names or ips)[0]}")
        run("x509", "-req", "-in", csr, "-CA", ca_pem, "-CAkey", ca_key,
            "-CAcreateserial", "-CAserial", os.path.join(folder, "ca.srl"),
            "-out", pem, "-days", "2", "-extfile", ext)
    return pem, key


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder")
    parser.add_argument("--name", action="append", default=[], help="DNS name")
    parser.add_argument("--ip", action="append", default=[], help="IP address")
    parser.add_argument("--server-name", default="server", help="basename of the files")
    args = parser.parse_args()
    names, ips = args.name, args.ip
    if not names and not ips:
        names, ips = ["localhost"], ["127.0.0.1"]
    os.makedirs(args.folder, exist_ok=True)
    try:
        make_server(args.folder, args.server_name, names, ips)
    except subprocess.CalledProcessError as e:
        sys.stderr.write(e.stderr.decode(errors="replace"))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
