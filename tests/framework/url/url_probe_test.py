#!/usr/bin/env python3
"""Drives url_probe: every urltestdata.json case through the line protocol, then lines that a
JSON library chokes on (lone surrogates, invalid UTF-8) and the --form mode.
Usage: url_probe_test.py PROBE WPT_DIR. Exit 77 (skipped) when the WPT data is absent."""
import json
import os
import subprocess
import sys

ATTRIBUTES = ["href", "protocol", "username", "password", "host", "hostname", "port",
              "pathname", "search", "hash"]


def run(probe, lines, *args):
    data = b"".join(line + b"\n" for line in lines)
    out = subprocess.run([probe, *args], input=data, capture_output=True, check=True).stdout
    return [json.loads(line) for line in out.decode("utf-8").splitlines()]


def main():
    probe, wpt_dir = sys.argv[1], sys.argv[2]
    path = os.path.join(wpt_dir, "url", "urltestdata.json")
    if not os.path.exists(path):
        print(f"WPT data not found at {path}: skipped")
        return 77
    with open(path, encoding="utf-8", errors="surrogatepass") as f:
        cases = [c for c in json.load(f) if isinstance(c, dict)]
    # json.dumps writes any lone surrogate as a \udXXX escape, which the probe must take.
    lines = [json.dumps({"input": c["input"], "base": c["base"]}).encode() for c in cases]
    answers = run(probe, lines)
    assert len(answers) == len(cases), (len(answers), len(cases))
    failures = 0
    for case, answer in zip(cases, answers):
        if case.get("failure"):
            ok = answer == {"failure": True}
        else:
            ok = all(answer.get(k) == case[k] for k in ATTRIBUTES)
        if not ok:
            failures += 1
            print(f"FAIL {json.dumps(case)} -> {json.dumps(answer)}")
    print(f"urltestdata.json through url_probe: {len(cases) - failures} passed, {failures} failed")

    odd = [
        b'{"input": "https://h/\\ud800x", "base": null}',      # lone surrogate escape
        b'{"input": "https://h/\xff\xfe", "base": null}',       # raw invalid UTF-8
        b'{"input": "https://h/\xed\xa0\x80", "base": null}',   # UTF-8-encoded surrogate
        b'{"input": 5}',                                         # not a string
        b'not json at all',
        b'{"input": "x", "base": "https://h/a/"}',
    ]
    got = run(probe, odd)
    expected_hrefs = ["https://h/%EF%BF%BDx", "https://h/%EF%BF%BD%EF%BF%BD",
                      "https://h/%EF%BF%BD%EF%BF%BD%EF%BF%BD", None, None, "https://h/a/x"]
    for line, answer, href in zip(odd, got, expected_hrefs):
        if (href is None and "error" not in answer) or (href is not None and answer.get("href") != href):
            failures += 1
            print(f"FAIL odd line {line!r} -> {answer}")

    form = run(probe, [b'{"input": "a=b&&t%6Fken=x+y&%FF="}', b'{"input": ""}'], "--form")
    if form != [{"pairs": [["a", "b"], ["token", "x y"], ["\ufffd", ""]]}, {"pairs": []}]:
        failures += 1
        print(f"FAIL --form -> {form}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
