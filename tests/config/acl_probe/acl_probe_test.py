#!/usr/bin/env python3
"""Drives acl_probe with the key rows of the shell's permission set and origin gate.
Usage: acl_probe_test.py PROBE"""
import json
import subprocess
import sys


def run(probe, *args, rows=()):
    data = "".join(line + "\n" for line in rows)
    out = subprocess.run([probe, *args], input=data, capture_output=True, text=True, check=True)
    return [json.loads(line) for line in out.stdout.splitlines()]


def main():
    probe = sys.argv[1]
    [settings] = run(probe, "--settings")
    host = settings["MAKER_HOST"]
    failures = []

    def check(what, got, expected):
        if got != expected:
            failures.append(f"{what}: got {got!r}, expected {expected!r}")

    check("settings keys", sorted(settings), sorted(
        ["MAKER_HOST", "STORAGE_HOST", "REMOTE_APP_URL", "DOWNLOAD_PAGE_URL", "UPDATE_FEED_URL",
         "MAKER_ORIGIN_PATTERN"]))
    check("storage host length", len(settings["STORAGE_HOST"]), 32)
    check("maker origin pattern", settings["MAKER_ORIGIN_PATTERN"], f"https://{host}/*")
    for key in ("REMOTE_APP_URL", "DOWNLOAD_PAGE_URL", "UPDATE_FEED_URL"):
        check(f"{key} on the maker host", settings[key].startswith(f"https://{host}/"), True)

    allowed = {"allowed": True}

    def refused(command):
        return {"allowed": False, "message": f"Command {command} not allowed by ACL"}

    def call(command, window="main", **page):
        return {"command": command, "window": window, "webview": window, **page}

    cases = [
        (call("drag_file_export", local=True), allowed),
        (call("drag_file_export", url="http://localhost:3000/"), refused("drag_file_export")),
        (call("plugin:opener|open_url", url="http://localhost:3000/"), allowed),
        (call("plugin:process|restart", url="http://localhost:3000/"),
         refused("plugin:process|restart")),
        (call("drag_file_export", url=f"https://{host}/"), allowed),
        (call("file_export_supported", url=f"https://{host}:443/"), allowed),
        (call("drag_file_export", url=f"https://{host}:8443/"), refused("drag_file_export")),
        (call("drag_file_export", window="Main", local=True), refused("drag_file_export")),
        (call("plugin:app|version", window="Main", url=f"https://{host}/"),
         refused("plugin:app|version")),
        (call("plugin:process|exit", local=True), refused("plugin:process|exit")),
        ({"gate": True, "window": "main", "url": f"https://{host}/go?from=tray#top"},
         {"allowed_origin": True}),
        ({"gate": True, "window": "Main", "url": f"https://{host}/go"}, {"allowed_origin": False}),
        ({"gate": True, "window": "main", "url": "keel://localhost/index.html"},
         {"allowed_origin": False}),
    ]
    odd = [
        ("not json", "error"),
        (json.dumps({"command": "x", "window": "main"}), "error"),
        (json.dumps({"command": "x", "window": "main", "local": True, "url": "http://a/"}), "error"),
        (json.dumps({"gate": True, "window": "main"}), "error"),
    ]
    answers = run(probe, rows=[json.dumps(row) for row, _ in cases] + [line for line, _ in odd])
    check("one answer per row", len(answers), len(cases) + len(odd))
    for (row, expected), got in zip(cases, answers):
        check(json.dumps(row), got, expected)
    for (line, key), got in zip(odd, answers[len(cases):]):
        check(line, key in got, True)

    for failure in failures:
        print("FAIL", failure)
    print(f"acl_probe: {len(cases) + len(odd)} rows, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
