"""Dragging a stored file out of the maker page onto the desktop, end to end: the real binary
on the maker page, the real pointer (xdotool), a drop target that speaks the Direct Save
protocol as X11 file managers do, the storage service over the binary's own TLS checks, and a
stand-in notification service on the private session bus."""
import json
import os
import shutil
import subprocess
import sys
import unittest

import sandbox

XDS_TARGET = os.environ.get("KEEL_XDS_TARGET", "")
DRAG_POINTER = os.environ.get("KEEL_DRAG_POINTER", "")
NOTIFY_RECORDER = os.environ.get("KEEL_NOTIFY_RECORDER", "")

HOLD = "Hold the drag handle and drag it to Desktop or Finder."
EXPIRED = "The file link expired or is unavailable. Try dragging it again."
SIZE = 3_000_000
# Each stored file: its folder in storage, its name, and how the storage service answers it.
FILES = {
    "complete": ("3f2b8c1e-6a0d-4c8e-9b7a-1d2e3f405161", "complete.bin", f"body={SIZE}"),
    "again": ("8a1c2d3e-4f50-4617-a829-3b4c5d6e7f80", "again.bin", "body=100000"),
    "first": ("0b6f9e2a-1c3d-4e5f-8a7b-9c0d1e2f3a4b", "first.bin", f"body={SIZE}&gate=first"),
    "second": ("5d4c3b2a-1908-4f7e-8d6c-5b4a39281706", "second.bin", f"body={SIZE}&gate=second"),
    "missing": ("c0ffee00-1234-4abc-8def-0123456789ab", "missing.bin", "status=404"),
    "undropped": ("7e6d5c4b-3a29-4180-97f6-e5d4c3b2a190", "undropped.bin", "body=1000"),
}
# On the 1920 x 1080 screen (sandbox.SCREEN) the main window is centred (1280 x 832 at 320,124);
# the drop target sits to its right and the bottom right corner is bare root window.
TARGET_AT = (1610, 100)
ON_TARGET = (1760, 250)
NOWHERE = (1760, 1030)


SIGNED_PREFIX = "/storage/v1/object/sign/project-files/"


def signed_target(key):
    """The path and query of the file's signed download URL."""
    folder, name, _ = FILES[key]
    return f"{SIGNED_PREFIX}{folder}/{name}?token=abc"


