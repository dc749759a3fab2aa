"""Feeds export_probe a few requests and checks each answer line."""
import json
import subprocess
import sys

probe, storage_host = sys.argv[1], sys.argv[2]
prefix = "/storage/v1/object/sign/project-files/"
uuid = "0b6f3a8e-4c1d-4f2a-9b7e-1c2d3e4f5a6b"
good = f"https://{storage_host}{prefix}{uuid}/report.pdf?token=abc"

cases = [
    ({"url": good, "name": "report.pdf"}, {"ok": True, "href": good}),
    ({"url": f"https://{storage_host.upper()}:443/x/..{prefix}{uuid}/a b.pdf?token=abc",
      "name": "a b.pdf"},
     {"ok": True, "href": f"https://{storage_host}{prefix}{uuid}/a%20b.pdf?token=abc"}),
    ({"url": good + "#", "name": "a"},
     {"message": "Only an authorized BRIX file can be dragged out."}),
    ({"url": f"https://{storage_host}{prefix}{uuid}?token=abc", "name": "a"},
     {"message": "The file download is invalid."}),
    ({"url": good, "name": "a\u0085"}, {"message": "Use a valid file name for this export."}),
    ({"url": 5, "name": "a"}, None),
    ("not json", None),
]

lines = "".join((c if isinstance(c, str) else json.dumps(c)) + "\n" for c, _ in cases)
run = subprocess.run([probe], input=lines.encode(), capture_output=True, timeout=60)
if run.returncode != 0:
    sys.exit(f"export_probe exited with {run.returncode}: {run.stderr.decode()}")
answers = run.stdout.decode().splitlines()
if len(answers) != len(cases):
    sys.exit(f"expected {len(cases)} answer lines, got {len(answers)}: {answers}")
failed = False
for (request, expected), line in zip(cases, answers):
    got = json.loads(line)
    ok = ("error" in got and len(got) == 1) if expected is None else got == expected
    if not ok:
        print(f"request {request!r}: expected {expected!r}, got {got!r}")
        failed = True

usage = subprocess.run([probe, "extra"], capture_output=True, timeout=60)
if usage.returncode != 2:
    print(f"bad usage should exit with 2, got {usage.returncode}")
    failed = True
sys.exit(1 if failed else 0)
