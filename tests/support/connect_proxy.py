#!/usr/bin/env python3
"""Plain HTTP proxy for tests that only tunnels: CONNECT host:port, then relays bytes.

    connect_proxy.py [--host 127.0.0.1] [--port 0]

Prints "port N" once it listens and "connect HOST:PORT" for each tunnel it opens (before
answering the CONNECT). Serves until its standard input closes.
"""

import argparse
import os
import select
import socket
import socketserver
import sys
import threading

_stdout_lock = threading.Lock()


def emit(line):
    with _stdout_lock:
        sys.stdout.write(line + "\n")
        sys.stdout.flush()


def watch_stdin():
    for _ in sys.stdin:
        pass
    os._exit(0)


def relay(a, b):
    sockets = [a, b]
    while True:
        readable, _, _ = select.select(sockets, [], [], 300)
        if not readable:
            return
        for s in readable:
            data = s.recv(1 << 16)
            if not data:
                return
            (b if s is a else a).sendall(data)


class Handler(socketserver.BaseRequestHandler):
    def handle(self):
        client = self.request
        head = b""
        while b"\r\n\r\n" not in head:
            data = client.recv(4096)
            if not data:
                return
            head += data
        words = head.split(b"\r\n", 1)[0].decode("latin-1").split()
        if len(words) != 3 or words[0] != "CONNECT":
            client.sendall(b"HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\n\r\n")
            return
        host, _, port = words[1].rpartition(":")
        emit(f"connect {words[1]}")
        try:
            upstream = socket.create_connection((host.strip("[]"), int(port)), timeout=20)
        except (OSError, ValueError):
            client.sendall(b"HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n")
            return
        upstream.settimeout(None)
        client.sendall(b"HTTP/1.1 200 Connection established\r\nProxy-Agent: test\r\n\r\n")
        try:
            relay(client, upstream)
        except OSError:
            pass
        finally:
            upstream.close()


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=0)
    args = parser.parse_args()
    server = Server((args.host, args.port), Handler)
    threading.Thread(target=watch_stdin, daemon=True).start()
    emit(f"port {server.server_address[1]}")
    server.serve_forever()


if __name__ == "__main__":
    main()