def body(size):
    """What the storage service sends for body=size: byte i is i % 251."""
    period = bytes(range(251))
    return (period * (size // 251 + 1))[:size]


def lines_of(path):
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as f:
        return f.read().splitlines()


class DragExport(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = None
        cls.helpers = []
        try:
            cls.start()
        except BaseException:
            cls.tearDownClass()
            raise

    @classmethod
    def start(cls):
        storage = sandbox.settings()["STORAGE_HOST"]
        files = {k: {"url": f"https://{storage}{signed_target(k)}", "name": FILES[k][1]}
                 for k in FILES}
        cls.session = s = sandbox.Session(
            {"/go": "drag.html"}, variables={"FILES": json.dumps(files)},
            objects={folder: query for folder, _, query in FILES.values()})
        cls.drops = s.work.sub("drops")
        cls.target_log = os.path.join(s.work.path, "target.log")
        cls.notify_log = os.path.join(s.work.path, "notify.log")
        # The target asks for each file twice, as a confused file manager might.
        cls.helpers.append(subprocess.Popen(
            [XDS_TARGET, cls.drops, cls.target_log, *map(str, TARGET_AT), "--twice"],
            env=s.x.env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        cls.helpers.append(subprocess.Popen([sys.executable, NOTIFY_RECORDER, cls.notify_log],
                                            env=s.x.env()))
        sandbox.wait_until(lambda: "ready" in lines_of(cls.target_log), 30, "the drop target")
        sandbox.wait_until(lambda: lines_of(cls.notify_log), 30, "the notification service")

        # GLib's debug messages carry the reason the drop target's second request was refused.
        wid = s.start(G_MESSAGES_DEBUG="all")
        _, cls.ready = s.web.report(lambda r: r.get("event") == "ready", 60, "the maker page")
        _, cls.unheld = s.web.report(lambda r: r.get("event") == "unheld", 10, "the unheld call")
        cls.origin = s.harness.window_geometry(s.x, wid)
        # What is on screen while no drag is under way: a drag adds its icon window.
        cls.still = sandbox.windows_on_screen(s.x.display)

    @classmethod
    def tearDownClass(cls):
        for helper in cls.helpers:
            sandbox.stop(helper)
        if cls.session:
            cls.session.close()

    def drag(self, key, to):
        """Presses on the file's handle, drags it to `to` and releases; the page's answer."""
        self.assertEqual(self.ready["scale"], 1)
        hx, hy = self.ready["handles"][key]
        start = (self.origin["x"] + hx, self.origin["y"] + hy)
        subprocess.run(["sh", DRAG_POINTER, *map(str, start), *map(str, to)], check=True,
                       env=self.session.x.env(), timeout=60)
        _, answer = self.session.web.report(
            lambda r: r.get("event") == "drag" and r.get("file") == key, 30,
            f"the page's answer for {key}")
        # One drag at a time: the next may begin once this one's icon is gone.
        sandbox.wait_until(lambda: sandbox.windows_on_screen(self.session.x.display) == self.still,
                           30, "the drag to end")
        self.assertTrue(self.session.binary.running(), self.session.binary.output()[-2000:])
        return answer

    def exchange(self, name):
        """The drop target's log from the drop of `name`: the drop and its two answers. Drags
        follow one another, so nothing of another drop comes between."""
        def logged():
            log = lines_of(self.target_log)
            at = log.index(f"drop {name}") if f"drop {name}" in log else len(log)
            return log[at:at + 3] if len(log) >= at + 3 else None

        return sandbox.wait_until(logged, 30, f"the drop target to ask twice for {name}")

    def storage_requests(self, key):
        return self.session.web.requests(SIGNED_PREFIX + FILES[key][0] + "/")

    def wait_for_file(self, key, size):
        path = os.path.join(self.drops, FILES[key][1])
        sandbox.wait_until(lambda: os.path.exists(path) and os.path.getsize(path) >= size, 60,
                           f"{FILES[key][1]} to be complete")
        with open(path, "rb") as f:
            self.assertEqual(f.read(), body(size), f"{FILES[key][1]} holds other bytes")

    def assert_started(self, answer):
        self.assertTrue(answer["ok"], answer)
        self.assertIsInstance(answer["value"], int)
        self.assertGreater(answer["value"], 0)

    def test_a_call_with_no_button_held_asks_to_hold_the_handle(self):
        self.assertEqual(self.unheld, {"event": "unheld", "file": "complete", "ok": False,
                                       "value": HOLD})

    def test_a_dropped_file_is_downloaded_into_the_drop_place_complete(self):
        self.assert_started(self.drag("complete", ON_TARGET))
        self.wait_for_file("complete", SIZE)
        self.assertEqual(self.exchange("complete.bin")[:2], ["drop complete.bin", "answer drop S"])
        self.assertEqual(self.storage_requests("complete"),
                         [(self.session.settings["STORAGE_HOST"], "GET", signed_target("complete"))])

    def test_a_second_request_for_the_same_file_is_refused_and_downloads_nothing_more(self):
        self.assert_started(self.drag("again", ON_TARGET))
        self.assertEqual(self.exchange("again.bin"),
                         ["drop again.bin", "answer drop S", "answer again E"])
        self.wait_for_file("again", 100000)
        self.assertEqual(len(self.storage_requests("again")), 1)
        # The reason reaches only the binary's debug log: "E" is all Direct Save can carry.
        self.assertIn("request refused: this drag item is no longer available",
                      self.session.binary.output())

    def test_two_drops_download_at_the_same_time(self):
        first = self.drag("first", ON_TARGET)
        self.assert_started(first)
        # The storage service holds the first body until the second download has begun too.
        self.session.web.events.wait(lambda l: l == "gate first", 30, "the first download")
        second = self.drag("second", ON_TARGET)
        self.assert_started(second)
        self.session.web.events.wait(lambda l: l == "gate second", 30,
                                     "the second download while the first is still running")
        self.session.web.open_gate("first")
        self.session.web.open_gate("second")
        self.wait_for_file("first", SIZE)
        self.wait_for_file("second", SIZE)
        self.assertLess(first["value"], second["value"])

    def test_a_failed_download_is_shown_as_a_notification_and_leaves_no_file(self):
        self.assert_started(self.drag("missing", ON_TARGET))
        notice = sandbox.wait_until(
            lambda: [json.loads(l) for l in lines_of(self.notify_log)
                     if json.loads(l).get("summary") == "missing.bin"], 60, "the notification")
        self.assertEqual(notice, [{"app_name": "BRIX", "summary": "missing.bin", "body": EXPIRED}])
        self.assertEqual(len(self.storage_requests("missing")), 1)
        self.assertFalse(os.path.exists(os.path.join(self.drops, "missing.bin")))

    def test_a_drag_released_over_no_drop_target_downloads_nothing(self):
        self.assert_started(self.drag("undropped", NOWHERE))
        self.assertEqual(self.storage_requests("undropped"), [])
        self.assertFalse(os.path.exists(os.path.join(self.drops, "undropped.bin")))


if __name__ == "__main__":
    missing = [n for n, v in (("KEEL_XDS_TARGET", XDS_TARGET), ("KEEL_DRAG_POINTER", DRAG_POINTER),
                              ("KEEL_NOTIFY_RECORDER", NOTIFY_RECORDER)) if not v]
    if missing:
        sandbox.skip(", ".join(missing) + " not set (run through CTest)")
    if shutil.which("xdotool") is None:
        sandbox.skip("missing tool: xdotool")
    sandbox.enter()
    unittest.main(verbosity=2)
