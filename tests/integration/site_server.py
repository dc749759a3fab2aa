#!/usr/bin/env python3
"""The web as the real binary sees it in a private network: the maker's pages and the storage
service over HTTPS, plain HTTP development servers, and a place for pages to report to.

    site_server.py --cert PEM --key KEY [--https ADDR:PORT]... [--http ADDR:PORT]...
                   [--page PATH=FILE]... [--var NAME=VALUE]... [--object UUID=QUERY]...

Every listener serves the same site; one request per connection.
  --page PATH=FILE   GET PATH (query ignored) answers FILE; "{{NAME}}" in it becomes the --var
  POST /report       the body (JSON) is printed as "report ORIGIN BODY" and answered 204
  GET /wait/NAME     prints "gate NAME", answers 204 once "open NAME" is read on standard input
  GET /storage/v1/object/sign/project-files/UUID/...  answered as https_server.py answers
                     "/respond?QUERY" for the --object with that UUID (status, body, gates, cuts)
Anything else is 404. Each request is printed as "request HOST METHOD TARGET" before it is
answered, and a TLS handshake that fails as "tls-failed". "listening" once every listener is up;
the server ends when its standard input closes.
"""

import argparse
import mimetypes
import os
import socket
import socketserver
import ssl
import sys
import threading
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import https_server  # noqa: E402  (scripted responses, gates, event lines)

SIGNED_PREFIX = "/storage/v1/object/sign/project-files/"
emit = https_server.emit


def read_request(conn):
    """(method, target, headers, body) of one request; None when the client left first."""
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = conn.recv(65536)
        if not chunk or len(data) > 1 << 20:
            return None
        data += chunk
    head, _, body = data.partition(b"\r\n\r\n")
    lines = head.decode("latin-1").split("\r\n")
    method, target = lines[0].split(" ")[:2]
    headers = {}
    for line in lines[1:]:
        name, _, value = line.partition(":")
        headers[name.strip().lower()] = value.strip()
    length = int(headers.get("content-length", "0") or 0)
    while len(body) < length:
        chunk = conn.recv(65536)
        if not chunk:
            return None
        body += chunk
    return method, target, headers, body[:length]


def answer(conn, status, body=b"", media_type="text/plain; charset=utf-8"):
    head = (f"HTTP/1.1 {status} {https_server.reason(status)}\r\n"
            f"Content-Type: {media_type}\r\nContent-Length: {len(body)}\r\n"
            "Cache-Control: no-store\r\nConnection: close\r\n\r\n")
    conn.sendall(head.encode("latin-1") + body)


def respond(conn, raw, script):
    """A stored object's answer, scripted as the loopback HTTPS test server scripts it."""
    if script.stall_head > 0:
        https_server.wait_or_leave(raw, script.stall_head)
    conn.sendall(https_server.head_bytes(script))
    https_server.send_body(conn, raw, script)
    https_server.finish(conn, raw, script.end)


class Handler(socketserver.BaseRequestHandler):
    def handle(self):
        site = self.server.site
        conn = self.request
        if self.server.tls:
            try:
                conn = self.server.tls.wrap_socket(self.request, server_side=True)
            except (OSError, ssl.SSLError):
                emit("tls-failed")
                return
        raw = socket.socket(fileno=os.dup(conn.fileno()))
        try:
            request = read_request(conn)
            if request is None:
                return
            method, target, headers, body = request
            host = headers.get("host", "")
            emit(f"request {host} {method} {target}")
            path, _, _ = target.partition("?")
            scripted = False  # a scripted answer ends its connection as its script says
            if method == "POST" and path == "/report":
                origin = headers.get("origin", "-")
                emit(f"report {origin} " + body.decode("utf-8", "replace").replace("\n", " "))
                answer(conn, 204)
            elif method == "GET" and path.startswith("/wait/"):
                name = path[len("/wait/"):]
                emit(f"gate {name}")
                https_server.gate(name).wait()
                answer(conn, 204)
            elif method == "GET" and path.startswith(SIGNED_PREFIX) and self.server.tls:
                folder = path[len(SIGNED_PREFIX):].split("/", 1)[0]
                query = site.objects.get(folder)
                if query is None:
                    answer(conn, 404, b"no such object\n")
                else:
                    respond(conn, raw, https_server.Script(query))
                    scripted = True
            elif method == "GET" and path in site.pages:
                media_type, content = site.pages[path]
                answer(conn, 200, content, media_type)
            else:
                answer(conn, 404, b"not found\n")
            if self.server.tls and not scripted:
                https_server.finish(conn, raw, "clean")
        except (https_server.ClientLeft, OSError, ssl.SSLError, ValueError, IndexError):
            pass
        finally:
            conn.close()
            raw.close()


class Site:
    def __init__(self, pages, variables, objects):
        self.pages = {}
        for path, file in pages.items():
            with open(file, encoding="utf-8") as f:
                text = f.read()
            for name, value in variables.items():
                text = text.replace("{{" + name + "}}", value)
            media_type = (mimetypes.guess_type(file)[0] or "text/plain") + "; charset=utf-8"
            self.pages[path] = (media_type, text.encode("utf-8"))
        self.objects = objects


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True
    request_queue_size = 64

    def __init__(self, address, site, tls):
        host, _, port = address.rpartition(":")
        host = host.strip("[]")
        self.address_family = socket.AF_INET6 if ":" in host else socket.AF_INET
        super().__init__((host, int(port)), Handler)
        self.site, self.tls = site, tls


def pairs(values):
    out = {}
    for value in values:
        key, sep, rest = value.partition("=")
        if not sep:
            raise SystemExit(f"expected NAME=VALUE, got {value!r}")
        out[key] = rest
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--https", action="append", default=[])
    parser.add_argument("--http", action="append", default=[])
    parser.add_argument("--page", action="append", default=[])
    parser.add_argument("--var", action="append", default=[])
    parser.add_argument("--object", action="append", default=[])
    args = parser.parse_args()

    site = Site(pairs(args.page), pairs(args.var), pairs(args.object))
    tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    tls.load_cert_chain(args.cert, args.key)
    tls.set_alpn_protocols(["http/1.1"])
    servers = [Server(a, site, tls) for a in args.https] + \
              [Server(a, site, None) for a in args.http]
    for server in servers:
        threading.Thread(target=server.serve_forever, daemon=True).start()
    emit("listening")
    https_server.read_commands()


if __name__ == "__main__":
    main()
