#!/usr/bin/env python3
"""Loopback HTTPS server for tests: scripted responses and, optionally, static files.

    https_server.py --cert PEM --key KEY [--host 127.0.0.1] [--port 0] [--root DIR]

Prints "port N" on standard output once it listens. It serves until its standard input
closes, so it never outlives the test that started it. One request per connection, one
thread per connection.

GET /respond?... answers as the query says (every parameter optional):
  status=N            final status (200); reason phrase from the standard table
  interim=N           send an interim head with this 1xx status first
  header=Name:Value   extra header of the final head (repeatable)
  body=N              body size in bytes; byte i of a body is i % 251
  length=auto|none|N  Content-Length: the body size (auto), absent (none: the body ends
                      when the connection closes), or N whatever the body size is
  chunked=1           chunked transfer coding (no Content-Length)
  piece=N             bytes per socket write (1 MiB)
  stall_head=S        wait S seconds before the head (ends early when the client leaves)
  stall_after=N, stall=S   after N body bytes, wait S seconds (same early end)
  stall_every=N       with stall=S: wait S seconds after every N body bytes
  gate=NAME, gate_after=N  after N body bytes (0), print "gate NAME" and wait until
                      "open NAME" is read on standard input
  end=clean|unclean|reset  how the connection ends once the body (or what was sent of
                      it) is out: TLS close_notify, a TCP close without close_notify,
                      or a TCP reset
  cut_after=N         stop the body after N bytes and end the connection as `end` says

Any other path is a file under --root (404 without one). Each request is announced on
standard output as "request TARGET" before it is answered.
"""

import argparse
import mimetypes
import os
import select
import socket
import socketserver
import ssl
import struct
import sys
import threading
import urllib.parse
from http import HTTPStatus

PERIOD = 251
_gates = {}
_gates_lock = threading.Lock()
_stdout_lock = threading.Lock()


def emit(line):
    with _stdout_lock:
        sys.stdout.write(line + "\n")
        sys.stdout.flush()


def gate(name):
    with _gates_lock:
        return _gates.setdefault(name, threading.Event())


def read_commands():
    for line in sys.stdin:
        words = line.split()
        if len(words) == 2 and words[0] == "open":
            gate(words[1]).set()
    os._exit(0)


_pattern = bytes(i % PERIOD for i in range((1 << 20) + PERIOD))


def pattern(offset, size):
    """size bytes of the body pattern starting at offset (size <= 1 MiB)."""
    start = offset % PERIOD
    return memoryview(_pattern)[start:start + size]


class ClientLeft(Exception):
    pass


def wait_or_leave(raw, seconds):
    """Waits up to seconds; raises ClientLeft when the peer closes first."""
    readable, _, _ = select.select([raw], [], [], seconds)
    if readable:
        try:
            if not raw.recv(1, socket.MSG_PEEK):
                raise ClientLeft()
        except OSError:
            raise ClientLeft()


def reason(status):
    try:
        return HTTPStatus(status).phrase
    except ValueError:
        return "Status"


class Script:
    def __init__(self, query):
        q = urllib.parse.parse_qs(query, keep_blank_values=True)
        one = lambda key, default: q[key][-1] if key in q else default
        self.status = int(one("status", "200"))
        self.interim = int(one("interim", "0"))
        self.headers = q.get("header", [])
        self.body = int(one("body", "0"))
        self.length = one("length", "auto")
        self.chunked = one("chunked", "0") == "1"
        self.piece = max(1, min(int(one("piece", str(1 << 20))), 1 << 20))
        self.stall_head = float(one("stall_head", "0"))
        self.stall_after = int(one("stall_after", "-1"))
        self.stall = float(one("stall", "0"))
        self.stall_every = int(one("stall_every", "0"))
        self.gate = one("gate", "")
        self.gate_after = int(one("gate_after", "0"))
        self.end = one("end", "clean")
        self.cut_after = int(one("cut_after", "-1"))


def head_bytes(s):
    interim = f"HTTP/1.1 {s.interim} {reason(s.interim)}\r\n\r\n" if s.interim else ""
    lines = [f"HTTP/1.1 {s.status} {reason(s.status)}",
             "Content-Type: application/octet-stream",
             "Connection: close"]
    if s.chunked:
        lines.append("Transfer-Encoding: chunked")
    elif s.length == "auto":
        lines.append(f"Content-Length: {s.body}")
    elif s.length != "none":
        lines.append(f"Content-Length: {s.length}")
    lines += s.headers
    return (interim + "\r\n".join(lines) + "\r\n\r\n").encode("latin-1")


def send_body(conn, raw, s):
    total = s.body if s.cut_after < 0 else min(s.body, s.cut_after)
    sent = 0
    while True:
        if s.stall > 0 and (sent == s.stall_after or
                            (s.stall_every > 0 and 0 < sent < total and sent % s.stall_every == 0)):
            wait_or_leave(raw, s.stall)
        if s.gate and s.gate_after == sent:
            emit(f"gate {s.gate}")
            gate(s.gate).wait()
        if sent >= total:
            break
        marks = [total, sent + s.piece]
        marks += [m for m in (s.stall_after, s.gate_after if s.gate else -1) if m > sent]
        if s.stall_every > 0:
            marks.append((sent // s.stall_every + 1) * s.stall_every)
        size = min(marks) - sent
        data = pattern(sent, size)
        if s.chunked:
            conn.sendall(f"{size:x}\r\n".encode() + bytes(data) + b"\r\n")
        else:
            conn.sendall(data)
        sent += size
    if s.chunked and s.cut_after < 0:
        conn.sendall(b"0\r\n\r\n")


def finish(conn, raw, how):
    if how == "reset":
        raw.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    elif how == "unclean":
        raw.shutdown(socket.SHUT_RDWR)  # a TCP close; no TLS close_notify is sent
    else:
        try:
            conn.settimeout(10)
            conn.unwrap()
        except (OSError, ValueError):
            pass
    # The handler closes both descriptors, which ends the connection as chosen here.


class Handler(socketserver.BaseRequestHandler):
    def handle(self):
        try:
            conn = self.server.tls.wrap_socket(self.request, server_side=True)
        except (OSError, ssl.SSLError):
            return
        # wrap_socket takes the descriptor over; a second one onto the same socket lets the
        # script peek at, reset or half-close the TCP connection below TLS.
        raw = socket.socket(fileno=os.dup(conn.fileno()))
        try:
            request = b""
            while b"\r\n\r\n" not in request and len(request) < 65536:
                chunk = conn.recv(4096)
                if not chunk:
                    return
                request += chunk
            target = request.split(b"\r\n", 1)[0].split(b" ")[1].decode("latin-1")
            emit(f"request {target}")
            path, _, query = target.partition("?")
            if path == "/respond":
                self.respond(conn, raw, Script(query))
            else:
                self.static(conn, raw, urllib.parse.unquote(path))
        except (ClientLeft, OSError, ssl.SSLError, ValueError, IndexError):
            pass
        finally:
            conn.close()
            raw.close()

    def respond(self, conn, raw, s):
        if s.stall_head > 0:
            wait_or_leave(raw, s.stall_head)
        conn.sendall(head_bytes(s))
        send_body(conn, raw, s)
        finish(conn, raw, s.end)

    def simple(self, conn, raw, status, body, media_type):
        conn.sendall((f"HTTP/1.1 {status} {reason(status)}\r\nContent-Type: {media_type}\r\n"
                      f"Content-Length: {len(body)}\r\nConnection: close\r\n\r\n").encode()
                     + body)
        finish(conn, raw, "clean")

    def static(self, conn, raw, path):
        root = self.server.root
        full = os.path.realpath(os.path.join(root, path.lstrip("/"))) if root else ""
        if not root or not full.startswith(os.path.realpath(root) + os.sep) \
                or not os.path.isfile(full):
            self.simple(conn, raw, 404, b"not found\n", "text/plain")
            return
        media_type = mimetypes.guess_type(full)[0] or "application/octet-stream"
        with open(full, "rb") as f:
            self.simple(conn, raw, 200, f.read(), media_type)


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True
    request_queue_size = 64


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--root", default="")
    args = parser.parse_args()

    tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    tls.load_cert_chain(args.cert, args.key)
    tls.set_alpn_protocols(["http/1.1"])
    server = Server((args.host, args.port), Handler)
    server.tls = tls
    server.root = args.root
    threading.Thread(target=read_commands, daemon=True).start()
    emit(f"port {server.server_address[1]}")
    server.serve_forever()


if __name__ == "__main__":
    main()
